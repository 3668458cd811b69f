// The shell integration over the in-memory registry: the path check, the exact values and
// removal steps of both groups, the state, activation with its rollback and removal.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "integracao.h"

namespace {

using namespace std::string_literals;
using integracao::Entrada;
using integracao::Erro;
using integracao::Feito;
using integracao::Grupo;
using integracao::Operacao;
using integracao::Registro;
using integracao::RegistroMemoria;
using integracao::Remocao;
using integracao::Situacao;

// Checks how the shell integration turns an executable path into registry values, reads a state
// back from them, and undoes them. The path is validated first; an accepted one yields an ordered
// list of values per group, which activation writes and the state compares, while removal follows
// its own ordered list of steps. The registry is an in-memory object created inside each test,
// with counters and failure switches, so no test depends on another. Order matters throughout:
// several tests count writes or index the lists, so moving an entry changes which write fails and
// which message is expected.
constexpr bool WINDOWS = true;
constexpr bool POSIX = false;
// The space in the folder name matters: a command that stored this path without quotes would be
// ambiguous. The tests use this path as the running program unless they pass another.
const std::string EXE = R"(C:\Program Files\Vellumark\Vellumark.exe)";
// A second location for the same program, used for takeovers. Its accented letter also sends
// non-ASCII text through writing and reading back.
const std::string COPIA = R"(D:\Portátil\Vellumark.exe)";
const std::vector<Grupo> GRUPOS = {Grupo::Pastas, Grupo::Markdown};

// Fixes the Windows rules, so the outcome does not depend on the system running the tests. The
// qualified call is needed because this helper has the same name as the function it wraps.
Situacao estado(const Registro& registro, Grupo grupo, const std::string& exe = EXE) {
    return integracao::estado(registro, grupo, exe, WINDOWS);
}

std::expected<void, std::string> ativar(Registro& registro, Grupo grupo,
                                        const std::string& exe = EXE) {
    return integracao::ativar(registro, grupo, exe, WINDOWS);
}

// Calling value() on a refused path throws, so this helper is only for paths that pass the check.
// Tests of refusals call the library function directly.
std::vector<Entrada> entradas(Grupo grupo, const std::string& exe = EXE) {
    return integracao::entradas(grupo, exe, WINDOWS).value();
}

// There are two layers in the result: the outer one says whether the read worked, the inner one
// whether the value exists. A failed read is recorded as a test failure before it is flattened to
// nullopt, so it cannot pass for an absent value unnoticed. EXPECT is used because GoogleTest's
// ASSERT macros need a function returning void.
std::optional<std::string> lido(const Registro& registro, std::string_view chave,
                                std::string_view nome) {
    const auto resultado = registro.ler(chave, nome);
    EXPECT_TRUE(resultado.has_value()) << chave << " " << nome;
    return resultado.value_or(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// The executable's path
// ---------------------------------------------------------------------------------------------

const std::string INCOMPLETO = "O caminho do executável precisa ser completo: ";
// Unlike the message for incomplete paths, this one does not end with the path.
const std::string NAO_UTF8 = "O caminho do executável não é UTF-8 e não pode ser registrado.";
// One text covers quotes, percent signs and control characters. The stored commands wrap the path
// in quotes and carry their own percent placeholder, so either character inside the path could
// change how the command is read.
const std::string PROIBIDO =
    "O caminho do executável contém aspas, % ou caractere de controle, e não pode ser "
    "registrado.";
const std::string REDE =
    "O executável está em um caminho de rede ou especial. Copie o Vellumark para uma pasta "
    "deste computador.";

// Pins both the accepted forms and the order of the checks. An accepted path comes back unchanged,
// forward slashes and drive-letter case included.
TEST(ExeTexto, WindowsRules) {
    // Two leading separators, in either slash style or mixed, count as a complete path and reach
    // the network message, while a single one is incomplete. The control range is probed at its
    // edges: U+007F, U+0085 and U+009F are refused, and U+00A0, the next code point after U+009F,
    // is accepted. The s suffix on the null-byte case keeps the literal from ending at the zero.
    const std::vector<std::pair<std::string, std::expected<std::string, std::string>>> casos = {
        {EXE, EXE},
        {R"(c:\v.exe)", R"(c:\v.exe)"},
        {"C:/Apps/v.exe", "C:/Apps/v.exe"},
        {R"(C:\Diário ✓\v.exe)", R"(C:\Diário ✓\v.exe)"},
        {R"(C:\a'b&c^d!e\v.exe)", R"(C:\a'b&c^d!e\v.exe)"},
        {"v.exe", std::unexpected(INCOMPLETO + "v.exe")},
        {R"(C:v.exe)", std::unexpected(INCOMPLETO + "C:v.exe")},
        {R"(\Apps\v.exe)", std::unexpected(INCOMPLETO + R"(\Apps\v.exe)")},
        {"/usr/bin/vellumark", std::unexpected(INCOMPLETO + "/usr/bin/vellumark")},
        {"", std::unexpected(INCOMPLETO)},
        {"1:\\v.exe", std::unexpected(INCOMPLETO + "1:\\v.exe")},
        // Completeness is judged first, and the path is shown in its printable form.
        {"v\x01.exe", std::unexpected(INCOMPLETO + R"(v\u{0001}.exe)")},
        {"caf\xE9.exe", std::unexpected(INCOMPLETO + "caf\uFFFD.exe")},
        {"C:\\caf\xE9\\v.exe", std::unexpected(NAO_UTF8)},
        {R"(C:\100%\v.exe)", std::unexpected(PROIBIDO)},
        {R"(C:\%SystemRoot%\v.exe)", std::unexpected(PROIBIDO)},
        {R"(C:\a"b\v.exe)", std::unexpected(PROIBIDO)},
        {"C:\\a\tb\\v.exe", std::unexpected(PROIBIDO)},
        {"C:\\a\x7F\\v.exe", std::unexpected(PROIBIDO)},
        {"C:\\a\u0085\\v.exe", std::unexpected(PROIBIDO)},
        {"C:\\a\u009F\\v.exe", std::unexpected(PROIBIDO)},
        {"C:\\a\0b\\v.exe"s, std::unexpected(PROIBIDO)},
        {"C:\\a\u00A0b\\v.exe", "C:\\a\u00A0b\\v.exe"},
        {R"(\\servidor\pasta\v.exe)", std::unexpected(REDE)},
        {R"(\\?\C:\Apps\v.exe)", std::unexpected(REDE)},
        {R"(\\.\pipe\v.exe)", std::unexpected(REDE)},
        {"//servidor/pasta/v.exe", std::unexpected(REDE)},
        {R"(\/servidor\pasta\v.exe)", std::unexpected(REDE)},
        // The forbidden characters are named before the share.
        {R"(\\servidor\100%\v.exe)", std::unexpected(PROIBIDO)},
    };
    for (const auto& [caminho, esperado] : casos) {
        // Comparing the whole expected object checks success against failure and the exact text in
        // one step.
        EXPECT_EQ(integracao::exe_texto(caminho, WINDOWS), esperado) << caminho;
    }
}

// Completeness here means a leading slash, so a drive path and a backslash share are both
// incomplete instead of being a valid path and a network path. The UTF-8 and forbidden-character
// checks still apply.
TEST(ExeTexto, PosixRules) {
    // The doubled slash at the start is accepted as it stands; under the Windows rules the same
    // shape is refused as a network path.
    const std::vector<std::pair<std::string, std::expected<std::string, std::string>>> casos = {
        {"/usr/bin/vellumark", "/usr/bin/vellumark"},
        {"/opt/Notas ✓/vellumark", "/opt/Notas ✓/vellumark"},
        {"//usr/bin/vellumark", "//usr/bin/vellumark"},
        {"bin/vellumark", std::unexpected(INCOMPLETO + "bin/vellumark")},
        {"./vellumark", std::unexpected(INCOMPLETO + "./vellumark")},
        {EXE, std::unexpected(INCOMPLETO + EXE)},
        {R"(\\servidor\pasta\v.exe)", std::unexpected(INCOMPLETO + R"(\\servidor\pasta\v.exe)")},
        {"/opt/caf\xE9/vellumark", std::unexpected(NAO_UTF8)},
        {"/opt/100%/vellumark", std::unexpected(PROIBIDO)},
        {"/opt/a\"b/vellumark", std::unexpected(PROIBIDO)},
        {"/opt/a\nb/vellumark", std::unexpected(PROIBIDO)},
    };
    for (const auto& [caminho, esperado] : casos) {
        EXPECT_EQ(integracao::exe_texto(caminho, POSIX), esperado) << caminho;
    }
}

// ---------------------------------------------------------------------------------------------
// The values and the removal steps
// ---------------------------------------------------------------------------------------------

TEST(Entradas, TheFolderMenusSixValues) {
    // The quotes close before the comma, so the icon index 0 stays outside the path.
    const std::string icone = R"("C:\Program Files\Vellumark\Vellumark.exe",0)";
    const std::string comando = R"("C:\Program Files\Vellumark\Vellumark.exe" --abrir-cofre "%V")";
    // The comparison is between vectors, so order is checked too. The command sits at index 2,
    // which the quoting tests read directly and the failed-write tests rely on as the third write.
    const std::vector<Entrada> esperado = {
        {R"(Software\Classes\Directory\shell\Vellumark)", "", "Abrir com Vellumark"},
        {R"(Software\Classes\Directory\shell\Vellumark)", "Icon", icone},
        {R"(Software\Classes\Directory\shell\Vellumark\command)", "", comando},
        {R"(Software\Classes\Directory\Background\shell\Vellumark)", "", "Abrir com Vellumark"},
        {R"(Software\Classes\Directory\Background\shell\Vellumark)", "Icon", icone},
        {R"(Software\Classes\Directory\Background\shell\Vellumark\command)", "", comando},
    };
    EXPECT_EQ(entradas(Grupo::Pastas), esperado);
}

// The fourteen values are three under the document type, two under the extensions, four under the
// application key, four under the capabilities and one in the list of registered applications.
TEST(Entradas, TheMarkdownAssociationsFourteenValues) {
    const std::string icone = R"("C:\Program Files\Vellumark\Vellumark.exe",0)";
    const std::string comando = R"("C:\Program Files\Vellumark\Vellumark.exe" --editar "%1")";
    // In the extension and supported-type keys the information is the value's name and its data is
    // empty, so a missing value and an empty one must be told apart. The last entry holds the path
    // of the capabilities key, linking the two places.
    const std::vector<Entrada> esperado = {
        {R"(Software\Classes\Vellumark.Markdown)", "", "Documento Markdown"},
        {R"(Software\Classes\Vellumark.Markdown\DefaultIcon)", "", icone},
        {R"(Software\Classes\Vellumark.Markdown\shell\open\command)", "", comando},
        {R"(Software\Classes\.md\OpenWithProgids)", "Vellumark.Markdown", ""},
        {R"(Software\Classes\.markdown\OpenWithProgids)", "Vellumark.Markdown", ""},
        {R"(Software\Classes\Applications\Vellumark.exe)", "FriendlyAppName", "Vellumark"},
        {R"(Software\Classes\Applications\Vellumark.exe\shell\open\command)", "", comando},
        {R"(Software\Classes\Applications\Vellumark.exe\SupportedTypes)", ".md", ""},
        {R"(Software\Classes\Applications\Vellumark.exe\SupportedTypes)", ".markdown", ""},
        {R"(Software\Vellumark\Capabilities)", "ApplicationName", "Vellumark"},
        {R"(Software\Vellumark\Capabilities)", "ApplicationDescription", "Notas em Markdown"},
        {R"(Software\Vellumark\Capabilities\FileAssociations)", ".md", "Vellumark.Markdown"},
        {R"(Software\Vellumark\Capabilities\FileAssociations)", ".markdown", "Vellumark.Markdown"},
        {R"(Software\RegisteredApplications)", "Vellumark", R"(Software\Vellumark\Capabilities)"},
    };
    EXPECT_EQ(entradas(Grupo::Markdown), esperado);
}

TEST(Entradas, APosixPathIsQuotedTheSameWayAndARefusedOneGivesItsMessage) {
    // The POSIX rules change only which paths are accepted; the command is still built with the
    // Windows placeholder.
    const auto pastas = integracao::entradas(Grupo::Pastas, "/opt/Notas/vellumark", POSIX);
    ASSERT_TRUE(pastas);
    EXPECT_EQ((*pastas)[2].valor, R"("/opt/Notas/vellumark" --abrir-cofre "%V")");
    // The refusal from the path check comes through unchanged, with no group-specific text added.
    EXPECT_EQ(integracao::entradas(Grupo::Markdown, R"(C:\100%\v.exe)", WINDOWS),
              std::unexpected(PROIBIDO));
}

// A path that passes the check is one quoted word in every command: whatever it holds, reading
// the stored command back gives the whole path as the program and the options after it intact.
TEST(Entradas, AnAcceptedPathStaysOneQuotedProgramInEveryCommand) {
    // Each path tempts a careless reader to split it: spaces and parentheses, shell operators,
    // text that looks like the program's own options, a space before a separator, angle brackets,
    // and invisible characters. In the third one, cutting at the first .exe or the first option
    // would give a shorter, wrong program.
    const std::vector<std::string> caminhos = {
        R"(C:\Program Files (x86)\Vellumark\Vellumark.exe)",
        R"(C:\a & b ^ c | d ' e !f!\Vellumark.exe)",
        R"(C:\x --editar y.exe --abrir-cofre\Vellumark.exe)",
        R"(C:\fim com espaço \Vellumark.exe)",
        R"(C:\<>\Vellumark.exe)",
        "C:\\\u00A0\u200B\u202E\\Vellumark.exe",
    };
    for (const auto& caminho : caminhos) {
        for (const auto grupo : GRUPOS) {
            const auto lista = integracao::entradas(grupo, caminho, WINDOWS);
            ASSERT_TRUE(lista) << caminho;
            // The option follows the closing quote of the program, and its placeholder has its own
            // quotes, so a file or folder with spaces stays one argument.
            const std::string opcao =
                grupo == Grupo::Pastas ? R"( --abrir-cofre "%V")" : R"( --editar "%1")";
            // Index 2 is the main command in both groups, so one assertion serves for both.
            EXPECT_EQ((*lista)[2].valor, "\"" + caminho + "\"" + opcao);
            // A new registry for each path and group keeps values of an earlier path from
            // affecting the state.
            RegistroMemoria registro;
            ASSERT_TRUE(ativar(registro, grupo, caminho));
            EXPECT_EQ(estado(registro, grupo, caminho), Situacao(Situacao::Ativa{}));
            // Asking on behalf of a different executable forces the state to parse the stored
            // command, so the returned path shows that nothing was cut off or added.
            EXPECT_EQ(estado(registro, grupo, EXE), Situacao(Situacao::OutroExecutavel{caminho}))
                << caminho;
        }
    }
}

TEST(Remocoes, BothGroupsStepsInOrder) {
    // Whole trees are deleted here because both keys belong to this program alone. Their command
    // subkeys need no step of their own.
    const std::vector<Remocao> pastas = {
        {Operacao::ApagarArvore, R"(Software\Classes\Directory\shell\Vellumark)", ""},
        {Operacao::ApagarArvore, R"(Software\Classes\Directory\Background\shell\Vellumark)", ""},
    };
    // The steps run from contents to container. For .md, the value goes first, then its key if
    // nothing else is in it, then the parent if that is empty too; with the order reversed, the
    // parent would still hold a subkey and stay behind. The program's own top key comes last,
    // after its capabilities tree has gone. Keys shared with other programs lose one value and are
    // never deleted as trees.
    const std::vector<Remocao> markdown = {
        {Operacao::ApagarArvore, R"(Software\Classes\Vellumark.Markdown)", ""},
        {Operacao::ApagarArvore, R"(Software\Classes\Applications\Vellumark.exe)", ""},
        {Operacao::ApagarArvore, R"(Software\Vellumark\Capabilities)", ""},
        {Operacao::ApagarValor, R"(Software\Classes\.md\OpenWithProgids)", "Vellumark.Markdown"},
        {Operacao::ApagarValor, R"(Software\Classes\.markdown\OpenWithProgids)",
         "Vellumark.Markdown"},
        {Operacao::ApagarChaveSeVazia, R"(Software\Classes\.md\OpenWithProgids)", ""},
        {Operacao::ApagarChaveSeVazia, R"(Software\Classes\.markdown\OpenWithProgids)", ""},
        {Operacao::ApagarChaveSeVazia, R"(Software\Classes\.md)", ""},
        {Operacao::ApagarChaveSeVazia, R"(Software\Classes\.markdown)", ""},
        {Operacao::ApagarValor, R"(Software\RegisteredApplications)", "Vellumark"},
        {Operacao::ApagarChaveSeVazia, R"(Software\Vellumark)", ""},
    };
    // Copies the steps into a vector so that they can be compared with the expected lists by
    // content and order.
    const auto lista = [](Grupo grupo) {
        const auto passos = integracao::remocoes(grupo);
        return std::vector<Remocao>(passos.begin(), passos.end());
    };
    EXPECT_EQ(lista(Grupo::Pastas), pastas);
    EXPECT_EQ(lista(Grupo::Markdown), markdown);
}

// ---------------------------------------------------------------------------------------------
// State and activation
// ---------------------------------------------------------------------------------------------

TEST(Integracao, AFreshRegistryHasNeitherGroupAndOneActivatesAlone) {
    RegistroMemoria registro;
    // With no value of a group present the state is inactive, not partial.
    for (const auto grupo : GRUPOS)
        EXPECT_EQ(estado(registro, grupo), Situacao(Situacao::Inativa{}));

    ASSERT_TRUE(ativar(registro, Grupo::Pastas));
    EXPECT_EQ(estado(registro, Grupo::Pastas), Situacao(Situacao::Ativa{}));
    EXPECT_EQ(estado(registro, Grupo::Markdown), Situacao(Situacao::Inativa{}));
    EXPECT_EQ(registro.valores.size(), 6u);
    // Six writes for six values show that nothing is written twice. The shell is notified once for
    // the whole activation, not once per value.
    EXPECT_EQ(registro.gravacoes, 6u);
    EXPECT_EQ(registro.avisos_shell, 1u);

    ASSERT_TRUE(ativar(registro, Grupo::Markdown));
    EXPECT_EQ(estado(registro, Grupo::Markdown), Situacao(Situacao::Ativa{}));
    // The first group's 6 values plus the 14 of this one give 20, so the groups share no value and
    // the second activation removed nothing.
    EXPECT_EQ(registro.valores.size(), 20u);
    EXPECT_EQ(registro.avisos_shell, 2u);
}

TEST(Integracao, AnotherCopyOfTheProgramSeesTheFirstPathAndTakesTheGroupOver) {
    for (const auto grupo : GRUPOS) {
        RegistroMemoria registro;
        ASSERT_TRUE(ativar(registro, grupo, EXE));
        // The group is complete but belongs to the other path, so the state names that path
        // instead of reporting the group as partial.
        EXPECT_EQ(estado(registro, grupo, COPIA), Situacao(Situacao::OutroExecutavel{EXE}));

        // The takeover needs no removal first: activating writes over the values of the earlier
        // path.
        ASSERT_TRUE(ativar(registro, grupo, COPIA));
        EXPECT_EQ(estado(registro, grupo, COPIA), Situacao(Situacao::Ativa{}));
        EXPECT_EQ(estado(registro, grupo, EXE), Situacao(Situacao::OutroExecutavel{COPIA}));
    }
}

// The folder group as expected, but for the command of one key written by hand.
Situacao com_comando(std::string_view chave, std::string_view comando) {
    // Activating first leaves the other values correct, so the resulting state depends on the one
    // command that is replaced next.
    RegistroMemoria registro;
    EXPECT_TRUE(ativar(registro, Grupo::Pastas));
    EXPECT_TRUE(registro.gravar(chave, "", comando));
    return estado(registro, Grupo::Pastas);
}

TEST(Integracao, TheProgramOfAStoredCommandIsReadFromItsQuotesOrAnExeWord) {
    const std::string principal = R"(Software\Classes\Directory\shell\Vellumark\command)";
    const std::string fundo = R"(Software\Classes\Directory\Background\shell\Vellumark\command)";
    // A quoted program ends at its closing quote and needs no extension. Without quotes, it must
    // end in .exe, in either letter case, at the end of a word: v.exe.bak names no program. Blanks
    // before the program are skipped. A missing closing quote or an empty command leaves no
    // program to name, so the group is partial.
    const std::vector<std::tuple<std::string, std::string, Situacao>> casos = {
        {principal, R"("C:\Program Files\Vellumark\Vellumark.exe" --abrir-cofre "%V")",
         Situacao::Ativa{}},
        {principal, R"(C:\Outro\VELLUMARK.EXE --abrir-cofre "%V")",
         Situacao::OutroExecutavel{R"(C:\Outro\VELLUMARK.EXE)"}},
        {principal, " \t\"C:\\Outro\\v.exe\" x", Situacao::OutroExecutavel{R"(C:\Outro\v.exe)"}},
        {principal, R"("C:\Outro\vellumark" --abrir-cofre "%V")",
         Situacao::OutroExecutavel{R"(C:\Outro\vellumark)"}},
        {principal, R"(C:\Outro\vellumark --abrir-cofre "%V")", Situacao::Parcial{}},
        {principal, R"(C:\Outro\v.exe.bak)", Situacao::Parcial{}},
        {principal, R"("C:\Outro\v.exe --abrir-cofre)", Situacao::Parcial{}},
        {principal, "", Situacao::Parcial{}},
        // The program told apart from ours only by letter case is ours: the value is not equal.
        {principal, R"("c:\PROGRAM FILES\vellumark\vellumark.exe" --abrir-cofre "%V")",
         Situacao::Parcial{}},
        {principal, R"(C:\Program Files\Vellumark\Vellumark.exe --abrir-cofre "%V")",
         Situacao::Parcial{}},
        // Only the main command key tells the program; the others are compared as values.
        {fundo, R"("C:\Outro\v.exe" --abrir-cofre "%V")", Situacao::Parcial{}},
    };
    for (const auto& [chave, comando, esperado] : casos) {
        // Each case gets its own registry inside com_comando, so an earlier command cannot leak
        // into the next.
        EXPECT_EQ(com_comando(chave, comando), esperado) << chave << ": " << comando;
    }
}

TEST(Integracao, TheMarkdownGroupsMainCommandIsTheProgIdsOne) {
    RegistroMemoria registro;
    ASSERT_TRUE(ativar(registro, Grupo::Markdown));
    // This command names another program, but it is the second command of the group, so it only
    // makes the group partial.
    ASSERT_TRUE(registro.gravar(R"(Software\Classes\Applications\Vellumark.exe\shell\open\command)",
                                "", R"("C:\Outro\v.exe" --editar "%1")"));
    EXPECT_EQ(estado(registro, Grupo::Markdown), Situacao(Situacao::Parcial{}));
    // The key is spelled in lower case on purpose. The registry ignores case in key names, so this
    // replaces the command written by the activation instead of adding a second key.
    ASSERT_TRUE(registro.gravar(R"(software\classes\vellumark.markdown\shell\open\command)", "",
                                R"("C:\Outro\v.exe" --editar "%1")"));
    EXPECT_EQ(estado(registro, Grupo::Markdown),
              Situacao(Situacao::OutroExecutavel{R"(C:\Outro\v.exe)"}));
}

TEST(Integracao, AnyOneValueMissingIsPartialAndActivationWritesThemAllAgain) {
    for (const auto grupo : GRUPOS) {
        // Removes each of the 6 and 14 values in turn, which shows that the state looks at the
        // whole list and not just at the main command.
        for (const auto& faltando : entradas(grupo)) {
            RegistroMemoria registro;
            ASSERT_TRUE(ativar(registro, grupo));
            ASSERT_TRUE(registro.apagar_valor(faltando.chave, faltando.nome));
            EXPECT_EQ(estado(registro, grupo), Situacao(Situacao::Parcial{}))
                << faltando.chave << " " << faltando.nome;

            // The counter runs for the life of the registry, so the second activation is measured
            // as a difference.
            const auto antes = registro.gravacoes;
            ASSERT_TRUE(ativar(registro, grupo));
            // The full list is written again although a single value was missing: activation does
            // not skip values that are already right.
            EXPECT_EQ(registro.gravacoes - antes, entradas(grupo).size());
            EXPECT_EQ(estado(registro, grupo), Situacao(Situacao::Ativa{}));
        }
    }
}

TEST(Integracao, OnlyOneValuePresentIsPartial) {
    RegistroMemoria registro;
    // This value does not contain the executable's path, so on its own it cannot name a program.
    // One present value is enough to leave the inactive state.
    ASSERT_TRUE(registro.gravar(R"(Software\RegisteredApplications)", "Vellumark",
                                R"(Software\Vellumark\Capabilities)"));
    EXPECT_EQ(estado(registro, Grupo::Markdown), Situacao(Situacao::Parcial{}));
    EXPECT_EQ(estado(registro, Grupo::Pastas), Situacao(Situacao::Inativa{}));
}

// The failing key is the third entry of the folder group, shown with its hive prefix. The text
// ends with a full stop so that each test can append what happened to the earlier writes.
const std::string TERCEIRA_FALHOU =
    R"(Não foi possível gravar HKCU\Software\Classes\Directory\shell\Vellumark\command: )"
    "falha simulada na gravação.";

TEST(Integracao, AFailedWriteOnAFreshRegistryIsUndone) {
    RegistroMemoria registro;
    // The switch counts successful writes: two go through and the third fails.
    registro.falhar_gravacao_apos = 2;
    EXPECT_EQ(ativar(registro, Grupo::Pastas),
              std::unexpected(TERCEIRA_FALHOU + " As alterações feitas até aqui foram desfeitas."));
    // Activation found the group inactive beforehand, so it could run the removal steps without
    // destroying an earlier setup. Both written values are gone.
    EXPECT_TRUE(registro.valores.empty());
    // The registry stores key names in lower case, so lookups in its key set must use that form.
    // The key itself must go too, not only its values.
    EXPECT_FALSE(registro.chaves.contains(R"(software\classes\directory\shell\vellumark)"));
    EXPECT_EQ(registro.avisos_shell, 1u);  // by the removal
    EXPECT_EQ(estado(registro, Grupo::Pastas), Situacao(Situacao::Inativa{}));

    // Repeats the rollback with the other group, whose third entry is the open command of the
    // document type.
    RegistroMemoria markdown;
    markdown.falhar_gravacao_apos = 2;
    EXPECT_EQ(
        ativar(markdown, Grupo::Markdown),
        std::unexpected(
            R"(Não foi possível gravar HKCU\Software\Classes\Vellumark.Markdown\shell\open\command: )"
            "falha simulada na gravação. As alterações feitas até aqui foram desfeitas."s));
    EXPECT_TRUE(markdown.valores.empty());
}

TEST(Integracao, AFailedWriteOverAGroupThatExistedLeavesItPartialAndSaysSo) {
    RegistroMemoria registro;
    ASSERT_TRUE(ativar(registro, Grupo::Pastas, COPIA));
    // The limit is cumulative: after 6 writes it becomes 8, so the third write of the next
    // activation is the one that fails.
    registro.falhar_gravacao_apos = registro.gravacoes + 2;
    const auto avisos = registro.avisos_shell;

    // No rollback runs here, because removing the group would also delete values that were there
    // before this activation. The message points the user to removal instead.
    EXPECT_EQ(
        ativar(registro, Grupo::Pastas),
        std::unexpected(TERCEIRA_FALHOU + " A integração ficou parcial; use Remover para limpar."));
    // The shell is notified even though the activation failed, since some values did change.
    EXPECT_EQ(registro.avisos_shell, avisos + 1);
    // The first two values are the new program's, the rest still the copy's.
    const auto novos = entradas(Grupo::Pastas, EXE);
    const auto antigos = entradas(Grupo::Pastas, COPIA);
    for (std::size_t i = 0; i < novos.size(); ++i) {
        // Indexes 0 and 1 were overwritten before the failure; from index 2 on, the old values
        // must be untouched.
        const auto& esperado = i < 2 ? novos[i] : antigos[i];
        EXPECT_EQ(lido(registro, esperado.chave, esperado.nome), esperado.valor) << i;
    }
    // The main command is at index 2 and was never replaced, so the state still names the copy
    // although the first two values belong to the new program.
    EXPECT_EQ(estado(registro, Grupo::Pastas), Situacao(Situacao::OutroExecutavel{COPIA}));
}

TEST(Integracao, AnUnreadableStateCountsAsExisting) {
    RegistroMemoria registro;
    // A failed read does not stop the activation, which goes on to write. It only means the group
    // cannot be assumed absent.
    registro.falhar_leitura = true;
    registro.falhar_gravacao_apos = 2;
    EXPECT_EQ(
        ativar(registro, Grupo::Pastas),
        std::unexpected(TERCEIRA_FALHOU + " A integração ficou parcial; use Remover para limpar."));
    // The two successful writes stay, because undoing them could delete a setup that could not be
    // read.
    EXPECT_EQ(registro.valores.size(), 2u);
}

// The in-memory registry, but the removals of chosen keys fail.
class RegistroProtegido final : public Registro {
public:
    // Public so that tests can set its failure switches and inspect its values and counters
    // directly.
    RegistroMemoria memoria;
    // Names are compared exactly, including letter case, so they must be spelled as in the removal
    // steps. Protecting a key does not protect its subkeys when a step addresses them directly.
    std::set<std::string> protegidas;

    bool disponivel() const override { return memoria.disponivel(); }
    integracao::Lido ler(std::string_view chave, std::string_view nome) const override {
        return memoria.ler(chave, nome);
    }
    // Writes pass even for a protected key, so activation can succeed and the failure appears only
    // when something is removed.
    Feito gravar(std::string_view chave, std::string_view nome, std::string_view valor) override {
        return memoria.gravar(chave, nome, valor);
    }
    // A value is protected through the key that holds it, whatever the value's name.
    Feito apagar_valor(std::string_view chave, std::string_view nome) override {
        return protegida(chave) ? negado() : memoria.apagar_valor(chave, nome);
    }
    Feito apagar_arvore(std::string_view chave) override {
        return protegida(chave) ? negado() : memoria.apagar_arvore(chave);
    }
    Feito apagar_chave_se_vazia(std::string_view chave) override {
        return protegida(chave) ? negado() : memoria.apagar_chave_se_vazia(chave);
    }
    void avisar_shell() override { memoria.avisar_shell(); }

private:
    // The set compares std::string keys and has no lookup by string_view, so the view is copied
    // for the search.
    bool protegida(std::string_view chave) const { return protegidas.contains(std::string(chave)); }
    // This text appears word for word in the messages expected below.
    static Feito negado() { return std::unexpected(Erro{"Acesso negado. (os error 5)"}); }
};

TEST(Integracao, RemovalGoesOnAfterFailuresAndNamesThemAll) {
    RegistroProtegido registro;
    ASSERT_TRUE(ativar(registro, Grupo::Markdown));
    // One protected key fails in a tree deletion, the first step, and the other in a value
    // deletion, the tenth of eleven. What remains is the 3 values of the document type plus the 1
    // registered application.
    registro.protegidas = {R"(Software\Classes\Vellumark.Markdown)",
                           R"(Software\RegisteredApplications)"};
    // The failures are joined in the order of the steps, each with its key, and successful steps
    // are not mentioned.
    EXPECT_EQ(integracao::remover(registro, Grupo::Markdown),
              std::unexpected(
                  R"(Não foi possível remover tudo: HKCU\Software\Classes\Vellumark.Markdown: )"
                  R"(Acesso negado. (os error 5); HKCU\Software\RegisteredApplications: )"
                  "Acesso negado. (os error 5)"s));
    // One notification came from the activation and one from the removal, which notifies even when
    // some of its steps failed.
    EXPECT_EQ(registro.memoria.avisos_shell, 2u);
    // Everything not protected went.
    EXPECT_EQ(registro.memoria.valores.size(), 4u);
    // Deleting this key is the last step, so its absence shows that the removal went on after the
    // tenth step failed.
    EXPECT_FALSE(registro.memoria.chaves.contains(R"(software\vellumark)"));
}

TEST(Integracao, AnUndoThatFailsSaysWhatItCouldNotRemove) {
    RegistroProtegido registro;
    registro.memoria.falhar_gravacao_apos = 2;
    // The third write fails on a fresh registry, so a rollback runs, and this key blocks its first
    // step.
    registro.protegidas = {R"(Software\Classes\Directory\shell\Vellumark)"};
    // Three messages are nested: the failed write, the failed undo, and the removal's own report
    // naming the key.
    EXPECT_EQ(
        ativar(registro, Grupo::Pastas),
        std::unexpected(
            TERCEIRA_FALHOU +
            R"( Não foi possível desfazer tudo: Não foi possível remover tudo: )"
            R"(HKCU\Software\Classes\Directory\shell\Vellumark: Acesso negado. (os error 5))"));
}

// ---------------------------------------------------------------------------------------------
// Removal
// ---------------------------------------------------------------------------------------------

TEST(Integracao, RemovingNothingSucceedsAndStillNotifiesTheShell) {
    for (const auto grupo : GRUPOS) {
        RegistroMemoria registro;
        // Deleting keys and values that do not exist counts as success, so removal can be repeated
        // without harm.
        EXPECT_TRUE(integracao::remover(registro, grupo));
        EXPECT_EQ(registro.avisos_shell, 1u);
    }
}

TEST(Integracao, RemovalTakesOnlyThisProgramsValuesAndKeysLeftEmpty) {
    RegistroMemoria registro;
    ASSERT_TRUE(ativar(registro, Grupo::Pastas));
    ASSERT_TRUE(ativar(registro, Grupo::Markdown));
    ASSERT_TRUE(integracao::remover(registro, Grupo::Markdown));
    EXPECT_EQ(estado(registro, Grupo::Markdown), Situacao(Situacao::Inativa{}));
    EXPECT_EQ(estado(registro, Grupo::Pastas), Situacao(Situacao::Ativa{}));
    // Includes shared parents such as .md: activation created them here, and with nothing else
    // inside they must not stay behind.
    for (const auto* chave : {R"(software\classes\.md)", R"(software\classes\.markdown)",
                              R"(software\classes\.md\openwithprogids)", R"(software\vellumark)",
                              R"(software\classes\vellumark.markdown)"}) {
        EXPECT_FALSE(registro.chaves.contains(chave)) << chave;
    }
    // With both groups removed, not one value may remain.
    ASSERT_TRUE(integracao::remover(registro, Grupo::Pastas));
    EXPECT_TRUE(registro.valores.empty());
}

TEST(Integracao, AnotherProgramsValueUnderTheExtensionSurvivesWithItsKey) {
    RegistroMemoria registro;
    const std::string progids = R"(Software\Classes\.md\OpenWithProgids)";
    // Puts another program's values into both kinds of shared key before this program adds its
    // own.
    ASSERT_TRUE(registro.gravar(progids, "Outro.Editor", ""));
    ASSERT_TRUE(
        registro.gravar(R"(Software\RegisteredApplications)", "Outro", R"(Software\Outro)"));
    ASSERT_TRUE(ativar(registro, Grupo::Markdown));
    ASSERT_TRUE(integracao::remover(registro, Grupo::Markdown));

    // The other program's value has empty data, which must read as present and empty, while ours
    // must read as absent.
    EXPECT_EQ(lido(registro, progids, "Outro.Editor"), "");
    EXPECT_EQ(lido(registro, progids, "Vellumark.Markdown"), std::nullopt);
    EXPECT_EQ(lido(registro, R"(Software\RegisteredApplications)", "Outro"), R"(Software\Outro)");
    // The key still holds the other program's value, so the delete-if-empty step leaves it, and
    // its parent survives because it still has a subkey.
    EXPECT_TRUE(registro.chaves.contains(R"(software\classes\.md\openwithprogids)"));
    EXPECT_TRUE(registro.chaves.contains(R"(software\classes\.md)"));
    // Nobody else used this extension, so its key goes, which shows that the two extensions are
    // handled separately.
    EXPECT_FALSE(registro.chaves.contains(R"(software\classes\.markdown)"));
    EXPECT_EQ(registro.valores.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Refusals before any access
// ---------------------------------------------------------------------------------------------

TEST(Integracao, ARefusedPathTouchesNoRegistry) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {R"(\\servidor\apps\Vellumark.exe)", REDE},
        {R"(C:\Apps 100%\Vellumark.exe)", PROIBIDO},
        {R"(Vellumark.exe)", INCOMPLETO + "Vellumark.exe"},
    };
    for (const auto& [caminho, mensagem] : casos) {
        for (const auto grupo : GRUPOS) {
            RegistroMemoria registro;
            registro.falhar_leitura = true;  // a read would give another message
            // Reads are set to fail, yet the path's message is returned, so the path is checked
            // before the registry is read.
            EXPECT_EQ(estado(registro, grupo, caminho), Situacao(Situacao::Erro{mensagem}));
            EXPECT_EQ(ativar(registro, grupo, caminho), std::unexpected(mensagem));
            EXPECT_EQ(registro.gravacoes, 0u);
            EXPECT_EQ(registro.avisos_shell, 0u);
        }
    }
}

TEST(Integracao, AnUnavailableRegistryIsReportedAndNotWritten) {
    const std::string mensagem = "O registro do Windows não está disponível neste sistema.";
    for (const auto grupo : GRUPOS) {
        RegistroMemoria registro;
        // Unlike a failing read, an unavailable registry stops activation before its first write.
        registro.indisponivel = true;
        EXPECT_EQ(estado(registro, grupo), Situacao(Situacao::Erro{mensagem}));
        EXPECT_EQ(ativar(registro, grupo), std::unexpected(mensagem));
        EXPECT_EQ(integracao::remover(registro, grupo), std::unexpected(mensagem));
        EXPECT_EQ(registro.gravacoes, 0u);
        // Removal does not notify the shell here either, although removing a group that is merely
        // absent does.
        EXPECT_EQ(registro.avisos_shell, 0u);
    }
}

}  // namespace
