// The registry in memory (case-insensitive keys and names, trees, emptiness, its fault
// switches) and the registry of a system that has none.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "integracao.h"

namespace {

using namespace std::string_literals;
using integracao::Erro;
using integracao::Grupo;
using integracao::RegistroIndisponivel;
using integracao::RegistroMemoria;
using integracao::Situacao;

// Exercises a registry held in memory, a map from key and name to value beside a set of keys, both
// in lower case, and another registry whose reads, writes and removals all fail. Cases write and
// remove through the calls, read back, and often compare the two containers whole, so that
// leftovers show up as well as wrong answers. Fault switches and counters are plain members that a
// case sets or reads directly. Where the status, activation and removal functions run on these
// registries, what is checked is how a registry error becomes their message. The last case pins
// the rule that tells a subkey from a sibling.
constexpr bool POSIX = false;
const std::string NULO = "texto com byte nulo não é aceito no registro";

// A read has two layers: the outer one says whether it worked, the inner one whether the value
// exists. A failed read also comes back as nullopt, so the check here is what keeps it from
// passing for an absent value.
std::optional<std::string> lido(const integracao::Registro& registro, std::string_view chave,
                                std::string_view nome) {
    const auto resultado = registro.ler(chave, nome);
    EXPECT_TRUE(resultado.has_value()) << chave << " " << nome;
    return resultado.value_or(std::nullopt);
}

TEST(RegistroMemoria, KeysAndNamesAreFoundInAnyCaseAndMissingOnesAreAbsent) {
    RegistroMemoria registro;
    ASSERT_TRUE(registro.gravar(R"(Software\Classes\Vellumark.Markdown)", "FriendlyName", "Nota"));
    // An empty name and an empty value are both legal, and reading them gives "", which is not the
    // same as nullopt.
    ASSERT_TRUE(registro.gravar(R"(Software\Vazio)", "", ""));

    EXPECT_EQ(lido(registro, R"(software\classes\vellumark.markdown)", "friendlyname"), "Nota");
    EXPECT_EQ(lido(registro, R"(SOFTWARE\CLASSES\VELLUMARK.MARKDOWN)", "FRIENDLYNAME"), "Nota");
    EXPECT_EQ(lido(registro, R"(Software\Vazio)", ""), "");
    // A missing value of an existing key, a missing key, an existing key without the value.
    EXPECT_EQ(lido(registro, R"(Software\Classes\Vellumark.Markdown)", "Outro"), std::nullopt);
    EXPECT_EQ(lido(registro, R"(Software\Nada)", ""), std::nullopt);
    // This key exists only because a deeper one was written, so it has no value of its own.
    EXPECT_EQ(lido(registro, R"(Software\Classes)", ""), std::nullopt);

    // Only keys and names are folded to lower case; the value keeps its own, "Nota".
    EXPECT_EQ(registro.valores,
              (std::map<std::pair<std::string, std::string>, std::string>{
                  {{R"(software\classes\vellumark.markdown)", "friendlyname"}, "Nota"},
                  {{R"(software\vazio)", ""}, ""}}));
    // A write also creates the missing parents: the first adds three keys, the second only one
    // since "software" is already there. That makes four keys from two writes.
    EXPECT_EQ(registro.chaves, (std::set<std::string>{"software", R"(software\classes)",
                                                      R"(software\classes\vellumark.markdown)",
                                                      R"(software\vazio)"}));
    EXPECT_EQ(registro.gravacoes, 2u);
}

TEST(RegistroMemoria, AWriteReplacesTheValueWrittenInAnotherCase) {
    RegistroMemoria registro;
    ASSERT_TRUE(registro.gravar(R"(A\B)", "Nome", "antes"));
    // Both writes fold to the key a\b and the name "nome", so the second lands on the first one's
    // entry.
    ASSERT_TRUE(registro.gravar(R"(a\b)", "NOME", "Depois"));
    EXPECT_EQ(lido(registro, R"(A\B)", "nome"), "Depois");
    EXPECT_EQ(registro.valores.size(), 1u);
}

TEST(RegistroMemoria, ATreeGoesWithItsSubkeysButNotWithASiblingSharingItsPrefix) {
    RegistroMemoria registro;
    // Each key stores its own path as the value, which shows that a survivor kept its own data.
    // Abc and Ab.exe begin with the text of Ab, but the next character is not a backslash.
    for (const auto* chave : {R"(Software\Ab)", R"(Software\Ab\Filho\Neto)", R"(Software\Abc)",
                              R"(Software\Abc\Filho)", R"(Software\Ab.exe)"}) {
        ASSERT_TRUE(registro.gravar(chave, "v", chave));
    }
    ASSERT_TRUE(registro.apagar_arvore(R"(SOFTWARE\aB)"));

    EXPECT_EQ(lido(registro, R"(Software\Ab)", "v"), std::nullopt);
    EXPECT_EQ(lido(registro, R"(Software\Ab\Filho\Neto)", "v"), std::nullopt);
    EXPECT_EQ(lido(registro, R"(Software\Abc)", "v"), R"(Software\Abc)");
    EXPECT_EQ(lido(registro, R"(Software\Abc\Filho)", "v"), R"(Software\Abc\Filho)");
    EXPECT_EQ(lido(registro, R"(Software\Ab.exe)", "v"), R"(Software\Ab.exe)");
    // The parent "software" stays, while Ab\Filho, which existed only as the parent of Neto, is
    // gone with the tree.
    EXPECT_EQ(registro.chaves,
              (std::set<std::string>{"software", R"(software\abc)", R"(software\abc\filho)",
                                     R"(software\ab.exe)"}));
    // Removing what does not exist is no failure.
    EXPECT_TRUE(registro.apagar_arvore(R"(Software\Ab)"));
    EXPECT_TRUE(registro.apagar_valor(R"(Software\Nada)", "v"));
    EXPECT_TRUE(registro.apagar_chave_se_vazia(R"(Software\Nada)"));
}

TEST(RegistroMemoria, AKeyIsRemovedOnlyWhenNeitherAValueNorASubkeyIsLeft) {
    RegistroMemoria registro;
    ASSERT_TRUE(registro.gravar(R"(Software\Pai\Filho)", "v", "x"));
    ASSERT_TRUE(registro.gravar(R"(Software\Cheia)", "v", "x"));

    // Declining to remove a key that is in use is a success, so the result alone does not tell
    // whether it went; the set of keys does.
    ASSERT_TRUE(registro.apagar_chave_se_vazia(R"(Software\Pai)"));        // has a subkey
    ASSERT_TRUE(registro.apagar_chave_se_vazia(R"(Software\Cheia)"));      // has a value
    ASSERT_TRUE(registro.apagar_chave_se_vazia(R"(Software\Pai\Filho)"));  // has a value
    EXPECT_TRUE(registro.chaves.contains(R"(software\pai)"));
    EXPECT_TRUE(registro.chaves.contains(R"(software\cheia)"));
    EXPECT_TRUE(registro.chaves.contains(R"(software\pai\filho)"));

    // The order is from the bottom up: without its value Filho can go, and only without Filho can
    // Pai.
    ASSERT_TRUE(registro.apagar_valor(R"(SOFTWARE\PAI\FILHO)", "V"));
    ASSERT_TRUE(registro.apagar_chave_se_vazia(R"(Software\Pai\Filho)"));
    ASSERT_TRUE(registro.apagar_chave_se_vazia(R"(software\pai)"));
    EXPECT_EQ(registro.chaves, (std::set<std::string>{"software", R"(software\cheia)"}));
}

TEST(RegistroMemoria, AfterTwoWritesTheThirdFailsAndStoresNothing) {
    RegistroMemoria registro;
    registro.falhar_gravacao_apos = 2;
    ASSERT_TRUE(registro.gravar(R"(A\Um)", "", "1"));
    ASSERT_TRUE(registro.gravar(R"(A\Dois)", "", "2"));
    // Copies, so that the state after the failures can be compared with the state before them.
    const auto valores = registro.valores;
    const auto chaves = registro.chaves;

    // A new key first, whose parent "b" must not be left behind, then an existing one, whose "1"
    // must survive. The fault persists once reached, and failed writes are not counted.
    EXPECT_EQ(registro.gravar(R"(B\Tres)", "", "3"),
              std::unexpected(Erro{"falha simulada na gravação"}));
    EXPECT_EQ(registro.gravar(R"(A\Um)", "", "outro"),
              std::unexpected(Erro{"falha simulada na gravação"}));
    EXPECT_EQ(registro.valores, valores);
    EXPECT_EQ(registro.chaves, chaves);
    EXPECT_EQ(registro.gravacoes, 2u);
}

TEST(RegistroMemoria, ANulAnywhereIsRefusedAndChangesNothing) {
    RegistroMemoria registro;
    ASSERT_TRUE(registro.gravar(R"(A\B)", "v", "x"));
    const auto valores = registro.valores;
    const auto chaves = registro.chaves;
    using Chamada = std::function<integracao::Feito(RegistroMemoria&)>;
    // The s suffix keeps the whole length: "A\\B\0C"s has five characters, while a plain literal
    // would be cut at the NUL and arrive as the valid key A\B.
    const std::vector<std::pair<std::string, Chamada>> casos = {
        {"key written", [](auto& r) { return r.gravar("A\\B\0C"s, "v", "x"); }},
        {"name written", [](auto& r) { return r.gravar(R"(A\B)", "v\0w"s, "x"); }},
        {"value written", [](auto& r) { return r.gravar(R"(A\B)", "v", "x\0"s); }},
        {"value removed", [](auto& r) { return r.apagar_valor(R"(A\B)", "\0"s); }},
        {"tree removed", [](auto& r) { return r.apagar_arvore("A\0"s); }},
        {"empty key removed", [](auto& r) { return r.apagar_chave_se_vazia("\0A"s); }},
    };
    for (const auto& [caso, chamada] : casos) {
        EXPECT_EQ(chamada(registro), std::unexpected(Erro{NULO})) << caso;
    }
    // Kept out of the table because a read returns a value, not the result type that the table's
    // calls share.
    EXPECT_EQ(registro.ler("A\\B\0"s, "v"), std::unexpected(Erro{NULO}));
    EXPECT_EQ(registro.valores, valores);
    EXPECT_EQ(registro.chaves, chaves);
    EXPECT_EQ(registro.gravacoes, 1u);
}

TEST(RegistroMemoria, TheSwitchesFailReadsAndTurnTheRegistryOff) {
    RegistroMemoria registro;
    ASSERT_TRUE(registro.gravar(R"(A\B)", "v", "x"));
    registro.falhar_leitura = true;
    EXPECT_EQ(registro.ler(R"(A\B)", "v"), std::unexpected(Erro{"falha simulada na leitura"}));
    // A failed read is reported as an error that names the full key and the reason, and is not
    // taken for an integration that is merely absent.
    EXPECT_EQ(integracao::estado(registro, Grupo::Pastas, "/opt/vellumark/vellumark", POSIX),
              Situacao(Situacao::Erro{
                  R"(Não foi possível ler HKCU\Software\Classes\Directory\shell\Vellumark: )"
                  "falha simulada na leitura"}));

    EXPECT_TRUE(registro.disponivel());
    registro.indisponivel = true;
    EXPECT_FALSE(registro.disponivel());
    registro.avisar_shell();
    registro.avisar_shell();
    EXPECT_EQ(registro.avisos_shell, 2u);
}

TEST(RegistroIndisponivel, EveryOperationSaysThereIsNoRegistry) {
    RegistroIndisponivel registro;
    // One unexpected serves all the comparisons, since comparing it with a result looks at the
    // error and not at the value type.
    const auto sem_registro = std::unexpected(Erro{std::string(integracao::INDISPONIVEL)});
    EXPECT_FALSE(registro.disponivel());
    EXPECT_EQ(registro.ler(R"(A\B)", ""), sem_registro);
    EXPECT_EQ(registro.gravar(R"(A\B)", "", "x"), sem_registro);
    EXPECT_EQ(registro.apagar_valor(R"(A\B)", ""), sem_registro);
    EXPECT_EQ(registro.apagar_arvore(R"(A\B)"), sem_registro);
    EXPECT_EQ(registro.apagar_chave_se_vazia(R"(A\B)"), sem_registro);
    registro.avisar_shell();

    // The message stands alone here, without the "Não foi possível ler" and key name that a failed
    // read puts before its reason.
    const std::string mensagem = "O registro do Windows não está disponível neste sistema.";
    for (const auto grupo : {Grupo::Pastas, Grupo::Markdown}) {
        EXPECT_EQ(integracao::estado(registro, grupo, "/opt/vellumark/vellumark", POSIX),
                  Situacao(Situacao::Erro{mensagem}));
        EXPECT_EQ(integracao::ativar(registro, grupo, "/opt/vellumark/vellumark", POSIX),
                  std::unexpected(mensagem));
        EXPECT_EQ(integracao::remover(registro, grupo), std::unexpected(mensagem));
    }
}

TEST(Dentro, AKeyUnderABaseBeginsWithItAndABackslash) {
    // A key is not under itself, and the comparison is case-sensitive, so A\b is not under "a" and
    // callers need both in one case. The backslash is enough without a name after it: "a\" is
    // under "a", and \x is under the empty base.
    const std::vector<std::tuple<std::string, std::string, bool>> casos = {
        {R"(a\b)", "a", true},  {R"(a\b\c)", "a", true}, {R"(a\b\c)", R"(a\b)", true},
        {"a", "a", false},      {"ab", "a", false},      {R"(ab\c)", "a", false},
        {R"(A\b)", "a", false}, {"a\\", "a", true},      {"", "", false},
        {R"(\x)", "", true},    {"a", R"(a\b)", false},
    };
    for (const auto& [chave, base, esperado] : casos) {
        EXPECT_EQ(integracao::dentro(chave, base), esperado) << chave << " in " << base;
    }
}

}  // namespace
