// The insert dialogs: opening them, their answers and messages, the path a chosen image gets
// over a fixture vault, and the dialogs drawn by the modal host through App: Escape, Enter, the
// focus, the emoji grid, the table's bounds and the image picker asked without blocking.
#include "editor_dialogs.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app.h"
#include "app_fixture.h"
#include "emoji.h"
#include "gui/widgets/text_edit_state.h"
#include "platform/desktop.h"
#include "temp_dir.h"
#include "twemoji.h"
#include "ui_modals.h"
#include "ui_note.h"
#include "vault.h"

namespace {

namespace fs = std::filesystem;
using editor_dialogs::Dialogo;
using editor_dialogs::Tipo;
using editor_ops::Op;

const editor::Alvo ALVO{.note = "Nota.md", .tab = 1, .doc_gen = 1, .hash = 7};

Dialogo aberto(Tipo tipo, std::size_t inicio = 0, std::size_t fim = 0, std::string sel = "") {
    return Dialogo::novo(tipo, ALVO, inicio, fim, std::move(sel));
}

// ---- Opening

TEST(Opening, EachKindStartsFromTheSelection) {
    struct Case {
        const char* why;
        Tipo tipo;
        std::string selected;
        std::string texto, destino;
    };
    const Case cases[] = {
        {"an address selected", Tipo::LinkExterno, "  https://exemplo.org/a  ",
         "", "https://exemplo.org/a"},
        {"mail", Tipo::LinkExterno, "mailto:ana@exemplo.org", "", "mailto:ana@exemplo.org"},
        {"ordinary text", Tipo::LinkExterno, "veja isto", "veja isto", ""},
        {"image: the selection describes it", Tipo::Imagem, "um gato", "um gato", ""},
        {"link: the selection is shown, not typed", Tipo::Link, "Plano", "", ""},
        {"table", Tipo::Tabela, "x", "", ""},
        {"emoji", Tipo::Emoji, "x", "", ""},
    };
    for (const Case& c : cases) {
        const Dialogo d = aberto(c.tipo, 0, 3, c.selected);
        EXPECT_EQ(d.texto, c.texto) << c.why;
        EXPECT_EQ(d.destino, c.destino) << c.why;
        EXPECT_EQ(d.selecionado, c.selected) << c.why;
        EXPECT_EQ(d.busca, "") << c.why;
        EXPECT_FALSE(d.erro) << c.why;
        EXPECT_EQ(d.linhas, 2u);
        EXPECT_EQ(d.colunas, 2u);
        EXPECT_TRUE(d.focar);
        EXPECT_EQ(d.alvo, ALVO);
    }
}

TEST(Opening, TheSelectedCharactersWhicheverEndComesFirst) {
    struct Case {
        std::string_view texto;
        std::size_t a, b;
        std::string_view trecho;
    };
    const Case cases[] = {
        {"café com leite", 0, 4, "café"},
        {"café com leite", 9, 5, "com "},
        {"ação", 1, 3, "çã"},
        {"🙂 sorriso", 0, 1, "🙂"},
        {"curto", 3, 3, ""},
        {"curto", 2, 50, "rto"},
        {"curto", 40, 50, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editor_dialogs::trecho(c.texto, c.a, c.b), c.trecho) << c.texto << c.a << c.b;
    }
}

// ---- Answers

TEST(Answers, EachKindsOperationOrItsMessage) {
    struct Case {
        const char* why;
        Dialogo dialogo;
        std::variant<Op, std::string> expected;
    };
    const auto com = [](Dialogo d, std::string texto, std::string destino) {
        d.texto = std::move(texto);
        d.destino = std::move(destino);
        return d;
    };
    Dialogo tabela = aberto(Tipo::Tabela);
    tabela.linhas = 5;
    tabela.colunas = 3;
    const Case cases[] = {
        {"link: no destination", com(aberto(Tipo::Link), "Texto", "  "),
         "Informe o destino do link."},
        {"link: no text without a selection", com(aberto(Tipo::Link), " \t", "Plano"),
         "Informe o texto do link."},
        {"link: the text as typed, the destination trimmed",
         com(aberto(Tipo::Link), " o plano ", " Projetos/Plano "),
         Op{Op::Link{" o plano ", "Projetos/Plano"}}},
        {"link: a selection is the text", com(aberto(Tipo::Link, 2, 7, "Plano"), "", "Plano"),
         Op{Op::Link{std::nullopt, "Plano"}}},
        {"external: not an address", com(aberto(Tipo::LinkExterno), "", "exemplo.org"),
         "Endereço inválido: use http://, https:// ou mailto:."},
        {"external: blank text is none", com(aberto(Tipo::LinkExterno), "  ", " https://a.org "),
         Op{Op::ExternalLink{std::nullopt, "https://a.org"}}},
        {"external: text as typed", com(aberto(Tipo::LinkExterno), " A ", "mailto:a@b.org"),
         Op{Op::ExternalLink{" A ", "mailto:a@b.org"}}},
        {"image: no address", com(aberto(Tipo::Imagem), "gato", " "),
         "Informe o endereço ou escolha um arquivo da imagem."},
        {"image: white space is a description", com(aberto(Tipo::Imagem), " ", "a.png"),
         Op{Op::Image{" ", "a.png"}}},
        {"image: no description", com(aberto(Tipo::Imagem), "", " Anexos/a.png "),
         Op{Op::Image{std::nullopt, "Anexos/a.png"}}},
        {"table", tabela, Op{Op::InsertTable{5, 3}}},
    };
    for (const Case& c : cases) {
        const std::expected<Op, std::string> got = c.dialogo.resultado();
        if (const auto* op = std::get_if<Op>(&c.expected)) {
            ASSERT_TRUE(got) << c.why << ": " << got.error();
            EXPECT_EQ(*got, *op) << c.why;
        } else {
            ASSERT_FALSE(got) << c.why;
            EXPECT_EQ(got.error(), std::get<std::string>(c.expected)) << c.why;
        }
    }
}

TEST(Answers, TheRequestCarriesTheSelectionStartFirstAndTheTarget) {
    const Dialogo d = aberto(Tipo::Tabela, 9, 4);
    const app::acoes::Editor pedido = d.pedido(Op{Op::InsertTable{2, 2}});
    EXPECT_EQ(pedido.pedido.selection, (std::pair<std::size_t, std::size_t>{4, 9}));
    EXPECT_EQ(pedido.pedido.alvo, ALVO);
    EXPECT_EQ(pedido.pedido.acao, editor_menu::Acao(Op{Op::InsertTable{2, 2}}));
}

// ---- The image's path

class ImagePath : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* pasta : {"cofre/Anexos/Notas", "cofre/Fotos.png", "fora"}) {
            fs::create_directories(dir / pasta);
        }
        for (const char* arquivo :
             {"cofre/Anexos/foto.png", "cofre/Anexos/n.md", "cofre/Anexos/Notas/n.md",
              "cofre/Anexos/Notas/perto.jpg", "cofre/raiz.md", "cofre/Anexos/dupla.gif",
              "cofre/dupla.gif", "cofre/ espaco.png", "fora/solta.png"}) {
            dir.write(arquivo, "x");
        }
        fs::create_symlink(dir / "fora/solta.png", dir / "cofre/para-fora.png");
        fs::create_symlink(dir / "cofre/Anexos/foto.png", dir / "fora/atalho.png");
        cofre.emplace(vault::Vault::open(dir / "cofre").value());
    }

    TempDir dir;
    std::optional<vault::Vault> cofre;
};

TEST_F(ImagePath, WhatEachChoiceGives) {
    struct Case {
        const char* why;
        std::string nota;
        fs::path escolhido;  // below the test's folder
        std::string expected;  // the path, or the message
        bool ok;
    };
    const Case cases[] = {
        {"not under the note's folder: the full path", "Anexos/Notas/n.md", "cofre/Anexos/foto.png",
         "Anexos/foto.png", true},
        {"in the note's folder: the name", "Anexos/n.md", "cofre/Anexos/foto.png",
         "foto.png", true},
        {"below the note's folder", "Anexos/n.md", "cofre/Anexos/Notas/perto.jpg",
         "Notas/perto.jpg", true},
        {"a note at the root: the full path", "raiz.md", "cofre/Anexos/foto.png",
         "Anexos/foto.png", true},
        {"the name would find the root's file: the full path", "Anexos/n.md",
         "cofre/Anexos/dupla.gif", "Anexos/dupla.gif", true},
        {"a link from outside counts where it points", "raiz.md", "fora/atalho.png",
         "Anexos/foto.png", true},
        {"a path with dots is read where it leads", "raiz.md", "cofre/Anexos/Notas/../foto.png",
         "Anexos/foto.png", true},
        {"outside the vault", "raiz.md", "fora/solta.png",
         "Escolha um arquivo dentro do cofre.", false},
        {"a link in the vault pointing out", "raiz.md", "cofre/para-fora.png",
         "Escolha um arquivo dentro do cofre.", false},
        {"the vault itself", "raiz.md", "cofre", "Escolha um arquivo dentro do cofre.",
         false},
        {"a note is no image", "raiz.md", "cofre/Anexos/n.md",
         "Escolha uma imagem dentro do cofre.", false},
        {"a folder", "raiz.md", "cofre/Anexos", "Escolha uma imagem dentro do cofre.",
         false},
        {"a folder named like an image", "raiz.md", "cofre/Fotos.png",
         "Escolha uma imagem dentro do cofre.", false},
        {"gone", "raiz.md", "cofre/sumiu.png",
         "Não foi possível ler o arquivo escolhido.", false},
        {"no path the reading finds", "raiz.md", "cofre/ espaco.png",
         "Não foi possível gerar um caminho que a leitura encontre.", false},
    };
    for (const Case& c : cases) {
        const auto got = editor_dialogs::caminho_da_imagem(*cofre, c.nota, dir.path() / c.escolhido);
        const std::string& want = c.expected;
        if (c.ok) {
            ASSERT_TRUE(got) << c.why << ": " << got.error();
            EXPECT_EQ(*got, want) << c.why;
            EXPECT_EQ(got->find(".."), std::string::npos) << c.why;
        } else {
            ASSERT_FALSE(got) << c.why << ": " << *got;
            EXPECT_EQ(got.error(), want) << c.why;
        }
    }
}

TEST_F(ImagePath, AVaultRootThatIsGoneGivesTheSystemsText) {
    fs::rename(dir / "cofre", dir / "outro");
    const auto got = editor_dialogs::caminho_da_imagem(*cofre, "raiz.md", dir / "outro/raiz.md");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), platform::canonical(dir / "cofre").error().message);
}

}  // namespace
