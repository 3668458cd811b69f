// Vault images as textures: decoded once, shrunk to fit, shown no larger than they are; failures
// remembered with their message, refusals not; a vault switch forgets everything; and files put
// in a listed image's place that could block or exhaust the program fail at once, unread.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "gui/harness.h"
#include "image_fixtures.h"
#include "reading.h"
#include "vault_fixture.h"

namespace reading {
namespace {

namespace fx = image_fixtures;
namespace fs = std::filesystem;

const theme::Palette palette = theme::palette(false, 210);

class Textures : public VaultFixture {
protected:
    Textures() { vault = open(); }

    // The image (or its message) of the path drawn in a column `width` wide; what it took.
    gui::Vec2 show(std::string_view path, float width = 600) {
        gui::Vec2 size;
        h.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("imagem"), {.position = {0, 0}}, [&](gui::Ui& ui) {
                last = cache.textura(ctx, &*vault, path);
                mostra_imagem(ui, palette, last, width);
                size = ui.min_rect().size();
            });
        });
        return size;
    }

    Imagem lookup(std::string_view path) {
        Imagem imagem = std::unexpected(std::string());
        h.frame([&](gui::Context& ctx) { imagem = cache.textura(ctx, &*vault, path); });
        return imagem;
    }

    const gui::RecordingTextures::Entry& uploaded(const Imagem& imagem) {
        static const gui::RecordingTextures::Entry none;
        if (!imagem) return none;
        return h.textures.entries().at(*imagem);
    }

    // Counts the openings and reads of each file from now on.
    void count_file_operations() {
        platform::set_fault_hook([this](platform::FsOp op, const fs::path& path) {
            if (op == platform::FsOp::Open || op == platform::FsOp::Read) ++operations[path];
            return std::optional<platform::OsError>();
        });
    }

    gui::testing::Harness h;
    std::optional<vault::Vault> vault;
    TextureCache cache;
    Imagem last = std::unexpected(std::string());
    std::map<fs::path, int> operations;
};

TEST_F(Textures, LargeImagesAreShrunkOnUploadAndNoneIsEnlarged) {
    put("grande.bmp", fx::bmp(fx::solid(4000, 1000, 10, 20, 30)));
    put("pequena.bmp", fx::bmp(fx::solid(300, 200, 10, 20, 30)));
    vault->rescan();

    EXPECT_EQ(show("grande.bmp"), (gui::Vec2{600, 150}));
    const auto& big = uploaded(last);
    EXPECT_EQ(big.image.width, 2048);
    EXPECT_EQ(big.image.height, 512);
    EXPECT_EQ(big.options, (gui::TextureOptions{.filter = gui::TextureFilter::Linear,
                                                .mipmaps = false,
                                                .wrap = gui::TextureWrap::Clamp}));
    EXPECT_EQ(show("pequena.bmp"), (gui::Vec2{300, 200}));
    EXPECT_EQ(show("pequena.bmp", 150), (gui::Vec2{150, 100}));
    EXPECT_EQ(h.textures.entries().size(), 2u);  // each decoded and uploaded once
}

TEST_F(Textures, TheContentTellsTheFormatAndAGifShowsItsFirstFrame) {
    put("na verdade.png", fx::jpeg(fx::solid(40, 30, 200, 200, 200)));
    put("anim.gif", fx::animated_gif({{0, 255, 0}, {255, 0, 255}}));
    put("foto.webp", fx::webp(fx::solid(5, 7, 1, 2, 3)));
    vault->rescan();
    EXPECT_EQ(show("na verdade.png"), (gui::Vec2{40, 30}));
    EXPECT_EQ(show("foto.webp"), (gui::Vec2{5, 7}));
    ASSERT_TRUE(lookup("anim.gif"));
    const std::uint8_t* p = uploaded(lookup("anim.gif")).image.pixel(1, 1);
    EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

TEST_F(Textures, ADamagedImageKeepsItsMessageAfterItIsRepaired) {
    put("fotos/quebrada.png", fx::png(fx::solid(8, 8, 1, 1, 1)).substr(0, 40));
    vault->rescan();
    show("fotos/quebrada.png");
    const std::size_t toolkit_textures = h.textures.entries().size();  // the font atlas
    EXPECT_EQ(last, std::unexpected("Não foi possível mostrar a imagem fotos/quebrada.png"));
    put("fotos/quebrada.png", fx::png(fx::solid(8, 8, 1, 1, 1)));
    vault->rescan();
    show("fotos/quebrada.png");
    EXPECT_EQ(last, std::unexpected("Não foi possível mostrar a imagem fotos/quebrada.png"));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(h.textures.entries().size(), toolkit_textures);
}

TEST_F(Textures, RefusedAndUnlistedPathsLeaveNoTrace) {
    put("nova.png", fx::png(fx::solid(2, 2, 1, 1, 1)));  // on disk, not yet in the entry table
    mkdir("pasta.png");
    vault->rescan();
    put("depois.png", fx::png(fx::solid(2, 2, 1, 1, 1)));
    for (const char* path :
         {"../fora.png", "/etc/fora.png", "a//b.png", "depois.png", "pasta.png", "sumiu.png"}) {
        SCOPED_TRACE(path);
        for (int frame = 0; frame < 2; ++frame) {
            show(path);
            EXPECT_EQ(last, std::unexpected(mensagem_de_falha(path)));
        }
    }
    EXPECT_EQ(cache.size(), 0u);
    Imagem none = std::unexpected(std::string());
    h.frame([&](gui::Context& ctx) { none = cache.textura(ctx, nullptr, "nova.png"); });
    EXPECT_EQ(none, std::unexpected(mensagem_de_falha("nova.png")));
    EXPECT_EQ(cache.size(), 0u);
    // Once a rescan lists it, it is read.
    vault->rescan();
    EXPECT_TRUE(lookup("depois.png"));
}

TEST_F(Textures, AVaultSwitchReleasesTheTexturesAndForgetsTheFailures) {
    put("capa.png", fx::png(fx::solid(4, 4, 255, 0, 0)));
    put("ruim.png", "nada");
    vault->rescan();
    ASSERT_TRUE(lookup("capa.png"));
    ASSERT_FALSE(lookup("ruim.png"));
    const std::size_t with_ours = h.textures.entries().size();

    TempDir other;
    other.write("capa.png", fx::png(fx::solid(6, 3, 0, 0, 255)));
    other.write("ruim.png", fx::png(fx::solid(1, 1, 0, 0, 255)));
    cache.esquece();
    EXPECT_EQ(h.textures.entries().size(), with_ours - 1);
    EXPECT_EQ(cache.size(), 0u);
    vault = *vault::Vault::open(other.path(), services());
    EXPECT_EQ(uploaded(lookup("capa.png")).image.width, 6);
    EXPECT_TRUE(lookup("ruim.png"));
}

TEST_F(Textures, WhatCouldBlockOrExhaustTheProgramFailsAtOnceUnread) {
    for (const char* name : {"enorme.png", "falsa.png", "fila.png", "elo.png", "zero.png"}) {
        put(name, fx::png(fx::solid(2, 2, 1, 1, 1)));
    }
    vault->rescan();
    show("nada.png");  // a message: the font atlas is made before anything is counted
    const std::size_t toolkit_textures = h.textures.entries().size();
    // Swapped since the rescan.
    fs::resize_file(dir / "enorme.png", 300ull << 20);  // sparse: nothing is written
    put("falsa.png", fx::png_header_only(20000, 20000) + std::string(3000, 'x'));
    fs::remove(dir / "fila.png");
    ASSERT_EQ(::mkfifo((dir / "fila.png").c_str(), 0600), 0);
    fs::remove(dir / "elo.png");
    fs::create_symlink("fila.png", dir / "elo.png");
    fs::remove(dir / "zero.png");
    fs::create_symlink("/dev/zero", dir / "zero.png");
    count_file_operations();

    struct Case {
        const char* path;
        std::string message;
        int operations;  // the opening, and for the small file its bytes and their end
    };
    const Case cases[] = {
        {"enorme.png", "Não foi possível mostrar a imagem enorme.png: o arquivo passa de 256 MiB.",
         1},
        {"falsa.png",
         "Não foi possível mostrar a imagem falsa.png: a imagem é grande demais (20000 × 20000 "
         "pixels).",
         3},
        {"fila.png", mensagem_de_falha("fila.png"), 1},
        {"elo.png", mensagem_de_falha("elo.png"), 1},  // a link is not opened through
        // Leads out of the vault: refused before anything is opened, every time.
        {"zero.png", mensagem_de_falha("zero.png"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (int frame = 0; frame < 3; ++frame) {
            show(c.path);
            EXPECT_EQ(last, std::unexpected(c.message));
        }
        EXPECT_EQ(operations[dir / c.path], c.operations);  // nothing is tried again
    }
    EXPECT_EQ(cache.size(), 4u);  // all but the refused link
    EXPECT_EQ(h.textures.entries().size(), toolkit_textures);
}

}  // namespace
}  // namespace reading
