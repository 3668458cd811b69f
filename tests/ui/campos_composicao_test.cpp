// Accents typed with a dead key reach every one-line field of the window however the events of
// a frame fall: a composition and the text that ends it may come in one frame with the keys
// around them, and a panel may do its work (a search, a filter) in the same frame. The events
// go through the real window's translation, as X delivers them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app_capture.h"
#include "app_search_panel.h"
#include "app_side_panels.h"
#include "app_tree_panel.h"
#include "editor_state.h"
#include "gui/core/context.h"

namespace {

using app::App;

void push_key(SDL_Keycode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = code;
    SDL_PushEvent(&e);
}

void push_text(std::string_view text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, text.data(), std::min(text.size(), sizeof e.text.text - 1));
    SDL_PushEvent(&e);
}

void push_composition(std::string_view text) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::memcpy(e.edit.text, text.data(), std::min(text.size(), sizeof e.edit.text - 1));
    SDL_PushEvent(&e);
}

// A letter's key going down, its text, the key coming up.
void push_letter(char letter) {
    push_key(SDL_Keycode(letter), true);
    push_text(std::string(1, letter));
    push_key(SDL_Keycode(letter), false);
}

// The dead key's composition, then the vowel's key and the accented letter that ends it.
void push_accented_o() {
    push_composition("´");
    push_key(SDLK_o, true);
    push_composition("");
    push_text("ó");
    push_key(SDLK_o, false);
}

struct Field {
    std::string_view name;
    gui::Id id;
    std::function<void(App&)> start;
    std::function<std::string(const App&)> text;
};

std::vector<Field> fields() {
    return {
        {"search", gui::Id::make("search-query"),
         [](App& a) {
             a.left_view = app::LeftPanel::Search;
             a.session->search->search_focus_request = true;
         },
         [](const App& a) { return a.session->search->search_query; }},
        {"quick switcher", gui::Id::make("ui_modals.picker.consulta"),
         [](App& a) { a.modal = app::modais::Switcher{}; },
         [](const App& a) {
             const auto* s = a.modal ? std::get_if<app::modais::Switcher>(&*a.modal) : nullptr;
             return s ? s->picker.query : "<closed>";
         }},
        {"tree filter", gui::Id::make("tree-filter-field"),
         [](App& a) {
             a.right_open = true;
             a.right_view = app::RightPanel::Tags;
             a.session->panels->trees.filter_open = true;
         },
         [](const App& a) { return a.session->panels->trees.filter; }},
        {"backlinks filter", gui::Id::make("bl-filter-field"),
         [](App& a) {
             a.right_open = true;
             a.right_view = app::RightPanel::Backlinks;
             a.session->panels->panel_cache.backlinks_filter_open = true;
         },
         [](const App& a) { return a.session->panels->panel_cache.backlinks_filter; }},
        {"tree rename", gui::Id::make("explorer-rename-field"),
         [](App& a) {
             a.left_view = app::LeftPanel::Files;
             a.session->tree->rename = app::Rename{.path = "b.md", .text = ""};
         },
         [](const App& a) {
             return a.session->tree->rename ? a.session->tree->rename->text : "<closed>";
         }},
    };
}

// How the keys of "relat" and the accented "o" fall into frames.
struct Script {
    std::string_view name;
    std::vector<std::function<void()>> frames;
};

std::vector<Script> scripts() {
    const auto relat = [] {
        for (char c : std::string_view("relat")) push_letter(c);
    };
    return {
        {"all in one frame", {[&] {
             relat();
             push_accented_o();
         }}},
        {"the accent in a frame of its own", {relat, push_accented_o}},
        {"the composition's end in the next frame",
         {[&] {
              relat();
              push_composition("´");
          },
          [] {
              push_key(SDLK_o, true);
              push_composition("");
              push_text("ó");
              push_key(SDLK_o, false);
          }}},
    };
}

class Composition : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Composition, TheAccentedLetterReachesTheFocusedField) {
    const Field field = fields()[GetParam()];
    for (const Script& script : scripts()) {
        ui_testing::AppWindow w;
        w.write("a.md", "O relatório de [[b]].\n\n#projeto\n");
        w.write("b.md", "Um relato.\n");
        for (int i = 0; i < 40; ++i) w.write(fmt::format("n{}.md", i), "relatório relato\n");
        ASSERT_TRUE(w.open({900, 600}, true));
        App& a = *w.app;
        w.show("a.md");
        a.left_open = true;
        field.start(a);
        gui::Context& ctx = w.window->context();
        const auto frame = [&] { w.window->runner().frame([&](gui::Context& c) { a.frame(c); }); };
        for (int i = 0; i < 3; ++i) {
            if (!ctx.has_focus(field.id)) ctx.request_focus(field.id);
            frame();
        }
        ASSERT_TRUE(ctx.has_focus(field.id)) << field.name;
        for (const auto& events : script.frames) {
            events();
            frame();
            // Turning text input off and on again, even for one frame, makes the system's
            // composer forget a dead key pressed before.
            EXPECT_TRUE(SDL_IsTextInputActive()) << field.name << ", " << script.name;
        }
        frame();
        EXPECT_TRUE(field.text(a).ends_with("relató"))
            << field.name << ", " << script.name << ": " << field.text(a);
    }
}

INSTANTIATE_TEST_SUITE_P(OneLineFields, Composition, ::testing::Range(0uz, fields().size()),
                         [](const auto& info) {
                             std::string name(fields()[info.param].name);
                             std::ranges::replace(name, ' ', '_');
                             return name;
                         });

}  // namespace
