// The terminal's view over a screen fed directly: what it draws, the keys and text it turns
// into bytes (consuming every one it reads), its bindings, and the pointer's selection and
// scrolling; and how bindings are merged. Characters placed in their own cells: marks over their
// letters, faces found for what the monospace face lacks, emoji images; the wheel over the
// alternate screen and over a program that asked for mouse reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/text/fallback.h"
#include "gui/widgets/terminal_screen.h"
#include "gui/widgets/terminal_view.h"
#include "gui/widgets/widgets_text.h"
#include "harness.h"

namespace gui::term {
namespace {

using testing::Harness;

// Fixed ids keep the area and the view the same widgets from frame to frame, which a drag spread
// over several frames depends on.
const Id AREA = Id::make("terminal-test-area");
const Id VIEW = Id::make("terminal-test-view");
// Kept away from the origin, so that a position computed without the view's corner lands in the
// wrong place and fails the bounds below.
constexpr Rect VIEW_RECT{{40, 30}, {640, 430}};
constexpr Color RED = Color::rgb(220, 40, 40);

// A back end without a program: what the view writes is kept, its screen is fed by the test.
class FedBackend final : public Backend {
public:
    // What the screen itself answers joins what the view writes in `written`, in the order it
    // happens. The writer captures `this`, so a back end must stay where it was built.
    explicit FedBackend(GridSize size = {10, 40}) : screen_(size) {
        screen_.set_writer([this](std::string_view bytes) { written.append(bytes); });
    }
    void write(std::string_view bytes) override { written.append(bytes); }
    // The view's size is ignored: the grid stays at 10 rows by 40 columns unless a test asks
    // otherwise, and the page and history counts below rest on that.
    void resize(Vec2, Vec2) override {}
    std::string selected_text() const override { return screen_.selected_text(); }
    Screen* screen() override { return &screen_; }

    Screen& fed() { return screen_; }
    // Grows until a test clears it. Declared before the screen, so it exists for as long as the
    // screen's writer may append to it.
    std::string written;

private:
    Screen screen_;
};

// Each entry gets its own red component, entry 3 being (30, 50, 60), so no two are alike. Entry 1,
// which SGR 41 selects as background, is then replaced by RED for drew_color() to look for.
Palette test_palette() {
    Palette palette;
    for (std::size_t i = 0; i < palette.ansi.size(); ++i) {
        palette.ansi[i] = Color::rgb(static_cast<std::uint8_t>(10 * i), 50, 60);
    }
    palette.ansi[1] = RED;
    palette.foreground = Color::rgb(230, 230, 230);
    palette.background = Color::rgb(20, 20, 20);
    return palette;
}

// Events pushed through the harness wait for the next frame(), which draws the view once over the
// fed screen. Options may be changed between frames.
struct Fixture {
    Harness h;
    FedBackend backend;
    ViewOptions options{
        .focused = true, .font = FontId{14, FontFamily::monospace()}, .palette = test_palette()};
    // Zero until the first frame measures it, so a test must run a frame before it calls
    // at_cell().
    Vec2 cell;
    std::size_t keys_left = 0;  // key and text events nobody consumed after the view

    void frame() {
        h.frame([&](Context& ctx) {
            show_area(ctx, AREA, {.position = {0, 0}, .size = Vec2{800, 600}}, [&](Ui& ui) {
                const Response r = ui.allocate_rect(VIEW_RECT, Sense::click_and_drag(), VIEW);
                // Measured once, with zero meaning not yet measured. Fonts must be installed
                // before the first frame, since a later change would leave this size behind.
                if (cell.x == 0) cell = cell_size(ui, options.font);
                view(ui, r, backend, options);
                // Counted after view() has run, so only events it left unconsumed are seen, and
                // starting from zero, so the count is that of the latest frame.
                keys_left = 0;
                ctx.input().events.for_each([&](EventRef, const Event& e) {
                    if (std::holds_alternative<event::Key>(e) ||
                        std::holds_alternative<event::Text>(e)) {
                        ++keys_left;
                    }
                });
            });
        });
    }
    // The middle of a cell, counted from zero: row 0, column 2 lies 2.5 cells right of the view's
    // corner and half a row down. The half keeps rounding from moving the point into a
    // neighbouring cell.
    Vec2 at_cell(int row, int col) const {
        return VIEW_RECT.min + Vec2{(static_cast<float>(col) + 0.5f) * cell.x,
                                    (static_cast<float>(row) + 0.5f) * cell.y};
    }
    // The bounds of what was drawn with the font atlas's first texture, in the last frame only.
    // Tests must check for an empty result before reading the edges.
    std::optional<Rect> glyphs_drawn() {
        const auto texture = text_engine(h.context).fonts().atlas().texture(0);
        if (!texture) return std::nullopt;
        return testing::drawn_with(h.runner.last_output(), *texture);
    }
};

// One vertex of exactly this colour is enough, wherever it lies, so this tells that a colour was
// used but not where.
bool drew_color(const FrameOutput& out, Color color) {
    for (const ImDrawList* list : out.draw_lists) {
        for (const ImDrawVert& v : list->VtxBuffer) {
            if (v.col == to_im(color)) return true;
        }
    }
    return false;
}

TEST(TerminalView, TheCellSizeIsTheCapitalMByTheRowHeight) {
    Fixture f;
    f.frame();
    Fonts& fonts = text_engine(f.h.context).fonts();
    const GalleyRef m =
        text_engine(f.h.context).layout_text("M", TextFormat::simple(f.options.font), {});
    EXPECT_FLOAT_EQ(f.cell.x, fonts.glyph(FontFamily::monospace(), U'M').advance_em * 14);
    EXPECT_NEAR(f.cell.x, m->rect().width(), 0.01f);
    EXPECT_FLOAT_EQ(f.cell.y, fonts.row_height(f.options.font));
    EXPECT_GT(f.cell.x, 4);
}

// In the second row two red blanks fill columns 0 and 1, a plain blank column 2, and the seven
// letters of "negrito" columns 3 to 9.
TEST(TerminalView, TheFedTextIsDrawnInItsRowsWithItsColours) {
    Fixture f;
    f.backend.fed().feed("ola\r\n\x1b[41m  \x1b[0m \x1b[1;4mnegrito\x1b[0m");
    f.frame();
    const auto glyphs = f.glyphs_drawn();
    ASSERT_TRUE(glyphs);
    EXPECT_GE(glyphs->min.x, VIEW_RECT.min.x);
    EXPECT_GE(glyphs->min.y, VIEW_RECT.min.y);
    EXPECT_LE(glyphs->max.y, VIEW_RECT.min.y + 2 * f.cell.y + 1);
    // "negrito" takes columns 3 to 9 of the second row.
    EXPECT_LE(glyphs->max.x, VIEW_RECT.min.x + 10 * f.cell.x + 2);
    // With the upper bound above, this puts the last letter in column 9: bold letters keep to the
    // grid's cells and do not drift by their own widths.
    EXPECT_GT(glyphs->max.x, VIEW_RECT.min.x + 9 * f.cell.x);
    EXPECT_TRUE(drew_color(f.h.runner.last_output(), RED)) << "the red background run";
    EXPECT_TRUE(drew_color(f.h.runner.last_output(), f.options.palette.background));
}

TEST(TerminalView, AnIdleFrameLaysNothingOutAgain) {
    Fixture f;
    f.backend.fed().feed("\x1b[32mverde\x1b[0m e normal\r\n$ ");
    f.frame();
    const auto before = text_engine(f.h.context).counts();
    f.frame();
    f.frame();
    const auto after = text_engine(f.h.context).counts();
    // Reuses stay level too, so an idle frame does not even ask the layout cache: the view keeps
    // what it drew.
    EXPECT_EQ(after.texts_reused, before.texts_reused);
    EXPECT_EQ(after.paragraphs_laid_out, before.paragraphs_laid_out);
    ASSERT_TRUE(f.glyphs_drawn()) << "the text is still drawn";
    f.backend.fed().feed("x");
    f.frame();
    // The sum is compared because a changed row may be either laid out or found in the cache; both
    // show that the view asked again.
    EXPECT_GT(text_engine(f.h.context).counts().texts_reused +
                  text_engine(f.h.context).counts().paragraphs_laid_out,
              after.texts_reused + after.paragraphs_laid_out);
}

// All the events arrive in one frame and must be written in the order they came: the text, CR for
// Enter, ESC [ A for the arrow, 0x03 for Ctrl+C, and CR again for the keypad's Enter.
TEST(TerminalView, WithTheFocusKeysAndTextGoToTheProgramAndAreConsumed) {
    Fixture f;
    f.h.text("ls -la");
    f.h.key(Key::Enter);
    f.h.key(Key::ArrowUp);
    f.h.key(Key::C, CTRL_KEY);
    f.h.shell.push(event::Key{.key = Key::Enter, .keypad = true});
    f.frame();
    EXPECT_EQ(f.backend.written, "ls -la\r\x1b[A\x03\r");
    EXPECT_EQ(f.keys_left, 0u);
    EXPECT_TRUE(f.h.runner.last_output().wants_text_input) << "the window delivers typed text";
}

// The same kinds of event as above, but unfocused: nothing is written, the events stay for other
// widgets, and the window is not asked for typed text.
TEST(TerminalView, WithoutTheFocusKeysAreLeftAlone) {
    Fixture f;
    f.options.focused = false;
    f.h.text("ls");
    f.h.key(Key::Enter);
    f.frame();
    EXPECT_EQ(f.backend.written, "");
    EXPECT_EQ(f.keys_left, 3u);
    EXPECT_FALSE(f.h.runner.last_output().wants_text_input);
}

// The key event alone writes ESC and the letter. The text "b" that follows belongs to the same
// keystroke and is dropped, or the program would read the letter twice; the "c" after it is a new
// one and goes through.
TEST(TerminalView, AltWithACharacterSendsItsEscapeOnceThoughItsTextFollows) {
    Fixture f;
    f.h.shell.push(event::Key{Key::B, true, false, {.alt = true}});
    f.h.text("b");
    f.h.text("c");
    f.frame();
    EXPECT_EQ(f.backend.written,
              "\x1b"
              "bc");
    f.backend.written.clear();
    f.h.shell.push(event::Key{Key::B, true, false, {.shift = true, .alt = true}});
    f.h.text("B");
    f.frame();
    EXPECT_EQ(f.backend.written,
              "\x1b"
              "B");
    f.backend.written.clear();
    // A window that sends no text with Alt: the next character typed is kept.
    f.h.shell.push(event::Key{Key::B, true, false, {.alt = true}});
    // This text differs from the letter of the Alt key, so it cannot be that keystroke's own and
    // must not be dropped.
    f.h.text("x");
    f.frame();
    EXPECT_EQ(f.backend.written,
              "\x1b"
              "bx");
}

TEST(TerminalView, BindingsComeBeforeTheKeysMeaning) {
    Fixture f;
    f.options.bindings = with_bindings(default_bindings(),
                                       {{KeyTrigger{Key::L, CTRL_KEY}, bound::SendBytes{"limpa"}},
                                        {KeyTrigger{Key::D, CTRL_KEY}, bound::Ignore{}}});
    // On ten rows the first nine line feeds bring the cursor to the last row and the other 21 each
    // scroll a line off the top, which leaves more than two pages to move through.
    f.backend.fed().feed(std::string(30, '\n'));  // lines into the history
    f.h.key(Key::PageUp, SHIFT_KEY);
    f.frame();
    EXPECT_EQ(f.backend.fed().scrolled(), 10) << "a page back";
    f.h.key(Key::Home, SHIFT_KEY);
    f.frame();
    EXPECT_EQ(f.backend.fed().scrolled(), int(f.backend.fed().history_size()));
    f.h.key(Key::PageDown, SHIFT_KEY);
    f.frame();
    EXPECT_EQ(f.backend.fed().scrolled(), int(f.backend.fed().history_size()) - 10);
    // Scrolling bindings act on the screen alone; the program receives nothing for these keys.
    EXPECT_EQ(f.backend.written, "");

    // Without its binding Ctrl+D would send a control byte. Ignore consumes the key and writes
    // nothing, so only the bytes bound to Ctrl+L are expected.
    f.h.key(Key::D, CTRL_KEY);
    f.h.key(Key::L, CTRL_KEY);
    f.frame();
    EXPECT_EQ(f.backend.written, "limpa");
    EXPECT_EQ(f.backend.fed().scrolled(), 0) << "sending returns to the bottom";
    EXPECT_EQ(f.keys_left, 0u);

    // Scrolls away from the bottom first; otherwise the position would already be 0 and the End
    // key would prove nothing.
    f.h.key(Key::Home, SHIFT_KEY);
    f.frame();
    f.h.key(Key::End, SHIFT_KEY);
    f.frame();
    EXPECT_EQ(f.backend.fed().scrolled(), 0);
}

TEST(TerminalView, TypingReturnsToTheBottom) {
    Fixture f;
    f.backend.fed().feed(std::string(30, '\n'));
    // Moves the screen directly and not through a key, so the return to the bottom can only come
    // from the typed text.
    f.backend.fed().scroll(5);
    f.h.text("a");
    f.frame();
    EXPECT_EQ(f.backend.fed().scrolled(), 0);
}

// Both end cells are included: from column 2 of "primeira linha" to column 6 of the next row gives
// "imeira linha", a line feed and "segunda".
TEST(TerminalView, DraggingSelectsTheCellsUnderThePointer) {
    Fixture f;
    f.backend.fed().feed("primeira linha\r\nsegunda linha");
    f.frame();
    f.h.press(f.at_cell(0, 2));
    f.frame();
    f.h.move(f.at_cell(1, 6));
    f.frame();
    // A move of one unit inside the same cell must leave the selection as it was.
    f.h.move(f.at_cell(1, 6) + Vec2{0, 1});
    f.frame();
    EXPECT_EQ(f.backend.selected_text(), "imeira linha\nsegunda");
    f.h.release(f.at_cell(1, 6));
    f.frame();
    EXPECT_EQ(f.backend.selected_text(), "imeira linha\nsegunda");
    // A new press clears it.
    f.h.click(f.at_cell(0, 0));
    f.frame();
    EXPECT_EQ(f.backend.selected_text(), "");
}

// Column 7 is the c of "etc". The word runs between the blanks at columns 3 and 14, so slashes
// count as part of it.
TEST(TerminalView, ADoubleClickSelectsAWord) {
    Fixture f;
    f.backend.fed().feed("cat /etc/hosts | wc");
    f.frame();
    f.h.click(f.at_cell(0, 7));
    f.h.click(f.at_cell(0, 7));
    f.frame();
    EXPECT_EQ(f.backend.selected_text(), "/etc/hosts");
}

// The bound press must also claim the drag that follows, or moving to column 4 would select text.
// The bytes are expected once, so the release must not run the binding again.
TEST(TerminalView, APointerBindingRunsInsteadOfSelecting) {
    Fixture f;
    f.options.bindings = with_bindings(
        default_bindings(),
        {{PointerTrigger{PointerButton::Primary, CTRL_KEY}, bound::SendBytes{"clique"}}});
    f.backend.fed().feed("texto");
    f.frame();
    f.h.press(f.at_cell(0, 1), PointerButton::Primary, CTRL_KEY);
    f.frame();
    f.h.move(f.at_cell(0, 4));
    f.frame();
    f.h.release(f.at_cell(0, 4), PointerButton::Primary, CTRL_KEY);
    f.frame();
    EXPECT_EQ(f.backend.written, "clique");
    EXPECT_EQ(f.backend.selected_text(), "");
}

TEST(TerminalView, TheWheelScrollsTheHistoryOnlyOverTheView) {
    Fixture f;
    f.backend.fed().feed(std::string(30, '\n'));
    f.h.move(VIEW_RECT.max + Vec2{50, 50});
    f.frame();
    f.h.shell.push(event::Scroll{{0, 10 * f.cell.y}, {}});
    // Thirty frames of 0.02 seconds let 0.6 seconds pass, so that scrolling spread over several
    // frames would show up by the check.
    for (int i = 0; i < 30; ++i) {
        f.h.advance(0.02);
        f.frame();
    }
    EXPECT_EQ(f.backend.fed().scrolled(), 0);
    f.h.move(VIEW_RECT.center());
    f.frame();
    f.h.shell.push(event::Scroll{{0, 3 * f.cell.y}, {}});  // away from the user: back in time
    for (int i = 0; i < 60; ++i) {
        f.h.advance(0.02);
        f.frame();
    }
    EXPECT_EQ(f.backend.fed().scrolled(), 3);
}

// Without a history to move through, each row of the wheel becomes an arrow key, in the ESC O form
// once ?1h sets the cursor mode. With mouse reports on, the program gets a report instead: button
// 64 is the wheel turned up, and 3;2 is the pointer's column and row counted from one.
TEST(TerminalView, TheWheelOverTheAlternateScreenSendsArrowKeys) {
    struct Case {
        const char* name;
        std::string modes;
        float wheel;  // in rows, positive away from the user
        std::string written;
    };
    const std::vector<Case> cases = {
        {"up", "\x1b[?1049h", 3, "\x1b[A\x1b[A\x1b[A"},
        {"down", "\x1b[?1049h", -2, "\x1b[B\x1b[B"},
        {"up, in the program's cursor mode", "\x1b[?1049h\x1b[?1h", 2, "\x1bOA\x1bOA"},
        {"up, reported to a program that asked", "\x1b[?1049h\x1b[?1000h\x1b[?1006h", 1,
         "\x1b[<64;3;2M"},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The line feeds come before the modes, so the main screen has lines to scroll back to and
        // the check that nothing scrolled means something.
        f.backend.fed().feed(std::string(30, '\n') + c.modes);
        f.frame();
        f.h.move(f.at_cell(1, 2));
        f.frame();
        f.h.shell.push(event::Scroll{{0, c.wheel * f.cell.y}, {}});
        for (int i = 0; i < 60; ++i) {
            f.h.advance(0.02);
            f.frame();
        }
        EXPECT_EQ(f.backend.written, c.written) << c.name;
        EXPECT_EQ(f.backend.fed().scrolled(), 0) << c.name;
    }
}

// Where the glyphs of the text drawn lie.
std::optional<Rect> glyphs_of(Fixture& f, std::string_view bytes) {
    // Feeding continues where the cursor was left, so a second call adds to the text of the first,
    // and the bounds returned cover both.
    f.backend.fed().feed(bytes);
    f.frame();
    return f.glyphs_drawn();
}

TEST(TerminalView, ACombiningMarkIsDrawnOverItsLetter) {
    Fixture f;
    const auto drawn = glyphs_of(f, "e\xcc\x81");  // e and a combining acute
    ASSERT_TRUE(drawn);
    EXPECT_LE(drawn->max.x, VIEW_RECT.min.x + f.cell.x + 1) << "the accent stays in the cell";
    // A bare e does not reach the top three tenths of the row, so something drawn there must be
    // the mark.
    EXPECT_LT(drawn->min.y, VIEW_RECT.min.y + f.cell.y * 0.3f) << "the accent above the e";
}

// Answers with one font file for every character, and counts the questions.
class OneFileFinder final : public FaceFinder {
public:
    explicit OneFileFinder(std::filesystem::path file) : file_(std::move(file)) {}
    // Each call is recorded before it is answered, repeated ones too, so the size of `asked` shows
    // whether an earlier answer was kept.
    std::optional<FaceFile> face_for(char32_t c, FaceStyle style) override {
        asked.push_back({c, style});
        return FaceFile{file_, 0};
    }
    std::vector<std::pair<char32_t, FaceStyle>> asked;

private:
    std::filesystem::path file_;
};

const std::filesystem::path DEJAVU = "/usr/share/fonts/truetype/dejavu";

TEST(TerminalView, ACharacterTheMonospaceFaceLacksComesFromAFallbackFaceInItsCell) {
    auto mono = FaceData::from_file(DEJAVU / "DejaVuSansMono.ttf");
    if (!mono) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    Fixture f;
    // Both families hold the one monospace face, so a character it lacks can be found only by
    // asking the finder.
    FontDefinitions only_mono;
    only_mono.faces["mono"] = *mono;
    only_mono.families[FontFamily::monospace()] = {"mono"};
    only_mono.families[FontFamily::proportional()] = {"mono"};
    install_fonts(f.h.context, only_mono);
    OneFileFinder finder(DEJAVU / "DejaVuSans.ttf");
    text_engine(f.h.context).fonts().set_face_finder(finder);
    f.frame();

    // U+10A0, a Georgian capital DejaVu Sans has and DejaVu Sans Mono lacks, then a letter.
    const auto drawn = glyphs_of(f, "\xe1\x82\xa0");
    ASSERT_TRUE(drawn);
    ASSERT_FALSE(finder.asked.empty());
    EXPECT_EQ(finder.asked.front().first, U'\u10A0');
    EXPECT_EQ(finder.asked.front().second.kind, FaceStyle::Kind::Mono);
    EXPECT_GE(drawn->min.x, VIEW_RECT.min.x - 1);
    EXPECT_LE(drawn->max.x, VIEW_RECT.min.x + f.cell.x + 1) << "made to fit its one cell";
    // The same character is then fed twice more. The count must not move, since its face is
    // already known.
    const std::size_t questions = finder.asked.size();
    glyphs_of(f, "\xe1\x82\xa0\xe1\x82\xa0");
    EXPECT_EQ(finder.asked.size(), questions) << "the answer is kept";
}

// Uses the faces installed on the machine and not a finder of the test's own, so it is skipped
// where none has the character.
TEST(TerminalView, AWideCharacterFromTheSystemsFacesTakesItsTwoCells) {
    const auto face = system_faces().face_for(U'\u754c', {.kind = FaceStyle::Kind::Mono});
    if (!face) GTEST_SKIP() << "no installed face has CJK characters";
    Fixture f;
    const auto drawn = glyphs_of(f, "\xe7\x95\x8c");  // 界
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(text_engine(f.h.context)
                    .fonts()
                    .fallback_family(U'\u754c', {.kind = FaceStyle::Kind::Mono}));
    EXPECT_GE(drawn->min.x, VIEW_RECT.min.x - 1);
    EXPECT_LE(drawn->max.x, VIEW_RECT.min.x + 2 * f.cell.x + 1);
    EXPECT_GT(drawn->width(), f.cell.x) << "a glyph wider than one cell, not a box";
}

// The image's id is arbitrary and only has to differ from the atlas's, so that its bounds can be
// told from the glyphs'. The a takes column 0 and the wide emoji columns 1 and 2, so the image
// must lie between one and three cells from the left edge.
TEST(TerminalView, AnEmojiWithAnImageIsDrawnAsTheImageOverItsCells) {
    constexpr TextureId IMAGE{77};
    Fixture f;
    std::vector<std::string> asked;
    f.options.emoji = [&](std::string_view emoji) -> std::optional<TextureId> {
        asked.emplace_back(emoji);
        if (emoji == "\xf0\x9f\x92\xa1") return IMAGE;  // 💡
        return std::nullopt;
    };
    f.backend.fed().feed(
        "a\xf0\x9f\x92\xa1"
        "b\xe2\x9c\x88\xef\xb8\x8f\xc2\xa9");  // a💡b✈️©
    f.frame();
    // Asked for the wide emoji and the one with its presentation selector, not for the ©.
    EXPECT_EQ(asked, (std::vector<std::string>{"\xf0\x9f\x92\xa1", "\xe2\x9c\x88\xef\xb8\x8f"}));
    const auto image = testing::drawn_with(f.h.runner.last_output(), IMAGE);
    ASSERT_TRUE(image);
    EXPECT_GE(image->min.x, VIEW_RECT.min.x + f.cell.x - 0.5f);
    EXPECT_LE(image->max.x, VIEW_RECT.min.x + 3 * f.cell.x + 0.5f);
    EXPECT_LE(image->height(), f.cell.y + 0.5f);
}

// A positive count of pages goes back into the history and a negative one towards the bottom.
TEST(TerminalBindings, DefaultsScrollWithShiftAndThePageKeys) {
    const std::vector<Binding> defaults = default_bindings();
    ASSERT_EQ(defaults.size(), 4u);
    EXPECT_EQ(defaults[0], (Binding{KeyTrigger{Key::PageUp, SHIFT_KEY}, bound::ScrollPages{1}}));
    EXPECT_EQ(defaults[1], (Binding{KeyTrigger{Key::PageDown, SHIFT_KEY}, bound::ScrollPages{-1}}));
}

// The added PageUp removes the default with the same trigger, so the other three move up one place
// and the added ones follow in the order given: 4 - 1 + 3 = 6.
TEST(TerminalBindings, AnAddedBindingReplacesTheOneWithItsTriggerAndGoesLast) {
    const Binding page_up{KeyTrigger{Key::PageUp, SHIFT_KEY}, bound::Ignore{}};
    const Binding ctrl_c{KeyTrigger{Key::C, CTRL_KEY}, bound::SendBytes{"\x03"}};
    const Binding click{PointerTrigger{PointerButton::Middle, {}}, bound::Ignore{}};
    const std::vector<Binding> merged = with_bindings(default_bindings(), {page_up, ctrl_c, click});
    ASSERT_EQ(merged.size(), 6u);
    EXPECT_EQ(merged[0], default_bindings()[1]);
    EXPECT_EQ(merged[2], default_bindings()[3]);
    EXPECT_EQ(merged[3], page_up);
    EXPECT_EQ(merged[4], ctrl_c);
    EXPECT_EQ(merged[5], click);
    EXPECT_EQ(with_bindings(default_bindings(), {}), default_bindings());
}

}  // namespace
}  // namespace gui::term
