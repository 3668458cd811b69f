// Fixtures of the benchmarks that run the app over a real folder: a vault of one file in a
// temporary folder of the benchmark's own, with the preferences beside it so that no run reads or
// writes the user's; long notes made of repeated pieces; and the app in a fake window, over such
// a folder or any other vault.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "app.h"
#include "app_note_body.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "temp_folder.h"

namespace bench_vault {

// `head`, then `pieces` in turn until the text holds at least `bytes`; each piece is given its
// index twice, so that no two are alike.
inline std::string repeated(std::size_t bytes, std::initializer_list<const char*> pieces,
                            std::string head = {}) {
    std::string text = std::move(head);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += fmt::format(fmt::runtime(pieces.begin()[i % pieces.size()]), i, i);
    }
    return text;
}

// At least `bytes` of front matter, then sections, lists with a task and quotes, with bold,
// italics, links and code in them.
inline std::string sections_note(std::size_t bytes) {
    return repeated(bytes,
                    {
                        "## Seção {}\n\nTexto com **negrito**, *itálico* e um [[Link "
                        "{}]] no meio da frase.\n\n",
                        "- item {} da lista\n- [ ] tarefa {} por fazer\n\n",
                        "> Citação {} de uma linha só, com `código` {}.\n\n",
                    },
                    "---\ntags: [bench]\n---\n");
}

class OneFile {
public:
    OneFile(std::string_view label, std::string_view name, std::string_view text) : folder_(label) {
        std::filesystem::create_directories(folder_ / "cofre");
        std::filesystem::create_directories(folder_ / "prefs");
        setenv("APPDATA", (folder_ / "prefs").c_str(), 1);
        std::ofstream(folder_ / "cofre" / std::filesystem::path(name), std::ios::binary) << text;
    }

    std::filesystem::path vault() const { return folder_ / "cofre"; }

private:
    TempFolder folder_;
};

inline constexpr gui::Vec2 WINDOW{1024, 800};

// The app over the vault folder `vault` in a fake window of `window`, past its splash.
struct Headless {
    explicit Headless(const std::filesystem::path& vault, gui::Vec2 window = WINDOW)
        : size(window), app(context, {.vault = vault}) {
        app.splash.done = true;
    }
    // The app over the folder, `tab` its only and active tab.
    Headless(const OneFile& folder, app::Tab tab) : Headless(folder.vault()) {
        app.tabs = {std::move(tab)};
        app.active = 0;
    }
    // One frame drawing `body` in an area named `area` over `rect`, the whole window without one.
    void frame(std::string_view area, const std::function<void(gui::Ui&)>& body,
               std::optional<gui::Rect> rect = std::nullopt) {
        runner.frame([&](gui::Context& ctx) {
            const gui::Rect where = rect.value_or(gui::Rect{{0, 0}, size});
            gui::show_area(ctx, gui::Id::make(area), {.position = where.min, .size = where.size()},
                           body);
        });
    }
    // One whole frame of the app's window.
    void app_frame() {
        runner.frame([this](gui::Context& ctx) { app.frame(ctx); });
    }

    const gui::Vec2 size;
    gui::FakeShell shell{size};
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    app::App app;
};

// "Nota.md" in the note view filling the window, its only tab: to edit, with the body focused,
// or to read, in the area `name`.
struct NoteTab : Headless {
    NoteTab(const OneFile& folder, std::string_view name, bool reading = false)
        : Headless(folder, app::Tab{.view = app::FileView{"Nota.md"}, .id = 3, .reading = reading}),
          area(name) {
        if (!reading) app.session->note->editor.focus_editor = true;
    }
    void frame() {
        Headless::frame(area, [this](gui::Ui& ui) { app.ui_note(ui, {{0, 0}, size}, "Nota.md"); });
    }

    std::string area;
};

}  // namespace bench_vault
