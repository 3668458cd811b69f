// The status bar floats over the note's bottom edge: wherever the keys take the caret, its line
// stays above the bar, and with the bar hidden the whole height is the note's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "note_tab_fixture.h"
#include "ui_chrome.h"

namespace {

using gui::Key;

std::string long_note() {
    std::string text;
    for (int i = 1; i <= 120; ++i) text += "Linha " + std::to_string(i) + " do texto\n";
    return text + "Fim";
}

class CaretAboveTheBar : public NoteBodyFixture {
protected:
    void keys(const std::vector<std::pair<Key, gui::Modifiers>>& pressed) {
        for (const auto& [key, modifiers] : pressed) {
            shell.push(gui::event::Key{key, true, false, modifiers});
            shell.push(gui::event::Key{key, false, false, modifiers});
            draw();
        }
    }
    // The caret's line on the screen, as the editor tells the input method.
    gui::Rect caret_line() {
        draw();
        draw();
        const std::optional<gui::Rect> line = runner.last_output().ime_area;
        EXPECT_TRUE(line);
        return line.value_or(gui::Rect{});
    }
};

TEST_F(CaretAboveTheBar, WhereverTheKeysTakeItTheCaretLineStaysClearOfTheBar) {
    const float bar_top = 600 - ui_chrome::ALTURA_DA_BARRA;
    const struct {
        const char* what;
        std::vector<std::pair<Key, gui::Modifiers>> keys;
        std::vector<std::string> typed;
    } cases[] = {
        {"Ctrl+End", {{Key::End, gui::CTRL_KEY}}, {}},
        {"Ctrl+End, then typing", {{Key::End, gui::CTRL_KEY}}, {" e mais"}},
        {"Ctrl+End, then new lines",
         {{Key::End, gui::CTRL_KEY}, {Key::Enter, {}}, {Key::Enter, {}}},
         {"nova"}},
        {"an undo at the end from the top",
         {{Key::End, gui::CTRL_KEY}, {Key::Home, gui::CTRL_KEY}, {Key::Z, gui::CTRL_KEY}},
         {}},
        {"Page Down from the top", {{Key::Home, gui::CTRL_KEY}, {Key::PageDown, {}}}, {}},
    };
    int note = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A note of its own each, so that no caret or scroll of the case before carries over.
        open_in_editor("longa" + std::to_string(++note) + ".md", long_note());
        if (std::string(c.what).starts_with("an undo")) {
            keys({{Key::End, gui::CTRL_KEY}});
            shell.push(gui::event::Text{"!"});
            draw();
            shell.set_time(shell.now() + 2);
        }
        keys(c.keys);
        for (const std::string& t : c.typed) {
            shell.push(gui::event::Text{t});
            draw();
        }
        const gui::Rect line = caret_line();
        EXPECT_LE(line.max.y, bar_top) << "under the bar";
        EXPECT_GE(line.min.y, 0) << "above the note";
    }
}

TEST_F(CaretAboveTheBar, WithTheBarHiddenTheCaretGoesDownToTheBottomEdge) {
    open_in_editor("longa.md", long_note());
    app->config.settings.show_status_bar = false;
    keys({{Key::End, gui::CTRL_KEY}});
    const gui::Rect line = caret_line();
    EXPECT_GT(line.max.y, 600 - ui_chrome::ALTURA_DA_BARRA);
    EXPECT_LE(line.max.y, 600);
}

}  // namespace
