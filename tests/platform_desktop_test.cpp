// The desktop's chooser and file manager: the portal and the file manager are spoken to over a
// private session bus of the test's own, where fake services record what they were asked; the
// chooser programs are fakes that record their argument lists.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/desktop.h"

namespace {

using platform::ChooserAnswer;
using platform::ChooserRequest;

// GDBus checks incoming calls against this description, so the argument types must match what a
// caller sends: two strings and an options dictionary in, an object path out.
constexpr const char* portal_xml =
    "<node><interface name='org.freedesktop.portal.FileChooser'>"
    "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "</interface></node>";
// Takes a list of URIs and a startup id, and returns nothing.
constexpr const char* file_manager_xml =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/>"
    "</method></interface></node>";

// What a fake service was last asked, read by the test after the call returned.
struct Asked {
    std::string method;
    std::string parent, title;
    // Values are in GVariant text form, so a string keeps its quotes ('abc') while a boolean is
    // plain true.
    std::map<std::string, std::string> options;  // printed values
    std::vector<std::string> uris;
    std::string startup_id;
};

// Fake services on their own thread and main loop, owning the portal's and the file manager's
// names on the test's bus.
class Services {
public:
    // How OpenFile answers: at once with this response code and URI, or when `respond` is called.
    bool answer_at_once = true;
    // Sent as the response code of the signal. The service thread reads this and its neighbours
    // without a lock, so tests set them before starting a chooser.
    guint32 code = 0;
    std::string uri = "file:///home/u/Documentos/Cofre";

    // Returns only after the service thread has registered its objects and requested its names, so
    // a test's first call finds them. By then `context_` and `loop_` are set too, which the
    // destructor and `respond` rely on.
    explicit Services(const std::string& address) {
        thread_ = std::thread([this, address] { run(address); });
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return started_; });
    }
    // The quit is queued on the service thread's context. That thread has owned the context since
    // before `started_` was set, so the quit cannot run ahead of the loop even if a test ends at
    // once.
    ~Services() {
        g_main_context_invoke(
            context_,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        // The thread uses the members until it ends, so it must be joined before they are
        // destroyed.
        thread_.join();
    }

    // Hands out a copy taken under the lock, so a test can read it while the service thread goes
    // on.
    Asked asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    // Sends the answer of the last OpenFile.
    void respond() {
        // Runs the emission on the service thread, where `handle_` and `destination_` were
        // written. It needs an earlier OpenFile, since that call sets both.
        g_main_context_invoke(
            context_,
            [](gpointer self) -> gboolean {
                static_cast<Services*>(self)->emit_response();
                return G_SOURCE_REMOVE;
            },
            this);
    }

private:
    void run(const std::string& address) {
        context_ = g_main_context_new();
        // GDBus delivers method calls to the context that is the thread's default at registration,
        // so this comes before `serve`. It also makes this thread the owner of the context.
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        // A private connection instead of the shared session one, so the fakes have their own
        // unique name on the bus. The message bus flag makes GDBus say the opening Hello that
        // obtains it.
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        // Objects are registered before the names are requested, so a caller that finds a name
        // also finds the object behind it.
        serve("/org/freedesktop/portal/desktop", portal_xml);
        serve("/org/freedesktop/FileManager1", file_manager_xml);
        own("org.freedesktop.portal.Desktop");
        own("org.freedesktop.FileManager1");
        {
            // Set under the lock the constructor waits with, so the wake-up cannot be missed.
            std::lock_guard lock(mutex_);
            started_ = true;
        }
        ready_.notify_all();
        g_main_loop_run(loop_);
        // Closing the connection makes the bus release both names, so later tests on the same bus
        // again find no portal and no file manager.
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    void serve(const char* path, const char* xml) {
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
        // Only the method handler is given, as the XML declares no properties to read or write.
        static const GDBusInterfaceVTable vtable = {&Services::on_call, nullptr, nullptr, {}};
        g_dbus_connection_register_object(connection_, path, info->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
        // The registration keeps its own reference to the interface description, so the parsed
        // node can go.
        g_dbus_node_info_unref(info);
    }

    void own(const char* name) {
        // The call is synchronous, so the bus has dealt with the request before `started_` is set.
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", name, 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, nullptr);
        if (reply) g_variant_unref(reply);
    }

    // GDBus takes a plain function pointer; `self` is the object handed over in `serve`.
    static void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self) {
        static_cast<Services*>(self)->answer(sender, method, parameters, invocation);
    }

    void answer(const gchar* sender, const gchar* method, GVariant* parameters,
                GDBusMethodInvocation* invocation) {
        Asked asked;
        asked.method = method;
        if (asked.method == "ShowItems") {
            const gchar** uris = nullptr;
            const gchar* startup = nullptr;
            // This format allocates the array but borrows its strings from `parameters`. They are
            // copied first, and then only the array is freed.
            g_variant_get(parameters, "(^a&s&s)", &uris, &startup);
            for (const gchar** u = uris; *u; ++u) asked.uris.emplace_back(*u);
            asked.startup_id = startup;
            g_free(uris);
            // Recorded before the reply goes out, so a test whose call has returned reads this
            // request and not the one before.
            record(std::move(asked));
            g_dbus_method_invocation_return_value(invocation, nullptr);
            return;
        }
        const gchar *parent = nullptr, *title = nullptr;
        GVariant* options = nullptr;
        // The two strings are borrowed from `parameters`, but `options` comes as a new reference
        // that is released after the loop.
        g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
        asked.parent = parent;
        asked.title = title;
        GVariantIter iter;
        g_variant_iter_init(&iter, options);
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        // The key is borrowed, while each value is a new reference that must be released in every
        // round.
        while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
            // FALSE leaves out type annotations, which keeps the text the tests compare short.
            gchar* printed = g_variant_print(value, FALSE);
            asked.options[key] = printed;
            g_free(printed);
            g_variant_unref(value);
        }
        g_variant_unref(options);
        // The handle as the portal makes it: the caller's unique name and its token.
        std::string name = sender + 1;
        // A unique name such as :1.42 has lost its colon above and becomes 1_42 here, because an
        // object path element cannot hold a dot.
        for (char& c : name) {
            if (c == '.') c = '_';
        }
        std::string token = asked.options["handle_token"];
        // For the five characters 'abc' this takes three from index 1, giving abc.
        token = token.substr(1, token.size() - 2);  // printed with its quotes
        handle_ = "/org/freedesktop/portal/desktop/request/" + name + "/" + token;
        destination_ = sender;
        record(std::move(asked));
        // The signal leaves before the reply that carries the handle. A chooser sees this answer
        // only if it already listens on the path worked out from its own name and token.
        if (answer_at_once) emit_response();
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle_.c_str()));
    }

    void emit_response() {
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
        // An empty `uri` leaves the results without a `uris` entry.
        if (!uri.empty()) {
            const gchar* uris[] = {uri.c_str(), nullptr};
            g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, 1));
        }
        // Sent to the caller's unique name alone, not broadcast on the bus.
        g_dbus_connection_emit_signal(connection_, destination_.c_str(), handle_.c_str(),
                                      "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(ua{sv})", code, &results), nullptr);
        g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    }

    void record(Asked asked) {
        std::lock_guard lock(mutex_);
        asked_ = std::move(asked);
    }

    std::thread thread_;
    // Guards `started_` and `asked_`, which both threads touch.
    std::mutex mutex_;
    std::condition_variable ready_;
    bool started_ = false;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    // Written by `answer` and read by `emit_response`, both on the service thread, so they need no
    // lock.
    std::string handle_, destination_;
    Asked asked_;
};

// A session bus of the test's own; the services on it are started by the tests that want them.
// Bringing the bus up unsets DISPLAY, which the tests run after these in the same program need.
class Desktop : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Copied, since the environment's own string may not outlive the change. It stays empty
        // when DISPLAY was not set, and then nothing is restored.
        if (const char* display = std::getenv("DISPLAY")) display_ = display;
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);  // points the session bus address at it
    }
    static void TearDownTestSuite() {
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
        if (display_) setenv("DISPLAY", display_->c_str(), 1);
    }
    static std::string address() { return g_test_dbus_get_bus_address(bus_); }

    static inline GTestDBus* bus_ = nullptr;
    static inline std::optional<std::string> display_;
};

// What a chooser gave, as text: "open" while no answer came, "none" for a cancel, else the path.
std::string shown(const std::optional<ChooserAnswer>& polled) {
    // The outer optional says whether an answer came, the inner one whether it holds a path.
    if (!polled) return "open";
    return *polled ? (*polled)->string() : "none";
}
std::string shown(const ChooserAnswer& answer) {
    return answer ? answer->string() : "none";
}

const ChooserRequest folder_request{.title = "Abrir pasta como cofre", .folder = true};
const ChooserRequest image_request{
    .title = "Escolha uma imagem do cofre",
    .filter = platform::FileFilter{"Imagens", {"png", "jpg", "jpeg", "gif", "bmp", "webp"}}};

TEST_F(Desktop, ThePortalIsAskedForAFolderAndItsAnswerIsThePath) {
    Services services(address());
    auto chooser = platform::portal_chooser();
    ASSERT_TRUE(chooser->start(folder_request));
    // The fake has sent its signal before replying to `start`, so the very first poll must already
    // give the path.
    EXPECT_EQ(shown(chooser->poll()), "/home/u/Documentos/Cofre");
    EXPECT_EQ(shown(chooser->poll()), "open");  // nothing started: free again

    const Asked asked = services.asked();
    EXPECT_EQ(asked.method, "OpenFile");
    EXPECT_EQ(asked.parent, "");
    EXPECT_EQ(asked.title, "Abrir pasta como cofre");
    EXPECT_EQ(asked.options.at("directory"), "true");
    EXPECT_EQ(asked.options.at("modal"), "true");
    // The leading quote belongs to the printed form, not to the token.
    EXPECT_TRUE(asked.options.at("handle_token").starts_with("'vellumark"));
    EXPECT_FALSE(asked.options.contains("filters"));
}

TEST_F(Desktop, AnImageIsAskedWithItsFilterAndAnsweredLater) {
    Services services(address());
    services.answer_at_once = false;
    // The escaped space must come back as a plain one in the path.
    services.uri = "file:///home/u/Cofre/Anexos/foto%20nova.png";
    auto chooser = platform::portal_chooser();
    ASSERT_TRUE(chooser->start(image_request));
    EXPECT_EQ(shown(chooser->poll()), "open");
    EXPECT_EQ(shown(chooser->poll()), "open");
    // Nothing is sent until here, which is why both polls above find the chooser still open.
    services.respond();
    EXPECT_EQ(shown(chooser->wait()), "/home/u/Cofre/Anexos/foto nova.png");

    const Asked asked = services.asked();
    EXPECT_EQ(asked.title, "Escolha uma imagem do cofre");
    EXPECT_FALSE(asked.options.contains("directory"));
    // One named filter with a pattern per extension: png becomes '*.png', in the order of the
    // request.
    EXPECT_EQ(asked.options.at("filters"),
              "[('Imagens', [(0, '*.png'), (0, '*.jpg'), (0, '*.jpeg'), (0, '*.gif'), "
              "(0, '*.bmp'), (0, '*.webp')])]");
}

TEST_F(Desktop, ACancelledPortalChoosesNothing) {
    Services services(address());
    // The default URI is still sent along, so the chooser has to go by the code and not by the
    // presence of a path.
    services.code = 1;
    auto chooser = platform::portal_chooser();
    ASSERT_TRUE(chooser->start(folder_request));
    EXPECT_EQ(shown(chooser->wait()), "none");
    EXPECT_EQ(shown(chooser->wait()), "none");  // nothing started: at once
}

TEST_F(Desktop, WithoutAPortalTheChooserDoesNotStart) {
    // With no Services running, nobody on this bus owns the portal's name. `start` must report
    // that itself, and leave no request open.
    auto chooser = platform::portal_chooser();
    const auto started = chooser->start(folder_request);
    ASSERT_FALSE(started);
    EXPECT_FALSE(started.error().empty());
    EXPECT_EQ(shown(chooser->poll()), "open");
}

TEST_F(Desktop, TheFileManagerIsAskedToShowTheFile) {
    Services services(address());
    ASSERT_TRUE(platform::show_in_file_manager("/home/u/Cofre/Notas/Guia rápido.md"));
    const Asked asked = services.asked();
    EXPECT_EQ(asked.method, "ShowItems");
    // Escaping works on UTF-8 bytes: the space becomes %20 and the two bytes of á become %C3%A1,
    // while the slashes stay.
    EXPECT_EQ(asked.uris,
              std::vector<std::string>{"file:///home/u/Cofre/Notas/Guia%20r%C3%A1pido.md"});
    EXPECT_EQ(asked.startup_id, "");
}

TEST_F(Desktop, WithoutAFileManagerTheCallFails) {
    EXPECT_FALSE(platform::show_in_file_manager("/home/u/Cofre/a.md"));
}

// ---- Chooser programs

struct Launched {
    std::string program;
    std::vector<std::string> arguments;
};

// Plays back a fixed ending without starting any process.
class ScriptedProgram final : public platform::RunningProgram {
public:
    explicit ScriptedProgram(platform::ProgramEnd end, int polls_before_end)
        : end_(std::move(end)), polls_(polls_before_end) {}
    std::optional<platform::ProgramEnd> poll() override {
        // With `polls_` at 2, two polls say "still running" and the third gives the ending.
        if (polls_-- > 0) return std::nullopt;
        return end_;
    }
    // Gives the ending at once, whatever number of polls is left.
    platform::ProgramEnd wait() override { return end_; }

private:
    platform::ProgramEnd end_;
    int polls_;
};

// Starts only the programs it has an ending for; records every attempt.
platform::ProgramLauncher scripted(std::vector<Launched>& launched,
                                   std::map<std::string, platform::ProgramEnd> ends,
                                   int polls_before_end = 0) {
    // `launched` is captured by reference and must outlive the launcher; the endings are copied
    // into it.
    return [&launched, ends, polls_before_end](const std::string& program,
                                               const std::vector<std::string>& arguments)
               -> std::expected<std::unique_ptr<platform::RunningProgram>, std::string> {
        // Recorded before the lookup, so failed starts count as attempts too.
        launched.push_back({program, arguments});
        const auto end = ends.find(program);
        if (end == ends.end()) return std::unexpected(program + ": não encontrado");
        return std::make_unique<ScriptedProgram>(end->second, polls_before_end);
    };
}

TEST(ChooserPrograms, ArgumentListsOfZenityAndKdialog) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(platform::zenity_arguments(folder_request),
              (Args{"--file-selection", "--title=Abrir pasta como cofre", "--directory"}));
    EXPECT_EQ(platform::zenity_arguments(image_request),
              (Args{"--file-selection", "--title=Escolha uma imagem do cofre",
                    "--file-filter=Imagens | *.png *.jpg *.jpeg *.gif *.bmp *.webp"}));
    EXPECT_EQ(platform::kdialog_arguments(folder_request),
              (Args{"--title", "Abrir pasta como cofre", "--getexistingdirectory", "."}));
    EXPECT_EQ(platform::kdialog_arguments(image_request),
              (Args{"--title", "Escolha uma imagem do cofre", "--getopenfilename", ".",
                    "Imagens (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"}));
    // With neither a folder nor a filter asked for, only the mode and the title remain.
    const ChooserRequest any_file{.title = "t"};
    EXPECT_EQ(platform::zenity_arguments(any_file), (Args{"--file-selection", "--title=t"}));
}

TEST(ChooserPrograms, TheAnswerIsTheLineWrittenOnSuccess) {
    using platform::ProgramEnd;
    // The exit status decides first, and the output counts only when it is 0. One line break at
    // the end is dropped; if nothing is left, nothing was chosen.
    const std::pair<ProgramEnd, std::string> cases[] = {
        {{0, "/home/u/Cofre\n"}, "/home/u/Cofre"},
        {{0, "/home/u/nome com espaço\n"}, "/home/u/nome com espaço"},
        {{0, "/sem/quebra"}, "/sem/quebra"},
        {{0, "\n"}, "none"},
        {{1, ""}, "none"},            // cancelled
        {{1, "/home/u\n"}, "none"},   // cancelled, whatever it wrote
        {{-1, "/home/u\n"}, "none"},  // killed
    };
    for (const auto& [end, answer] : cases) {
        EXPECT_EQ(shown(platform::program_answer(end)), answer) << end.output;
    }
}

TEST(ChooserPrograms, TheFirstChooserThatStartsAnswers) {
    std::vector<Launched> launched;
    std::vector<std::unique_ptr<platform::Chooser>> choosers;
    // An empty map of endings makes every start fail, so the next chooser gets its turn.
    choosers.push_back(platform::program_chooser("zenity", scripted(launched, {})));
    choosers.push_back(platform::program_chooser(
        "kdialog", scripted(launched, {{"kdialog", {0, "/home/u/Novo\n"}}}, 2)));
    auto chooser = platform::first_that_starts(std::move(choosers));
    // Both programs are tried within this one call, in list order. Later polls go to the one that
    // started.
    ASSERT_TRUE(chooser->start(folder_request));
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0].program, "zenity");
    EXPECT_EQ(launched[1].program, "kdialog");
    EXPECT_EQ(launched[1].arguments, platform::kdialog_arguments(folder_request));
    EXPECT_EQ(shown(chooser->poll()), "open");
    EXPECT_EQ(shown(chooser->poll()), "open");
    EXPECT_EQ(shown(chooser->poll()), "/home/u/Novo");
    EXPECT_EQ(shown(chooser->poll()), "open");
}

TEST(ChooserPrograms, WhenNoneStartsTheReasonsOfAllAreGiven) {
    std::vector<Launched> launched;
    std::vector<std::unique_ptr<platform::Chooser>> choosers;
    choosers.push_back(platform::program_chooser("zenity", scripted(launched, {})));
    choosers.push_back(platform::program_chooser("kdialog", scripted(launched, {})));
    auto chooser = platform::first_that_starts(std::move(choosers));
    const auto started = chooser->start(folder_request);
    ASSERT_FALSE(started);
    // The reasons keep the order in which the choosers were tried, joined by a semicolon and a
    // space.
    EXPECT_EQ(started.error(), "zenity: não encontrado; kdialog: não encontrado");
    // With nothing started, `wait` must return instead of blocking.
    EXPECT_EQ(shown(chooser->wait()), "none");
}

TEST(ChooserPrograms, ACancelledProgramChoosesNothing) {
    std::vector<Launched> launched;
    auto chooser = platform::program_chooser("zenity", scripted(launched, {{"zenity", {1, ""}}}));
    ASSERT_TRUE(chooser->start(image_request));
    EXPECT_EQ(shown(chooser->wait()), "none");
    EXPECT_EQ(launched.at(0).arguments, platform::zenity_arguments(image_request));
}

TEST(ChooserPrograms, TheRealLauncherReadsTheAnswerOfAProgram) {
    // printf stands in for zenity: it writes the chosen path and exits 0, as zenity does.
    const platform::ProgramLauncher real = platform::program_launcher();
    std::vector<std::string> asked;
    // The wrapper notes the arguments meant for zenity, then launches printf with its own. The
    // program name it is given goes unused.
    auto chooser = platform::program_chooser(
        "zenity", [&](const std::string&, const std::vector<std::string>& arguments) {
            asked = arguments;
            return real("printf", {"%s\n", "/home/u/Cofre novo"});
        });
    ASSERT_TRUE(chooser->start(folder_request));
    EXPECT_EQ(asked, platform::zenity_arguments(folder_request));
    // The line break printf writes is gone, and the space inside the path is kept.
    EXPECT_EQ(shown(chooser->wait()), "/home/u/Cofre novo");

    // A program that cannot be found must fail at the launch itself, with its name in front of the
    // reason.
    const auto missing = real("nao-existe-no-path", {});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("nao-existe-no-path: ")) << missing.error();
}

TEST(FileManager, TheFallbackOpensTheFilesFolder) {
    std::vector<Launched> started;
    // Stands in for starting a program: it notes the call and reports success, so no window opens.
    const platform::ProgramStarter start = [&](const std::string& program,
                                               const std::vector<std::string>& arguments) {
        started.push_back({program, arguments});
        return true;
    };
    platform::open_containing_folder("/home/u/Cofre/Notas/a b.md", start);
    // A bare file name has no folder part, so the current directory is opened instead of an empty
    // path.
    platform::open_containing_folder("solto.md", start);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].program, "xdg-open");
    EXPECT_EQ(started[0].arguments, std::vector<std::string>{"/home/u/Cofre/Notas"});
    EXPECT_EQ(started[1].arguments, std::vector<std::string>{"."});
}

}  // namespace
