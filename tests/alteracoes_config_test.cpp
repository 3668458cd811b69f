// The reader of the repository's configuration, which refuses rather than interprets: one table
// of texts, then what only the file itself can show (its size, its encoding, its kind).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "alteracoes_git.h"
#include "alteracoes_printing.h"
#include "temp_dir.h"

namespace alteracoes {
namespace {

namespace fs = std::filesystem;

// Shared by the rows that refuse a key under [core]. Those rows vary the letter case, the spacing
// around "=", a missing value and a subsection, and all of them must give this same reason.
constexpr std::string_view CORE =
    "chave de core que executa comando ou muda o worktree (segurança)";

// Each text goes through the reader on its own, so no row depends on another. Many rows come as
// near misses: partialclone is refused under [core] as a partial clone but under [extensions] as
// an unread extension, while objectFormat in that same section passes. When adding a refused key,
// add the harmless neighbour that must still be accepted.
TEST(Config, EachTextAcceptedOrRefusedWithItsReason) {
    struct Caso {
        std::string texto;
        // No value means the text is accepted. Otherwise the reader must return exactly this
        // sentence, so rewording a message means changing its rows here.
        std::optional<std::string> recusa;
    };
    const Caso casos[] = {
        {"", std::nullopt},
        {"[core]\r\n\trepositoryformatversion = 0\r\n\tbare = false\r\n", std::nullopt},
        {"[core] # comentário\n  bare = false\n[user] ; outro\n  name = Ana\n", std::nullopt},
        {"# [url \"x\"]\n; [include]\n\n   \n[core]\n", std::nullopt},
        {"[CORE]\n\tPAGER = less\n", std::string(CORE)},
        {"[CORE]\n\tIgnoreCase = true\n", std::nullopt},
        {"[core]\n\tfsmonitor = /x\n", std::string(CORE)},
        {"[core]\nhooksPath=/x\n", std::string(CORE)},
        {"[core]\n\tsshCommand\n", std::string(CORE)},
        {"[core.sub]\n\teditor = vi\n", std::string(CORE)},
        {"[remote \"origin\"]\n\turl = https://exemplo.org/r.git\n\tfetch = +refs/*\n",
         std::nullopt},
        {"[remote.origin]\n\turl = x\n", std::nullopt},
        {"[remote origin]\n", "subseção mal formada"},
        {"[remote \"]\n", "subseção mal formada"},
        {"[remote \"origin]\n", "subseção mal formada"},
        {"[remote \"\"]\n", std::nullopt},
        {"[remote \"origin\"]\n\tpromisor = true\n", "clone parcial (segurança)"},
        {"[remote \"origin\"]\n\tpartialCloneFilter = blob:none\n", std::nullopt},
        {"[core]\n\tpartialclone = origin\n", "clone parcial (segurança)"},
        {"[extensions]\n\tobjectFormat = sha256\n\tcompatObjectFormat = sha1\n", std::nullopt},
        {"[extensions]\n\tpartialclone = origin\n", "extensão do repositório não lida (segurança)"},
        {"[extensions]\n\tworktreeConfig = true\n", "extensão do repositório não lida (segurança)"},
        {"[gpg]\n\tprogram = /x\n", "programa de assinatura (segurança)"},
        {"[gpg \"ssh\"]\n\tprogram = /x\n", "programa de assinatura (segurança)"},
        {"[gpg]\n\tformat = ssh\n", std::nullopt},
        {"[diff \"pdf\"]\n\ttextconv = /x\n", "conversor de diff (segurança)"},
        {"[diff]\n\texternal = /x\n", "conversor de diff (segurança)"},
        {"[diff]\n\tcontext = 3\n", std::nullopt},
        {"[filter \"lfs\"]\n\trequired = true\n", "filtro de conteúdo (segurança)"},
        {"[credential]\n\thelper = store\n", "auxiliar de credencial (segurança)"},
        {"[credential]\n\tusername = ana\n", std::nullopt},
        {"[alias]\n\trev-parse = !/x\n", std::nullopt},
        {"[url \"https://x/\"]\n\tinsteadOf = git://y/\n", "seção [url] não é lida (segurança)"},
        {"[URL]\n", "seção [url] não é lida (segurança)"},
        {"[include]\n\tpath = /x\n", "seção [include] não é lida (segurança)"},
        {"[includeIf \"gitdir:/x/\"]\n", "seção [includeif] não é lida (segurança)"},
        {"[trace]\n", "seção [trace] não é lida (segurança)"},
        {"[Trace2]\n", "seção [trace2] não é lida (segurança)"},
        {"[protocol \"file\"]\n\tallow = always\n", "seção [protocol] não é lida (segurança)"},
        // A continued value could hide a key on its next line, in any section, headers too.
        {"[user]\n\tname = Ana \\\n\tSilva\n", "valor com continuação de linha não é lido"},
        {"[core]\\\n", "valor com continuação de linha não é lido"},
        {"[url \\\n", "valor com continuação de linha não é lido"},
        {"[core\n", "cabeçalho de seção sem ']'"},
        {"[core] bare = true\n", "cabeçalho de seção inválido"},
        {"[core]]\n", "cabeçalho de seção inválido"},
        {"[co_re]\n", "nome de seção inválido"},
        {"[]\n", "nome de seção inválido"},
        {"[.core]\n", "nome de seção inválido"},
        {"[\"x\"]\n", "nome de seção inválido"},
        {"[seção]\n", "nome de seção inválido"},
        {"bare = true\n[core]\n", "chave fora de seção"},
        {"[core]\n\tmy key = 1\n", "linha não reconhecida"},
        {"[core]\n\t= 1\n", "linha não reconhecida"},
        {"[core]\n\tbare.x = 1\n", "linha não reconhecida"},
        // Values are never read: what follows "=" may say anything.
        {"[user]\n\tname = [url] \\x # ; =\n", std::nullopt},
        // White space is trimmed as Unicode has it.
        {"\u00a0[core]\u2003\n\u3000bare = 1\n", std::nullopt},
    };
    for (const Caso& caso : casos) {
        // The trace prints the text of the row that failed, as every row shares the one
        // expectation below.
        SCOPED_TRACE(caso.texto);
        EXPECT_EQ(verificar_texto_da_config(caso.texto), caso.recusa);
    }
}

// The reader returns only the bare reason. The prefix comes from Motivo when its type is Falha, so
// the reason must read well after "falha na consulta ao Git: ".
TEST(Config, ARefusalReachesTheUserAsAQueryFailure) {
    const auto recusa = verificar_texto_da_config("[url \"https://x/\"]\n");
    // Stops the test here if the text was accepted, since the next statement dereferences the
    // optional.
    ASSERT_TRUE(recusa);
    // The extra parentheses keep the comma between the designated initializers from splitting the
    // macro's arguments.
    EXPECT_EQ((Motivo{.tipo = Motivo::Tipo::Falha, .texto = *recusa}).exibicao(),
              "falha na consulta ao Git: seção [url] não é lida (segurança)");
}

TEST(Config, WhatOnlyTheFileShows) {
    TempDir dir;
    const std::string grande = "configuração do repositório grande demais";
    // The fixed parts take 9 bytes: 7 for "[core]" and its newline, 1 for "#", 1 for the last
    // newline. With 1,048,567 letters x, that makes 1,048,576 bytes, exactly 1 MiB. The filler
    // sits in a comment so that nothing but the size could cause a refusal.
    const std::string exata = "[core]\n#" + std::string(1'048'576 - 9, 'x') + "\n";
    ASSERT_EQ(exata.size(), 1'048'576u);
    struct Caso {
        // Serves both as the name of the file written and as the trace of a failing row.
        std::string nome;
        std::string bytes;
        std::optional<std::string> recusa;
    };
    // The size limit is inclusive: "exata" passes at 1 MiB and "maior", one byte longer, is
    // refused. A UTF-8 byte order mark is accepted at the very start of the file but spoils a
    // later line. In that row the literal is cut after \xBF because the "ba" of "bare" are hex
    // digits and would be read as part of the escape.
    const Caso casos[] = {
        {"exata", exata, std::nullopt},
        {"maior", exata + "\n", grande},
        {"bom", "\xEF\xBB\xBF[core]\r\n\tbare = false\r\n", std::nullopt},
        {"bom-no-meio",
         "[core]\n\xEF\xBB\xBF"
         "bare = 1\n",
         "linha não reconhecida"},
        {"latin1", "[user]\n\tname = Jos\xe9\n", "configuração do repositório não é UTF-8"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(verificar_config(dir.write(caso.nome, caso.bytes)), caso.recusa);
    }
    // A missing file is a refusal with its own text, not an empty configuration, though the empty
    // text is accepted in the first table.
    EXPECT_EQ(verificar_config(dir / "nenhuma"), "configuração ausente");
    fs::create_directory(dir / "pasta");
    EXPECT_EQ(verificar_config(dir / "pasta"), "'pasta' tem tipo inesperado");
    // The link points to "bom", written and accepted in the loop above, so the refusal can only
    // come from the link itself and not from its target. This step must stay after the loop.
    fs::create_symlink(dir / "bom", dir / "link");
    EXPECT_EQ(verificar_config(dir / "link"), "'link' é link ou junção: não consultado");
    // A pipe is refused before anything would wait to read it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(verificar_config(dir / "fifo"), "'fifo' tem tipo inesperado");
}

TEST(Config, AFileThatCannotBeReadSaysWhy) {
    TempDir dir;
    const fs::path config = dir.write("config", "[core]\n");
    // Fails only the opening of this one path, and any other operation gets no value and goes on
    // as usual. An injected EACCES works even when the tests run as root, whom file modes would
    // not stop.
    platform::set_fault_hook([&](platform::FsOp op, const fs::path& caminho) {
        return op == platform::FsOp::Open && caminho == config
                   ? std::optional(platform::os_error(EACCES))
                   : std::nullopt;
    });
    // The message carries both the system's description and its number, EACCES being 13 on Linux.
    // This is an EXPECT so that a mismatch still reaches the line that removes the hook.
    EXPECT_EQ(verificar_config(config),
              "não foi possível ler a configuração: Permission denied (os error 13)");
    // The hook holds a reference to the local path, so it must be removed before the test returns,
    // or later file operations would call it with a dangling reference.
    platform::set_fault_hook({});
}

}  // namespace
}  // namespace alteracoes
