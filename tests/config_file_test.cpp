/*
 * Checks where the preferences live, how their file is read under a size limit, how copies are set
 * aside and what opening the preferences reports. Tests work in temporary folders, and a clock
 * that stands still makes the copies' names predictable. Failures and races are produced through
 * the platform's fault hook, which is shared state: a test that sets it declares a SemFalhas
 * first, so that the hook is cleared on leaving.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

#include "config.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using config::LeituraLimitada;
using testing::HasSubstr;
using testing::StartsWith;

// One fixed instant, so that two copies made in a row ask for the same name and the numbered
// suffixes can be tested.
constexpr std::int64_t AGORA = 1'750'000'000;
const platform::WallClock RELOGIO = [] { return AGORA; };
// Formatted with the platform's own local-time function, so the expected names hold in whatever
// time zone the tests run.
const std::string CARIMBO = platform::format_local_time(AGORA, "%Y%m%d-%H%M%S");

// Clearing in the destructor also covers a failed ASSERT, which returns from the test early.
// Without it the hook would stay set for later tests and keep references to locals that are gone.
struct SemFalhas {
    ~SemFalhas() { platform::set_fault_hook({}); }
};

// APPDATA is tried first, then XDG_CONFIG_HOME, then HOME, and the temporary folder is the last
// resort. Only HOME gets a ".config" level in between, since the other two already name a
// configuration folder.
TEST(ConfigDir, FirstUsableVariableWins) {
    const fs::path temporaria = fs::temp_directory_path();
    struct Case {
        std::map<std::string, std::string> ambiente;
        fs::path esperado;
    };
    const Case cases[] = {
        {{{"APPDATA", "/a"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/a/Vellumark"},
        {{{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/x/Vellumark"},
        {{{"HOME", "/h"}}, "/h/.config/Vellumark"},
        {{}, temporaria / "Vellumark"},
        // An empty or relative value would put the preferences in the current folder.
        {{{"APPDATA", ""}, {"XDG_CONFIG_HOME", "/x"}}, "/x/Vellumark"},
        {{{"APPDATA", "rel"}, {"XDG_CONFIG_HOME", "./x"}, {"HOME", "/h"}}, "/h/.config/Vellumark"},
        {{{"HOME", ""}}, temporaria / "Vellumark"},
        {{{"HOME", "casa"}}, temporaria / "Vellumark"},
    };
    for (const Case& c : cases) {
        const config::Ambiente ambiente = [&](const char* nome) -> std::optional<std::string> {
            auto it = c.ambiente.find(nome);
            // Unset is nullopt and differs from a variable set to "", yet both must make the
            // search go on to the next one.
            if (it == c.ambiente.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(config::config_dir(ambiente), c.esperado);
    }
}

// The limit is 8 * 1024 * 1024 = 8388608 bytes. A file of exactly that size is read whole, and one
// byte more gives Grande with the size instead of the contents.
TEST(ConfigLerLimitado, SizeLimitIsInclusive) {
    TempDir dir;
    const fs::path exato = dir.write("exato", std::string(config::LIMITE_LEITURA, 'a'));
    const fs::path maior = dir.write("maior", std::string(config::LIMITE_LEITURA + 1, 'a'));

    auto lido = config::ler_limitado(exato);
    auto* dados = std::get_if<LeituraLimitada::Dados>(&lido.resultado);
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(dados, nullptr);
    EXPECT_EQ(dados->bytes.size(), 8'388'608u);

    auto grande = config::ler_limitado(maior);
    ASSERT_TRUE(std::holds_alternative<LeituraLimitada::Grande>(grande.resultado));
    EXPECT_EQ(std::get<LeituraLimitada::Grande>(grande.resultado).tamanho, 8'388'609u);
}

// The file has 2 bytes when its size is tested and limit + 100 when it is read. The result is
// limit + 1 = 8388609, not 8388708: reading stops at the first byte past the limit, so a growing
// file cannot fill the memory.
TEST(ConfigLerLimitado, FileGrowingAfterTheSizeTestIsReportedByBytesRead) {
    TempDir dir;
    SemFalhas sem_falhas;
    const fs::path arquivo = dir.write("cresce", "{}");
    platform::set_fault_hook(
        [&](platform::FsOp op, const fs::path& p) -> std::optional<platform::OsError> {
            if (op == platform::FsOp::Open && p == arquivo) {
                // The stream is a temporary, so it is flushed and closed at the end of this
                // statement, before the hook returns and the reader opens the file.
                std::ofstream(arquivo, std::ios::binary)
                    << std::string(config::LIMITE_LEITURA + 100, 'b');
            }
            return std::nullopt;
        });
    auto lido = config::ler_limitado(arquivo);
    ASSERT_TRUE(std::holds_alternative<LeituraLimitada::Grande>(lido.resultado));
    EXPECT_EQ(std::get<LeituraLimitada::Grande>(lido.resultado).tamanho, 8'388'609u);
}

// A link is followed to its target, so one whose target is gone counts as a missing file and not
// as an error.
TEST(ConfigLerLimitado, MissingLinkedAndFailingFiles) {
    TempDir dir;
    SemFalhas sem_falhas;
    dir.write("alvo", "conteúdo");
    fs::create_symlink(dir / "alvo", dir / "link");
    fs::create_symlink(dir / "sumiu", dir / "quebrado");

    EXPECT_TRUE(std::holds_alternative<LeituraLimitada::NaoExiste>(
        config::ler_limitado(dir / "nada").resultado));
    EXPECT_TRUE(std::holds_alternative<LeituraLimitada::NaoExiste>(
        config::ler_limitado(dir / "quebrado").resultado));
    auto pelo_link = config::ler_limitado(dir / "link");
    ASSERT_TRUE(std::holds_alternative<LeituraLimitada::Dados>(pelo_link.resultado));
    EXPECT_EQ(std::get<LeituraLimitada::Dados>(pelo_link.resultado).bytes, "conteúdo");

    // Failing at the size test and failing at the opening must look the same to the caller: Erro
    // with the kind taken from the system code, here EACCES as Permission. Neither may pass for a
    // missing file, which would be taken as a first run.
    for (platform::FsOp falha : {platform::FsOp::Stat, platform::FsOp::Open}) {
        platform::set_fault_hook(
            [&](platform::FsOp op, const fs::path&) -> std::optional<platform::OsError> {
                if (op == falha) return platform::os_error(EACCES);
                return std::nullopt;
            });
        auto lido = config::ler_limitado(dir / "alvo");
        ASSERT_TRUE(std::holds_alternative<LeituraLimitada::Erro>(lido.resultado));
        EXPECT_EQ(std::get<LeituraLimitada::Erro>(lido.resultado).erro.kind,
                  platform::ErrorKind::Permission);
    }
}

// The first copy has no number and the second starts at -2, so there is never a "-1". Taken names
// are skipped, not overwritten, as the first copy's bytes show at the end.
TEST(ConfigCriarCopia, NamesTakeNumberedSuffixesWhenTaken) {
    TempDir dir;
    const std::string primeiro = "config.grande-" + CARIMBO + ".json";
    EXPECT_EQ(config::criar_copia(dir.path(), "config.grande", config::copiar_bytes("um"), RELOGIO),
              primeiro);
    EXPECT_EQ(
        config::criar_copia(dir.path(), "config.grande", config::copiar_bytes("dois"), RELOGIO),
        "config.grande-" + CARIMBO + "-2.json");
    EXPECT_EQ(
        config::criar_copia(dir.path(), "config.grande", config::copiar_bytes("três"), RELOGIO),
        "config.grande-" + CARIMBO + "-3.json");
    EXPECT_EQ(dir.read(primeiro), "um");
    EXPECT_EQ(dir.read("config.grande-" + CARIMBO + "-3.json"), "três");
}

TEST(ConfigCriarCopia, AllThousandNamesTakenCreatesNothing) {
    TempDir dir;
    dir.write("config.invalido-" + CARIMBO + ".json", "");
    // The name without a number plus those from 2 to 1000 make exactly 1000, the whole range that
    // is tried.
    for (int n = 2; n <= 1000; ++n)
        dir.write(fmt::format("config.invalido-{}-{}.json", CARIMBO, n), "");
    auto copia =
        config::criar_copia(dir.path(), "config.invalido", config::copiar_bytes("x"), RELOGIO);
    EXPECT_EQ(copia.error(),
              "Não foi possível achar um nome livre para a cópia do arquivo de preferências; nada "
              "foi alterado.");
    // Still 1000 entries, so giving up added no file and removed none.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1000);
}

// The action writes some bytes before it fails, as on a full disk. The target already exists by
// then, so criar_copia has to remove it; otherwise a truncated copy could be taken for a good one.
TEST(ConfigCriarCopia, FailingActionLeavesNoPartialCopy) {
    TempDir dir;
    const config::AcaoDeCopia falha = [](platform::File& copia) -> platform::Status {
        (void)copia.write_all("parte");
        return std::unexpected(platform::os_error(ENOSPC));
    };
    auto copia = config::criar_copia(dir.path(), "config.grande", falha, RELOGIO);
    EXPECT_THAT(
        copia.error(),
        StartsWith("Não foi possível copiar o arquivo de preferências; nada foi alterado: "));
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // Here the action fails because its source is missing, and again not even an empty file may
    // remain.
    auto sem_origem = config::criar_copia(dir.path(), "config.grande",
                                          config::copiar_arquivo_grande(dir / "sumiu"), RELOGIO);
    EXPECT_FALSE(sem_origem.has_value());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ConfigCriarCopia, LargeFileIsStreamedWhole) {
    TempDir dir;
    std::string grande(config::LIMITE_LEITURA + 12345, 'x');
    // The file is longer than the read limit and its last byte differs from the rest, so a copy
    // cut at the limit or missing its end would not compare equal.
    grande[grande.size() - 1] = 'y';
    dir.write("config.json", grande);
    auto copia = config::criar_copia(dir.path(), "config.grande",
                                     config::copiar_arquivo_grande(dir / "config.json"), RELOGIO);
    ASSERT_TRUE(copia.has_value()) << copia.error();
    EXPECT_EQ(dir.read(*copia), grande);
}

// Unknown keys, a null last_vault and one byte-order mark are accepted. A wrong type, a repeated
// key, text after the value, an empty file or a second mark makes the whole record unusable, not
// just the key concerned.
TEST(ConfigPrefsAbrir, ReadsRecordOrDefaultsWithTheRightWarning) {
    const std::string invalido = "O arquivo de preferências está inválido (";
    struct Case {
        std::string conteudo;
        const char* aviso;  // the warning's beginning, or nothing
    };
    const Case cases[] = {
        {"{}", nullptr},
        {R"({"outra": [1, 2], "mais": {"a": null}})", nullptr},
        {"\xEF\xBB\xBF{}", nullptr},
        {R"({"last_vault": null})", nullptr},
        {"\xEF\xBB\xBF", invalido.c_str()},
        {"", invalido.c_str()},
        {R"({"last_vault": 3})", invalido.c_str()},
        {R"({"vaults": null})", invalido.c_str()},
        {R"({"vaults": ["/a", 2]})", invalido.c_str()},
        {R"({"settings": {}, "settings": {}})", invalido.c_str()},
        {R"({"settings": {"font_size": "16"}})", invalido.c_str()},
        {R"({"settings": null})", invalido.c_str()},
        {R"({} trailing)", invalido.c_str()},
        {R"("texto")", invalido.c_str()},
        {R"([{}, [], null, 1])", invalido.c_str()},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", invalido.c_str()},
    };
    // A new folder for each case, so nothing carries over from one to the next.
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("config.json", c.conteudo);
        auto aberto = config::Prefs::abrir(dir.path());
        EXPECT_EQ(aberto.prefs.dir, dir.path());
        // base must equal what was handed out, since a later save finds the user's changes by
        // comparing with it.
        EXPECT_EQ(aberto.prefs.base, aberto.config);
        // An unusable file yields the defaults as a whole: no key that could still be read is
        // mixed in.
        if (c.aviso) {
            EXPECT_EQ(aberto.config, config::AppConfig{}) << c.conteudo;
            ASSERT_TRUE(aberto.aviso) << c.conteudo;
            EXPECT_THAT(*aberto.aviso, StartsWith(c.aviso));
            EXPECT_THAT(*aberto.aviso,
                        HasSubstr("). Ele não será substituído sem antes ser copiado "
                                  "para um arquivo de segurança."));
        } else {
            // The streamed text is evaluated only when the check fails, that is when aviso holds a
            // warning, so the dereference is valid.
            EXPECT_EQ(aberto.aviso, std::nullopt) << c.conteudo << ": " << *aberto.aviso;
        }
    }
}

TEST(ConfigPrefsAbrir, ReadsTheWholeRecord) {
    TempDir dir;
    dir.write("config.json", R"({"settings": {"dark": false}, "vaults": ["/b", "/a"],
                                 "last_vault": "/b"})");
    auto aberto = config::Prefs::abrir(dir.path());
    EXPECT_FALSE(aberto.config.settings.dark);
    // The vaults keep the order of the file; sorting them would turn this into "/a", "/b".
    EXPECT_EQ(aberto.config.vaults, (std::vector<std::string>{"/b", "/a"}));
    EXPECT_EQ(aberto.config.last_vault, "/b");
    // A record may also be written as a list, with fields by position: settings first, vaults
    // second, and the tail may be left out. The list with four elements in the test above is
    // refused.
    EXPECT_EQ(
        config::AppConfig::deserialize(std::string_view(R"([{"dark": false}, ["/x"]])"))->vaults,
        std::vector<std::string>{"/x"});
}

TEST(ConfigPrefsAbrir, TooLargeAndUnreadableFiles) {
    TempDir dir;
    SemFalhas sem_falhas;
    // No file at all is the normal first start, so it gives no warning.
    EXPECT_EQ(config::Prefs::abrir(dir.path()).aviso, std::nullopt);

    // The size is judged before the contents: these spaces would be invalid JSON, yet the warning
    // is about the size.
    dir.write("config.json", std::string(config::LIMITE_LEITURA + 1, ' '));
    EXPECT_EQ(config::Prefs::abrir(dir.path()).aviso,
              "O arquivo de preferências tem 8388609 bytes, acima do limite de 8388608 bytes. Ele "
              "não será substituído sem antes ser copiado.");

    // The oversized file is still there, but its size can no longer be asked, so the result must
    // be the read error and not the warning about size.
    platform::set_fault_hook(
        [](platform::FsOp op, const fs::path&) -> std::optional<platform::OsError> {
            if (op == platform::FsOp::Stat) return platform::os_error(EACCES);
            return std::nullopt;
        });
    auto aberto = config::Prefs::abrir(dir.path());
    EXPECT_EQ(aberto.config, config::AppConfig{});
    EXPECT_EQ(aberto.aviso, fmt::format("Não foi possível ler as preferências ({}). Elas não serão "
                                        "gravadas enquanto o arquivo não puder ser lido.",
                                        platform::os_error(EACCES).message));
    // std::filesystem does not go through the hook, so this sees the real file although Stat is
    // still set to fail.
    EXPECT_TRUE(fs::exists(dir / "config.json"));
}

TEST(ConfigPrefsAbrir, NestingDeeperThanTheLimitIsUnusable) {
    // One object and niveis - 1 lists: 127 gives 126 brackets inside the object, the deepest text
    // accepted, and 128 is the first one refused.
    auto aninhado = [](int niveis) {
        // The root object counts as the first level.
        return std::string(R"({"x": )") + std::string(niveis - 1, '[') +
               std::string(niveis - 1, ']') + "}";
    };
    EXPECT_TRUE(config::AppConfig::deserialize(std::string_view(aninhado(127))).has_value());
    EXPECT_THAT(config::AppConfig::deserialize(std::string_view(aninhado(128))).error(),
                HasSubstr("127"));
}

}  // namespace
