// The application's shared value types: what the centre of the vault window shows (tabs and
// their views), what the user asks for (commands, shortcuts), the deferred actions that drawing
// queues instead of changing the structure of the window, and the one modal dialog. Every part
// of the window speaks in these; none of them knows `App`.
//
// Index
//   [SECTION] Tabs and views
//   [SECTION] Commands, actions and modals
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app_dono.h"
#include "editor_state.h"
#include "favoritos.h"
#include "folder_colors.h"
#include "gui/core/input.h"
#include "ui_avulso.h"
#include "ui_terminal.h"

namespace editor_dialogs {
struct Dialogo;
}

namespace app {

// ---------------------------------------------------------------------------------------------
// [SECTION] Tabs and views

struct NewTabPage {
    bool operator==(const NewTabPage&) const = default;
};
struct FileView {
    std::string path;  // vault path
    bool operator==(const FileView&) const = default;
};
struct Graph {
    std::optional<std::string> centre;  // none: the whole vault
    bool operator==(const Graph&) const = default;
};
using View = std::variant<NewTabPage, FileView, Graph>;

struct Tab {
    View view;
    std::vector<View> back;     // the most recent last
    std::vector<View> forward;  // the most recent last
    std::uint64_t id = 0;
    bool pinned = false;  // its view is never replaced by an opening
    bool reading = false;
    bool source = false;

    // For a Markdown note ("md"): its reading flag as 0 or 1; 2 for anything else.
    int note_reading() const;
};

// The window's tabs in strip order. Everything reads them through the const side; every change
// goes through one of the calls that change them, and each moves `version`, so what is worked
// out from the tabs (the notes they show) is kept while the version stays. Versions are unique
// in the process: two lists never share one unless one is a copy of the other.
class TabList {
public:
    TabList() = default;
    TabList(std::initializer_list<Tab> tabs) : tabs_(tabs), version_(next_version()) {}

    std::size_t size() const { return tabs_.size(); }
    bool empty() const { return tabs_.empty(); }
    const Tab& operator[](std::size_t i) const { return tabs_[i]; }
    const Tab& at(std::size_t i) const { return tabs_.at(i); }
    const Tab& front() const { return tabs_.front(); }
    const Tab& back() const { return tabs_.back(); }
    const Tab* begin() const { return tabs_.data(); }
    const Tab* end() const { return tabs_.data() + tabs_.size(); }
    const Tab* data() const { return tabs_.data(); }
    std::uint64_t version() const { return version_; }

    // The tab to change; the version moves whether or not it is changed.
    Tab& edit(std::size_t i) {
        touch();
        return tabs_[i];
    }
    Tab& edit_back() { return edit(tabs_.size() - 1); }
    std::span<Tab> edit_all() {
        touch();
        return tabs_;
    }
    void push_back(Tab tab) {
        touch();
        tabs_.push_back(std::move(tab));
    }
    void insert(std::size_t at, Tab tab) {
        touch();
        tabs_.insert(tabs_.begin() + std::ptrdiff_t(at), std::move(tab));
    }
    // The tab at `i`, taken out of the list.
    Tab take(std::size_t i) {
        touch();
        Tab tab = std::move(tabs_[i]);
        tabs_.erase(tabs_.begin() + std::ptrdiff_t(i));
        return tab;
    }
    void erase(std::size_t i) { take(i); }
    void pop_back() { erase(tabs_.size() - 1); }
    void clear() {
        touch();
        tabs_.clear();
    }
    void reserve(std::size_t n) { tabs_.reserve(n); }

private:
    static std::uint64_t next_version() {
        static std::uint64_t last = 0;
        return ++last;
    }
    void touch() { version_ = next_version(); }

    std::vector<Tab> tabs_;
    std::uint64_t version_ = next_version();
};

// A tab's view as the workspace file keeps it: the vault path of a file, "::graph" for the
// graph, the empty text for the new-tab page.
inline constexpr std::string_view GRAFO_NO_WORKSPACE = "::graph";

inline constexpr std::size_t MAX_RECENTES = 30;

// The favourites panel's group name being typed: a new group's, or the renaming of the group
// `atual`. `focus` is one-shot: the field takes the keyboard with its whole text selected.
struct EdicaoGrupo {
    std::string text;
    std::optional<std::string> atual;
    bool focus = true;
};
struct RenameAba {
    std::string path;
    std::string text;
    std::uint64_t tab = 0;
    bool focus = true;
};

// The left panel's views, in the order of their buttons.
enum class LeftPanel : std::uint8_t { Files, Search, Favourites };

// The right panel's views, in their order.
enum class RightPanel : std::uint8_t {
    Backlinks,
    OutgoingLinks,
    Tags,
    Properties,
    Outline,
    TerminalDock,
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Commands, actions and modals

// Everything the user can ask for by name: shortcuts, the command palette's rows, menus and
// buttons. The values are stable; the palette's own order is its table's.
enum class Cmd : std::uint8_t {
    CreateNote,
    CreateFolder,
    CreateCanvas,
    CreateBase,
    NewTab,
    CloseActiveTab,
    ReopenClosedTab,
    NextTab,
    PreviousTab,
    TogglePin,
    QuickSwitcher,
    CommandPalette,
    SearchAll,
    Find,
    FindNext,
    FindPrevious,
    FindReplace,
    GraphView,
    LocalGraph,
    DailyNote,
    InsertTemplate,
    InsertDate,
    InsertTime,
    ToggleReading,
    ToggleSource,
    ToggleToolbar,
    Back,
    Forward,
    ToggleLeftPanel,
    ToggleRightPanel,
    ToggleSideNote,
    OpenSettings,
    OpenHelp,
    RenameFile,
    MoveFile,
    DuplicateFile,
    DeleteFile,
    BookmarkFile,
    RevealInTree,
    AddProperty,
    RandomNote,
    ToggleCollapseAll,
    ShowBacklinks,
    ShowOutgoingLinks,
    ShowTags,
    ShowProperties,
    ShowOutline,
    ShowFavourites,
    ToggleTheme,
    OpenOtherVault,
    CopyPath,
    ShowInFileManager,
    ToggleTerminal,
    FormatBold,
    FormatItalic,
    FormatStrike,
    FormatHighlight,
    FormatCode,
    InsertLink,
    InsertWikiLink,
    ToggleTask,
    ToggleComment,
    DeleteParagraph,
    CloseWindow,
};
inline constexpr std::size_t CMD_COUNT = std::size_t(Cmd::CloseWindow) + 1;

// One row of the command table: the palette's label, the command, and its shortcut's label
// (empty without one).
struct ComandoInfo {
    std::string_view rotulo;
    Cmd cmd;
    std::string_view atalho;
};
// The command table, in the command palette's order (not the values' order).
extern const std::array<ComandoInfo, CMD_COUNT> COMANDOS;

// The built-in feature that switches a command off through the preference `plugins_off`; none
// for a command no feature gates.
std::optional<std::string_view> recurso_de(Cmd cmd);

// A shortcut: a key with its modifiers.
struct Atalho {
    gui::Modifiers mods;
    gui::Key key;
    Cmd cmd;
};
// The shortcuts read each frame, tried in this order.
extern const std::array<Atalho, 27> ATALHOS;

// Whether a key press makes a chord: the same key, Ctrl held exactly when the chord names it,
// Alt and Shift held when it names them (either way when it does not).
bool casa(gui::Modifiers mods, gui::Key key, const gui::event::Key& press);

// How a file row of the tree was clicked; a middle click counts as one with Ctrl.
enum class Clique : std::uint8_t { Simples, Duplo, ComCtrl };

// What an Explorer-integration request asks: a change of the folder menu or of the Markdown
// association, the confirmation or the cancelling of the pending change, or the system's
// default-apps settings opened.
enum class IntegrationKind : std::uint8_t {
    FolderMenu,
    MarkdownAssociation,
    Confirm,
    Cancel,
    OpenDefaultApps,
};

// The deferred actions: drawing never changes the structure of the application, it queues one
// of these, and the end of the frame runs them in the order queued. Paths are vault paths; a
// folder left empty means the folder of new notes.
namespace acoes {
struct Open {
    std::string path;
    bool new_tab = false;
};
struct OpenFromTree {
    std::string path;
    Clique clique = Clique::Simples;
};
struct OpenAtLine {
    std::string path;
    std::uint64_t line = 0;  // as the editor's pending line counts it
};
struct OpenLink {
    std::string target;  // as written, perhaps with a "#"
    std::string from;    // the note that holds the link
    bool new_tab = false;
};
struct OpenSideNote {
    std::string path;
};
struct NewNote {
    std::optional<std::string> folder;
};
struct NewFolder {
    std::optional<std::string> parent;
};
struct NewCanvas {
    std::optional<std::string> folder;
};
struct NewBase {
    std::optional<std::string> folder;
};
struct StartRename {
    std::string path;
};
struct RenamePath {
    std::string old_path;
    std::string new_path;
};
struct Delete {
    std::string path;
};
struct DeleteConfirmed {
    std::string path;
};
struct Duplicate {
    std::string path;
};
struct Move {
    std::string path;
};
struct ToggleBookmark {
    std::string path;
};
struct ShowSearch {
    std::string query;
};
struct ActivateTab {
    std::size_t index = 0;
};
struct CloseTab {
    std::size_t index = 0;
};
struct CloseOtherTabs {
    std::size_t index = 0;
};
struct Command {
    Cmd cmd = Cmd::CreateNote;
};
struct OpenVault {
    std::filesystem::path folder;  // a file-system path
};
struct OpenFolderAsVault {};
struct NewVault {};
struct ConfirmLauncher {};
struct TryCloseWindow {};
struct PickLauncherFolder {};
struct CreateSampleVault {};
struct CopyText {
    std::string text;
};
struct RevealInSystem {
    std::string path;
};
struct Editor {
    editor::Pedido pedido;
};
struct SetFolderColour {
    std::string folder;
    std::optional<folder_colors::Cor> colour;  // none removes it
};
struct CustomFolderColour {
    std::string folder;
};
struct Favourites {
    favoritos::Op op;
};
struct RenameTab {
    std::string path;
    std::uint64_t tab_id = 0;
};
struct StandAlone {
    ui_avulso::AcaoAvulso acao;
};
// An Explorer-integration request as the settings page builds it; for a change, the flag set to
// activate and clear to remove.
struct Integration {
    IntegrationKind kind = IntegrationKind::FolderMenu;
    std::uint8_t flag = 0;
};
struct TerminalPanel {
    ui_terminal::AcaoTerminal acao;
};
struct SendBlock {
    std::string code;
    std::string language;
};
}  // namespace acoes

using Action = std::variant<
    acoes::Open, acoes::OpenFromTree, acoes::OpenAtLine, acoes::OpenLink, acoes::OpenSideNote,
    acoes::NewNote, acoes::NewFolder, acoes::NewCanvas, acoes::NewBase, acoes::StartRename,
    acoes::RenamePath, acoes::Delete, acoes::DeleteConfirmed, acoes::Duplicate, acoes::Move,
    acoes::ToggleBookmark, acoes::ShowSearch, acoes::ActivateTab, acoes::CloseTab,
    acoes::CloseOtherTabs, acoes::Command, acoes::OpenVault, acoes::OpenFolderAsVault,
    acoes::NewVault, acoes::ConfirmLauncher, acoes::TryCloseWindow, acoes::PickLauncherFolder,
    acoes::CreateSampleVault, acoes::CopyText, acoes::RevealInSystem, acoes::Editor,
    acoes::SetFolderColour, acoes::CustomFolderColour, acoes::Favourites, acoes::RenameTab,
    acoes::StandAlone, acoes::Integration, acoes::TerminalPanel, acoes::SendBlock>;

// Takes every queued action of the kind `A` out of the queue, keeping the others in order.
template <class A>
void remover_da_fila(std::vector<Action>& fila) {
    std::erase_if(fila, [](const Action& action) { return std::holds_alternative<A>(action); });
}

// A picker's query and its selected row; a picker opened by a command starts empty on row 0.
struct PickerState {
    std::string query;
    std::size_t row = 0;
};

// The one modal dialog the window shows at a time.
namespace modais {
struct Switcher {
    PickerState picker;
};
struct CommandPicker {
    PickerState picker;
};
struct TemplatePicker {
    PickerState picker;
};
struct MoveToFolder {
    std::string path;
    PickerState picker;
};
struct ConfirmDelete {
    std::string path;
};
struct SettingsWindow {
    std::size_t page = 0;
};
struct Vaults {};
struct Help {};
struct SaveFailed {
    std::string problems;
};
struct DeleteGroup {
    std::string group;
};
struct EditorDialog {
    Dono<editor_dialogs::Dialogo> dialogo;
};
// Held until the user confirms ending the session; none when there is nothing to run then.
struct TerminalRunning {
    std::unique_ptr<Action> action;
};
// The block waiting for confirmation lives in the terminal's state.
struct SendToTerminal {};
}  // namespace modais

using Modal = std::variant<modais::Switcher, modais::CommandPicker, modais::TemplatePicker,
                           modais::MoveToFolder, modais::ConfirmDelete, modais::SettingsWindow,
                           modais::Vaults, modais::Help, modais::SaveFailed, modais::DeleteGroup,
                           modais::EditorDialog, modais::TerminalRunning, modais::SendToTerminal>;

}  // namespace app
