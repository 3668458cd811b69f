// The command line read into a launch plan, and further windows started through a starter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launch.h"
#include "launcher.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using launch::Janela;
using launch::Plano;
using launch::Tamanho;

// Calling interpretar with the arguments alone leaves the disk and the path rules at their
// defaults, so tests built on this helper read real files. The network test passes both explicitly
// instead.
Plano ler(std::vector<std::string> argumentos) {
    return launch::interpretar(argumentos);
}

// Network paths under the Windows rules must never reach the disk.
class DiscoProibido final : public launcher::Disco {
public:
    // ADD_FAILURE marks the test as failed but does not leave the function, so an error still has
    // to be returned to give the caller a result.
    platform::Result<launcher::Metadados> metadados(const fs::path& caminho) const override {
        ADD_FAILURE() << "the disk was asked about " << caminho;
        return std::unexpected(platform::OsError{});
    }
    platform::Status pode_listar(const fs::path& caminho) const override {
        ADD_FAILURE() << "the disk was asked to list " << caminho;
        return std::unexpected(platform::OsError{});
    }
    // This is the one question that is allowed. The fixed answer keeps the result independent of
    // the folder the tests run in.
    std::optional<fs::path> diretorio_atual() const override { return fs::path("C:\\atual"); }
};

// GoogleTest builds a new fixture object for each test, so each one starts with its own TempDir
// and the same names can be reused between tests.
class LaunchPlan : public ::testing::Test {
protected:
    // Creates the folder on disk before returning its full path, because the plan is judged by
    // what really exists there.
    std::string pasta(const std::string& nome) const {
        fs::create_directories(dir / nome);
        return (dir / nome).string();
    }
    // The content is a filler; these tests depend on the name and on the path being a regular
    // file.
    std::string arquivo(const std::string& nome) const { return dir.write(nome, "x").string(); }

    TempDir dir;
};

TEST_F(LaunchPlan, OptionsTakeTheNextArgumentAndTheLastOccurrenceWins) {
    const std::string cofre = pasta("cofre");
    EXPECT_EQ(ler({}).principal(), Janela::padrao());

    // The second --vault has nothing after it, yet it still counts as the last occurrence: the
    // value given first is dropped and no warning is made.
    Plano plano = ler({"--vault", cofre, "--vault"});
    EXPECT_FALSE(plano.vault);
    EXPECT_TRUE(plano.avisos.empty());

    // --view takes the very next argument even when that looks like an option, so its value is the
    // text --abrir-cofre. The folder after it still gives one window. The second --screenshot
    // replaces a.png, and the unknown options and the empty argument at the end give neither a
    // window nor a warning.
    plano = ler({"--view", "--abrir-cofre", cofre, "--screenshot", "a.png", "--screenshot", "b.png",
                 "-x", "--desconhecida", ""});
    EXPECT_EQ(plano.view, "--abrir-cofre");
    EXPECT_EQ(plano.screenshot, fs::path("b.png"));
    ASSERT_EQ(plano.janelas.size(), 1u);
    EXPECT_EQ(plano.janelas[0], Janela::cofre(cofre));
    EXPECT_TRUE(plano.avisos.empty());

    // The literal is split because a hex escape takes as many hex digits as follow, so an unbroken
    // form would read the b as part of the escape. The lone byte FF is not valid UTF-8 and comes
    // out as U+FFFD, which is EF BF BD in UTF-8.
    plano = ler({"--view", std::string("a\xff"
                                       "b")});
    EXPECT_EQ(plano.view,
              "a\xEF\xBF\xBD"
              "b");
}

TEST_F(LaunchPlan, MissingValuesWarnOnlyForWindowOptions) {
    EXPECT_EQ(ler({"--abrir-cofre"}).avisos,
              std::vector<std::string>{"--abrir-cofre precisa do caminho de uma pasta."});
    EXPECT_EQ(
        ler({"--editar"}).avisos,
        std::vector<std::string>{"--editar precisa do caminho de um arquivo .md ou .markdown."});
    // These four options stay silent when their value is missing, unlike the two above that ask
    // for a window. The field is left empty instead.
    for (const char* opcao : {"--vault", "--view", "--screenshot", "--size"}) {
        const Plano plano = ler({opcao});
        EXPECT_TRUE(plano.avisos.empty()) << opcao;
        // The optionals are tested for presence, so a value in the wrong field would fail here
        // too, not just one in the field of the option under test.
        EXPECT_FALSE(plano.vault || plano.view || plano.screenshot || plano.size) << opcao;
    }
}

TEST(LaunchSize, SidesAreCheckedAndOnlyALowerCaseXSplits) {
    // An empty tamanho means that the text has to be refused.
    struct Caso {
        const char* texto;
        std::optional<Tamanho> tamanho;
    };
    // Spaces around each number are accepted and fractions are kept. A side has to be above 0 and
    // at most 32767, so 32767x1 passes while 0x800 and 32768x800 do not. Infinity, NaN and 1e40,
    // which is beyond the range of a float, are refused as well.
    const Caso casos[] = {
        {"1024x800", Tamanho{1024, 800}},
        {"  1024 x 800  ", Tamanho{1024, 800}},
        {"800.5x600.25", Tamanho{800.5f, 600.25f}},
        {"32767x1", Tamanho{32767, 1}},
        {"1024X800", std::nullopt},
        {"1024", std::nullopt},
        {"ax800", std::nullopt},
        {"1024x", std::nullopt},
        {"0x800", std::nullopt},
        {"-5x800", std::nullopt},
        {"32768x800", std::nullopt},
        {"infx800", std::nullopt},
        {"nanx800", std::nullopt},
        {"1e40x800", std::nullopt},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(launch::ler_tamanho(caso.texto), caso.tamanho) << caso.texto;
    }
    // The same reading has to be reached through the option. The extra parentheses around the
    // expected size keep the macro from splitting it at the comma.
    EXPECT_EQ(launch::interpretar(std::vector<std::string>{"--size", "640x480"}).size,
              (Tamanho{640, 480}));
}

TEST_F(LaunchPlan, DuplicatesAreDroppedWhateverTheirSpelling) {
    const std::string cofre = pasta("cofre");
    // Four spellings of one folder: plain, with a trailing slash, through the option, and with a
    // dot component in the middle. Comparing the raw texts would leave more than one window, and a
    // dropped duplicate is not worth a warning.
    const Plano plano = ler({cofre, cofre + "/", "--abrir-cofre", cofre, (dir / "." / "cofre")});
    ASSERT_EQ(plano.janelas.size(), 1u);
    EXPECT_TRUE(plano.avisos.empty());
}

TEST_F(LaunchPlan, SixteenWindowsAtMost) {
    std::vector<std::string> argumentos;
    // Seventeen distinct folders, p0 to p16, put the list exactly one over the limit, and since
    // all of them exist no other warning can appear.
    for (int i = 0; i < 17; ++i) argumentos.push_back(pasta("p" + std::to_string(i)));
    const std::string limite =
        "São aceitos no máximo 16 caminhos por chamada; os demais foram ignorados.";
    Plano plano = ler(argumentos);
    EXPECT_EQ(plano.janelas.size(), 16u);
    EXPECT_EQ(plano.avisos, std::vector<std::string>{limite});

    // The argument past the limit now names nothing on disk. The outcome has to stay the same: the
    // limit warning alone, with no second one about a path that was not found.
    argumentos.back() = (dir / "nao-existe").string();
    plano = ler(argumentos);
    EXPECT_EQ(plano.janelas.size(), 16u);
    EXPECT_EQ(plano.avisos, std::vector<std::string>{limite});
}

TEST_F(LaunchPlan, EachKindOfRequestIsJudgedByWhatThePathIs) {
    const std::string cofre = pasta("cofre");
    // A folder whose name ends in .md checks that the kind on disk outweighs the extension: given
    // bare it opens as a vault, and --editar refuses it.
    const std::string pasta_md = pasta("pasta.md");
    const std::string nota = arquivo("nota.md");
    const std::string texto = arquivo("texto.txt");
    // A FIFO is neither a folder nor a regular file. Its .md name gets it past the extension test,
    // so the refusal has to come from its kind. Opening one for reading can block until a writer
    // appears, so a check that opened it could hang here.
    const std::string fifo = (dir / "fila.md").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string ausente = (dir / "ausente").string();

    // When janela is set the plan must hold that window and no warnings, and aviso is not looked
    // at. When it is empty, aviso is the single warning expected.
    struct Caso {
        std::vector<std::string> argumentos;
        std::optional<Janela> janela;
        std::string aviso;
    };
    // The order of checks shows in the cases: sumido.txt does not exist, yet --editar complains
    // about its extension and not about its absence. The control character in the last case is
    // printed in escaped form, both as the reason and as the path.
    const Caso casos[] = {
        {{cofre}, Janela::cofre(cofre), ""},
        {{pasta_md}, Janela::cofre(pasta_md), ""},
        {{nota}, Janela::editor(nota), ""},
        {{"--editar", nota}, Janela::editor(nota), ""},
        {{"--abrir-cofre", cofre}, Janela::cofre(cofre), ""},
        {{texto},
         std::nullopt,
         "Tipo de caminho não suportado (use uma pasta ou um arquivo .md ou .markdown): " + texto},
        {{"--editar", texto},
         std::nullopt,
         "O Quick Editor só abre arquivos .md e .markdown: " + texto},
        {{"--editar", (dir / "sumido.txt").string()},
         std::nullopt,
         "O Quick Editor só abre arquivos .md e .markdown: " + (dir / "sumido.txt").string()},
        {{"--editar", pasta_md},
         std::nullopt,
         "O Quick Editor precisa de um arquivo .md ou .markdown; " + pasta_md +
             " não é um arquivo."},
        {{"--editar", fifo},
         std::nullopt,
         "O Quick Editor precisa de um arquivo .md ou .markdown; " + fifo + " não é um arquivo."},
        {{fifo},
         std::nullopt,
         "Tipo de caminho não suportado (use uma pasta ou um arquivo .md ou .markdown): " + fifo},
        {{"--abrir-cofre", nota},
         std::nullopt,
         "--abrir-cofre precisa de uma pasta; " + nota + " é um arquivo."},
        {{"--abrir-cofre", fifo},
         std::nullopt,
         "--abrir-cofre precisa de uma pasta; " + fifo + " não é uma pasta."},
        {{ausente}, std::nullopt, "Caminho não encontrado: " + ausente},
        {{std::string("\x01")},
         std::nullopt,
         "O caminho contém um caractere de controle ou de formatação invisível (\\u{0001}) e não "
         "é aceito: \\u{0001}"},
    };
    for (const Caso& caso : casos) {
        // The last argument is the path in each case, which makes it the useful label for a
        // failure.
        SCOPED_TRACE(caso.argumentos.back());
        const Plano plano = ler(caso.argumentos);
        if (caso.janela) {
            // The size is asserted before indexing, since reading element 0 of an empty vector
            // would be undefined behaviour.
            ASSERT_EQ(plano.janelas.size(), 1u);
            EXPECT_EQ(plano.janelas[0], *caso.janela);
            EXPECT_TRUE(plano.avisos.empty());
        } else {
            EXPECT_TRUE(plano.janelas.empty());
            EXPECT_EQ(plano.avisos, std::vector<std::string>{caso.aviso});
        }
    }
}

TEST_F(LaunchPlan, AnArgumentThatIsNotTextIsAlwaysAPath) {
    // The name starts like an option but the byte FF makes it invalid as UTF-8. Read as an unknown
    // option it would vanish silently; it has to be taken as a folder.
    const std::string nome = "-\xff";
    const std::string caminho = pasta(nome);
    // The current folder belongs to the whole process. It is changed so the relative name
    // resolves, and put back before the assertions, because a failed ASSERT leaves the test at
    // once and would skip the restore.
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    const Plano plano = ler({nome});
    fs::current_path(previous);
    ASSERT_EQ(plano.janelas.size(), 1u);
    EXPECT_EQ(plano.janelas[0], Janela::cofre(caminho));
}

TEST_F(LaunchPlan, WarningsKeepTheirOrder) {
    // The option without a value comes last on the command line but its warning comes first. The
    // warnings about the paths themselves follow, in the order of the arguments.
    const Plano plano =
        ler({(dir / "a").string(), "--editar", (dir / "b.txt").string(), "--abrir-cofre"});
    EXPECT_EQ(plano.avisos,
              (std::vector<std::string>{
                  "--abrir-cofre precisa do caminho de uma pasta.",
                  "Caminho não encontrado: " + (dir / "a").string(),
                  "O Quick Editor só abre arquivos .md e .markdown: " + (dir / "b.txt").string(),
              }));
}

TEST(LaunchNetwork, NetworkPathsAreJudgedByTheirNameAlone) {
    const DiscoProibido disco;
    // The last argument selects the Windows path rules, whatever system the test runs on, and the
    // forbidden disk turns a probe into a failure.
    const auto ler_windows = [&](std::vector<std::string> argumentos) {
        return launch::interpretar(argumentos, disco, true);
    };
    // With no disk to ask, the extension decides: Reunião.md becomes an editor window and the name
    // without an extension becomes a vault.
    Plano plano = ler_windows({R"(\\servidor\notas\Reunião.md)", R"(\\servidor\notas\cofre)"});
    ASSERT_EQ(plano.janelas.size(), 2u);
    EXPECT_EQ(plano.janelas[0], Janela::editor(R"(\\servidor\notas\Reunião.md)"));
    EXPECT_EQ(plano.janelas[1], Janela::cofre(R"(\\servidor\notas\cofre)"));

    plano = ler_windows({"--editar", R"(\\servidor\notas\a.txt)"});
    EXPECT_EQ(plano.avisos,
              std::vector<std::string>{
                  R"(O Quick Editor só abre arquivos .md e .markdown: \\servidor\notas\a.txt)"});
}

// One recorded call to the starter, kept so the test can compare the program and its arguments
// afterwards.
struct Chamada {
    fs::path programa;
    std::vector<std::string> argumentos;
};

TEST(LaunchStart, EveryWindowIsStartedAndEachFailureWarnsOnce) {
    std::vector<Chamada> chamadas;
    // Stands in for starting a process: it records the call and fails on a chosen one.
    const platform::ProcessStarter iniciar =
        [&](const fs::path& programa,
            const std::vector<std::string>& argumentos) -> platform::Status {
        chamadas.push_back({programa, argumentos});
        // The call is already recorded at this point, so a size of 2 means the second call is the
        // one that fails.
        if (chamadas.size() == 2) return std::unexpected(platform::os_error(EAGAIN));
        return {};
    };
    // Four windows give three calls, because the default one is not started. The failure falls on
    // /b.md, and /c d is still attempted after it.
    const std::vector<Janela> janelas{Janela::cofre("/a"), Janela::padrao(),
                                      Janela::editor("/b.md"), Janela::cofre("/c d")};
    const auto avisos = launch::abrir_com("/usr/bin/vellumark", janelas, iniciar);
    ASSERT_EQ(chamadas.size(), 3u);
    EXPECT_EQ(chamadas[0].programa, fs::path("/usr/bin/vellumark"));
    EXPECT_EQ(chamadas[0].argumentos, (std::vector<std::string>{"--abrir-cofre", "/a"}));
    EXPECT_EQ(chamadas[1].argumentos, (std::vector<std::string>{"--editar", "/b.md"}));
    // The path with a space stays one argument, with no quoting added.
    EXPECT_EQ(chamadas[2].argumentos, (std::vector<std::string>{"--abrir-cofre", "/c d"}));
    EXPECT_EQ(avisos,
              std::vector<std::string>{"Não foi possível abrir outra janela do Vellumark: " +
                                       platform::os_error(EAGAIN).message});
}

TEST(LaunchStart, TheRealStarterReportsAProgramThatIsNotThere) {
    // A program that cannot be found has to come back to the caller as ENOENT and be worded like a
    // failure of the fake starter, instead of being lost in the new process.
    const auto avisos = launch::abrir_em_novos_processos("/nao/existe/vellumark",
                                                         std::vector{Janela::cofre("/tmp")});
    EXPECT_EQ(avisos,
              std::vector<std::string>{"Não foi possível abrir outra janela do Vellumark: " +
                                       platform::os_error(ENOENT).message});
}

}  // namespace
