// App's vault images: none without a vault, the image scaled to the column once a vault is open,
// the message in place of one that cannot be shown, and a vault switch forgetting what the old
// vault's files gave.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "app_vault_images.h"
#include "gui/core/layout.h"
#include "image_fixtures.h"

namespace {

namespace fx = image_fixtures;

class AppImages : public AppTest {
protected:
    // What showing the path at `width` took in a column.
    gui::Vec2 shown(std::string_view path, float width) {
        gui::Vec2 size;
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("imagens"), {.position = {0, 0}}, [&](gui::Ui& ui) {
                app->show_image(ui, path, width);
                size = ui.min_rect().size();
            });
        });
        return size;
    }
    std::optional<gui::TextureId> texture(std::string_view path) {
        std::optional<gui::TextureId> id;
        runner.frame([&](gui::Context& ctx) { id = app->texture(ctx, path); });
        return id;
    }
};

TEST_F(AppImages, AnImageOfTheOpenVaultIsShownNoWiderThanTheColumn) {
    std::filesystem::create_directories(dir / "cofre/anexos");
    dir.write("cofre/anexos/mapa.png", fx::png(fx::solid(800, 200, 0, 128, 255)));
    dir.write("cofre/anexos/ruim.png", "não é imagem");
    start({.screenshot = dir / "shot.png"});
    app->vault.reset();
    EXPECT_EQ(texture("anexos/mapa.png"), std::nullopt);  // no vault: nothing remembered
    app->vault = *vault::Vault::open(dir / "cofre");

    ASSERT_TRUE(texture("anexos/mapa.png"));
    EXPECT_EQ(textures.size(*texture("anexos/mapa.png")), (gui::Vec2{800, 200}));
    EXPECT_EQ(shown("anexos/mapa.png", 400), (gui::Vec2{400, 100}));
    EXPECT_EQ(shown("anexos/mapa.png", 1000), (gui::Vec2{800, 200}));
    EXPECT_EQ(texture("anexos/ruim.png"), std::nullopt);
    const gui::Vec2 message = shown("anexos/ruim.png", 400);
    EXPECT_GT(message.x, 100);
    EXPECT_GT(message.y, 10);
    EXPECT_EQ(app->session->images->texturas.size(), 2u);
}

TEST_F(AppImages, AfterAVaultSwitchThePathIsReadFromTheNewVault) {
    for (const char* vault : {"um", "dois"}) std::filesystem::create_directories(dir / vault);
    dir.write("um/capa.png", "quebrada");
    dir.write("dois/capa.png", fx::png(fx::solid(30, 20, 1, 2, 3)));
    start({.vault = dir / "um", .screenshot = dir / "shot.png"});
    ASSERT_TRUE(app->vault);
    EXPECT_EQ(texture("capa.png"), std::nullopt);  // remembered as a failure of this vault
    ASSERT_EQ(app->tentar_abrir_cofre(dir / "dois"), std::nullopt);
    ASSERT_TRUE(texture("capa.png"));
    EXPECT_EQ(textures.size(*texture("capa.png")), (gui::Vec2{30, 20}));
}

}  // namespace
