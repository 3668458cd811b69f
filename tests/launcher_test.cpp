// The launcher's checks of a typed path, its confirmation and the picker's folder, and the
// verdict on paths dropped on a window, over a scripted disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "launcher.h"

namespace {

namespace fs = std::filesystem;
using namespace launcher;

// Names for the boolean that chooses the path rules, so both sets can be tested on one system.
constexpr bool kPosix = false;
constexpr bool kWindows = true;

// Sets just the kind and leaves the other fields at their defaults, which is enough because the
// scripted cases differ only in kind.
platform::OsError erro_de(platform::ErrorKind kind) {
    platform::OsError erro;
    erro.kind = kind;
    return erro;
}

// Answers from a table of paths; counts every question so a test sees what was asked.
class DiscoRoteirizado final : public Disco {
public:
    struct Entrada {
        std::optional<Metadados> meta;  // none: `erro_meta`
        platform::ErrorKind erro_meta = platform::ErrorKind::NotFound;
        // Without a value, listing succeeds.
        std::optional<platform::ErrorKind> erro_listar;
    };

    platform::Result<Metadados> metadados(const fs::path& caminho) const override {
        // Counted before the lookup, so questions about unknown paths are included in the total.
        ++perguntas;
        const auto achado = entradas.find(caminho.native());
        if (achado == entradas.end())
            return std::unexpected(erro_de(platform::ErrorKind::NotFound));
        if (!achado->second.meta) return std::unexpected(erro_de(achado->second.erro_meta));
        return *achado->second.meta;
    }
    // A path missing from the table lists without error, unlike metadata, which reports it as not
    // found. Scripted refusals have to be given explicitly through erro_listar.
    platform::Status pode_listar(const fs::path& caminho) const override {
        ++perguntas;
        const auto achado = entradas.find(caminho.native());
        if (achado != entradas.end() && achado->second.erro_listar) {
            return std::unexpected(erro_de(*achado->second.erro_listar));
        }
        return {};
    }
    std::optional<fs::path> diretorio_atual() const override { return fs::path("/home/ana"); }

    // Keyed by the exact native text, so another spelling of the same path is not found.
    std::map<std::string, Entrada> entradas;
    // Mutable because the interface's methods are const and still have to count.
    mutable int perguntas = 0;
};

DiscoRoteirizado disco_padrao() {
    DiscoRoteirizado disco;
    disco.entradas["/notas"] = {Metadados{.e_pasta = true}};
    disco.entradas["/leitura"] = {Metadados{.e_pasta = true, .somente_leitura = true}};
    disco.entradas["/notas/a.md"] = {Metadados{.e_arquivo = true}};
    // Exists, but with both flags false, like a FIFO on a real disk.
    disco.entradas["/fifo"] = {Metadados{}};
    disco.entradas["/fechada"] = {std::nullopt, platform::ErrorKind::Permission};
    disco.entradas["/estranha"] = {std::nullopt, platform::ErrorKind::Other};
    // Metadata succeeds and only listing fails. The braces in the middle fill erro_meta, which is
    // not read when metadata is present.
    disco.entradas["/nao-lista"] = {
        Metadados{.e_pasta = true}, {}, platform::ErrorKind::Permission};
    return disco;
}

// The placeholder keeps a state without a message distinct from one whose message is empty.
std::string mensagem(const Lancador& l) {
    return l.estado.mensagem().value_or("<nenhuma>");
}

TEST(Lancador, EachTextGetsItsStateMessageAndFocus) {
    struct Caso {
        std::string texto;
        std::string mensagem;
        bool abrivel;
        bool com_caminho;
    };
    // Blank text counts as empty and leaves no path, while a path that was checked and rejected is
    // still kept. A read-only folder carries a warning but can be opened. Permission refused on
    // metadata and on listing gives the same message.
    const std::vector<Caso> casos = {
        {"", "Escolha ou cole o caminho de uma pasta.", false, false},
        {"  \t ", "Escolha ou cole o caminho de uma pasta.", false, false},
        {"/notas", "<nenhuma>", true, true},
        {"/leitura", "Sem permissão de escrita: não será possível salvar.", true, true},
        {"/notas/a.md", "Este caminho é um arquivo. Informe uma pasta.", false, true},
        {"/sumiu", "A pasta não foi encontrada. Confira o caminho.", false, true},
        {"/fechada", "Sem permissão para ler esta pasta.", false, true},
        {"/nao-lista", "Sem permissão para ler esta pasta.", false, true},
        {"/estranha", "O caminho não é válido.", false, true},
        {"/fifo", "O caminho não é válido.", false, true},
    };
    for (const Caso& caso : casos) {
        DiscoRoteirizado disco = disco_padrao();
        const Lancador l = Lancador::com_caminho(caso.texto, disco, kPosix);
        EXPECT_EQ(mensagem(l), caso.mensagem) << caso.texto;
        EXPECT_EQ(l.estado.abrivel(), caso.abrivel) << caso.texto;
        // Focus has to hold a value after the first check, and it follows whether the path can be
        // opened: true for /notas, false for /sumiu.
        EXPECT_EQ(l.foco, std::optional<bool>(caso.abrivel)) << caso.texto;
        EXPECT_EQ(l.caminho.has_value(), caso.com_caminho) << caso.texto;
        // The text is remembered exactly as typed, blanks included, and not in a trimmed form.
        EXPECT_EQ(l.texto_verificado, caso.texto);
    }
}

TEST(Lancador, WindowsNetworkAndLongFormPathsAreNotProbedUntilConfirmed) {
    // The table is empty, so a probe would answer not found. Reaching the network and long-form
    // states therefore shows that the disk's answer was not used.
    DiscoRoteirizado disco;
    Lancador rede = Lancador::com_caminho(R"(\\servidor\Projetos\Cofre)", disco, kWindows);
    EXPECT_TRUE(rede.estado.e<estados::Rede>());
    EXPECT_EQ(mensagem(rede), "Caminho de rede: ele só será verificado ao clicar em Abrir cofre.");
    Lancador longo = Lancador::com_caminho(R"(\\?\UNC\servidor\Projetos\Cofre)", disco, kWindows);
    Lancador longo_local = Lancador::com_caminho(R"(\\?\C:\Notas\Cofre)", disco, kWindows);
    EXPECT_TRUE(longo.estado.abrivel());
    EXPECT_TRUE(longo_local.estado.e<estados::FormatoLongo>());
    EXPECT_EQ(
        mensagem(longo_local),
        R"(Caminho em formato longo do Windows (\\?\): ele só será verificado ao clicar em Abrir cofre.)");
    // The count is taken here so the last check can show that confirming is what finally asks the
    // disk.
    const int antes = disco.perguntas;
    EXPECT_EQ(rede.confirmar(disco), std::nullopt);  // the share is not on this disk
    EXPECT_TRUE(rede.estado.e<estados::NaoEncontrada>());
    EXPECT_GT(disco.perguntas, antes);
}

TEST(Lancador, AReservedWindowsNameIsRefusedWithTheClassificationsMessage) {
    DiscoRoteirizado disco;
    // The reserved name sits in the middle of the path, not at its end, and is still refused. That
    // happens on the text alone: no path is kept and the disk is not asked.
    const Lancador l = Lancador::com_caminho(R"(C:\Notas\CON\cofre)", disco, kWindows);
    ASSERT_TRUE(l.estado.e<estados::Erro>());
    EXPECT_FALSE(l.estado.mensagem()->empty());
    EXPECT_FALSE(l.caminho);
    EXPECT_EQ(disco.perguntas, 0);
}

TEST(Lancador, AnUnchangedTextChecksNothingAgain) {
    DiscoRoteirizado disco = disco_padrao();
    Lancador l = Lancador::com_caminho("/notas", disco, kPosix);
    const int depois_da_primeira = disco.perguntas;
    EXPECT_EQ(depois_da_primeira, 2);  // metadata and listing
    // Repeated updates with the same text have to cost nothing, hence the unchanged count.
    for (int i = 0; i < 5; ++i) l.atualizar(disco);
    EXPECT_EQ(disco.perguntas, depois_da_primeira);
    l.texto = "/notas/a.md";
    l.atualizar(disco);
    // A file needs one question only: once metadata shows it is not a folder, listing is not
    // tried.
    EXPECT_EQ(disco.perguntas, depois_da_primeira + 1);
}

TEST(Lancador, AChangedTextClearsTheMessageOfAFailedOpening) {
    DiscoRoteirizado disco = disco_padrao();
    Lancador l = Lancador::com_caminho("/notas", disco, kPosix);
    // Put in by hand to play the part of a failed opening. An update with the same text keeps it,
    // and only the edit to /leitura clears it.
    l.erro = "falhou";
    l.atualizar(disco);
    EXPECT_EQ(l.erro, "falhou");
    l.texto = "/leitura";
    l.atualizar(disco);
    EXPECT_FALSE(l.erro);
}

TEST(Lancador, ConfirmingChecksTheFolderAfresh) {
    DiscoRoteirizado disco = disco_padrao();
    Lancador l = Lancador::com_caminho("/notas", disco, kPosix);
    EXPECT_EQ(l.confirmar(disco), fs::path("/notas"));
    // The folder disappears after a successful check while the text stays the same. Confirming has
    // to ask again and not reuse the earlier verdict, and it also drops the old error message.
    disco.entradas.erase("/notas");
    l.erro = "antigo";
    EXPECT_EQ(l.confirmar(disco), std::nullopt);
    EXPECT_TRUE(l.estado.e<estados::NaoEncontrada>());
    EXPECT_FALSE(l.erro);
    Lancador vazio = Lancador::com_caminho("", disco, kPosix);
    // With no path there is nothing to confirm, and the state stays empty instead of turning into
    // an error.
    EXPECT_EQ(vazio.confirmar(disco), std::nullopt);
    EXPECT_TRUE(vazio.estado.e<estados::Vazio>());
}

TEST(Lancador, ThePickedFolderReplacesTheTextAndWaitsForEntersRelease) {
    DiscoRoteirizado disco = disco_padrao();
    Lancador l = Lancador::com_caminho("", disco, kPosix);
    // Starts from the ready state so that the change made by the picker can be seen: choosing a
    // folder sets the guard back to waiting for release.
    l.enter = GuardaEnter::Pronto;
    ASSERT_TRUE(l.depois_do_seletor("/leitura", disco));
    EXPECT_EQ(l.texto, "/leitura");
    EXPECT_EQ(l.enter, GuardaEnter::EsperandoSoltar);
    EXPECT_EQ(l.foco, std::optional<bool>(true));
    EXPECT_TRUE(l.estado.abrivel());

    // The byte FF makes the name invalid as UTF-8, so it cannot be shown as text. The refusal has
    // to leave the earlier choice, /leitura, in place.
    const auto recusa = l.depois_do_seletor(fs::path("/pasta-\xff"), disco);
    ASSERT_FALSE(recusa);
    EXPECT_EQ(recusa.error(),
              "O nome contém caracteres que não podem ser verificados com segurança; renomeie a "
              "pasta ou o arquivo.");
    EXPECT_EQ(l.texto, "/leitura");
}

TEST(Soltura, TheVerdictOnEachKindOfDrop) {
    using Caminhos = std::vector<fs::path>;
    DiscoRoteirizado disco = disco_padrao();
    EXPECT_TRUE(std::holds_alternative<solturas::Nada>(avaliar_soltura({}, disco, kPosix)));

    // One folder among other items is enough to open it, wherever it stands in the list. The file
    // and the FIFO are ignored together under a single warning.
    const Soltura um = avaliar_soltura(Caminhos{"/notas/a.md", "/notas", "/fifo"}, disco, kPosix);
    ASSERT_TRUE(std::holds_alternative<solturas::Abrir>(um));
    EXPECT_EQ(std::get<solturas::Abrir>(um).pasta, fs::path("/notas"));
    EXPECT_EQ(std::get<solturas::Abrir>(um).avisos,
              std::vector<std::string>{
                  "Os arquivos soltos foram ignorados; a pasta foi aberta como cofre."});
    const Soltura so_pasta = avaliar_soltura(Caminhos{"/notas"}, disco, kPosix);
    // With nothing ignored there is no warning. If the verdict were another alternative, std::get
    // would throw and fail the test.
    EXPECT_TRUE(std::get<solturas::Abrir>(so_pasta).avisos.empty());

    struct Recusado {
        Caminhos caminhos;
        std::string mensagem;
    };
    // Two folders are refused because neither can be preferred, and a path that does not exist
    // does not count as a folder.
    const std::vector<Recusado> recusas = {
        {{"/notas", "/leitura"}, "Solte uma pasta por vez."},
        {{"/notas/a.md", "/sumiu"}, "Solte uma pasta para abrir como cofre."},
    };
    for (const Recusado& caso : recusas) {
        const Soltura s = avaliar_soltura(caso.caminhos, disco, kPosix);
        ASSERT_TRUE(std::holds_alternative<solturas::Recusa>(s)) << caso.mensagem;
        EXPECT_EQ(std::get<solturas::Recusa>(s).mensagem, caso.mensagem);
    }
    // The name starts with a zero-width space and is relative. Only the refusal is checked, not
    // its wording.
    const Soltura relativo = avaliar_soltura(Caminhos{"\u200Bnotas"}, disco, kPosix);
    EXPECT_TRUE(std::holds_alternative<solturas::Recusa>(relativo));
}

TEST(Soltura, AWindowsShareCountsAsAFolderWithoutTouchingTheDisk) {
    DiscoRoteirizado disco;
    // The table is empty, so a probe would have found no folder. The share is accepted by the form
    // of its path, and the count of zero confirms that the disk was not asked.
    const Soltura s =
        avaliar_soltura({fs::path(R"(\\servidor\Projetos\Cliente)")}, disco, kWindows);
    ASSERT_TRUE(std::holds_alternative<solturas::Abrir>(s));
    EXPECT_EQ(disco.perguntas, 0);
}

}  // namespace
