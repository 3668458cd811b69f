/*
 * Exercises how the preferences record reaches config.json: a three-way merge of what a window
 * loaded, what it holds now and what the file holds, done under a lock file in the same folder. A
 * window is a Prefs handle plus the AppConfig being edited; prefs.base is the state last agreed
 * with the disk, and a successful save moves both to the merged result. A failed save must leave
 * the file, the base and the edits as they were. A fixed clock makes lock ages and copy names
 * exact, except in the two-process test, and I/O errors are injected through a shared hook that
 * has to be cleared after use.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "config.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using config::AppConfig;
using config::Json;
using config::Prefs;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

// In seconds. travar multiplies by 1'000'000'000 to get the file time it sets.
constexpr std::int64_t AGORA = 1'750'000'000;
const platform::WallClock RELOGIO = [] { return AGORA; };
// Formatted in local time like the expected copy names, so the tests hold in any time zone.
const std::string CARIMBO = platform::format_local_time(AGORA, "%Y%m%d-%H%M%S");
// Must match the program's message byte for byte: the process test compares with it to tell a busy
// lock, which it retries, from a real failure.
const std::string OCUPADA =
    "As preferências estão sendo gravadas por outra janela do Vellumark. A gravação será "
    "repetida em instantes; nada foi alterado.";

// Clears the hook when the test ends, even through an early return from an ASSERT, so an injected
// error cannot leak into the next test.
struct SemFalhas {
    ~SemFalhas() { platform::set_fault_hook({}); }
};

// One window of the program: its handle and its current record.
struct Janela {
    // prefs.base is the common ancestor of the next merge: a value in config counts as this
    // window's change only if it differs from there.
    Prefs prefs;
    AppConfig config;

    // Opens once and splits the result, so that the handle's base and the record come from the
    // same read.
    explicit Janela(const fs::path& dir) : Janela(Prefs::abrir(dir)) {}
    // On success holds nullopt, or a notice when an unusable file was copied aside first; the
    // error is a message for the user. ASSERT_TRUE on the result therefore checks success but not
    // that there was no notice. config may change during the call, as it takes over what other
    // windows saved.
    std::expected<std::optional<std::string>, std::string> salvar() {
        return prefs.salvar(config, RELOGIO);
    }

private:
    explicit Janela(config::PrefsAbertas aberto)
        : prefs(std::move(aberto.prefs)), config(std::move(aberto.config)) {}
};

// Parses the file without going through Prefs, so unknown keys and the raw kinds of numbers stay
// visible to the checks.
Json no_disco(const TempDir& dir) {
    return Json::parse(dir.read("config.json"));
}

// Plants a lock with a chosen content and age. A negative offset puts its modification time in the
// past: -31 means 31 seconds old.
void travar(const TempDir& dir, std::string_view conteudo, std::int64_t segundos_desde_agora) {
    dir.write("config.json.lock", conteudo);
    // Has to follow the write, which sets the modification time itself.
    ASSERT_TRUE(platform::set_modified(dir / "config.json.lock",
                                       (AGORA + segundos_desde_agora) * 1'000'000'000));
}

// Neither level of the folder exists yet, so the save must create both before it can place the
// lock and the file.
TEST(ConfigSalvar, FirstSaveCreatesFolderAndSortedFile) {
    TempDir raiz;
    const fs::path dir = raiz / "perfil" / "Vellumark";
    Janela janela(dir);
    // Not in alphabetical order: object keys are sorted in the file, but a list keeps the order it
    // has in the record.
    janela.config.vaults = {"/cofres/b", "/cofres/a"};
    janela.config.last_vault = "/cofres/b";
    ASSERT_EQ(janela.salvar(), std::nullopt);

    const std::string texto = raiz.read("perfil/Vellumark/config.json");
    EXPECT_EQ(texto, janela.config.serialize().dump(2));
    EXPECT_THAT(texto, StartsWith("{\n  \"last_vault\": \"/cofres/b\",\n  \"settings\": {\n    "
                                  "\"accent_hue\": 258.0,\n    \"attachments_folder\": \"\","));
    EXPECT_THAT(
        texto, HasSubstr("\n  },\n  \"vaults\": [\n    \"/cofres/b\",\n    \"/cofres/a\"\n  ]\n}"));
    // The text ends at the closing brace, with no final newline.
    EXPECT_NE(texto.back(), '\n');
    EXPECT_FALSE(fs::exists(dir / "config.json.lock"));
    // If the base stayed behind, the next save would take edits already written for new ones and
    // overwrite what other windows saved since.
    EXPECT_EQ(janela.prefs.base, janela.config);
}

TEST(ConfigSalvar, EachWindowKeepsWhatTheOtherSaved) {
    TempDir dir;
    Janela inicial(dir.path());
    inicial.config.settings.zoom = 1.25f;
    ASSERT_TRUE(inicial.salvar());

    // Both windows must open before either saves, so that they share the base zoom 1.25. When b
    // saves, its dark and zoom still equal its base and the file's values win; font_size differs
    // from its base and is written.
    Janela a(dir.path());
    Janela b(dir.path());
    a.config.settings.dark = false;
    a.config.settings.zoom = 1.5f;
    ASSERT_TRUE(a.salvar());
    b.config.settings.font_size = 20.0f;
    ASSERT_TRUE(b.salvar());

    const Json settings = no_disco(dir)["settings"];
    EXPECT_EQ(settings["dark"], false);
    EXPECT_EQ(settings["zoom"], 1.5);
    EXPECT_EQ(settings["font_size"], 20.0);
    EXPECT_FALSE(b.config.settings.dark);  // B adopted what A saved
    EXPECT_EQ(b.config.settings.zoom, 1.5f);
    EXPECT_EQ(b.prefs.base, b.config);

    // Both change the same key: the last to save wins.
    a.config.settings.font_size = 11.0f;
    // The base in a still has font_size 16 while the file has 20; the base in b has 20. Both 11
    // and 12 differ from their own base, so each save writes its value, whatever the file holds.
    b.config.settings.font_size = 12.0f;
    ASSERT_TRUE(a.salvar());
    ASSERT_TRUE(b.salvar());
    EXPECT_EQ(no_disco(dir)["settings"]["font_size"], 12.0);
}

// Unknown keys must survive at the top level, inside settings and inside a nested preset. The
// typed record alone could not carry them: its reader drops an override such as "y": 3, whose
// value is not text.
TEST(ConfigSalvar, KeysUnknownToTheProgramSurviveUnchanged) {
    TempDir dir;
    // font_size is written as 16 here, whereas a serialized record would give 16.0. The merge may
    // therefore replace a value only when the window changed it.
    dir.write("config.json", R"({"futuro": {"b": [1, 2.5]}, "settings": {"font_size": 16,
        "nova_opcao": "sim", "realce_ajustes": {"x.claro": {"y": 3}}}, "vaults": [], "zzz": 7})");
    Janela janela(dir.path());
    janela.config.settings.dark = false;
    ASSERT_TRUE(janela.salvar());
    const Json salvo = no_disco(dir);
    EXPECT_EQ(salvo["futuro"], Json::parse(R"({"b": [1, 2.5]})"));
    EXPECT_EQ(salvo["zzz"], 7);
    EXPECT_EQ(salvo["settings"]["nova_opcao"], "sim");
    EXPECT_EQ(salvo["settings"]["realce_ajustes"]["x.claro"]["y"], 3);
    // An integer the window did not change stays an integer.
    EXPECT_THAT(dir.read("config.json"), HasSubstr("\"font_size\": 16,"));
    EXPECT_EQ(salvo["settings"]["dark"], false);
}

TEST(ConfigSalvar, VaultListMergeOrder) {
    struct Case {
        // In merge terms: what the window loaded, what it holds now, what is on disk, and the list
        // to be written.
        std::vector<std::string> base, atual, arquivo, esperado;
    };
    // This window's order comes first and entries new in the file follow. Row 1: Y was removed
    // here, so the file's Y is dropped and W is appended. Row 2: X is in the base but gone from
    // the file, so it was removed elsewhere and goes here too. Row 3: the double X collapses and
    // the file's different order is ignored. Row 4: duplicates in the file collapse as well.
    const Case cases[] = {
        {{"X", "Y"}, {"X", "Z"}, {"X", "Y", "W"}, {"X", "Z", "W"}},
        {{"X", "Y"}, {"X", "Z"}, {"Y", "W"}, {"Z", "W"}},
        {{"X"}, {"X", "X", "Z"}, {"W", "Z", "X"}, {"X", "Z", "W"}},
        {{}, {}, {"A", "A"}, {"A"}},
    };
    for (const Case& c : cases) {
        AppConfig base, atual, arquivo;
        base.vaults = c.base;
        atual.vaults = c.atual;
        arquivo.vaults = c.arquivo;
        // The file is passed twice: as a typed record to compare with the base, and as the JSON
        // document, which in a real save may also hold unknown keys.
        const Json documento = config::mesclar(base, atual, arquivo, arquivo.serialize());
        EXPECT_EQ(documento["vaults"], Json(c.esperado));
    }
}

TEST(ConfigSalvar, LastVaultTakesTheFilesValueUnlessThisWindowChangedIt) {
    struct Case {
        std::optional<std::string> base, atual, arquivo, esperado;
    };
    // Row 3 shows that clearing the value is a change of its own and beats the file's /b. In row 4
    // it is unset in both base and window, so nothing changed here and /b is taken.
    const Case cases[] = {
        {"/a", "/a", "/b", "/b"},
        {"/a", "/c", "/b", "/c"},
        {"/a", std::nullopt, "/b", std::nullopt},
        {std::nullopt, std::nullopt, "/b", "/b"},
    };
    for (const Case& c : cases) {
        AppConfig base, atual, arquivo;
        base.last_vault = c.base;
        atual.last_vault = c.atual;
        arquivo.last_vault = c.arquivo;
        const Json documento = config::mesclar(base, atual, arquivo, arquivo.serialize());
        // A cleared vault appears in the document as an explicit null.
        EXPECT_EQ(documento["last_vault"], c.esperado ? Json(*c.esperado) : Json(nullptr));
    }
}

// Overrides are two maps deep, preset then entry, and the comparison with the base has to reach
// the inner level. Merging whole presets would lose either this window's removal or the other
// window's addition.
TEST(ConfigSalvar, NestedOverridesMergeEntryByEntry) {
    AppConfig base;
    base.settings.realce_ajustes["padrao.claro"] = {{"link", "#111111"}};
    base.settings.realce_ajustes["suave.escuro"] = {{"tag", "#222222"}};
    AppConfig atual = base;
    atual.settings.realce_ajustes.erase("padrao.claro");  // its last override removed here
    atual.settings.realce_ajustes["suave.escuro"]["texto"] = "#333333";
    AppConfig arquivo = base;
    arquivo.settings.realce_ajustes["padrao.claro"]["titulo"] = "#444444";  // changed elsewhere
    arquivo.settings.realce_ajustes["alto_contraste.escuro"] = {{"link", "#555555"}};
    arquivo.settings.cores_titulos["claro.h1"] = "#666666";

    // In padrao.claro, link was removed here and titulo added in the file, so titulo alone
    // remains. In suave.escuro, tag is unchanged and texto is new here. alto_contraste.escuro is
    // not in the base, so its absence from this window does not count as a removal.
    const Json ajustes =
        config::mesclar(base, atual, arquivo, arquivo.serialize())["settings"]["realce_ajustes"];
    EXPECT_EQ(ajustes, Json::parse(R"({
        "padrao.claro": {"titulo": "#444444"},
        "suave.escuro": {"tag": "#222222", "texto": "#333333"},
        "alto_contraste.escuro": {"link": "#555555"}})"));

    // Removing every entry of a preset that only this window had makes it disappear.
    const Json base_p = Json::parse(R"({"p": {"a": "1"}})");
    // p loses its last entry and must not stay behind as an empty object; q is absent from the
    // base, so it counts as added elsewhere and is kept.
    const Json sem_nada = config::mescla_mapa(&base_p, Json::object(),
                                              Json::parse(R"({"p": {"a": "1"}, "q": {"b": "2"}})"));
    EXPECT_EQ(sem_nada, Json::parse(R"({"q": {"b": "2"}})"));
    // The flat colour map follows the same rule: claro.h1 exists only in the file and is kept.
    const Json cores =
        config::mesclar(base, atual, arquivo, arquivo.serialize())["settings"]["cores_titulos"];
    EXPECT_EQ(cores, Json::parse(R"({"claro.h1": "#666666"})"));
}

TEST(ConfigSalvar, RepeatedSavesAreByteIdentical) {
    TempDir dir;
    Janela janela(dir.path());
    janela.config.settings.zoom = 1.1f;
    janela.config.settings.realce_ajustes["padrao.escuro"]["link"] = "#abcdef";
    janela.config.vaults = {"/v"};
    ASSERT_TRUE(janela.salvar());
    const std::string primeiro = dir.read("config.json");
    ASSERT_TRUE(janela.salvar());
    ASSERT_TRUE(janela.salvar());
    EXPECT_EQ(dir.read("config.json"), primeiro);
    // 1.1f widened to double prints as 1.100000023841858 and narrows back to the same float, so
    // later saves see no change and the digits do not drift. zoom is the last key in settings,
    // hence a newline and no comma.
    EXPECT_THAT(primeiro, HasSubstr("\"zoom\": 1.100000023841858\n"));
}

TEST(ConfigSalvar, UnusableFilesAreCopiedAsideFirst) {
    {
        TempDir dir;
        // Well-formed JSON after the byte order mark, but dark accepts only a boolean, and one
        // wrong strict key makes the whole record unusable.
        const std::string invalido = "\xEF\xBB\xBF{\"settings\": {\"dark\": 1}}";
        dir.write("config.json", invalido);
        Janela janela(dir.path());
        janela.config.settings.dark = false;
        const std::string copia = "config.invalido-" + CARIMBO + ".json";
        EXPECT_EQ(janela.salvar(),
                  "O arquivo de preferências estava inválido. Uma cópia foi salva "
                  "em \"" +
                      copia + "\" antes de ser substituída.");
        // The copy holds the original bytes, mark included, not a rewritten form.
        EXPECT_EQ(dir.read(copia), invalido);
        // Nothing is merged from a refused file: the result is exactly the window's own record.
        EXPECT_EQ(no_disco(dir), janela.config.serialize());
    }
    {
        TempDir dir;
        // One byte over the limit, which is enough for the copy to be named "grande" and not
        // "invalido".
        const std::string grande(config::LIMITE_LEITURA + 1, ' ');
        dir.write("config.json", grande);
        Janela janela(dir.path());
        const std::string copia = "config.grande-" + CARIMBO + ".json";
        EXPECT_EQ(janela.salvar(),
                  "O arquivo de preferências era grande demais. Uma cópia foi "
                  "salva em \"" +
                      copia + "\" antes de ser substituída.");
        EXPECT_EQ(dir.read(copia), grande);
        EXPECT_EQ(no_disco(dir), janela.config.serialize());
    }
}

TEST(ConfigSalvar, FailuresChangeNothing) {
    TempDir dir;
    SemFalhas sem_falhas;
    dir.write("config.json", R"({"settings": {"dark": true}})");
    const std::string antes = dir.read("config.json");
    Janela janela(dir.path());
    janela.config.settings.dark = false;
    // Taken before the failures. If a failed save moved the base, the change to dark would look
    // saved and later saves would skip it.
    const AppConfig base = janela.prefs.base;
    const std::string negado = platform::os_error(EACCES).message;

    struct Case {
        platform::FsOp op;
        std::string sufixo;  // the failing path ends so
        std::string mensagem;
    };
    // One fault per stage: reading the current file, creating the lock, and moving the new file
    // into place.
    const Case cases[] = {
        {platform::FsOp::Open, "config.json",
         "Não foi possível ler as preferências antes de gravar; nada foi alterado: " + negado},
        {platform::FsOp::Create, "config.json.lock",
         "Não foi possível criar a trava das preferências; nada foi alterado: " + negado},
        {platform::FsOp::Rename, "config.json",
         "Não foi possível salvar as preferências; a mudança continua na memória: " + negado},
    };
    for (const Case& c : cases) {
        // Set after the window was opened, so the Open fault hits the read inside salvar and not
        // the one in abrir.
        platform::set_fault_hook(
            [&](platform::FsOp op, const fs::path& p) -> std::optional<platform::OsError> {
                // Compares the whole file name, so the same operation on the lock or on a
                // differently named file still goes through.
                if (op == c.op && p.filename() == c.sufixo) return platform::os_error(EACCES);
                return std::nullopt;
            });
        EXPECT_EQ(janela.salvar(), std::unexpected(c.mensagem));
        platform::set_fault_hook({});
        EXPECT_EQ(dir.read("config.json"), antes);
        EXPECT_EQ(janela.prefs.base, base);
        EXPECT_FALSE(janela.config.settings.dark);
        // Also holds for the Rename case, where the lock had already been taken: a failed save
        // must still release it.
        EXPECT_FALSE(fs::exists(dir / "config.json.lock"));
    }

    // Opened while the path does not exist, which is allowed. "arquivo" then becomes a plain file,
    // so the folder "sub" cannot be created below it.
    Janela sem_pasta(dir / "arquivo" / "sub");
    dir.write("arquivo", "");
    EXPECT_THAT(sem_pasta.salvar().error(),
                StartsWith("Não foi possível salvar as preferências: "));
}

TEST(ConfigSalvar, OutOfRangeNumberNeverBlocksSaving) {
    TempDir dir;
    dir.write("config.json", R"({"settings": {"accent_hue": 1e39}})");
    Janela janela(dir.path());
    // 1e39 is beyond single precision, whose largest value is about 3.4e38, so the reader gives
    // the default. The base gets the same 258, hence no change is seen and the save leaves 1e39 in
    // the file.
    EXPECT_EQ(janela.config.settings.accent_hue, 258.0f);
    janela.config.settings.dark = false;
    ASSERT_TRUE(janela.salvar());
    EXPECT_EQ(no_disco(dir)["settings"]["accent_hue"], 1e39);  // not this window's change

    // Without a file there is no value to preserve, so the next save writes the window's own 258.
    fs::remove(dir / "config.json");
    janela.config.settings.dark = true;
    ASSERT_TRUE(janela.salvar());
    EXPECT_EQ(no_disco(dir)["settings"]["accent_hue"], 258.0);
}

TEST(ConfigTrava, LiveLockMakesTheSaveFailAtOnce) {
    // Ages in seconds. Exactly 30 still counts as live, and so does a lock dated 30 seconds in the
    // future.
    for (std::int64_t idade : {10, 30, 0, -30}) {
        TempDir dir;
        travar(dir, "123-456-7", -idade);
        // Opening only reads and is not stopped by the lock; only the save is.
        Janela janela(dir.path());
        janela.config.settings.dark = false;
        EXPECT_EQ(janela.salvar(), std::unexpected(OCUPADA)) << idade;
        EXPECT_FALSE(fs::exists(dir / "config.json"));
        EXPECT_EQ(dir.read("config.json.lock"), "123-456-7");
        // The edit stays in memory while the base keeps the default true, so a later attempt still
        // sees a change to write.
        EXPECT_TRUE(janela.config.settings.dark == false && janela.prefs.base.settings.dark);
    }
}

TEST(ConfigTrava, AbandonedLockIsClearedAndTheSaveGoesOn) {
    // Older than 30 s; also far in the future (a clock set back), and a lock that is not text.
    struct Case {
        std::string conteudo;
        std::int64_t segundos_desde_agora;
    };
    // One second past the limit in each direction. The third content has a zero byte inside, so
    // its length is given; otherwise the string would stop there.
    const Case cases[] = {
        {"123-456-7", -31}, {"123-456-7", 31}, {std::string("\xFF\x00\xFE", 3), -3600}};
    for (const Case& c : cases) {
        TempDir dir;
        travar(dir, c.conteudo, c.segundos_desde_agora);
        Janela janela(dir.path());
        janela.config.settings.dark = false;
        EXPECT_EQ(janela.salvar(), std::nullopt) << c.segundos_desde_agora;
        EXPECT_EQ(no_disco(dir)["settings"]["dark"], false);
        // Counts the folder's entries, so a lock that was renamed but not deleted would show up
        // too.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
            << "only config.json is left";
    }
}

TEST(ConfigTrava, LockTakenOverMeanwhileIsGivenBack) {
    TempDir dir;
    SemFalhas sem_falhas;
    // 60 seconds old, so the save starts out treating it as abandoned.
    travar(dir, "velha", -60);
    // Another window replaces the abandoned lock with its own fresh one just before the rename.
    platform::set_fault_hook(
        [&](platform::FsOp op, const fs::path& p) -> std::optional<platform::OsError> {
            // The hook serves as a point to step in, not as a fault: it swaps the content and
            // returns nullopt, so the rename goes ahead and moves "nova" instead of "velha". The
            // save must notice that, put the lock back and report busy.
            if (op == platform::FsOp::Rename &&
                p.filename().string().starts_with("config.json.lock.morta-")) {
                dir.write("config.json.lock", "nova");
            }
            return std::nullopt;
        });
    Janela janela(dir.path());
    EXPECT_EQ(janela.salvar(), std::unexpected(OCUPADA));
    platform::set_fault_hook({});
    EXPECT_EQ(dir.read("config.json.lock"), "nova");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A window whose lock was cleared as abandoned may finish later, when another holds the lock. The
// destructor of Trava therefore compares the file's content with its own identity before deleting.
TEST(ConfigTrava, ReleaseDeletesOnlyItsOwnLock) {
    TempDir dir;
    dir.write("minha", "1-2-3");
    dir.write("alheia", "9-9-9");
    { config::Trava minha(dir / "minha", "1-2-3"); }
    { config::Trava alheia(dir / "alheia", "1-2-3"); }
    EXPECT_FALSE(fs::exists(dir / "minha"));
    EXPECT_EQ(dir.read("alheia"), "9-9-9");
}

TEST(ConfigTrava, IdentitiesAreUniqueWithinAProcess) {
    const std::string primeira = config::nova_identidade();
    const std::string segunda = config::nova_identidade();
    // Process id, a number and a sequence number, joined by hyphens; MatchesRegex has to match the
    // whole text.
    EXPECT_THAT(primeira, MatchesRegex(fmt::format("{}-[0-9]+-[0-9]+", ::getpid())));
    EXPECT_NE(primeira, segunda);
    // Takes what follows the last hyphen: "123-456-7" gives 7.
    const auto sequencia = [](const std::string& id) {
        return std::stoull(id.substr(id.rfind('-') + 1));
    };
    EXPECT_EQ(sequencia(segunda), sequencia(primeira) + 1);
}

// Each child process saves its own key again and again, as two windows would, retrying at once
// whenever the other holds the lock.
TEST(ConfigSalvarProcessos, TwoProcessesSavingAtOnceKeepBothChanges) {
    TempDir dir;
    // Creates the file before the fork, so both children start from the same record.
    ASSERT_TRUE(Janela(dir.path()).salvar());
    // A start gate: each child blocks reading one byte until the parent writes.
    int partida[2];
    ASSERT_EQ(pipe(partida), 0);
    constexpr int SALVAMENTOS = 25;
    // chave selects the field a child changes. The parent returns with the pid; the child never
    // leaves the lambda and ends through _exit, because returning would run the TempDir destructor
    // and delete the folder still in use.
    auto filho = [&](float config::Settings::*chave) {
        const pid_t pid = fork();
        if (pid != 0) return pid;
        // With its own copy of the write end closed, a child sees end of file and exits with 2 if
        // the parent dies, instead of waiting forever.
        close(partida[1]);
        char sinal;
        if (read(partida[0], &sinal, 1) != 1) _exit(2);
        Janela janela(dir.path());
        for (int i = 1; i <= SALVAMENTOS; ++i) {
            janela.config.settings.*chave = static_cast<float>(i);
            int tentativas = 0;
            while (true) {
                // Uses the real clock: the locks made here carry real file times, which a fixed
                // time would misjudge.
                auto salvo = janela.prefs.salvar(janela.config);
                if (salvo) break;
                // Exit code 3 covers an error other than a busy lock, and a lock that stays busy
                // for over a million attempts.
                if (salvo.error() != OCUPADA || ++tentativas > 1'000'000) _exit(3);
            }
        }
        _exit(0);
    };
    const pid_t a = filho(&config::Settings::accent_hue);
    const pid_t b = filho(&config::Settings::font_size);
    close(partida[0]);
    // Two bytes, one for each child.
    ASSERT_EQ(write(partida[1], "go", 2), 2);
    close(partida[1]);
    for (pid_t pid : {a, b}) {
        int estado = -1;
        ASSERT_EQ(waitpid(pid, &estado, 0), pid);
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    }
    const Json settings = no_disco(dir)["settings"];
    // Each child ends on 25. Had a save written back a stale value of the other's key, one of the
    // two could end lower.
    EXPECT_EQ(settings["accent_hue"], static_cast<double>(SALVAMENTOS));
    EXPECT_EQ(settings["font_size"], static_cast<double>(SALVAMENTOS));
    EXPECT_FALSE(fs::exists(dir / "config.json.lock"));
}

}  // namespace
