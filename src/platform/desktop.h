// The desktop's own file chooser and file manager, as a freedesktop session offers them: the
// desktop portal's chooser over D-Bus, else a chooser program (zenity, kdialog) started with an
// argument list; the file manager's "show items" call over D-Bus, else the file's folder opened.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace platform {

// [SECTION] Choosers

struct FileFilter {
    std::string name;                     // as the user sees it
    std::vector<std::string> extensions;  // without the dot: "png"
};

struct ChooserRequest {
    std::string title;
    bool folder = false;               // a folder, else a file
    std::optional<FileFilter> filter;  // for a file
};

// The chosen path; none when the user cancelled.
using ChooserAnswer = std::optional<std::filesystem::path>;

// Asks the user for one path at a time: a request is started, and its answer read later (frame
// by frame) or waited for.
class Chooser {
public:
    virtual ~Chooser() = default;
    // Opens the chooser; the reason when it could not be opened.
    virtual std::expected<void, std::string> start(const ChooserRequest& request) = 0;
    // The answer once the user gave it, and the chooser is free again; none while it is open or
    // when nothing was started.
    virtual std::optional<ChooserAnswer> poll() = 0;
    // Waits for the answer of the request started (none at once when nothing was started).
    virtual ChooserAnswer wait() = 0;
    // Whether the request started is answered in a dialog that the window itself draws: its
    // answer can only be polled frame by frame, since waiting would hold the frames that draw it.
    virtual bool answers_in_window() const { return false; }
};

// The portal's chooser on the session bus (org.freedesktop.portal.FileChooser).
std::unique_ptr<Chooser> portal_chooser();

// Starts a program found through "PATH" with an argument list (`start_reading` in the program,
// a fake in tests); the reason when it did not start.
using ProgramLauncher = std::function<std::expected<std::unique_ptr<RunningProgram>, std::string>(
    const std::string& program, const std::vector<std::string>& arguments)>;

// The arguments that make zenity or kdialog ask for the request.
std::vector<std::string> zenity_arguments(const ChooserRequest& request);
std::vector<std::string> kdialog_arguments(const ChooserRequest& request);
// A chooser program's answer: the path it wrote on exit code 0, else none (cancelled).
ChooserAnswer program_answer(const ProgramEnd& end);

// A chooser program, "zenity" or "kdialog", started through `launch`.
std::unique_ptr<Chooser> program_chooser(std::string program, ProgramLauncher launch);
// The launcher of the real programs: `start_reading` through "PATH".
ProgramLauncher program_launcher();

// The first of `choosers` that starts answers the request; when none starts, the reasons of
// all, in order.
std::unique_ptr<Chooser> first_that_starts(std::vector<std::unique_ptr<Chooser>> choosers);
// The desktop's choosers in the order they are tried (see `first_that_starts`): the portal,
// zenity, kdialog.
std::vector<std::unique_ptr<Chooser>> desktop_choosers();

// [SECTION] File manager

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) to show the file
// selected; the reason when the call failed.
std::expected<void, std::string> show_in_file_manager(const std::filesystem::path& path);

// The file's folder, opened by the desktop's opener through `start`.
using ProgramStarter =
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;
void open_containing_folder(const std::filesystem::path& path, const ProgramStarter& start);

}  // namespace platform
