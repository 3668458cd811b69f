/*
 * Gets a path from the user through interchangeable choosers, and shows a file in the file
 * manager. The portal chooser keeps a bus connection and a signal subscription from its start
 * until the answer is taken; the program chooser keeps a running process and reads the path from
 * its output. A third chooser tries others in order and passes poll and wait on to the one that
 * started. An answer has two layers throughout: the outer optional is empty while there is nothing
 * to report, the inner one when the user chose nothing.
 */
#include "platform/desktop.h"

#include <gio/gio.h>

#include <fmt/format.h>

#include <atomic>
#include <utility>

namespace platform {

namespace {

// [SECTION] D-Bus

constexpr int CALL_TIMEOUT_MS = 5000;

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Connection = std::unique_ptr<GDBusConnection, Unref>;

// Takes over `error` and frees it, so the caller must not touch its pointer afterwards. A null
// error gives the fallback text.
std::string taken_message(GError* error) {
    std::string message = error ? error->message : "erro desconhecido";
    g_clear_error(&error);
    return message;
}

// A connection of our own to the session bus, so that nothing of it outlives its use.
std::expected<Connection, std::string> session_bus() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) return std::unexpected(taken_message(error));
    // The message bus flag makes GIO register with the bus, which gives the connection the unique
    // name that `request_path` reads.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (!connection) return std::unexpected(taken_message(error));
    // With exit-on-close set, losing the bus would end the whole process.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return Connection(connection);
}

std::string file_uri(const std::filesystem::path& path) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (!uri) {
        g_clear_error(&error);
        return {};
    }
    std::string text = uri;
    g_free(uri);
    return text;
}

// [SECTION] The portal's chooser

// The filters option, a(sa(us)): one named filter of glob patterns (kind 0).
GVariant* filters_of(const FileFilter& filter) {
    // Extensions "png" and "jpg" give [(0, "*.png"), (0, "*.jpg")].
    GVariantBuilder patterns;
    g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
    for (const std::string& extension : filter.extensions) {
        const std::string glob = "*." + extension;
        g_variant_builder_add(&patterns, "(us)", 0u, glob.c_str());
    }
    GVariantBuilder filters;
    g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
    // The "@" inserts the finished pattern array as it is; the builder takes over its floating
    // reference, so nothing is freed here.
    g_variant_builder_add(&filters, "(s@a(us))", filter.name.c_str(),
                          g_variant_builder_end(&patterns));
    return g_variant_builder_end(&filters);
}

// Holds one request at a time. The signal callback is given `this`, so the object must stay at its
// address while subscribed, and the destructor has to end the subscription before the context
// goes.
class PortalChooser final : public Chooser {
public:
    PortalChooser() : context_(g_main_context_new()) {}
    ~PortalChooser() override {
        forget();
        g_main_context_unref(context_);
    }

    std::expected<void, std::string> start(const ChooserRequest& request) override {
        // Starting again abandons an earlier request, along with any answer not yet taken.
        forget();
        auto bus = session_bus();
        if (!bus) return std::unexpected(bus.error());
        connection_ = std::move(*bus);
        const std::string token = next_token();
        // Listening before asking: the answer may come before the call returns.
        listen(request_path(token));
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
        // The token names the object on which the portal will answer, which is what lets `listen`
        // subscribe before the call.
        g_variant_builder_add(&options, "{sv}", "handle_token",
                              g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
        // A folder request ignores the filter.
        if (request.folder) {
            g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(TRUE));
        } else if (request.filter) {
            g_variant_builder_add(&options, "{sv}", "filters", filters_of(*request.filter));
        }
        GError* error = nullptr;
        // The reply carries only the request's path; the choice itself arrives later as a signal.
        // The timeout therefore limits the opening of the dialog, not the time the user takes. The
        // empty first argument means no parent window.
        GVariant* reply = g_dbus_connection_call_sync(
            connection_.get(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
            "org.freedesktop.portal.FileChooser", "OpenFile",
            g_variant_new("(ss@a{sv})", "", request.title.c_str(), g_variant_builder_end(&options)),
            G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, &error);
        if (!reply) {
            forget();
            return std::unexpected(taken_message(error));
        }
        const gchar* handle = nullptr;
        // "&o" borrows the string from `reply`, so `reply` may be released only after `listen` has
        // copied the path.
        g_variant_get(reply, "(&o)", &handle);
        // Portals older than the handle token answer on a path of their own.
        if (handle != listened_path_) listen(handle);
        g_variant_unref(reply);
        return {};
    }

    std::optional<ChooserAnswer> poll() override {
        if (!connection_) return std::nullopt;
        // Runs only callbacks that are ready, without blocking, and stops as soon as one of them
        // has set the answer.
        while (!answer_ && g_main_context_iteration(context_, FALSE)) {
        }
        return take();
    }

    ChooserAnswer wait() override {
        if (!connection_) return std::nullopt;
        while (!answer_) g_main_context_iteration(context_, TRUE);
        // The loop ends only with an answer set, so this just strips the outer layer.
        return take().value_or(std::nullopt);
    }

private:
    // The count is shared by all portal choosers and atomic, so no two requests of the process get
    // the same token, even from different threads.
    static std::string next_token() {
        static std::atomic<unsigned> count{0};
        return fmt::format("vellumark{}", ++count);
    }

    // Where the portal answers a request of this connection with `token`.
    std::string request_path(const std::string& token) const {
        // Follows the portal's rule for request paths: the unique name ":1.42" becomes "1_42",
        // followed by the token as the last element.
        std::string sender = g_dbus_connection_get_unique_name(connection_.get()) + 1;  // no ':'
        for (char& c : sender) {
            if (c == '.') c = '_';
        }
        return fmt::format("/org/freedesktop/portal/desktop/request/{}/{}", sender, token);
    }

    void listen(const std::string& path) {
        // At most one subscription exists; moving to another path ends the former one first.
        if (subscription_) g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
        listened_path_ = path;
        // GIO delivers a signal in the context that was the thread's default when the subscription
        // was made. Making it ours means `on_response` runs only while `context_` is iterated, in
        // `poll`, `wait` or `forget`, so `answer_` needs no lock.
        g_main_context_push_thread_default(context_);
        subscription_ = g_dbus_connection_signal_subscribe(
            connection_.get(), "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Request",
            "Response", path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            &PortalChooser::on_response, this, nullptr);
        g_main_context_pop_thread_default(context_);
    }

    static void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar*, GVariant* parameters, gpointer self) {
        // Set even when nothing was chosen: the outer optional is then full and the inner one
        // empty, which ends the wait.
        static_cast<PortalChooser*>(self)->answer_ = answer_of(parameters);
    }

    // Response (u code, a{sv} results): code 0 with the chosen "uris"; anything else chose nothing.
    static ChooserAnswer answer_of(GVariant* parameters) {
        guint32 code = 2;
        GVariant* results = nullptr;
        g_variant_get(parameters, "(u@a{sv})", &code, &results);
        ChooserAnswer answer;
        const gchar** uris = nullptr;
        // "^a&s" allocates the array but borrows its strings from `results`. Hence `g_free` on the
        // array alone, and `results` released last.
        if (code == 0 && g_variant_lookup(results, "uris", "^a&s", &uris) && uris && uris[0]) {
            // Only the first URI counts. One that names no local file gives null here, and the
            // answer stays empty as if cancelled.
            gchar* file = g_filename_from_uri(uris[0], nullptr, nullptr);
            if (file) answer = std::filesystem::path(file);
            g_free(file);
        }
        g_free(uris);
        g_variant_unref(results);
        return answer;
    }

    // Hands the answer out once: `forget` then closes the connection, so a later `poll` or `wait`
    // finds nothing started.
    std::optional<ChooserAnswer> take() {
        if (!answer_) return std::nullopt;
        std::optional<ChooserAnswer> answer = std::move(answer_);
        forget();
        return answer;
    }

    // Returns to the idle state, and does no harm when already idle. The order matters:
    // unsubscribing needs the connection, so it comes before the closing and the reset, and the
    // context is drained last, once nothing can queue more for this request.
    void forget() {
        if (subscription_) g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
        subscription_ = 0;
        listened_path_.clear();
        answer_.reset();
        if (connection_) g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
        connection_.reset();
        // Callbacks already queued for the subscription are dropped with it.
        while (g_main_context_iteration(context_, FALSE)) {
        }
    }

    // Private to this chooser, so iterating it never runs callbacks that belong to the
    // application's other contexts.
    GMainContext* context_;
    Connection connection_;
    guint subscription_ = 0;
    // The path now subscribed to, compared with the handle that the portal returns.
    std::string listened_path_;
    std::optional<ChooserAnswer> answer_;
};

// [SECTION] Chooser programs

std::string patterns_of(const FileFilter& filter) {
    // "png" and "jpg" give "*.png *.jpg", the form both programs' filters take.
    std::string patterns;
    for (const std::string& extension : filter.extensions) {
        if (!patterns.empty()) patterns += ' ';
        patterns += "*." + extension;
    }
    return patterns;
}

// `running_` is set exactly while a request is open; taking the program's end clears it, so each
// answer is reported once.
class ProgramChooser final : public Chooser {
public:
    ProgramChooser(std::string program, ProgramLauncher launch)
        : program_(std::move(program)), launch_(std::move(launch)) {}

    std::expected<void, std::string> start(const ChooserRequest& request) override {
        // Any name other than "kdialog" gets zenity's arguments.
        const std::vector<std::string> arguments =
            program_ == "kdialog" ? kdialog_arguments(request) : zenity_arguments(request);
        auto running = launch_(program_, arguments);
        if (!running) return std::unexpected(running.error());
        running_ = std::move(*running);
        return {};
    }

    std::optional<ChooserAnswer> poll() override {
        if (!running_) return std::nullopt;
        std::optional<ProgramEnd> end = running_->poll();
        // No end yet means that the dialog is still open.
        if (!end) return std::nullopt;
        running_.reset();
        return program_answer(*end);
    }

    ChooserAnswer wait() override {
        if (!running_) return std::nullopt;
        const ProgramEnd end = running_->wait();
        running_.reset();
        return program_answer(end);
    }

private:
    std::string program_;
    ProgramLauncher launch_;
    std::unique_ptr<RunningProgram> running_;
};

// `started_` points into `choosers_`, which owns the choosers and does not change after
// construction, so the pointer stays good for the object's life.
class FirstThatStarts final : public Chooser {
public:
    explicit FirstThatStarts(std::vector<std::unique_ptr<Chooser>> choosers)
        : choosers_(std::move(choosers)) {}

    std::expected<void, std::string> start(const ChooserRequest& request) override {
        // Cleared first, so that after a start in which every chooser fails, `poll` and `wait`
        // report nothing instead of asking an earlier one.
        started_ = nullptr;
        std::string reasons;
        for (const std::unique_ptr<Chooser>& chooser : choosers_) {
            auto started = chooser->start(request);
            if (started) {
                started_ = chooser.get();
                return {};
            }
            // Two failures read as "first reason; second reason".
            if (!reasons.empty()) reasons += "; ";
            reasons += started.error();
        }
        return std::unexpected(reasons.empty() ? std::string("nenhum seletor") : reasons);
    }

    std::optional<ChooserAnswer> poll() override {
        if (!started_) return std::nullopt;
        std::optional<ChooserAnswer> answer = started_->poll();
        // An answer, even a cancelled one, ends the request; an empty outer optional keeps the
        // chooser for the next poll.
        if (answer) started_ = nullptr;
        return answer;
    }

    ChooserAnswer wait() override {
        if (!started_) return std::nullopt;
        // Cleared before the wait, so the request already counts as finished when the answer comes
        // back.
        Chooser* started = std::exchange(started_, nullptr);
        return started->wait();
    }

    bool answers_in_window() const override { return started_ && started_->answers_in_window(); }

private:
    std::vector<std::unique_ptr<Chooser>> choosers_;
    Chooser* started_ = nullptr;
};

}  // namespace

std::unique_ptr<Chooser> portal_chooser() {
    return std::make_unique<PortalChooser>();
}

std::vector<std::string> zenity_arguments(const ChooserRequest& request) {
    std::vector<std::string> arguments = {"--file-selection", "--title=" + request.title};
    if (request.folder) {
        arguments.push_back("--directory");
    } else if (request.filter) {
        // A filter "Images" for "png" and "jpg" becomes "--file-filter=Images | *.png *.jpg". It
        // is a single list element, so its spaces need no quoting.
        arguments.push_back("--file-filter=" + request.filter->name + " | " +
                            patterns_of(*request.filter));
    }
    return arguments;
}

std::vector<std::string> kdialog_arguments(const ChooserRequest& request) {
    std::vector<std::string> arguments = {"--title", request.title};
    if (request.folder) {
        arguments.insert(arguments.end(), {"--getexistingdirectory", "."});
    } else {
        // kdialog takes the start folder and then the filter by position, so "." has to be given
        // for the filter to land in its place.
        arguments.insert(arguments.end(), {"--getopenfilename", "."});
        if (request.filter) {
            // Here the same filter is written "Images (*.png *.jpg)".
            arguments.push_back(request.filter->name + " (" + patterns_of(*request.filter) + ")");
        }
    }
    return arguments;
}

ChooserAnswer program_answer(const ProgramEnd& end) {
    if (end.exit_code != 0) return std::nullopt;
    std::string_view path = end.output;
    // Removes just the one line feed that the program adds: "/tmp/a.png\n" gives "/tmp/a.png",
    // while a file name that itself ends in a line feed keeps its own.
    if (path.ends_with('\n')) path.remove_suffix(1);
    // Success with no path written counts as nothing chosen.
    if (path.empty()) return std::nullopt;
    return std::filesystem::path(path);
}

std::unique_ptr<Chooser> program_chooser(std::string program, ProgramLauncher launch) {
    return std::make_unique<ProgramChooser>(std::move(program), std::move(launch));
}

ProgramLauncher program_launcher() {
    return [](const std::string& program, const std::vector<std::string>& arguments)
               -> std::expected<std::unique_ptr<RunningProgram>, std::string> {
        auto started = start_reading(program, arguments, ProgramLookup::SearchPath);
        // The program's name goes in front, so that the joined reasons of several choosers show
        // which one each belongs to.
        if (!started)
            return std::unexpected(fmt::format("{}: {}", program, started.error().message));
        return std::move(*started);
    };
}

std::unique_ptr<Chooser> first_that_starts(std::vector<std::unique_ptr<Chooser>> choosers) {
    return std::make_unique<FirstThatStarts>(std::move(choosers));
}

// Building the list opens nothing: the bus is contacted and a program launched only in `start`,
// and a later chooser only when those before it failed.
std::vector<std::unique_ptr<Chooser>> desktop_choosers() {
    std::vector<std::unique_ptr<Chooser>> choosers;
    choosers.push_back(portal_chooser());
    choosers.push_back(program_chooser("zenity", program_launcher()));
    choosers.push_back(program_chooser("kdialog", program_launcher()));
    return choosers;
}

// [SECTION] File manager

std::expected<void, std::string> show_in_file_manager(const std::filesystem::path& path) {
    const std::string uri = file_uri(path);
    if (uri.empty()) return std::unexpected(std::string("caminho inválido"));
    auto bus = session_bus();
    if (!bus) return std::unexpected(bus.error());
    // The "^as" conversion reads strings up to a null pointer, hence the closing `nullptr`.
    const gchar* uris[] = {uri.c_str(), nullptr};
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus->get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, &error);
    // Closed here for success and failure alike; `reply` and `error` are our own and stay readable
    // afterwards.
    g_dbus_connection_close_sync(bus->get(), nullptr, nullptr);
    if (!reply) return std::unexpected(taken_message(error));
    g_variant_unref(reply);
    return {};
}

void open_containing_folder(const std::filesystem::path& path, const ProgramStarter& start) {
    const std::filesystem::path folder = path.parent_path();
    // A bare "a.txt" has an empty parent, so "." is opened in its place; "/x/a.txt" opens "/x".
    start("xdg-open", {folder.empty() ? std::string(".") : folder.string()});
}

}  // namespace platform
