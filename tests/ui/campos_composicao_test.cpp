// Accents typed with a dead key reach every one-line field of the window however the events of
// a frame fall: a composition and the text that ends it may come in one frame with the keys
// around them, and a panel may do its work (a search, a filter) in the same frame. The events
// go through the real window's translation, in the orders X's own composer, IBus and fcitx5
// hand them over.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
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

// fcitx5 over D-Bus ends every letter's text with an empty composition.
void push_letter_as_fcitx(char letter) {
    push_key(SDL_Keycode(letter), true);
    push_text(std::string(1, letter));
    push_composition("");
    push_key(SDL_Keycode(letter), false);
}

using Step = std::function<void()>;

Step key(SDL_Keycode code, bool down) {
    return [=] { push_key(code, down); };
}
Step text(std::string_view typed) {
    return [=] { push_text(typed); };
}
Step composition(std::string_view shown) {
    return [=] { push_composition(shown); };
}

// How a system's composer hands the window the letters and the accented "o" (the orders after
// the first were recorded from the window under X11, with IBus and with fcitx5 running).
struct Delivery {
    std::string_view name;
    void (*letter)(char);
    std::vector<Step> accented_o;
};

std::vector<Delivery> deliveries() {
    return {
        {"a composition around the vowel's key",
         push_letter,
         {composition("´"), key(SDLK_o, true), composition(""), text("ó"), key(SDLK_o, false)}},
        // X's own composer takes the dead key (its key comes without a symbol) and hands over
        // the vowel's key with the accented letter.
        {"X's own composer",
         push_letter,
         {key(SDLK_UNKNOWN, true), key(SDLK_UNKNOWN, false), key(SDLK_o, true), text("ó"),
          key(SDLK_o, false)}},
        // IBus takes both keys and sends only what it composes.
        {"IBus", push_letter, {composition("´"), text("ó"), composition("")}},
        {"fcitx5", push_letter_as_fcitx, {composition("´"), text("ó"), composition("")}},
    };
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
    std::string name;
    std::vector<Step> frames;
};

std::vector<Script> scripts(const Delivery& delivery) {
    const auto relat = [letter = delivery.letter] {
        for (char c : std::string_view("relat")) letter(c);
    };
    const std::vector<Step>& accent = delivery.accented_o;
    const auto steps = [](std::span<const Step> some) {
        return [steps = std::vector<Step>(some.begin(), some.end())] {
            for (const Step& step : steps) step();
        };
    };
    const auto named = [&](std::string_view split) {
        return fmt::format("{}, {}", delivery.name, split);
    };
    return {
        {named("all in one frame"), {[=, all = steps(accent)] {
             relat();
             all();
         }}},
        {named("the accent in a frame of its own"), {relat, steps(accent)}},
        {named("the accent's first event in the letters' frame"),
         {[=, first = steps(std::span(accent).first(1))] {
              relat();
              first();
          },
          steps(std::span(accent).subspan(1))}},
    };
}

class Composition : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Composition, TheAccentedLetterReachesTheFocusedField) {
    const Field field = fields()[GetParam()];
    for (const Delivery& delivery : deliveries()) {
        for (const Script& script : scripts(delivery)) {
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
            const auto frame = [&] {
                w.window->runner().frame([&](gui::Context& c) { a.frame(c); });
            };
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
}

INSTANTIATE_TEST_SUITE_P(OneLineFields, Composition, ::testing::Range(0uz, fields().size()),
                         [](const auto& info) {
                             std::string name(fields()[info.param].name);
                             std::ranges::replace(name, ' ', '_');
                             return name;
                         });

}  // namespace
