// The three git commands: what each makes of git's output (tables of outputs), and the commands
// against real repositories made with the system git, hostile ones among them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "alteracoes_git.h"
#include "alteracoes_printing.h"
#include "git_fixture.h"

namespace alteracoes {
namespace {

using git_fixture::Repositorio;

// Stand for ids of both accepted lengths. The tables splice them into git's output and expect the
// same constant back, so a character lost or added in parsing shows.
const std::string SHA1(40, 'a');
const std::string SHA256(64, 'b');

TEST(Comandos, TheBaseArgumentsComeBeforeEachCommandsOwn) {
    // Git reads its global options only before the subcommand's name, so the base has to come
    // first. The whole vector is compared, which makes a reordered or extra argument fail as well.
    EXPECT_EQ(comando(base_git("/cofre/.git"), {"rev-parse", "HEAD"}),
              (std::vector<std::string>{"--git-dir", "/cofre/.git", "-c", "core.fsmonitor=false",
                                        "-c", "protocol.allow=never", "--no-pager",
                                        "--literal-pathspecs", "rev-parse", "HEAD"}));
}

TEST(Comandos, AnObjectIdIsFortyOrSixtyFourHexDigits) {
    struct Caso {
        std::string texto;
        bool valido;
    };
    // Wrong lengths stand next to both accepted ones. The rows ending in "g" and in a space are
    // exactly forty characters long, so only the check of the digits can refuse them.
    const Caso casos[] = {
        {SHA1, true},
        {SHA256, true},
        {"0123456789ABCDEFabcdef0123456789abcdef01", true},
        {std::string(39, 'a'), false},
        {std::string(41, 'a'), false},
        {std::string(63, 'a'), false},
        {std::string(39, 'a') + "g", false},
        {std::string(39, 'a') + " ", false},
        {"", false},
    };
    for (const Caso& caso : casos) EXPECT_EQ(sha_valido(caso.texto), caso.valido) << caso.texto;
}

TEST(Comandos, WhatRevParseAnswered) {
    struct Caso {
        SaidaGit saida;
        std::expected<std::string, Motivo> esperado;
    };
    // Exit code 1 means "no commit yet" only when the output is empty and was not cut short; with
    // "x" or with `excedeu` set, the same code is an ordinary failure. A missing code fails even
    // when a complete id was printed.
    const Caso casos[] = {
        {{.bytes = SHA1 + "\n", .codigo = 0}, SHA1},
        {{.bytes = " \t" + SHA256 + "\r\n", .codigo = 0}, SHA256},
        {{.bytes = "HEAD\n", .codigo = 0}, std::unexpected(falha("resposta inesperada do Git"))},
        {{.bytes = "", .codigo = 0}, std::unexpected(falha("resposta inesperada do Git"))},
        {{.bytes = "", .codigo = 1}, std::unexpected(motivo(Motivo::Tipo::SemCommit))},
        {{.bytes = "x", .codigo = 1}, std::unexpected(falha("o Git terminou com código 1"))},
        {{.bytes = "", .codigo = 1, .excedeu = true},
         std::unexpected(falha("o Git terminou com código 1"))},
        {{.bytes = "", .codigo = 0, .excedeu = true},
         std::unexpected(falha("o Git terminou com código 0"))},
        {{.bytes = "", .codigo = 128}, std::unexpected(falha("o Git terminou com código 128"))},
        {{.bytes = SHA1, .codigo = std::nullopt},
         std::unexpected(falha("o Git terminou sem código"))},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.saida.bytes);
        EXPECT_EQ(id_do_head(caso.saida), caso.esperado);
    }
}

TEST(Comandos, WhatLsTreeAnswered) {
    using namespace std::string_literals;
    // Has a folder and a capital letter, so the rows can miss it by case alone or by one trailing
    // space.
    const std::string nota = "Pasta/nota.md";
    struct Caso {
        std::string bytes;
        std::optional<int> codigo;
        std::expected<std::string, Motivo> esperado;
    };
    // Three refusals to keep apart: the output cannot be read as one entry, the entry is not an
    // ordinary file with a valid id, or no entry has the path asked for.
    const auto inesperada = std::unexpected(falha("resposta inesperada do Git"));
    const auto incomum = std::unexpected(falha("o arquivo no commit não é um arquivo comum"));
    const auto fora = std::unexpected(motivo(Motivo::Tipo::ForaDoCommit));
    // The `s` suffix keeps the NUL bytes that end git's records; a plain literal would stop at the
    // first one. Empty records around the entry are skipped and the spacing before the tab may
    // vary, but a second record for the path is refused even without its closing NUL.
    const Caso casos[] = {
        {"100644 blob " + SHA1 + "\tPasta/nota.md\0"s, 0, SHA1},
        {"100755 blob " + SHA256 + "\tPasta/nota.md\0"s, 0, SHA256},
        {"\0\0"s + "100644 \v blob  " + SHA1 + "\tPasta/nota.md\0\0"s, 0, SHA1},
        {"", 0, fora},
        {"\0\0"s, 0, fora},
        // Git matched another path: only the very same bytes count.
        {"100644 blob " + SHA1 + "\tpasta/nota.md\0"s, 0, fora},
        {"100644 blob " + SHA1 + "\tPasta/nota.md \0"s, 0, fora},
        {"100644 blob " + SHA1 + "\tPasta/nota.md\0"s + "100644 blob " + SHA1 + "\tPasta/nota.md",
         0, inesperada},
        {"100644 blob " + SHA1 + " Pasta/nota.md\0"s, 0, inesperada},
        {"100644 blob \xff\tPasta/nota.md\0"s, 0, inesperada},
        {"120000 blob " + SHA1 + "\tPasta/nota.md\0"s, 0, incomum},
        {"160000 commit " + SHA1 + "\tPasta/nota.md\0"s, 0, incomum},
        {"040000 tree " + SHA1 + "\tPasta/nota.md\0"s, 0, incomum},
        {"100644 blob " + SHA1 + " extra\tPasta/nota.md\0"s, 0, incomum},
        {"100644 blob abc\tPasta/nota.md\0"s, 0, incomum},
        {"", 128, std::unexpected(falha("o Git terminou com código 128"))},
        {"", std::nullopt, std::unexpected(falha("o Git terminou sem código"))},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.bytes);
        EXPECT_EQ(id_da_entrada({.bytes = caso.bytes, .codigo = caso.codigo}, nota), caso.esperado);
    }
    // With `excedeu` unset, the same empty output and code 0 mean that the path is not in the
    // commit. Output that was cut short cannot prove that, so it has to be a failure.
    EXPECT_EQ(id_da_entrada({.bytes = "", .codigo = 0, .excedeu = true}, nota),
              std::unexpected(falha("o Git terminou com código 0")));
}

TEST(Comandos, WhatCatFileAnswered) {
    using namespace std::string_literals;
    struct Caso {
        SaidaGit saida;
        std::expected<std::string, Motivo> esperado;
    };
    const auto binario = std::unexpected(motivo(Motivo::Tipo::Binario));
    // Accepted text comes back byte for byte, with its byte order mark and CRLF. A NUL or invalid
    // UTF-8 makes it binary. `excedeu` is judged before the exit code here, so a missing code
    // still gives "too large". The UTF-16 literal is split because "\xfe" followed directly by "a"
    // would be read as one longer hex escape.
    const Caso casos[] = {
        {{.bytes = "\xEF\xBB\xBFolá\r\n", .codigo = 0}, "\xEF\xBB\xBFolá\r\n"},
        {{.bytes = "", .codigo = 0}, ""},
        {{.bytes = "texto\0com zero"s, .codigo = 0}, binario},
        {{.bytes = "\xff\xfe"
                   "a\0b\0"s,
          .codigo = 0},
         binario},
        {{.bytes = "ol\xe1", .codigo = 0}, binario},
        {{.bytes = "", .codigo = 0, .excedeu = true},
         std::unexpected(motivo(Motivo::Tipo::Grande))},
        {{.bytes = "", .codigo = std::nullopt, .excedeu = true},
         std::unexpected(motivo(Motivo::Tipo::Grande))},
        {{.bytes = "x", .codigo = 1}, std::unexpected(falha("o Git terminou com código 1"))},
        {{.bytes = "x", .codigo = std::nullopt},
         std::unexpected(falha("o Git terminou sem código"))},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.saida.bytes);
        EXPECT_EQ(texto_do_blob(caso.saida), caso.esperado);
    }
}

// ---- Against real repositories

struct Comandos {
    // Only a reference: the repository has to outlive this object.
    const Repositorio& repositorio;
    // Has to stay declared before `execucao`, whose initialiser reads its clock and passes it on;
    // members are initialised in the order of their declaration.
    Ajustes ajustes = Ajustes::do_processo();
    // The deadline is fixed once, when the object is built, so all the commands run through one
    // object share the same thirty seconds.
    Execucao execucao{.git = "/usr/bin/git",
                      .pasta = repositorio.raiz(),
                      .base = base_git(repositorio.pasta_git()),
                      .prazo = ajustes.relogio() + std::chrono::seconds(30),
                      .ajustes = ajustes};

    // Chains the three commands: HEAD's commit id, then the blob id of `rel` in that commit, then
    // the blob's bytes. The first failure ends the chain and is returned unchanged, so a case can
    // expect the reason of whichever step refused it.
    std::expected<std::string, Motivo> texto(std::string_view rel) const {
        auto commit = commit_head(execucao);
        if (!commit) return std::unexpected(commit.error());
        auto blob = entrada_no_commit(execucao, *commit, rel);
        if (!blob) return std::unexpected(blob.error());
        return conteudo_do_blob(execucao, *blob);
    }
};

TEST(ComandosNoGit, TheCommittedTextOfEachKindOfEntry) {
    using namespace std::string_literals;
    Repositorio repositorio;
    // Mixes CRLF and LF on purpose: a line-ending conversion on the way in or out would break the
    // equality.
    repositorio.escrever("nota.md", "# Título\r\ncom acentuação\n");
    repositorio.escrever("Pasta/executável.md", "roda\n");
    repositorio.escrever("zero.md", "a\0b"s);
    repositorio.escrever("utf16.md",
                         "\xff\xfe"
                         "a\0"s);
    repositorio.escrever("*.md", "asterisco\n");
    // Git stores a link as an entry of its own mode whose blob is the target's name. Reading it as
    // a note would give the text "nota.md", hence the refusal expected below.
    std::filesystem::create_symlink("nota.md", repositorio.raiz() / "link.md");
    std::filesystem::permissions(repositorio.raiz() / "Pasta/executável.md",
                                 std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    repositorio.commit();
    // Written after the commit, so it exists in the folder but not in HEAD; the answer has to come
    // from the commit, not from the disk.
    repositorio.escrever("nova.md", "não commitada\n");

    const Comandos comandos{repositorio};
    struct Caso {
        std::string rel;
        std::expected<std::string, Motivo> esperado;
    };
    // "Pasta" is found in the commit but as a tree, so it is refused as uncommon rather than
    // reported as absent. "NOTA.md" differs from a committed name only by case and counts as
    // absent.
    const Caso casos[] = {
        {"nota.md", "# Título\r\ncom acentuação\n"},
        {"Pasta/executável.md", "roda\n"},
        // Paths are literal: "*" names the one file, not every note.
        {"*.md", "asterisco\n"},
        {"zero.md", std::unexpected(motivo(Motivo::Tipo::Binario))},
        {"utf16.md", std::unexpected(motivo(Motivo::Tipo::Binario))},
        {"link.md", std::unexpected(falha("o arquivo no commit não é um arquivo comum"))},
        {"Pasta", std::unexpected(falha("o arquivo no commit não é um arquivo comum"))},
        {"nova.md", std::unexpected(motivo(Motivo::Tipo::ForaDoCommit))},
        {"NOTA.md", std::unexpected(motivo(Motivo::Tipo::ForaDoCommit))},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.rel);
        EXPECT_EQ(comandos.texto(caso.rel), caso.esperado);
    }
}

TEST(ComandosNoGit, ARepositoryWithoutACommitAndOneWithSha256Ids) {
    Repositorio vazio;
    // With no commit made, HEAD names nothing yet; this checks that real git answers in the way
    // the rev-parse table assumes for that case.
    EXPECT_EQ(commit_head(Comandos{vazio}.execucao),
              std::unexpected(motivo(Motivo::Tipo::SemCommit)));

    Repositorio sha256({"--object-format=sha256"});
    sha256.escrever("nota.md", "longo\n");
    sha256.commit();
    const Comandos comandos{sha256};
    // Asked for directly because `texto` does not reveal the commit id, whose length is what shows
    // that the repository really uses the longer ids.
    const auto commit = commit_head(comandos.execucao);
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->size(), 64u);
    EXPECT_EQ(comandos.texto("nota.md"), "longo\n");
}

TEST(ComandosNoGit, AFourMebibyteNoteIsReadAndOneByteMoreIsTooLarge) {
    Repositorio repositorio;
    // The limit is inclusive: exactly `LIMITE_CONTEUDO` bytes are returned whole, and the next
    // file, one byte longer, is refused.
    repositorio.escrever("exata.md", std::string(LIMITE_CONTEUDO, 'a'));
    repositorio.escrever("grande.md", std::string(LIMITE_CONTEUDO + 1, 'a'));
    repositorio.commit();
    const Comandos comandos{repositorio};
    const auto exata = comandos.texto("exata.md");
    ASSERT_TRUE(exata);
    // Compares sizes, so a failure does not print megabytes of text.
    EXPECT_EQ(exata->size(), LIMITE_CONTEUDO);
    EXPECT_EQ(comandos.texto("grande.md"), std::unexpected(motivo(Motivo::Tipo::Grande)));
}

}  // namespace
}  // namespace alteracoes
