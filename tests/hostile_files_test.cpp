// Every reader of a file that the user or a vault supplies, against what a hostile or damaged
// folder may hold in the file's place: a pipe, a socket, a device, links, a folder. Each must
// answer at once, read nothing through a link it refuses and copy nothing it should not. A
// watchdog releases a reader stuck on a pipe and fails the case instead of hanging the suite.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config.h"
#include "favoritos.h"
#include "folder_colors.h"
#include "platform/fs.h"
#include "temp_dir.h"
#include "vault.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::StartsWith;

enum class Kind { Fifo, Socket, Device, LinkToZero, LinkOutside, DanglingLink, Folder };

const Kind every_kind[] = {Kind::Fifo,        Kind::Socket,       Kind::Device, Kind::LinkToZero,
                           Kind::LinkOutside, Kind::DanglingLink, Kind::Folder};

const char* name_of(Kind kind) {
    switch (kind) {
        case Kind::Fifo:
            return "pipe";
        case Kind::Socket:
            return "socket";
        case Kind::Device:
            return "character device";
        case Kind::LinkToZero:
            return "link to /dev/zero";
        case Kind::LinkOutside:
            return "link to a file outside";
        case Kind::DanglingLink:
            return "dangling link";
        case Kind::Folder:
            return "folder";
    }
    return "";
}

bool is_link(Kind kind) {
    return kind == Kind::LinkToZero || kind == Kind::LinkOutside || kind == Kind::DanglingLink;
}

// Puts `kind` at `where`; a link outside leads to a valid file of the reader's own format.
void make(Kind kind, const fs::path& where, const fs::path& outside, std::string_view valid) {
    fs::create_directories(where.parent_path());
    switch (kind) {
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(where.c_str(), 0644), 0);
            break;
        case Kind::Socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(where.native().size(), sizeof(address.sun_path));
            where.native().copy(address.sun_path, where.native().size());
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            ::close(fd);
            break;
        }
        case Kind::Device:  // the node of /dev/zero
            ASSERT_EQ(::mknod(where.c_str(), S_IFCHR | 0644, makedev(1, 5)), 0);
            break;
        case Kind::LinkToZero:
            fs::create_symlink("/dev/zero", where);
            break;
        case Kind::LinkOutside:
            std::ofstream(outside / "alvo.json", std::ios::binary) << valid;
            fs::create_symlink(outside / "alvo.json", where);
            break;
        case Kind::DanglingLink:
            fs::create_symlink(outside / "nada", where);
            break;
        case Kind::Folder:
            fs::create_directory(where);
            break;
    }
}

fs::file_type type_at(const fs::path& path) {
    return fs::symlink_status(path).type();
}

// Runs a call against a deadline. Past it, each pipe given is opened for writing once, which
// releases a reader waiting for a writer, and the case fails; past ten seconds (a copy without
// end, say) the test program stops.
class Watchdog {
public:
    explicit Watchdog(std::vector<fs::path> pipes) : pipes_(std::move(pipes)) {}

    template <class Call>
    auto within(std::chrono::milliseconds deadline, Call&& call) {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::atomic<bool> late = false;
        std::jthread guard([&] {
            std::unique_lock lock(mutex);
            if (finished.wait_for(lock, deadline, [&] { return done; })) return;
            late = true;
            for (const fs::path& pipe : pipes_) {
                const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
            if (!finished.wait_for(lock, 10s, [&] { return done; })) {
                std::fputs("hostile files: a reader never returned\n", stderr);
                std::abort();
            }
        });
        auto result = call();
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
        guard.join();
        EXPECT_FALSE(late) << "took longer than " << deadline.count() << " ms";
        return result;
    }

private:
    std::vector<fs::path> pipes_;
};

// Reading answers within 100 ms; a save may also write and flush a file, which a busy disk can
// make slower without anything being stuck.
constexpr auto read_deadline = 100ms;
constexpr auto save_deadline = 2s;

constexpr std::int64_t now = 1'750'000'000;
const platform::WallClock clock_now = [] { return now; };

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class HostileFiles : public testing::TestWithParam<Kind> {
protected:
    void TearDown() override { platform::set_fault_hook({}); }
    Kind kind() const { return GetParam(); }
    // Puts the kind at `where`, with what a link outside leads to.
    Watchdog put(const fs::path& where, std::string_view valid) {
        make(kind(), where, outside.path(), valid);
        return Watchdog({where});
    }
    std::string target_bytes() const { return TempDir::read_file(outside / "alvo.json"); }

    TempDir root;
    TempDir outside;
};

const std::string valid_config = R"({"vaults": ["/cofres/fora"]})";
const std::string valid_store = R"({"soltos": ["fora.md"], "grupos": [], "versao": 1})";
const std::string valid_colours = R"({"cores": {"fora": "#112233"}, "versao": 1})";

TEST_P(HostileFiles, Preferences) {
    const fs::path file = root / "config.json";
    Watchdog watchdog = put(file, valid_config);
    const auto opened =
        watchdog.within(read_deadline, [&] { return config::Prefs::abrir(root.path()); });
    config::Prefs prefs = opened.prefs;
    config::AppConfig current = opened.config;
    current.vaults.push_back("/cofres/novo");
    const auto saved =
        watchdog.within(save_deadline, [&] { return prefs.salvar(current, clock_now); });

    switch (kind()) {
        case Kind::LinkOutside:  // read through the link; the save replaces the link only
            EXPECT_EQ(opened.aviso, std::nullopt);
            EXPECT_EQ(opened.config.vaults, std::vector<std::string>{"/cofres/fora"});
            ASSERT_TRUE(saved.has_value());
            EXPECT_EQ(type_at(file), fs::file_type::regular);
            EXPECT_EQ(target_bytes(), valid_config);
            break;
        case Kind::DanglingLink:  // as if there were no file
            EXPECT_EQ(opened.aviso, std::nullopt);
            ASSERT_TRUE(saved.has_value());
            EXPECT_EQ(type_at(file), fs::file_type::regular);
            break;
        default:  // cannot be read, so never replaced, and nothing is copied aside
            EXPECT_EQ(opened.aviso,
                      "Não foi possível ler as preferências (não é um arquivo comum). Elas não "
                      "serão gravadas enquanto o arquivo não puder ser lido.");
            EXPECT_EQ(saved, std::unexpected(std::string(
                                 "Não foi possível ler as preferências antes de gravar; nada foi "
                                 "alterado: não é um arquivo comum")));
            EXPECT_EQ(names_in(root.path()), std::vector<std::string>{"config.json"});
    }
}

// A lock reached through a link is an ordinary lock; the other kinds are abandoned by their age
// but their content can never be verified, so the lock stays busy.
TEST(HostileFileAsLock, ThePreferencesLockStaysBusy) {
    for (const Kind kind : {Kind::Fifo, Kind::Socket, Kind::Device, Kind::Folder}) {
        SCOPED_TRACE(name_of(kind));
        TempDir root;
        const fs::path lock = root / "config.json.lock";
        make(kind, lock, root.path(), "");
        ASSERT_TRUE(platform::set_modified(lock, (now - 60) * 1'000'000'000));
        config::Prefs prefs = config::Prefs::em(root.path());
        config::AppConfig current;
        const auto saved = Watchdog({lock}).within(
            save_deadline, [&] { return prefs.salvar(current, clock_now); });
        ASSERT_FALSE(saved.has_value());
        EXPECT_THAT(saved.error(),
                    StartsWith("As preferências estão sendo gravadas por outra janela"));
        EXPECT_FALSE(fs::exists(root / "config.json"));
    }
}

TEST_P(HostileFiles, Workspace) {
    const fs::path file = root / ".vellumark" / "workspace.json";
    Watchdog watchdog = put(file, "{}");
    const auto loaded =
        watchdog.within(read_deadline, [&] { return config::carregar_workspace(root.path()); });
    const auto saved = watchdog.within(save_deadline, [&] {
        return config::save_workspace(root.path(), config::Workspace{}, clock_now);
    });
    EXPECT_EQ(loaded.workspace, config::Workspace{});
    ASSERT_TRUE(loaded.mensagem);
    ASSERT_FALSE(saved.has_value());
    if (is_link(kind())) {
        EXPECT_THAT(*loaded.mensagem, StartsWith("O espaço de trabalho do cofre é um link"));
        EXPECT_THAT(saved.error(), StartsWith("O espaço de trabalho do cofre é um link"));
    } else {
        EXPECT_THAT(*loaded.mensagem, HasSubstr("(não é um arquivo comum)"));
        EXPECT_THAT(saved.error(), HasSubstr("não pôde ser lido: não é um arquivo comum"));
    }
    EXPECT_EQ(names_in(root / ".vellumark"), std::vector<std::string>{"workspace.json"});
    if (kind() == Kind::LinkOutside) {
        EXPECT_EQ(target_bytes(), "{}");
    }
}

TEST_P(HostileFiles, Favourites) {
    const fs::path file = root / ".vellumark" / "favoritos.json";
    Watchdog watchdog = put(file, valid_store);
    const auto loaded =
        watchdog.within(read_deadline, [&] { return favoritos::carregar(root.path(), {}); });
    const auto changed = watchdog.within(save_deadline, [&] {
        return favoritos::alterar(root.path(), {}, [](favoritos::Favoritos& f) {
            f.soltos.push_back("novo.md");
            return std::expected<bool, std::string>(true);
        });
    });
    EXPECT_TRUE(loaded.atuais.soltos.empty());
    ASSERT_TRUE(loaded.aviso);
    ASSERT_FALSE(changed.has_value());
    const std::string expected =
        is_link(kind()) ? "é um link ou junção" : "(não é um arquivo comum)";
    EXPECT_THAT(*loaded.aviso, HasSubstr(expected));
    EXPECT_THAT(changed.error().mensagem, HasSubstr(expected));
    EXPECT_EQ(names_in(root / ".vellumark"), std::vector<std::string>{"favoritos.json"});
}

TEST_P(HostileFiles, FolderColours) {
    const fs::path file = root / ".vellumark" / "pastas-cores.json";
    Watchdog watchdog = put(file, valid_colours);
    const auto loaded =
        watchdog.within(read_deadline, [&] { return folder_colors::carregar(root.path()); });
    const folder_colors::Op op{folder_colors::Op::Definir{"Pasta", {1, 2, 3}}};
    const auto changed = watchdog.within(save_deadline, [&] {
        return folder_colors::alterar_base(root.path(), {}, std::span(&op, 1), false, clock_now);
    });
    EXPECT_TRUE(loaded.cores.mapa.empty());
    ASSERT_TRUE(loaded.aviso);
    ASSERT_FALSE(changed.has_value());
    const std::string expected =
        is_link(kind()) ? "é um link ou junção" : "(não é um arquivo comum)";
    EXPECT_THAT(*loaded.aviso, HasSubstr(expected));
    EXPECT_THAT(changed.error(), HasSubstr(expected));
    EXPECT_EQ(names_in(root / ".vellumark"), std::vector<std::string>{"pastas-cores.json"});
}

TEST_P(HostileFiles, VaultAndQuickEditor) {
    const fs::path note = root / "nota.md";
    Watchdog watchdog = put(note, "# fora");
    const auto vault =
        watchdog.within(read_deadline, [&] { return vault::Vault::open(root.path()); });
    ASSERT_TRUE(vault.has_value());
    EXPECT_FALSE(vault->doc("nota.md"));
    EXPECT_EQ(vault->exists("nota.md"), kind() == Kind::Folder);  // only files and folders list

    const auto alone =
        watchdog.within(read_deadline, [&] { return vault::Vault::open_arquivo(note); });
    ASSERT_FALSE(alone.has_value());
    EXPECT_EQ(alone.error(), (is_link(kind()) ? "O arquivo é um link simbólico e não é aberto: "
                                              : "Não é um arquivo: ") +
                                 note.string());
}

INSTANTIATE_TEST_SUITE_P(EveryKind, HostileFiles, testing::ValuesIn(every_kind),
                         [](const testing::TestParamInfo<Kind>& param) {
                             std::string name = name_of(param.param);
                             std::erase_if(name, [](char c) { return !std::isalnum(c); });
                             return name;
                         });

// ---- Swaps between a check by name and the opening, forced through the fault hook

// Replaces `file`, the first time it is about to be opened, with what `replace` makes there.
void swap_at_open(const fs::path& file, std::function<void()> replace) {
    auto pending = std::make_shared<bool>(true);
    platform::set_fault_hook([=](platform::FsOp op, const fs::path& path) {
        if (op == platform::FsOp::Open && path == file && *pending) {
            *pending = false;
            fs::remove(file);
            replace();
        }
        return std::optional<platform::OsError>();
    });
}

class SwappedAfterTheCheck : public testing::Test {
protected:
    void TearDown() override { platform::set_fault_hook({}); }
    void swap_for_link(const fs::path& file) {
        std::ofstream(outside / "segredo", std::ios::binary) << "segredo de fora";
        swap_at_open(file, [=, this] { fs::create_symlink(outside / "segredo", file); });
    }
    void swap_for_pipe(const fs::path& file) {
        swap_at_open(file, [=] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); });
    }
    TempDir root;
    TempDir outside;
};

TEST_F(SwappedAfterTheCheck, TheQuickEditorOpensNeitherALinkNorAPipe) {
    const fs::path note = root.write("nota.md", "# minha");
    Watchdog watchdog({note});
    swap_for_link(note);
    auto alone = watchdog.within(read_deadline, [&] { return vault::Vault::open_arquivo(note); });
    EXPECT_EQ(alone.error(), "O arquivo é um link simbólico e não é aberto: " + note.string());

    fs::remove(note);
    root.write("nota.md", "# minha");
    swap_for_pipe(note);
    alone = watchdog.within(read_deadline, [&] { return vault::Vault::open_arquivo(note); });
    EXPECT_EQ(alone.error(), "Não é um arquivo: " + note.string());
}

TEST_F(SwappedAfterTheCheck, AVaultLoadsNoPipeListedAsANote) {
    const fs::path note = root.write("nota.md", "# minha");
    root.write("outra.md", "# outra");
    Watchdog watchdog({note});
    swap_for_pipe(note);
    const auto vault =
        watchdog.within(read_deadline, [&] { return vault::Vault::open(root.path()); });
    EXPECT_FALSE(vault->doc("nota.md"));
    EXPECT_TRUE(vault->doc("outra.md"));
}

TEST_F(SwappedAfterTheCheck, SideFilesAreNotReadThroughALink) {
    fs::create_directory(root / ".vellumark");
    const fs::path favourites = root.write(".vellumark/favoritos.json", valid_store);
    swap_for_link(favourites);
    const auto loaded = favoritos::carregar(root.path(), {});
    EXPECT_TRUE(loaded.atuais.soltos.empty());
    EXPECT_THAT(loaded.aviso.value_or(""), HasSubstr("é um link ou junção"));

    const fs::path workspace = root.write(".vellumark/workspace.json", "{}");
    swap_for_link(workspace);
    EXPECT_THAT(config::carregar_workspace(root.path()).mensagem.value_or(""),
                StartsWith("O espaço de trabalho do cofre é um link"));
}

// A preferences file too large to read is streamed into a copy before the save replaces it;
// put a device in its place just then, and the copy fails instead of never ending.
TEST_F(SwappedAfterTheCheck, TheCopyAsideOfALargeFileTakesNoDevice) {
    const std::string large(config::LIMITE_LEITURA + 1, ' ');
    const fs::path file = root.write("config.json", large);
    // Judged too large by its size alone, it is first opened by the copy.
    swap_at_open(file, [=] { fs::create_symlink("/dev/zero", file); });
    config::Prefs prefs = config::Prefs::em(root.path());
    config::AppConfig current;
    Watchdog watchdog({});
    const auto saved =
        watchdog.within(save_deadline, [&] { return prefs.salvar(current, clock_now); });
    EXPECT_EQ(saved, std::unexpected(std::string("Não foi possível copiar o arquivo de "
                                                 "preferências; nada foi alterado: não é um "
                                                 "arquivo comum")));
    EXPECT_EQ(names_in(root.path()), std::vector<std::string>{"config.json"});
}

}  // namespace
