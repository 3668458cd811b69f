// Classification of user-supplied paths under the Windows rules and under the POSIX rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launch.h"
#include "launcher.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Checks how a path typed by a user becomes a plain absolute path with two flags, or a finished
// refusal message. Each test runs a table of inputs through the classifier with the Windows or
// POSIX rules chosen by argument, so both sets are tested on one system. The classifier receives a
// disk object, and a scripted one stands in for it: it answers with a fixed current folder, counts
// how often that is asked, and fails the test on other questions. This shows that classification
// works on the text alone and needs the current folder just for relative paths. The last test
// repeats a few cases with the real disk.
constexpr bool kWindows = true;
constexpr bool kPosix = false;

// A fixed current folder; any other question to the disk is a failure.
class DiscoRoteirizado final : public launcher::Disco {
public:
    // An empty optional stands for a current folder that cannot be obtained.
    explicit DiscoRoteirizado(std::optional<fs::path> atual) : atual_(std::move(atual)) {}

    // The failure is recorded without stopping the test, and an error is still returned so that
    // the caller gets a valid result to carry on with.
    platform::Result<launcher::Metadados> metadados(const fs::path& caminho) const override {
        ADD_FAILURE() << "classification asked for metadata of " << caminho;
        return std::unexpected(platform::OsError{});
    }
    platform::Status pode_listar(const fs::path& caminho) const override {
        ADD_FAILURE() << "classification listed " << caminho;
        return std::unexpected(platform::OsError{});
    }
    // Counts the questions, so a test can require none for absolute paths and exactly one for
    // relative ones.
    std::optional<fs::path> diretorio_atual() const override {
        ++consultas;
        return atual_;
    }

    // Mutable because the interface's method is const and still has to count.
    mutable int consultas = 0;

private:
    std::optional<fs::path> atual_;
};

// The flags are independent: a long-form drive path is especial without being rede, while a share
// is both.
struct Aceito {
    std::string entrada;
    std::string caminho;
    bool especial;
    bool rede;
};

// The message is compared in full, including the form in which the path is shown back.
struct Recusado {
    std::string entrada;
    std::string mensagem;
};

// Used both as a whole message and after a semicolon in the drive-relative one. The caller appends
// the received path.
const std::string kDica =
    R"(Informe a unidade, como C:\, ou o endereço \\servidor\compartilhamento.)";

TEST(ClassificarWindows, AcceptedPathsTakeTheirPlainAbsoluteForm) {
    // Blanks, including Unicode ones, and repeated layers of quotes are peeled from the ends.
    // Going above a drive root is ignored, so C:\a\..\.. gives C:\. In \\?\C:\Notas\.\x\.. the
    // prefix is dropped, the dot disappears and x cancels with the double dot, leaving C:\Notas.
    // Names that merely resemble reserved ones, such as COM10, are accepted, and the drive letter
    // keeps its case.
    const std::vector<Aceito> casos = {
        {R"(C:\Notas)", R"(C:\Notas)", false, false},
        {R"(  "C:\Notas"  )", R"(C:\Notas)", false, false},
        {R"(""C:\Notas"")", R"(C:\Notas)", false, false},
        {R"( " C:\Notas " )", R"(C:\Notas)", false, false},
        {"\u00A0C:\\Notas\u3000", R"(C:\Notas)", false, false},
        // The command line turns "C:\Notas\" into C:\Notas" (the backslash escapes the quote).
        {R"(C:\Notas")", R"(C:\Notas)", false, false},
        {R"(C:\")", R"(C:\)", false, false},
        {R"(C:\a\"")", R"(C:\a)", false, false},
        {"C:/Users/ana/Notas", R"(C:\Users\ana\Notas)", false, false},
        {R"(C:\a\\\b\)", R"(C:\a\b)", false, false},
        {R"(C:\a\.\b\.)", R"(C:\a\b)", false, false},
        {R"(C:\a\..\b)", R"(C:\b)", false, false},
        {R"(C:\..\..\a)", R"(C:\a)", false, false},
        {R"(C:\a\..\..)", R"(C:\)", false, false},
        {R"(c:\Notas)", R"(c:\Notas)", false, false},
        {R"(D:\Diário de bordo\2024 {rascunhos}~%!)", R"(D:\Diário de bordo\2024 {rascunhos}~%!)",
         false, false},
        {R"(C:\COM10\lpt\CONSOLE)", R"(C:\COM10\lpt\CONSOLE)", false, false},
        {R"(\\?\C:\Notas\.\x\..)", R"(C:\Notas)", true, false},
        {R"(\\?\d:\)", R"(d:\)", true, false},
        {R"(\\servidor\compartilhamento)", R"(\\servidor\compartilhamento)", true, true},
        {R"(\\servidor\compartilhamento\Notas\\)", R"(\\servidor\compartilhamento\Notas)", true,
         true},
        {"//servidor/comp/a", R"(\\servidor\comp\a)", true, true},
        {R"(\\\servidor\\comp)", R"(\\servidor\comp)", true, true},
        {R"(\\srv\comp\a\.\b\..\c)", R"(\\srv\comp\a\c)", true, true},
        {R"(\\srv\comp\a\..)", R"(\\srv\comp)", true, true},
        {R"(\\srv-01.lan_x$\c$)", R"(\\srv-01.lan_x$\c$)", true, true},
        {R"(\\сервер١\общий)", R"(\\сервер١\общий)", true, true},
        {R"(\\?\UNC\srv\comp\a)", R"(\\srv\comp\a)", true, true},
    };
    const DiscoRoteirizado disco(R"(C:\Users\ana)");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.entrada);
        const auto resultado = launch::classificar(caso.entrada, kWindows, disco);
        // Must be an ASSERT: the lines below dereference the result, which holds no path when
        // classification failed.
        ASSERT_TRUE(resultado.has_value()) << resultado.error();
        // Compares the stored text. Path equality goes element by element and would accept doubled
        // separators.
        EXPECT_EQ(resultado->caminho.native(), caso.caminho);
        EXPECT_EQ(resultado->especial, caso.especial);
        EXPECT_EQ(resultado->rede, caso.rede);
    }
    EXPECT_EQ(disco.consultas, 0) << "an absolute path needs no current folder";
}

TEST(ClassificarWindows, RefusalsAreFinishedMessages) {
    // A lone quote is taken as an escaped trailing backslash, so it is reported as a bare
    // separator. A null byte is reported before an invisible character, even when it comes later.
    // The invisible-character message names the first one found and escapes each of them in the
    // path. The long UNC prefix must be in capitals. Climbing above a share is refused, unlike
    // climbing above a drive root, which is ignored.
    const std::vector<Recusado> casos = {
        {"", "Informe o caminho de uma pasta."},
        {"   ", "Informe o caminho de uma pasta."},
        {R"("  ")", "Informe o caminho de uma pasta."},
        {R"(")", kDica + R"( Recebido: \)"},
        {R"(\Notas)", kDica + R"( Recebido: \Notas)"},
        {"/Notas", kDica + R"( Recebido: \Notas)"},
        {"C:", "Caminho relativo à unidade não é aceito; " + kDica + " Recebido: C:"},
        {"C:Notas", "Caminho relativo à unidade não é aceito; " + kDica + " Recebido: C:Notas"},
        {"1:x", "Caminho relativo à unidade não é aceito; " + kDica + " Recebido: 1:x"},
        {R"(C:\a"b)", R"(O caminho contém aspas, que não são permitidas em nomes: C:\a"b)"},
        {R"(C:\a\b:c)", R"(':' só é aceito na unidade: C:\a\b:c)"},
        {R"(C:\a\b?c)", R"(O nome contém caracteres não permitidos: C:\a\b?c)"},
        {R"(C:\a\b*)", R"(O nome contém caracteres não permitidos: C:\a\b*)"},
        {R"(C:\a<b>)", R"(O nome contém caracteres não permitidos: C:\a<b>)"},
        {R"(C:\a|b)", R"(O nome contém caracteres não permitidos: C:\a|b)"},
        {R"(C:\a\con.txt)", R"(Nome reservado pelo Windows no caminho: con.txt: C:\a\con.txt)"},
        {R"(C:\NUL\a)", R"(Nome reservado pelo Windows no caminho: NUL: C:\NUL\a)"},
        {R"(C:\a\COM¹)", R"(Nome reservado pelo Windows no caminho: COM¹: C:\a\COM¹)"},
        // The first failing component wins, even one later removed by "..".
        {R"(C:\aux\..\b)", R"(Nome reservado pelo Windows no caminho: aux: C:\aux\..\b)"},
        {"C:\\caf\xE9",
         "O nome contém caracteres que não podem ser verificados com segurança; renomeie a pasta "
         "ou o arquivo."},
        {"C:\\a\0b"s, "O caminho contém um byte nulo e não é aceito."},
        {"C:\\a\u200B\0b"s, "O caminho contém um byte nulo e não é aceito."},
        {"C:\\No\u200Btas",
         R"(O caminho contém um caractere de controle ou de formatação invisível (\u{200B}) e não )"
         R"(é aceito: C:\No\u{200B}tas)"},
        {"C:\\No\u00ADtas\u202E",
         R"(O caminho contém um caractere de controle ou de formatação invisível (\u{00AD}) e não )"
         R"(é aceito: C:\No\u{00AD}tas\u{202E})"},
        {" \uFEFFC:\\Notas",
         R"(O caminho contém um caractere de controle ou de formatação invisível (\u{FEFF}) e não )"
         R"(é aceito:  \u{FEFF}C:\Notas)"},
        {"C:\\a\tb",
         R"(O caminho contém um caractere de controle ou de formatação invisível (\u{0009}) e não )"
         R"(é aceito: C:\a\u{0009}b)"},
        {"C:\\a\U000E0041",
         R"(O caminho contém um caractere de controle ou de formatação invisível (\u{E0041}) e )"
         R"(não é aceito: C:\a\u{E0041})"},
        {R"(\\.\C:\x)", R"(Caminhos de dispositivo não são aceitos: \\.\C:\x)"},
        {R"(\\.\)", R"(Caminhos de dispositivo não são aceitos: \\.\)"},
        {R"(\\?\Volume{1234}\)", R"(Caminhos de dispositivo não são aceitos: \\?\Volume{1234}\)"},
        {R"(\\?\C:)", R"(Caminhos de dispositivo não são aceitos: \\?\C:)"},
        {R"(\\?\unc\srv\comp)", R"(Caminhos de dispositivo não são aceitos: \\?\unc\srv\comp)"},
        {R"(\\?\)", R"(Caminhos de dispositivo não são aceitos: \\?\)"},
        {R"(\\?)", R"(Caminhos de dispositivo não são aceitos: \\?)"},
        {R"(\\?\C:\a\aux)", R"(Nome reservado pelo Windows no caminho: aux: C:\a\aux)"},
        {R"(\\servidor)",
         R"(Endereço de rede incompleto (falta o servidor ou o compartilhamento): \\servidor)"},
        {R"(\\servidor\\)",
         R"(Endereço de rede incompleto (falta o servidor ou o compartilhamento): \\servidor\\)"},
        {R"(\\?\UNC\srv)",
         R"(Endereço de rede incompleto (falta o servidor ou o compartilhamento): \\?\UNC\srv)"},
        {R"(\\...\comp)", R"(Nome de servidor inválido: \\...\comp)"},
        {R"(\\srv:1\comp)", R"(Nome de servidor inválido: \\srv:1\comp)"},
        {R"(\\srv@x\comp)", R"(Nome de servidor inválido: \\srv@x\comp)"},
        {R"(\\srv\.)", R"(Nome de compartilhamento inválido: \\srv\.)"},
        {R"(\\srv\..\x)", R"(Nome de compartilhamento inválido: \\srv\..\x)"},
        {R"(\\srv\a:b)", R"(Nome de compartilhamento inválido: \\srv\a:b)"},
        {R"(\\srv\comp\..)", R"(O caminho sobe acima da raiz do compartilhamento de rede: )"
                             R"(\\srv\comp\..)"},
        {R"(\\srv\comp\a\..\..\b)", R"(O caminho sobe acima da raiz do compartilhamento de )"
                                    R"(rede: \\srv\comp\a\..\..\b)"},
        {R"(\\?\UNC\srv\comp\..)", R"(O caminho sobe acima da raiz do compartilhamento de rede: )"
                                   R"(\\?\UNC\srv\comp\..)"},
        {R"(\\srv\comp\a:b)", R"(':' só é aceito na unidade: \\srv\comp\a:b)"},
        {R"(\\srv\comp\prn.md)", R"(Nome reservado pelo Windows no caminho: prn.md: )"
                                 R"(\\srv\comp\prn.md)"},
        {R"(\\srv\CON)", R"(Nome reservado pelo Windows no caminho: CON: \\srv\CON)"},
        {R"(\\aux\comp)", R"(Nome reservado pelo Windows no caminho: aux: \\aux\comp)"},
    };
    const DiscoRoteirizado disco(R"(C:\Users\ana)");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.entrada);
        const auto resultado = launch::classificar(caso.entrada, kWindows, disco);
        ASSERT_FALSE(resultado.has_value()) << resultado->caminho;
        EXPECT_EQ(resultado.error(), caso.mensagem);
    }
    // Rooted and drive-relative inputs such as \Notas and C:Notas are refused outright and not
    // completed from the current folder.
    EXPECT_EQ(disco.consultas, 0);
}

TEST(ClassificarWindows, LongNetworkFormEqualsThePlainOne) {
    // No current folder is available, so both forms must be resolved from their own text.
    const DiscoRoteirizado disco(std::nullopt);
    // Notas cancels with the double dot, leaving the same share and folder as the plain form.
    const auto longo = launch::classificar(R"(\\?\UNC\srv\comp\Notas\..\Diário)", kWindows, disco);
    const auto simples = launch::classificar(R"(\\srv\comp\Diário)", kWindows, disco);
    ASSERT_TRUE(longo.has_value()) << longo.error();
    ASSERT_TRUE(simples.has_value()) << simples.error();
    // The two results are compared with each other, so the long prefix must leave no trace in the
    // path or the flags.
    EXPECT_EQ(longo->caminho, simples->caminho);
    EXPECT_EQ(longo->especial, simples->especial);
    EXPECT_EQ(longo->rede, simples->rede);
}

TEST(ClassificarWindows, RelativePathsJoinTheCurrentFolder) {
    struct Caso {
        std::optional<fs::path> atual;
        std::string entrada;
        std::string caminho;
        bool rede;
    };
    // From C:\Users\ana, four double dots remove two folders and the other two are ignored at the
    // root, giving C:\. A trailing separator of either kind on the current folder is not doubled
    // when joining. In the last case the input looks local, but the current folder is on a share,
    // so the result is a network path.
    const std::vector<Caso> casos = {
        {R"(C:\Users\ana)", "Notas", R"(C:\Users\ana\Notas)", false},
        {R"(C:\Users\ana\\)", "Notas", R"(C:\Users\ana\Notas)", false},
        {R"(C:\Users\ana/)", "Notas", R"(C:\Users\ana\Notas)", false},
        {R"(C:\)", "Notas", R"(C:\Notas)", false},
        {R"(C:\Users\ana)", R"(.\Notas\..\Diário\)", R"(C:\Users\ana\Diário)", false},
        {R"(C:\Users\ana)", R"(..\..\..\..)", R"(C:\)", false},
        {R"(C:\Users\ana)", R"( "Notas" )", R"(C:\Users\ana\Notas)", false},
        {R"(\\srv\comp\pasta)", R"(..\outra)", R"(\\srv\comp\outra)", true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.entrada);
        // Built for each case because the current folder differs, which also starts the counter at
        // zero.
        const DiscoRoteirizado disco(caso.atual);
        const auto resultado = launch::classificar(caso.entrada, kWindows, disco);
        ASSERT_TRUE(resultado.has_value()) << resultado.error();
        EXPECT_EQ(resultado->caminho.native(), caso.caminho);
        EXPECT_EQ(resultado->rede, caso.rede);
        // None of these cases uses a long-form drive path, so here the two flags must agree.
        EXPECT_EQ(resultado->especial, caso.rede);
        // One question is enough; a second could get a different answer if the folder changed in
        // between.
        EXPECT_EQ(disco.consultas, 1);
    }
}

TEST(ClassificarWindows, RelativePathsRefusedByTheirCurrentFolder) {
    // The joined path is checked as a whole, so a bad current folder is refused even when the
    // typed name is fine, and the message shows the joined text. In the last case the first double
    // dot removes pasta and the second would leave the share.
    const std::vector<std::pair<std::optional<fs::path>, Recusado>> casos = {
        {std::nullopt,
         {"Notas",
          R"(Não foi possível obter a pasta atual; informe o caminho completo, como C:\pasta.)"}},
        {"C:\\caf\xE9",
         {"Notas",
          "O nome contém caracteres que não podem ser verificados com segurança; renomeie a "
          "pasta ou o arquivo."}},
        // A folder in POSIX form is no Windows path at all.
        {"/home/ana", {"Notas", R"(Caminho não aceito: /home/ana\Notas)"}},
        {R"(C:\a?b)", {"Notas", R"(O nome contém caracteres não permitidos: C:\a?b\Notas)"}},
        {R"(\\srv\comp\pasta)",
         {R"(..\..\fora)", R"(O caminho sobe acima da raiz do compartilhamento de rede: )"
                           R"(\\srv\comp\pasta\..\..\fora)"}},
    };
    for (const auto& [atual, caso] : casos) {
        SCOPED_TRACE(caso.entrada);
        const DiscoRoteirizado disco(atual);
        const auto resultado = launch::classificar(caso.entrada, kWindows, disco);
        ASSERT_FALSE(resultado.has_value()) << resultado->caminho;
        EXPECT_EQ(resultado.error(), caso.mensagem);
    }
}

TEST(ClassificarPosix, LinuxPathsAreOrdinaryLocalPaths) {
    // Drive letters, backslashes and reserved device names have no special meaning here, so such
    // inputs are relative names under the current folder. From /home/ana, four double dots climb
    // two levels and stop at the root. Bytes that are not UTF-8 pass through unchanged, while the
    // Windows rules refuse them.
    const std::vector<Aceito> casos = {
        {"/home/ana/Notas", "/home/ana/Notas", false, false},
        {"Notas", "/home/ana/Notas", false, false},
        {R"(  "/home/ana/Notas"  )", "/home/ana/Notas", false, false},
        {R"(""Notas"")", "/home/ana/Notas", false, false},
        {"/home//ana/./Notas/", "/home/ana/Notas", false, false},
        {"/../x", "/x", false, false},
        {"../../../..", "/", false, false},
        {"./Diário/../Notas", "/home/ana/Notas", false, false},
        // Windows forms are plain names here.
        {R"(C:\Notas)", R"(/home/ana/C:\Notas)", false, false},
        {R"(\\srv\comp)", R"(/home/ana/\\srv\comp)", false, false},
        {"con.txt", "/home/ana/con.txt", false, false},
        // Names that are not UTF-8 are legal file names and keep their bytes.
        {"/home/ana/caf\xE9/./x", "/home/ana/caf\xE9/x", false, false},
        {"caf\xE9", "/home/ana/caf\xE9", false, false},
    };
    const DiscoRoteirizado disco("/home/ana");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.entrada);
        const auto resultado = launch::classificar(caso.entrada, kPosix, disco);
        ASSERT_TRUE(resultado.has_value()) << resultado.error();
        EXPECT_EQ(resultado->caminho.native(), caso.caminho);
        // Both flags stay false for the whole table, even for the input shaped like a share.
        EXPECT_FALSE(resultado->especial);
        EXPECT_FALSE(resultado->rede);
    }
}

TEST(ClassificarPosix, RefusalsShareTheWindowsMessages) {
    // The null byte is found even after a byte that is not UTF-8, a combination that the tolerance
    // for such names must not hide.
    const std::vector<Recusado> casos = {
        {"", "Informe o caminho de uma pasta."},
        {R"( "" )", "Informe o caminho de uma pasta."},
        {"/home/ana/a\0b"s, "O caminho contém um byte nulo e não é aceito."},
        {"/caf\xE9/a\0b"s, "O caminho contém um byte nulo e não é aceito."},
        {"/home/ana/No\u200Btas",
         R"(O caminho contém um caractere de controle ou de formatação invisível (\u{200B}) e não )"
         R"(é aceito: /home/ana/No\u{200B}tas)"},
        // No repair of a trailing quote: that is a Windows command-line habit.
        {R"(/home/ana/Notas")",
         R"(O caminho contém aspas, que não são permitidas em nomes: /home/ana/Notas")"},
    };
    const DiscoRoteirizado disco("/home/ana");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.entrada);
        const auto resultado = launch::classificar(caso.entrada, kPosix, disco);
        ASSERT_FALSE(resultado.has_value()) << resultado->caminho;
        EXPECT_EQ(resultado.error(), caso.mensagem);
    }

    // Without a current folder a relative path cannot be completed, but an absolute one must still
    // work.
    const DiscoRoteirizado sem_pasta(std::nullopt);
    const auto relativo = launch::classificar("Notas", kPosix, sem_pasta);
    ASSERT_FALSE(relativo.has_value());
    // The text is shared with the Windows rules, so its example shows a drive path here as well.
    EXPECT_EQ(
        relativo.error(),
        R"(Não foi possível obter a pasta atual; informe o caminho completo, como C:\pasta.)");
    EXPECT_TRUE(launch::classificar("/home/ana/Notas", kPosix, sem_pasta).has_value());
}

TEST(ClassificarPosix, AgainstTheRealDisk) {
    const launcher::DiscoReal disco;
    // Read at run time, so the expectations hold from whatever folder the tests are started in.
    const fs::path atual = fs::current_path();

    // The folder need not exist, since classification does not look it up.
    const auto absoluto = launch::classificar("/home/ana/Notas", kPosix, disco);
    ASSERT_TRUE(absoluto.has_value()) << absoluto.error();
    EXPECT_EQ(absoluto->caminho, "/home/ana/Notas");
    EXPECT_FALSE(absoluto->especial);
    EXPECT_FALSE(absoluto->rede);

    // Notas is cancelled in the text without being looked up, and the trailing slash is dropped.
    const auto relativo = launch::classificar("Notas/../Diário/", kPosix, disco);
    ASSERT_TRUE(relativo.has_value()) << relativo.error();
    EXPECT_EQ(relativo->caminho, atual / "Diário");
    EXPECT_FALSE(relativo->especial);

    // A single dot leaves nothing to append, so the result must be the current folder itself, with
    // no trailing separator or dot.
    const auto aqui = launch::classificar(".", kPosix, disco);
    ASSERT_TRUE(aqui.has_value()) << aqui.error();
    EXPECT_EQ(aqui->caminho, atual);
}

}  // namespace
