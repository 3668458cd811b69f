/*
 * Covers the workspace record of a vault: its exact JSON text, which wrong values are refused or
 * forgiven, and its life in .vellumark/workspace.json. carregar_workspace hands back a usable
 * record, defaults if need be, with an optional message. save_workspace inspects the present file
 * again before replacing it: an unusable one is copied aside first, and a link, an unreadable file
 * or a folder outside the vault stops the save. The file tests share a fixture that gives each a
 * fresh vault and clears the injected faults at its end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "config.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using config::Workspace;
using testing::StartsWith;

constexpr std::int64_t AGORA = 1'750'000'000;
const platform::WallClock RELOGIO = [] { return AGORA; };
// The clock stands still, so copy names are predictable and two copies made in one test get the
// same stamp.
const std::string CARIMBO = platform::format_local_time(AGORA, "%Y%m%d-%H%M%S");

// Keys come in a fixed order that is not alphabetical, unlike config.json. Widths are written with
// a fraction, as in 299.0, while active and sort are plain integers, because the reader refuses a
// form such as 2.0 for sort.
const char* const PADRAO =
    "{\n"
    "  \"tabs\": [],\n"
    "  \"active\": 0,\n"
    "  \"reading\": [],\n"
    "  \"expanded\": [],\n"
    "  \"bookmarks\": [],\n"
    "  \"sort\": 0,\n"
    "  \"left_open\": true,\n"
    "  \"right_open\": false,\n"
    "  \"left_width\": 299.0,\n"
    "  \"right_width\": 302.0,\n"
    "  \"recent\": [],\n"
    "  \"terminal_aberto\": false,\n"
    "  \"terminal_posicao\": \"\",\n"
    "  \"terminal_largura\": 360.0,\n"
    "  \"terminal_altura\": 240.0\n"
    "}";
// Loading reports this text as it stands; a refused save adds a sentence to it.
const char* const LINK =
    "O espaço de trabalho do cofre é um link ou junção. Ele não é lido nem alterado; use um "
    "arquivo comum.";
// Loading only announces the copy. It is the next save that makes it.
const char* const INVALIDO =
    "O espaço de trabalho do cofre está inválido. Ele será copiado antes da próxima gravação.";
// Also the answer when the vault folder itself no longer exists.
const char* const FORA =
    "A pasta .vellumark aponta para fora do cofre; o espaço de trabalho não foi salvo.";

// Works from the destructor so that a failed ASSERT, which returns early, cannot leave faults
// active for later tests.
struct SemFalhas {
    ~SemFalhas() { platform::set_fault_hook({}); }
};

// Matches the start of the file name, since names of copies continue with a stamp. The hook
// captures by value because it is called after this function has returned.
void falhar(platform::FsOp falha, std::string prefixo) {
    platform::set_fault_hook(
        [=](platform::FsOp op, const fs::path& p) -> std::optional<platform::OsError> {
            if (op == falha && p.filename().string().starts_with(prefixo)) {
                return platform::os_error(EACCES);
            }
            return std::nullopt;
        });
}

Workspace exemplo() {
    Workspace w;
    w.tabs = {"Notas/a.md", "::graph", ""};
    w.active = 2;
    // Two entries for three tabs: neither the writer nor the reader asks for equal lengths.
    w.reading = {true, false};
    w.expanded = {"Notas"};
    w.sort = 3;
    w.left_open = false;
    w.right_open = true;
    w.left_width = 250.5f;
    // Expected as 0.1 in the text. Widened to double, as the preferences do it, it would print as
    // 0.10000000149011612.
    w.right_width = 0.1f;
    w.recent = {"Notas/\"b\"\\c.md"};
    // Holds quotes and a backslash, which must be escaped on writing and restored on reading.
    w.terminal_aberto = true;
    w.terminal_posicao = "embaixo";
    w.terminal_largura = 1e20f;
    w.terminal_altura = -3.0f;
    return w;
}

TEST(ConfigWorkspaceJson, DefaultsAndValuesAreWrittenExactly) {
    EXPECT_EQ(config::escrever_workspace(Workspace{}), PADRAO);
    const std::string texto = config::escrever_workspace(exemplo());
    EXPECT_EQ(texto,
              "{\n"
              "  \"tabs\": [\n    \"Notas/a.md\",\n    \"::graph\",\n    \"\"\n  ],\n"
              "  \"active\": 2,\n"
              "  \"reading\": [\n    true,\n    false\n  ],\n"
              "  \"expanded\": [\n    \"Notas\"\n  ],\n"
              "  \"bookmarks\": [],\n"
              "  \"sort\": 3,\n"
              "  \"left_open\": false,\n"
              "  \"right_open\": true,\n"
              "  \"left_width\": 250.5,\n"
              "  \"right_width\": 0.1,\n"
              "  \"recent\": [\n    \"Notas/\\\"b\\\"\\\\c.md\"\n  ],\n"
              "  \"terminal_aberto\": true,\n"
              "  \"terminal_posicao\": \"embaixo\",\n"
              "  \"terminal_largura\": 1e+20,\n"
              "  \"terminal_altura\": -3.0\n"
              "}");
    // The exact text must also lead back to the same record, including 1e+20 and the short form of
    // 0.1.
    EXPECT_EQ(config::ler_workspace(texto), exemplo());
}

TEST(ConfigWorkspaceJson, TextsAreEscapedAndAlwaysValidUtf8) {
    Workspace w;
    // Covers a short escape, a control character without one, a non-ASCII letter that stays as it
    // is, and a byte that is not valid UTF-8.
    w.tabs = {"a\tb\x01\n\"ç\"", std::string("nota\xFF.md")};
    const std::string texto = config::escrever_workspace(w);
    // A raw string, so the backslashes here are the characters expected in the file.
    EXPECT_NE(texto.find(R"("a\tb\u0001\n\"ç\"")"), std::string::npos) << texto;
    auto lido = config::ler_workspace(texto);
    ASSERT_TRUE(lido.has_value()) << lido.error();
    // The invalid byte became U+FFFD when written, so this text does not read back as it was in
    // memory.
    EXPECT_EQ(lido->tabs, (std::vector<std::string>{"a\tb\x01\n\"ç\"", "nota\uFFFD.md"}));
}

TEST(ConfigWorkspaceJson, StrictKeysRefuseWrongValues) {
    // Integer keys refuse a fraction or an exponent even when the value is whole, as in 2.0 and
    // 1e2. 18446744073709551616 is one more than 64 bits can hold. A repeated known key is an
    // error, and the long array has 16 elements for 15 keys.
    const char* textos[] = {
        R"({"left_open": 1})",
        R"({"left_width": null})",
        R"({"active": -1})",
        R"({"sort": 2.0})",
        R"({"sort": 1e2})",
        R"({"active": 18446744073709551616})",
        R"({"tabs": ["a", 1]})",
        R"({"reading": [true, "x"]})",
        R"({"recent": null})",
        R"({"tabs": [], "tabs": []})",
        R"({} // nota)",
        R"({} {})",
        R"("texto")",
        R"([[], 0, [], [], [], 0, true, false, 1, 2, [], false, "", 1, 2, 16])",
        "",
    };
    for (const char* texto : textos) {
        EXPECT_FALSE(config::ler_workspace(texto).has_value()) << texto;
    }
}

TEST(ConfigWorkspaceJson, ForgivingKeysAndOtherAcceptedForms) {
    struct Case {
        const char* texto;
        bool (*confere)(const Workspace&);
    };
    // Wrong kinds are forgiven in the terminal keys shown here, each taking its default. The
    // largest 64-bit number is still accepted for active. A left_width of 1e39 becomes infinite,
    // unlike a strict number in Settings, which would take its default.
    const Case cases[] = {
        {"{}", [](const Workspace& w) { return w == Workspace{}; }},
        {R"({"outra": [1, {"x": null}], "outra": 2})",
         [](const Workspace& w) { return w == Workspace{}; }},
        {R"({"terminal_aberto": 1, "left_open": false})",
         [](const Workspace& w) { return !w.terminal_aberto && !w.left_open; }},
        {R"({"terminal_largura": null, "terminal_altura": "alto"})",
         [](const Workspace& w) {
             return w.terminal_largura == 360.0f && w.terminal_altura == 240.0f;
         }},
        {R"({"terminal_posicao": 5})",
         [](const Workspace& w) { return w.terminal_posicao.empty(); }},
        {R"({"active": 18446744073709551615, "sort": 5})",
         [](const Workspace& w) { return w.active == UINT64_MAX && w.sort == 5; }},
        {R"({"left_width": 1e39})", [](const Workspace& w) { return std::isinf(w.left_width); }},
        {R"([["a.md"], 1])",
         [](const Workspace& w) {
             // The array form follows the written key order, and elements left out at the end keep
             // their defaults.
             return w.tabs == std::vector<std::string>{"a.md"} && w.active == 1;
         }},
    };
    for (const Case& c : cases) {
        auto lido = config::ler_workspace(c.texto);
        // Stops at a refused text, because the next line dereferences the result.
        ASSERT_TRUE(lido.has_value()) << c.texto << ": " << lido.error();
        EXPECT_TRUE(c.confere(*lido)) << c.texto;
    }
}

class ConfigWorkspaceArquivo : public testing::Test {
protected:
    // Declared before sem_falhas and so destroyed after it: the hook is already cleared when the
    // folder is deleted.
    TempDir cofre;
    SemFalhas sem_falhas;
    fs::path arquivo() const { return cofre / ".vellumark" / "workspace.json"; }
    std::string conteudo() const { return cofre.read(".vellumark/workspace.json"); }
    // Puts raw bytes in place without the program's writer, so a test can plant content that the
    // writer would not produce.
    void escrever(std::string_view bytes) const {
        fs::create_directories(cofre / ".vellumark");
        cofre.write(".vellumark/workspace.json", bytes);
    }
    // Without an argument saves the defaults, so the file should then equal PADRAO.
    std::expected<void, std::string> salvar(const Workspace& w = Workspace{}) const {
        return config::save_workspace(cofre.path(), w, RELOGIO);
    }
};

TEST_F(ConfigWorkspaceArquivo, FirstSaveCreatesTheFolderAndRepeatsAreIdentical) {
    auto lido = config::carregar_workspace(cofre.path());
    EXPECT_EQ(lido.workspace, Workspace{});
    EXPECT_EQ(lido.mensagem, std::nullopt);
    // Loading must leave a vault untouched; the folder appears with the first save.
    EXPECT_FALSE(fs::exists(cofre / ".vellumark"));

    ASSERT_TRUE(salvar());
    EXPECT_EQ(conteudo(), PADRAO);
    ASSERT_TRUE(salvar(exemplo()));
    const std::string primeiro = conteudo();
    ASSERT_TRUE(salvar(exemplo()));
    // Compared as bytes: a file that changed on each save would look modified without reason.
    EXPECT_EQ(conteudo(), primeiro);
    EXPECT_EQ(config::carregar_workspace(cofre.path()).workspace, exemplo());
}

TEST_F(ConfigWorkspaceArquivo, ByteOrderMarkIsSkippedAndNeverWritten) {
    escrever("\xEF\xBB\xBF{\"sort\": 4}");
    auto lido = config::carregar_workspace(cofre.path());
    // The mark is no fault: the record is read and no message is given.
    EXPECT_EQ(lido.workspace.sort, 4u);
    EXPECT_EQ(lido.mensagem, std::nullopt);
    ASSERT_TRUE(salvar(lido.workspace));
    EXPECT_EQ(conteudo().front(), '{');
}

TEST_F(ConfigWorkspaceArquivo, UnreadableDocumentIsCopiedBeforeTheNextSave) {
    // An empty file is not a JSON document, so it counts as invalid and not as absent.
    escrever("");
    auto lido = config::carregar_workspace(cofre.path());
    EXPECT_EQ(lido.workspace, Workspace{});
    EXPECT_EQ(lido.mensagem, INVALIDO);
    ASSERT_TRUE(salvar());
    // The copy is made even though the file held no bytes.
    EXPECT_EQ(cofre.read(".vellumark/workspace.invalido-" + CARIMBO + ".json"), "");
    EXPECT_EQ(conteudo(), PADRAO);

    // Valid JSON this time, but with a wrong kind in a strict key, which needs a copy just the
    // same.
    escrever("\xEF\xBB\xBF{\"left_open\": 1}");
    ASSERT_TRUE(salvar());
    // The stamp is the same as that of the first copy, so the name gets "-2" and the earlier copy
    // is not overwritten.
    EXPECT_EQ(cofre.read(".vellumark/workspace.invalido-" + CARIMBO + "-2.json"),
              "\xEF\xBB\xBF{\"left_open\": 1}");
}

TEST_F(ConfigWorkspaceArquivo, SizeLimitIsInclusive) {
    // Exactly 8388608 bytes are still read, and blanks alone then fail as JSON. One byte more
    // gives the size message below, with 8388609.
    escrever(std::string(config::LIMITE_LEITURA, ' '));
    EXPECT_EQ(config::carregar_workspace(cofre.path()).mensagem, INVALIDO);  // read, all blank

    const std::string grande = std::string(config::LIMITE_LEITURA + 1, ' ');
    escrever(grande);
    EXPECT_EQ(config::carregar_workspace(cofre.path()).mensagem,
              "O espaço de trabalho do cofre tem 8388609 bytes, acima do limite; ele será copiado "
              "antes da próxima gravação.");
    ASSERT_TRUE(salvar());
    // An oversized file is copied whole under its own name, "grande", without being parsed first.
    EXPECT_EQ(cofre.read(".vellumark/workspace.grande-" + CARIMBO + ".json"), grande);
    EXPECT_EQ(conteudo(), PADRAO);
}

TEST_F(ConfigWorkspaceArquivo, LinkedFileIsNeitherReadNorWritten) {
    fs::create_directories(cofre / ".vellumark");
    cofre.write("alvo.json", "{\"sort\": 2}");
    // The target lies inside the vault, yet the link is refused: for the file itself it does not
    // matter where the link leads.
    fs::create_symlink(cofre / "alvo.json", arquivo());
    auto lido = config::carregar_workspace(cofre.path());
    EXPECT_EQ(lido.workspace, Workspace{});
    EXPECT_EQ(lido.mensagem, LINK);
    EXPECT_EQ(salvar(), std::unexpected(std::string(LINK) + " Nada foi salvo."));
    EXPECT_EQ(cofre.read("alvo.json"), "{\"sort\": 2}");
    // Moving a new file into place would have replaced the link, so its survival shows that no
    // write took place.
    EXPECT_TRUE(fs::is_symlink(arquivo()));
}

TEST_F(ConfigWorkspaceArquivo, SideFolderLinkedOutsideTheVaultIsRefusedOnlyOnSaving) {
    TempDir fora;
    fora.write("workspace.json", "{\"sort\": 2}");
    fs::create_symlink(fora.path(), cofre / ".vellumark");
    // No folder is given once the link leads out of the vault. Loading then behaves as if there
    // were no file, without a message, and only saving reports the problem.
    EXPECT_EQ(config::workspace_dir(cofre.path()), std::nullopt);
    auto lido = config::carregar_workspace(cofre.path());
    EXPECT_EQ(lido.workspace, Workspace{});
    EXPECT_EQ(lido.mensagem, std::nullopt);
    EXPECT_EQ(salvar(), std::unexpected(FORA));
    EXPECT_EQ(fora.read("workspace.json"), "{\"sort\": 2}");
}

TEST_F(ConfigWorkspaceArquivo, SideFolderLinkedInsideTheVaultIsUsed) {
    fs::create_directories(cofre / "interna");
    cofre.write("interna/workspace.json", "{\"sort\": 2}");
    fs::create_symlink(cofre / "interna", cofre / ".vellumark");
    // The path comes back as named in the vault, not resolved to the link's target.
    EXPECT_EQ(config::workspace_dir(cofre.path()), cofre / ".vellumark");
    EXPECT_EQ(config::carregar_workspace(cofre.path()).workspace.sort, 2u);
    ASSERT_TRUE(salvar());
    EXPECT_EQ(cofre.read("interna/workspace.json"), PADRAO);
}

TEST_F(ConfigWorkspaceArquivo, VanishedVaultReadsAsDefaultsAndIsNotSaved) {
    const fs::path sumiu = cofre / "sumiu";
    EXPECT_EQ(config::carregar_workspace(sumiu).mensagem, std::nullopt);
    // The save must not bring a vanished vault back as an empty folder, which the last check
    // confirms.
    EXPECT_EQ(config::save_workspace(sumiu, Workspace{}, RELOGIO), std::unexpected(FORA));
    EXPECT_FALSE(fs::exists(sumiu));
}

TEST_F(ConfigWorkspaceArquivo, FileThatCannotBeReadIsNeverReplaced) {
    escrever("{\"sort\": 1}");
    // Hits the read on loading and the one made before saving. Without knowing the present
    // content, the save cannot tell whether a copy is needed, so it refuses to replace the file.
    falhar(platform::FsOp::Open, "workspace.json");
    EXPECT_EQ(config::carregar_workspace(cofre.path()).mensagem,
              "Não foi possível ler o espaço de trabalho do cofre (sem permissão). Ele não será "
              "gravado enquanto o arquivo não puder ser lido.");
    EXPECT_EQ(
        salvar(),
        std::unexpected("Não foi possível salvar o espaço de trabalho; o arquivo atual não pôde "
                        "ser lido: " +
                        platform::os_error(EACCES).message));
    platform::set_fault_hook({});
    EXPECT_EQ(conteudo(), "{\"sort\": 1}");
}

TEST_F(ConfigWorkspaceArquivo, FailedCopyOrWriteChangesNothing) {
    struct Case {
        std::string conteudo;
        platform::FsOp op;
        const char* prefixo;
        std::string mensagem;
    };
    const std::string negado = platform::os_error(EACCES).message;
    // "{" is invalid and the blanks are too large, so both need a copy, which fails here. "{}" is
    // usable and needs none, so its save gets as far as the final rename.
    const Case cases[] = {
        {"{", platform::FsOp::Create, "workspace.invalido",
         "Não foi possível guardar o espaço de trabalho inválido antes de salvar; nada foi "
         "alterado."},
        {std::string(config::LIMITE_LEITURA + 1, ' '), platform::FsOp::Create, "workspace.grande",
         "Não foi possível guardar o espaço de trabalho antes de salvar; nada foi alterado."},
        {"{}", platform::FsOp::Rename, "workspace.json",
         "Não foi possível salvar o espaço de trabalho: " + negado},
    };
    for (const Case& c : cases) {
        escrever(c.conteudo);
        falhar(c.op, c.prefixo);
        EXPECT_EQ(salvar(exemplo()), std::unexpected(c.mensagem));
        platform::set_fault_hook({});
        EXPECT_EQ(conteudo(), c.conteudo);
        // Only the original is left in the folder: no half-made copy and no temporary file.
        EXPECT_EQ(
            std::distance(fs::directory_iterator(cofre / ".vellumark"), fs::directory_iterator()),
            1);
    }

    // With the folder gone the save has to create it, and that is the step that fails here.
    fs::remove_all(cofre / ".vellumark");
    falhar(platform::FsOp::CreateDir, ".vellumark");
    EXPECT_THAT(salvar().error(), StartsWith("Não foi possível salvar o espaço de trabalho: "));
}

}  // namespace
