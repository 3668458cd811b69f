// The body editor's layouter: the job it builds from the previous one equals the pure function's
// after every edit, caret move, selection and change of the find matches; unchanged frames and
// caret moves within the open lines build nothing and lay nothing out; source mode goes through
// the source colouring; in the text-edit widget it is what is drawn.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor_live.h"
#include "gui/harness.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets_text.h"
#include "realce_layout.h"
#include "theme.h"

namespace {

using editor::BodyLayouter;
using editor::LiveLayout;
using editor::Match;
using editor::Selection;

std::string describe(const gui::LayoutSection& s) {
    std::ostringstream out;
    out << "[" << s.byte_range.start << "," << s.byte_range.end << ") lead " << s.leading_space
        << " size " << s.format.font.size << " colour "
        << (s.format.color
                ? int(s.format.color->r) * 65536 + s.format.color->g * 256 + s.format.color->b
                : -1)
        << " height " << s.format.line_height.value_or(-1) << " valign " << int(s.format.valign)
        << " family " << int(s.format.font.family.kind) << ":" << s.format.font.family.name_id
        << " background " << int(s.format.background.a);
    return out.str();
}

// The first difference of two jobs, readable.
::testing::AssertionResult same_job(const gui::LayoutJob& got, const gui::LayoutJob& want) {
    if (got.text != want.text) return ::testing::AssertionFailure() << "texts differ";
    if (got.wrap != want.wrap) return ::testing::AssertionFailure() << "wrapping differs";
    for (std::size_t i = 0; i < std::max(got.sections.size(), want.sections.size()); ++i) {
        if (i >= got.sections.size() || i >= want.sections.size() ||
            !(got.sections[i] == want.sections[i])) {
            auto failure = ::testing::AssertionFailure()
                           << "section " << i << " of " << want.sections.size() << ": ";
            if (i < got.sections.size()) failure << "got " << describe(got.sections[i]) << "; ";
            if (i < want.sections.size()) failure << "want " << describe(want.sections[i]);
            return failure;
        }
    }
    return ::testing::AssertionSuccess();
}

class Layouter : public ::testing::Test {
protected:
    // One frame of the layouter over the text, checked against the pure function.
    void frame() {
        layouter.prepare(palette, size, source, selection, matches, current, colouring);
        h.frame([&](gui::Context& ctx) { galley = layouter.layout(ctx, text, wrap); });
    }
    void check() {
        frame();
        const LiveLayout want = editor::live_job(palette, text,
                                                 {.size = size,
                                                  .source = source,
                                                  .selection = selection,
                                                  .matches = matches,
                                                  .current = current,
                                                  .wrap = wrap});
        ASSERT_TRUE(same_job(galley->job(), want.job)) << "after: " << trace << "\ntext: " << text;
        ASSERT_TRUE(std::ranges::equal(layouter.decos(), want.decos)) << "after: " << trace;
        ASSERT_TRUE(std::ranges::equal(layouter.marks(), want.marks)) << "after: " << trace;
    }

    std::size_t chars() const { return editor::chars_to(text, text.size()); }
    void caret(std::size_t at) { selection = Selection{at, at}; }
    // Types `typed` at character `at`, the caret after it, as the widget does.
    void type(std::size_t at, std::string_view typed) {
        text.insert(editor::byte_of(text, at), typed);
        caret(at + editor::chars_to(typed, typed.size()));
        trace = "typing \"" + std::string(typed) + "\" at " + std::to_string(at);
    }
    void erase(std::size_t from, std::size_t count) {
        const std::size_t start = editor::byte_of(text, from);
        text.erase(start, editor::byte_of(text, from + count) - start);
        caret(from);
        trace = "erasing " + std::to_string(count) + " at " + std::to_string(from);
    }
    std::size_t char_at(std::string_view piece, std::size_t from = 0) const {
        return editor::chars_to(text, text.find(piece, editor::byte_of(text, from)));
    }

    gui::testing::Harness h;
    BodyLayouter layouter;
    realce::Cache colouring;
    theme::Palette palette = theme::palette(true, 210);
    float size = 16, wrap = 420;
    bool source = false;
    std::optional<Selection> selection;
    std::vector<Match> matches;
    std::size_t current = 0;
    std::string text;
    std::string trace = "the first layout";
    gui::GalleyRef galley;
};

const std::string note =
    "# Início 😀\n"
    "\n"
    "Bem-vindo ao **Vellumark**. Suas notas são `arquivos` Markdown.\n"
    "\n"
    "- Abra o [[Plano]] do projeto\n"
    "  - [x] Criar o cofre\n"
    "  12. Escrever a primeira nota\n"
    "\n"
    "> [!tip] Dica\n"
    "> Aperte Ctrl+P para ver todos os comandos.\n"
    "\n"
    "```python\n"
    "def f(): return 42\n"
    "```\n"
    "\n"
    "> citação %%nota%%\n"
    "---\n"
    "Fim com [link 🎉](http://exemplo.org) e #inicio";

TEST_F(Layouter, AChainOfEditsMovesAndSelectionsMatchesThePureFunction) {
    text = note;
    caret(0);
    check();
    // Caret moves: to another line, into the callout, into the code, nowhere.
    const std::vector<std::size_t> carets = {char_at("Bem"),
                                             char_at("Dica"),
                                             char_at("Aperte"),
                                             char_at("def"),
                                             char_at("```", char_at("def")),
                                             chars()};
    for (std::size_t at : carets) {
        caret(at);
        trace = "the caret at " + std::to_string(at);
        check();
    }
    selection = std::nullopt;
    trace = "no cursor";
    check();
    // Selections across blocks.
    selection = Selection{char_at("Abra"), char_at("Aperte")};
    trace = "a selection from the list into the callout";
    check();
    selection = Selection{char_at("Dica"), char_at("return")};
    trace = "a selection from the callout into the code";
    check();

    // Typing and deleting on a plain line, and a line feed.
    type(char_at("Suas"), "x");
    check();
    erase(char_at("xSuas"), 1);
    check();
    type(char_at("Markdown."), "\n");
    check();
    erase(char_at("Markdown.") - 1, 1);
    check();

    // A fence opened above the code: everything after it is code until a fence closes it.
    type(char_at("\n- Abra") + 1, "```\n");
    check();
    type(char_at("```") + 3, "js");
    check();
    erase(char_at("```js"), 6);  // the whole fence line
    check();
    // The code block's closing fence removed and put back.
    erase(char_at("```", char_at("def")), 3);
    check();
    type(char_at("\n\n> citação") + 1, "```");
    check();

    // A callout made from a quote, and broken.
    type(char_at("citação"), "[!warning] ");
    check();
    caret(chars());
    trace = "the caret at the end";
    check();
    erase(char_at("> [!tip]"), 1);
    check();
    type(char_at("[!tip]"), ">");
    check();

    // Emoji typed in a heading and in a link.
    type(char_at("Início") + 6, " 👍🏽");
    check();
    type(char_at("Plano") + 5, "🇧🇷");
    check();
    caret(0);
    trace = "the caret back on the heading";
    check();

    // Find matches: found, stepped through, gone stale, dropped.
    matches = editor::find_all(text, "a");
    current = 2;
    trace = "matches of \"a\"";
    check();
    current = 5;
    trace = "the next match";
    check();
    type(char_at("Aperte"), "aaa");
    trace += " with the old matches";
    check();
    matches = editor::find_all(text, "a");
    trace = "the matches found again";
    check();
    matches.clear();
    trace = "the bar closed";
    check();

    // The whole text replaced, emptied, typed again.
    text = "outra **nota**\n";
    caret(3);
    trace = "another note";
    check();
    text.clear();
    caret(0);
    trace = "the empty text";
    check();
    type(0, "# ");
    check();
    type(2, "T\n\n- [ ] x");
    check();
}

// Random edits, caret moves, selections and matches (kept while the text changes, as the note
// view keeps them until it searches again), each step checked.
class RandomSteps : public Layouter, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomSteps, MatchThePureFunction) {
    const std::string_view pieces[] = {"a",      "\n", "**",    "`",  "```", "> ",       "[!note]",
                                       "- [ ] ", "# ", "😀",     "é",  "~~~", "%%",       "12. ",
                                       "\n> ",   "]",  "[[x]]", "\t", "- ",  "👍🏽", "---\n"};
    const std::string_view queries[] = {"a", "**", "e", "o", "\na", ""};
    std::mt19937 random(GetParam());
    auto below = [&](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    text = note;
    caret(0);
    check();
    constexpr int steps = 400;
    for (int step = 0; step < steps && !HasFatalFailure(); ++step) {
        switch (below(6)) {
            case 0:
            case 1:
                type(below(chars() + 1), pieces[below(std::size(pieces))]);
                break;
            case 2: {
                const std::size_t from = below(chars() + 1);
                erase(from, std::min(below(8) + 1, chars() - from));
                break;
            }
            case 3:
                caret(below(chars() + 1));
                trace = "a caret move";
                break;
            case 4: {
                const std::size_t a = below(chars() + 1), b = below(chars() + 1);
                selection = Selection{std::min(a, b), std::max(a, b)};
                trace = "a selection";
                break;
            }
            case 5:
                matches = editor::find_all(text, queries[below(std::size(queries))]);
                current = below(matches.size() + 2);
                trace = "new matches";
                break;
        }
        trace += " (step " + std::to_string(step) + ")";
        check();
    }
    // The jobs came from the previous ones, a few lines at a time.
    EXPECT_EQ(layouter.counts().jobs_built, 1u);
    EXPECT_GT(layouter.counts().jobs_derived, steps * 3u / 4);
    EXPECT_LT(layouter.counts().lines_built, steps * 8u);
}

// The seeds of runs that once found faults, and one more.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomSteps, ::testing::Values(8u, 32u, 33u, 369u));

// A note of many chunks of lines: the note above over and over, with a fenced block and a
// callout longer than a chunk.
std::string long_note() {
    std::string text;
    for (int i = 0; i < 12; ++i) text += note + "\n";
    text += "```\n";
    for (int i = 0; i < 90; ++i) text += "código " + std::to_string(i) + " **não** negrito\n";
    text += "```\n> [!note] Longa\n";
    for (int i = 0; i < 90; ++i) text += "> linha " + std::to_string(i) + " com `código`\n";
    return text + note;
}

// The kinds of edit a note sees, each from what the step before left, over a note of many
// chunks: each one checked against the pure function.
TEST_F(Layouter, ATableOfEditsOverALongNoteMatchesThePureFunction) {
    text = long_note();
    caret(char_at("Bem-vindo", char_at("Bem-vindo") + 1));
    check();
    std::vector<std::pair<std::string, std::size_t>> undo;
    const auto edit = [&](auto&& act) {
        undo.emplace_back(text, selection ? selection->second : 0);
        act();
    };
    const auto undo_last = [&] {
        text = undo.back().first;
        caret(undo.back().second);
        undo.pop_back();
        trace = "undo";
    };
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    std::string cut;
    const std::vector<Step> steps = {
        {"typing", [&] { edit([&] { type(selection->second, "x"); }); }},
        {"typing a line feed", [&] { edit([&] { type(selection->second, "\n"); }); }},
        {"a paste of many lines",
         [&] { edit([&] { type(selection->second, long_note().substr(0, 6000)); }); }},
        {"undo of the paste", undo_last},
        {"a cut across chunks",
         [&] {
             edit([&] {
                 const std::size_t from = char_at("Abra", char_at("Abra") + 1);
                 const std::size_t to = char_at("Aperte", char_at("Aperte", from) + 1);
                 cut = text.substr(editor::byte_of(text, from),
                                   editor::byte_of(text, to) - editor::byte_of(text, from));
                 erase(from, to - from);
             });
         }},
        {"the cut pasted back", [&] { edit([&] { type(selection->second, cut); }); }},
        {"undo of the paste back", undo_last},
        {"undo of the cut", undo_last},
        {"a fence opened near the top", [&] { edit([&] { type(char_at("Bem"), "```\n"); }); }},
        {"the fence closed a few lines on",
         [&] { edit([&] { type(char_at("Aperte", char_at("Bem")), "```\n"); }); }},
        {"the long block's closing fence removed",
         [&] { edit([&] { erase(char_at("```\n> [!note] Longa"), 3); }); }},
        {"and typed back", [&] { edit([&] { type(char_at("\n> [!note] Longa") + 1, "```"); }); }},
        {"front matter opened at the start", [&] { edit([&] { type(0, "---\ntitle: x\n"); }); }},
        {"front matter completed", [&] { edit([&] { type(char_at("# Início"), "---\n"); }); }},
        {"a table row added",
         [&] {
             edit([&] { type(char_at("\n\n> citação") + 1, "| a | b |\n|---|---|\n| 1 | 2 |\n"); });
         }},
        {"a callout started in a quote",
         [&] { edit([&] { type(char_at("citação", char_at("citação") + 1), "[!warning] "); }); }},
        {"the long callout's head broken",
         [&] { edit([&] { erase(char_at("[!note] Longa") - 2, 1); }); }},
        {"undone", undo_last},
        {"the caret into the long callout",
         [&] {
             caret(char_at("linha 40"));
             trace = "caret";
         }},
        {"typed there", [&] { edit([&] { type(selection->second, "y"); }); }},
        {"the caret to the end",
         [&] {
             caret(chars());
             trace = "caret";
         }},
        {"typed at the end", [&] { edit([&] { type(chars(), " fim"); }); }},
        {"erased from the start", [&] { edit([&] { erase(0, 40); }); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        check();
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(layouter.counts().jobs_built, 1u);
}

// Random steps over the note of many chunks.
class LongRandomSteps : public Layouter, public ::testing::WithParamInterface<unsigned> {};

TEST_P(LongRandomSteps, MatchThePureFunction) {
    const std::string_view pieces[] = {"a", "\n",  "**",   "```", "> ",     "[!note]", "# ",
                                       "😀", "~~~", "\n> ", "- ",  "\n\n\n", "```\n"};
    std::mt19937 random(GetParam());
    auto below = [&](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    text = long_note();
    caret(0);
    check();
    for (int step = 0; step < 120 && !HasFatalFailure(); ++step) {
        switch (below(5)) {
            case 0:
            case 1:
                type(below(chars() + 1), pieces[below(std::size(pieces))]);
                break;
            case 2: {
                const std::size_t from = below(chars() + 1);
                erase(from, std::min(below(400) + 1, chars() - from));
                break;
            }
            case 3: {
                // A paste of a stretch of the note somewhere else.
                const std::size_t from = below(chars() + 1);
                const std::size_t count = std::min(below(3000) + 1, chars() - from);
                const std::size_t start = editor::byte_of(text, from);
                const std::string piece =
                    text.substr(start, editor::byte_of(text, from + count) - start);
                type(below(chars() + 1), piece);
                break;
            }
            case 4:
                caret(below(chars() + 1));
                trace = "a caret move";
                break;
        }
        trace += " (step " + std::to_string(step) + ")";
        check();
    }
    EXPECT_EQ(layouter.counts().jobs_built, 1u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongRandomSteps, ::testing::Values(3u, 71u));

TEST_F(Layouter, UnchangedFramesAndCaretMovesWithinALineBuildNothing) {
    text = note;
    caret(char_at("Suas"));
    frame();
    EXPECT_EQ(layouter.counts().jobs_built, 1u);
    EXPECT_EQ(layouter.counts().layouts, 1u);
    const gui::GalleyRef first = galley;
    const BodyLayouter::Counts before = layouter.counts();
    auto unchanged = [&] {
        EXPECT_EQ(layouter.counts().jobs_built, before.jobs_built);
        EXPECT_EQ(layouter.counts().jobs_derived, before.jobs_derived);
        EXPECT_EQ(layouter.counts().layouts, before.layouts);
        EXPECT_EQ(galley, first);
    };
    frame();
    unchanged();
    h.advance(0.6);  // a blink
    frame();
    unchanged();
    caret(char_at("notas"));  // the same line
    frame();
    unchanged();
    selection = Selection{char_at("Bem"), char_at("Markdown")};
    frame();
    unchanged();

    // Another line: two lines built again from the previous job.
    caret(char_at("Abra"));
    frame();
    EXPECT_EQ(layouter.counts().jobs_built, 1u);
    EXPECT_EQ(layouter.counts().jobs_derived, before.jobs_derived + 1);
    EXPECT_EQ(layouter.counts().lines_built, before.lines_built + 2);
    EXPECT_EQ(layouter.counts().layouts, before.layouts + 1);

    // Into the callout: its two lines, and the line left.
    const BodyLayouter::Counts moved = layouter.counts();
    caret(char_at("Aperte"));
    frame();
    EXPECT_EQ(layouter.counts().lines_built, moved.lines_built + 3);

    // A keystroke on a plain line builds that line alone.
    const BodyLayouter::Counts typed = layouter.counts();
    type(char_at("Aperte") + 3, "x");
    frame();
    EXPECT_EQ(layouter.counts().jobs_derived, typed.jobs_derived + 1);
    EXPECT_EQ(layouter.counts().lines_built, typed.lines_built + 1);
}

TEST_F(Layouter, APaletteSizeOrWidthChangeBuildsTheJobAnew) {
    text = note;
    caret(0);
    check();
    palette = theme::palette(false, 210);
    trace = "the light palette";
    check();
    palette.titulos.h1 = {1, 2, 3, 255};
    trace = "another heading colour";
    check();
    size = 13;
    trace = "a smaller font";
    check();
    wrap = 200;
    trace = "a narrower editor";
    check();
    EXPECT_EQ(layouter.counts().jobs_built, 5u);
    EXPECT_EQ(layouter.counts().jobs_derived, 0u);
    // A new scale lays the text out again.
    h.shell.set_display_scale(2);
    frame();
    EXPECT_EQ(layouter.counts().layouts, 6u);
}

TEST_F(Layouter, FindMatchesBuildTheLinesTheyPaint) {
    text = "um\ndois\ntres\nquatro\n";
    caret(0);
    check();
    const BodyLayouter::Counts before = layouter.counts();
    matches = editor::find_all(text, "tr");
    trace = "two matches";
    check();
    EXPECT_EQ(layouter.counts().lines_built, before.lines_built + 2);
    current = 1;
    trace = "the second current";
    check();
    EXPECT_EQ(layouter.counts().lines_built, before.lines_built + 4);
}

TEST_F(Layouter, SourceModeGoesThroughTheSourceColouringAndBack) {
    text = note;
    caret(0);
    frame();
    const gui::GalleyRef live = galley;
    const BodyLayouter::Counts before = layouter.counts();
    source = true;
    frame();
    EXPECT_TRUE(layouter.decos().empty());
    EXPECT_TRUE(layouter.marks().empty());
    EXPECT_TRUE(colouring.valid);
    EXPECT_EQ(galley, colouring.galley);
    EXPECT_TRUE(same_job(galley->job(), realce::monta(palette, text, size, {}, 0, wrap)));
    source = false;
    frame();
    EXPECT_EQ(galley, live);
    EXPECT_EQ(layouter.counts().layouts, before.layouts);
    EXPECT_FALSE(layouter.decos().empty());
}

TEST_F(Layouter, ASelectionPastTheEndIsLimitedToIt) {
    text = "um\n**dois**";
    selection = Selection{40, 90};
    check();
    EXPECT_TRUE(layouter.decos()[1].open);
}

// The widget calls the layouter in every frame; what it draws and moves over is its text.
TEST(LayouterInTheWidget, TypingKeepsTheLaidOutTextThatOfThePureFunction) {
    gui::testing::Harness h;
    BodyLayouter layouter;
    realce::Cache colouring;
    const theme::Palette palette = theme::palette(true, 210);
    std::string text = "# Título\n\num **dois**";
    const gui::Id id = gui::Id::make("body");
    gui::TextEditOutput out;
    std::optional<Selection> kept;
    auto frame = [&] {
        h.frame([&](gui::Context& ctx) {
            std::optional<Selection> current;
            if (const auto state = gui::TextEditState::load(ctx, id); state && state->cursor) {
                current = Selection{state->cursor->start(), state->cursor->end()};
            }
            const bool down = ctx.pointer().primary_down();
            layouter.prepare(palette, 16, false, editor::layout_selection(kept, current, down), {},
                             0, colouring);
            gui::TextEditOptions options;
            options.multiline = true;
            options.layouter = layouter.for_widget(ctx);
            gui::show_area(ctx, gui::Id::make("area"),
                           {.position = {0, 0}, .size = gui::Vec2{400, 300}},
                           [&](gui::Ui& ui) { out = gui::text_edit(ui, id, text, options); });
        });
    };
    h.frame([&](gui::Context& ctx) { ctx.request_focus(id); });
    frame();
    ASSERT_TRUE(out.cursor);
    h.text("x");
    frame();
    frame();
    EXPECT_NE(text.find('x'), std::string::npos);
    const std::size_t at = out.cursor->end();
    const LiveLayout want = editor::live_job(
        palette, text,
        {.size = 16, .selection = Selection{at, at}, .wrap = out.galley->job().wrap.max_width});
    EXPECT_TRUE(same_job(out.galley->job(), want.job));
}

// Through the widget, which tells the layouter how the text changed from the one it laid out:
// typing, a paste, a cut of a selection, undo and redo in a note of many chunks, each laid-out
// text the pure function's for the text and selection of its frame.
TEST(LayouterInTheWidget, EditsToldByTheWidgetInALongNoteMatchThePureFunction) {
    gui::testing::Harness h;
    BodyLayouter layouter;
    realce::Cache colouring;
    const theme::Palette palette = theme::palette(true, 210);
    std::string text = long_note();
    const gui::Id id = gui::Id::make("body");
    gui::TextEditOutput out;
    std::optional<Selection> kept, laid;
    auto frame = [&] {
        h.frame([&](gui::Context& ctx) {
            std::optional<Selection> current;
            if (const auto state = gui::TextEditState::load(ctx, id); state && state->cursor) {
                current = Selection{state->cursor->start(), state->cursor->end()};
            }
            laid = editor::layout_selection(kept, current, ctx.pointer().primary_down());
            layouter.prepare(palette, 16, false, laid, {}, 0, colouring);
            gui::TextEditOptions options;
            options.multiline = true;
            options.layouter = layouter.for_widget(ctx);
            options.relayout = layouter.told_by_widget();
            gui::show_area(ctx, gui::Id::make("area"),
                           {.position = {0, 0}, .size = gui::Vec2{400, 300}},
                           [&](gui::Ui& ui) { out = gui::text_edit(ui, id, text, options); });
        });
    };
    const auto place = [&](std::size_t from, std::size_t to) {
        h.frame([&](gui::Context& ctx) {
            gui::TextEditState state =
                gui::TextEditState::load(ctx, id).value_or(gui::TextEditState{});
            state.cursor = gui::CursorRange::select(from, to);
            state.store(ctx, id);
        });
    };
    const auto at = [&](std::string_view piece) {
        return editor::chars_to(text, text.find(piece, text.size() / 2));
    };
    h.frame([&](gui::Context& ctx) { ctx.request_focus(id); });
    frame();
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {"a caret in the middle", [&] { place(at("Bem-vindo") + 3, at("Bem-vindo") + 3); }},
        {"typed", [&] { h.text("x"); }},
        {"typed again", [&] { h.text("é😀"); }},
        {"a line feed", [&] { h.key(gui::Key::Enter); }},
        {"a paste of many lines",
         [&] { h.shell.push(gui::event::Paste{long_note().substr(0, 5000)}); }},
        {"a selection", [&] { place(at("Aperte"), at("citação")); }},
        {"cut", [&] { h.shell.push(gui::event::Cut{}); }},
        {"a fence typed", [&] { h.text("```"); }},
        {"undone", [&] { h.key(gui::Key::Z, gui::CTRL_KEY); }},
        {"undone again", [&] { h.key(gui::Key::Z, gui::CTRL_KEY); }},
        {"redone", [&] { h.key(gui::Key::Y, gui::CTRL_KEY); }},
        {"erased backwards", [&] { h.key(gui::Key::Backspace); }},
    };
    std::size_t steps_done = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        frame();
        h.advance(1.0);  // each edit its own point in the history
        const LiveLayout want = editor::live_job(
            palette, text,
            {.size = 16, .selection = laid, .wrap = out.galley->job().wrap.max_width});
        ASSERT_EQ(out.galley->text(), text);
        ASSERT_TRUE(same_job(out.galley->job(), want.job));
        ASSERT_TRUE(std::ranges::equal(layouter.decos(), want.decos));
        ++steps_done;
    }
    EXPECT_EQ(steps_done, steps.size());
    EXPECT_EQ(layouter.counts().jobs_built, 1u);
}

}  // namespace

namespace {

// With tables, the layouter's laid-out text is the live job through the table layout, the
// tables read from the text it lays out whatever it was given.
TEST(LayouterWithTables, DerivedJobsThroughTheTableLayoutMatchThePurePipeline) {
    gui::testing::Harness h;
    BodyLayouter layouter;
    realce::Cache colouring;
    editor_tabela::CachePlano plans;
    const theme::Palette palette = theme::palette(true, 210);
    std::string text =
        "# Guia\n\n| Ação | Atalho |\n|---|---|\n| Nova nota | Ctrl+N |\n\ntexto **b**\n\n"
        "| uma coluna bem larga | outra coluna bem larga | mais uma bem larga |\n"
        "|---|---|---|\n| a | b | c |\nfim";
    const float wrap = 300;
    std::mt19937 random(34);
    const std::string_view pieces[] = {"a", "|", "\n", "**", " ", "😀", "---", "\n| x | y |"};
    auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    std::size_t caret = 0;
    for (int step = 0; step < 150 && !::testing::Test::HasFatalFailure(); ++step) {
        const std::size_t chars = editor::chars_to(text, text.size());
        if (step % 3 == 0) {
            caret = below(chars + 1);
        } else if (step % 3 == 1) {
            const std::string_view piece = pieces[below(std::size(pieces))];
            text.insert(editor::byte_of(text, caret), piece);
            caret += editor::chars_to(piece, piece.size());
        } else if (caret > 0) {
            const std::size_t from = editor::byte_of(text, caret - 1);
            text.erase(from, editor::byte_of(text, caret) - from);
            --caret;
        }
        const Selection selection{caret, caret};
        // The tables given are those of an older text every other step.
        const auto given = std::make_shared<const std::vector<markdown::Table>>(
            markdown::tables(step % 2 == 0 ? text : std::string("| a |\n|---|\n")));
        layouter.prepare(palette, 16, false, selection, {}, 0, colouring);
        layouter.prepare_tables(given, step % 2 == 0 ? editor::hash_de(text) : 0, plans);
        gui::GalleyRef galley;
        h.frame([&](gui::Context& ctx) {
            galley = layouter.layout(ctx, text, wrap);
            const LiveLayout live =
                editor::live_job(palette, text, {.size = 16, .selection = selection, .wrap = wrap});
            editor_tabela::CachePlano none;
            const std::vector<markdown::Table> tables = markdown::tables(text);
            const editor_tabela::Resultado want =
                editor_tabela::layout(ctx, palette, live.job, text, tables, 16, wrap, none,
                                      editor_tabela::Intervalo{caret, caret});
            ASSERT_TRUE(same_job(galley->job(), want.galley->job())) << "step " << step << "\n"
                                                                     << text;
            EXPECT_EQ(layouter.grades().size(), want.grades().size()) << step;
            EXPECT_EQ(layouter.enfeites().em_grade, want.enfeites().em_grade) << step;
            EXPECT_EQ(layouter.enfeites().alinhadas, want.enfeites().alinhadas) << step;
            EXPECT_EQ(layouter.larga_demais(), want.larga_demais) << step;
            EXPECT_TRUE(std::ranges::equal(layouter.decos(), live.decos)) << step;
        });
    }
    EXPECT_GT(layouter.counts().jobs_derived, 100u);
}

}  // namespace

namespace {

// A layouter in frames of its own, with the tables it is given, or none (it reads them itself).
struct TablesRig {
    gui::testing::Harness h;
    BodyLayouter layouter;
    realce::Cache colouring;
    editor_tabela::CachePlano plans;
    const theme::Palette palette = theme::palette(true, 210);

    // One frame laying `text` out 400 points wide, the caret at its start.
    gui::GalleyRef lay_out(const std::string& text, bool source,
                           std::shared_ptr<const std::vector<markdown::Table>> given = nullptr,
                           std::uint64_t given_stamp = 0) {
        layouter.prepare(palette, 16, source, Selection{0, 0}, {}, 0, colouring);
        layouter.prepare_tables(std::move(given), given_stamp, plans);
        gui::GalleyRef galley;
        h.frame([&](gui::Context& ctx) { galley = layouter.layout(ctx, text, 400); });
        return galley;
    }
};

// What the layouter read for itself (the stamp of the text it laid out, the tables it read from
// it) is offered back for that text only; tables it was given are not offered as all of a text's.
TEST(LayouterWithTables, OffersBackTheStampAndTablesItReadForTheTextItLaidOut) {
    TablesRig rig;
    BodyLayouter& layouter = rig.layouter;
    const std::string text = "antes\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n| c |\n|---|\n| 3 |\n";
    const std::uint64_t stamp = editor::hash_de(text);

    rig.lay_out(text, false);
    EXPECT_EQ(layouter.stamp_of(text), stamp);
    EXPECT_EQ(layouter.stamp_of(text + "x"), std::nullopt);
    const auto read = layouter.tables_read_from(stamp);
    ASSERT_NE(read, nullptr);
    const std::vector<markdown::Table> want = markdown::tables(text);
    ASSERT_EQ(read->size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ((*read)[i].start, want[i].start);
        EXPECT_EQ((*read)[i].end, want[i].end);
    }
    EXPECT_EQ(layouter.tables_read_from(stamp + 1), nullptr);

    // Given for this text (the note view may leave a table out): not the layouter's own reading.
    auto one = std::make_shared<const std::vector<markdown::Table>>(want.begin(), want.begin() + 1);
    rig.lay_out(text, false, one, stamp);
    EXPECT_EQ(layouter.tables_read_from(stamp), nullptr);
    EXPECT_EQ(layouter.stamp_of(text), stamp);

    rig.lay_out(text, true, one, stamp);
    EXPECT_EQ(layouter.stamp_of(text), std::nullopt);
}

// Asked by the galley it laid out, the layouter offers that text's stamp without the text; any
// other galley, even of the same text, and a galley laid out in source mode get none.
TEST(LayouterWithTables, OffersTheStampForTheGalleyItLaidOutLast) {
    TablesRig rig;
    BodyLayouter& layouter = rig.layouter;
    const std::string text = "| a | b |\n|---|---|\n| 1 | 2 |\n";

    const gui::GalleyRef first = rig.lay_out(text, false);
    EXPECT_EQ(layouter.stamp_of(first), editor::hash_de(text));
    EXPECT_EQ(layouter.stamp_of(gui::GalleyRef()), std::nullopt);
    const gui::GalleyRef second = rig.lay_out(text + "x", false);
    EXPECT_EQ(layouter.stamp_of(second), editor::hash_de(text + "x"));
    EXPECT_EQ(layouter.stamp_of(first), std::nullopt);
    const gui::GalleyRef shown_source = rig.lay_out(text, true);
    EXPECT_EQ(layouter.stamp_of(shown_source), std::nullopt);
}

// The stamp of an edited long text is hashed on from the part the edit left as it was: at the
// start, on and around the boundaries of the kept steps, at the end, over several steps at once,
// shrinking and growing the text; after each edit it is the text's `hash_de`, and so are the
// tables offered for it.
TEST(LayouterWithTables, TheStampOfAnEditedLongTextIsItsHash) {
    TablesRig rig;
    BodyLayouter& layouter = rig.layouter;
    std::string text;
    while (text.size() < 300 * 1024) text += "Um paragrafo de texto. | a | b |\n|---|---|\n\n";
    const std::size_t step = 64 * 1024;
    struct Edit {
        std::size_t at, removed;
        std::string inserted;
    };
    const Edit edits[] = {
        {0, 0, "x"},
        {step - 1, 0, "y"},
        {step, 1, ""},
        {step + 1, 0, "é"},
        {2 * step - 3, 7, "zz"},
        {150 * 1024, 0, "a text of its own\n"},
        {step / 2, 3 * step, ""},
        {step / 2, 0, text.substr(0, 2 * step + 5)},
        {0, 1, ""},
    };
    rig.lay_out(text, false);
    for (const Edit& edit : edits) {
        std::string edited = text;
        edited.replace(std::min(edit.at, edited.size()), edit.removed, edit.inserted);
        text = std::move(edited);
        rig.lay_out(text, false);
        SCOPED_TRACE(edit.at);
        EXPECT_EQ(layouter.stamp_of(text), editor::hash_de(text));
        EXPECT_NE(layouter.tables_read_from(editor::hash_de(text)), nullptr);
        text.push_back(' ');
        rig.lay_out(text, false);
        EXPECT_EQ(layouter.stamp_of(text), editor::hash_de(text)) << "at the end";
    }
}

// A character's byte in the last laid-out text, found from its lines, is the one a walk over
// the text finds, past the text's end limited to it; none for another text's stamp, and none
// after a layout in source mode.
TEST(LayouterWithTables, FindsACharactersByteInTheTextItLaidOutLast) {
    TablesRig rig;
    BodyLayouter& layouter = rig.layouter;
    const std::string text = "ação 😀 | a |\n|---|\n| ü |\n\nfim\n";
    const std::uint64_t stamp = editor::hash_de(text);
    rig.lay_out(text, false);
    const std::size_t chars = editor::chars_to(text, text.size());
    for (std::size_t index = 0; index <= chars + 2; ++index) {
        EXPECT_EQ(layouter.laid_out_byte(stamp, index), editor::byte_of(text, index)) << index;
    }
    EXPECT_EQ(layouter.laid_out_byte(stamp + 1, 3), std::nullopt);
    rig.lay_out(text, true);
    EXPECT_EQ(layouter.laid_out_byte(stamp, 3), std::nullopt);
}

}  // namespace

namespace {

// Two laid-out texts alike paragraph by paragraph: places, sections, rows and glyphs.
::testing::AssertionResult same_galley(const gui::Galley& got, const gui::Galley& want) {
    const auto& a = got.paragraphs();
    const auto& b = want.paragraphs();
    if (a.size() != b.size()) {
        return ::testing::AssertionFailure() << a.size() << " paragraphs, want " << b.size();
    }
    const auto same_rows = [](const gui::Paragraph& p, const gui::Paragraph& q) {
        return std::ranges::equal(p.rows, q.rows, [](const gui::Row& r, const gui::Row& s) {
            return r.top == s.top && r.bottom == s.bottom && r.left == s.left &&
                   r.right == s.right && r.ends_with_newline == s.ends_with_newline &&
                   std::ranges::equal(
                       r.glyphs, s.glyphs, [](const gui::Glyph& g, const gui::Glyph& h) {
                           return g.chr == h.chr && g.x == h.x && g.advance == h.advance &&
                                  g.baseline == h.baseline && g.section == h.section &&
                                  g.glyph_index == h.glyph_index && g.visible == h.visible;
                       });
        });
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        const gui::Galley::Placed &p = a[i], &q = b[i];
        if (p.y != q.y || p.char_start != q.char_start || p.row_start != q.row_start ||
            p.byte_start != q.byte_start || p.paragraph->sections != q.paragraph->sections ||
            p.paragraph->height != q.paragraph->height || !same_rows(*p.paragraph, *q.paragraph)) {
            return ::testing::AssertionFailure()
                   << "paragraph " << i << " at byte " << q.byte_start << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

// The tables' grids and decorations the layouter drew against those of the pure pipeline.
::testing::AssertionResult same_drawing(const BodyLayouter& layouter,
                                        const editor_tabela::Resultado& want) {
    const auto got = layouter.grades();
    if (got.size() != want.grades().size()) {
        return ::testing::AssertionFailure()
               << got.size() << " grids, want " << want.grades().size();
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].colunas != want.grades()[i].colunas ||
            got[i].linhas != want.grades()[i].linhas) {
            return ::testing::AssertionFailure() << "grid " << i << " differs";
        }
    }
    const editor_tabela::Enfeites& a = layouter.enfeites();
    const editor_tabela::Enfeites& b = want.enfeites();
    if (a.alinhadas != b.alinhadas || a.em_grade != b.em_grade) {
        return ::testing::AssertionFailure() << "the tables' characters differ";
    }
    const auto same_underline = [](const editor_tabela::Sublinhado& u,
                                   const editor_tabela::Sublinhado& v) {
        return u.de == v.de && u.ate == v.ate && u.traco == v.traco;
    };
    if (!std::ranges::equal(a.sublinhados, b.sublinhados, same_underline)) {
        return ::testing::AssertionFailure() << "the underlines differ";
    }
    const auto same_cell = [](const editor_tabela::TextoCelula& c,
                              const editor_tabela::TextoCelula& d) {
        return c.posicao == d.posicao && c.texto->text() == d.texto->text();
    };
    if (!std::ranges::equal(a.textos, b.textos, same_cell)) {
        return ::testing::AssertionFailure() << "the wrapped cells differ";
    }
    return ::testing::AssertionSuccess();
}

// A note long enough for the engine to lay it out around each change, with aligned and wide
// tables between paragraphs: after every edit (inside a cell, outside the tables, across a
// table's edge, undone) and caret move, the layouter's laid-out text is the one the pure pipeline
// gives laid out from nothing, though the engine was told what changed instead of comparing.
// The tables given read from each text (as the note view gives them), or none given, so that
// the layouter reads each edited text's tables itself, from its reading of the text before.
class LongNoteWithTables : public ::testing::TestWithParam<bool> {};

// What the layouter laid out and drew equals a fresh run of the pure pipeline over the same text,
// tables and selection: the job, the drawing, and the galley laid out anew from that job.
void expect_a_fresh_run(gui::testing::Harness& pure, const BodyLayouter& layouter,
                        const gui::Galley& galley, const theme::Palette& palette,
                        std::string_view text, const std::vector<markdown::Table>& tables,
                        const Selection& selection, float wrap, std::size_t caret) {
    gui::GalleyRef fresh;
    pure.frame([&](gui::Context& ctx) {
        const LiveLayout live =
            editor::live_job(palette, text, {.size = 16, .selection = selection, .wrap = wrap});
        editor_tabela::CachePlano none;
        const editor_tabela::Resultado want =
            editor_tabela::layout(ctx, palette, live.job, text, tables, 16, wrap, none,
                                  editor_tabela::Intervalo{caret, caret});
        ASSERT_TRUE(same_job(galley.job(), want.galley->job()));
        ASSERT_TRUE(same_drawing(layouter, want));
        fresh = gui::layout(gui::text_engine(ctx).fonts(), want.galley->job(),
                            ctx.input().pixels_per_point);
    });
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(same_galley(galley, *fresh));
}

TEST_P(LongNoteWithTables, LaidOutAroundEachEditEqualsAFreshLayout) {
    const bool given = GetParam();
    gui::testing::Harness h, pure;
    BodyLayouter layouter;
    realce::Cache colouring;
    editor_tabela::CachePlano plans;
    const theme::Palette palette = theme::palette(true, 210);
    std::string text;
    for (int block = 0; block < 40; ++block) {
        text += "Parágrafo " + std::to_string(block) + " com **negrito** e `código`.\n\n";
        text += "| Ação | Atalho |\n|---|---:|\n| Nova nota " + std::to_string(block) +
                " | Ctrl+N |\n| Salvar | Ctrl+S |\n\n";
        text +=
            "| uma coluna bem larga | outra coluna bem larga | mais uma bem larga |\n"
            "|---|---|---|\n| a | b | c |\n\n";
    }
    const float wrap = 300;
    std::size_t caret = 0;
    std::vector<std::pair<std::string, std::size_t>> undo;
    const auto at = [&](std::string_view piece, int nth) {
        std::size_t byte = 0;
        for (int i = 0; i <= nth; ++i) byte = text.find(piece, i == 0 ? 0 : byte + 1);
        return editor::chars_to(text, byte);
    };
    const auto type = [&](std::size_t where, std::string_view piece) {
        undo.emplace_back(text, caret);
        text.insert(editor::byte_of(text, where), piece);
        caret = where + editor::chars_to(piece, piece.size());
    };
    const auto erase = [&](std::size_t from, std::size_t count) {
        undo.emplace_back(text, caret);
        const std::size_t start = editor::byte_of(text, from);
        text.erase(start, editor::byte_of(text, from + count) - start);
        caret = from;
    };
    const auto undo_last = [&] {
        std::tie(text, caret) = undo.back();
        undo.pop_back();
    };
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {"caret in a paragraph", [&] { caret = at("Parágrafo 20", 0) + 4; }},
        {"typed in a paragraph", [&] { type(caret, "x"); }},
        {"erased in a paragraph", [&] { erase(caret - 1, 1); }},
        {"typed inside an aligned cell", [&] { type(at("Nova nota 21", 0) + 4, "y"); }},
        {"a cell widened past its column", [&] { type(caret, " bem mais comprida agora"); }},
        {"undone", undo_last},
        {"undone again", undo_last},
        {"caret into a wide table", [&] { caret = at("| a | b | c |", 22) + 2; }},
        {"typed inside its cell", [&] { type(caret, "z"); }},
        {"caret out of it", [&] { caret = at("Parágrafo 30", 0); }},
        {"a row added after a table",
         [&] { type(at("| Salvar | Ctrl+S |", 25) + 19, "\n| Abrir | Ctrl+O |"); }},
        {"the line feed before a table erased", [&] { erase(at("| Ação", 26) - 1, 1); }},
        {"undone, the table back", undo_last},
        {"a pipe typed before a table's header", [&] { type(at("| Ação", 27), "|"); }},
        {"a separator broken", [&] { erase(at("|---|---:|", 28) + 1, 1); }},
        {"undone twice",
         [&] {
             undo_last();
             undo_last();
         }},
        {"a whole table cut",
         [&] {
             const std::size_t from = at("| Ação", 29);
             erase(from, at("Parágrafo 30", 0) - from);
         }},
        {"undone, the table pasted back", undo_last},
        {"typed at the very start", [&] { type(0, "# "); }},
        {"typed at the very end", [&] { type(editor::chars_to(text, text.size()), "fim |"); }},
    };
    ASSERT_GT(text.size(), 8u * 1024);
    std::size_t told = 0;
    const auto frame = [&](const Selection& selection,
                           std::shared_ptr<const std::vector<markdown::Table>> tables) {
        layouter.prepare(palette, 16, false, selection, {}, 0, colouring);
        layouter.prepare_tables(std::move(tables), editor::hash_de(text), plans);
        gui::GalleyRef galley;
        h.frame([&](gui::Context& ctx) {
            galley = layouter.layout(ctx, text, wrap);
            told = gui::text_engine(ctx).counts().changes_told;
        });
        return galley;
    };
    frame(Selection{0, 0}, nullptr);
    const std::size_t told_first = told;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const Selection selection{caret, caret};
        const auto tables =
            std::make_shared<const std::vector<markdown::Table>>(markdown::tables(text));
        const gui::GalleyRef galley = frame(selection, given ? tables : nullptr);
        if (!given) {
            const auto read = layouter.tables_read_from(editor::hash_de(text));
            ASSERT_NE(read, nullptr);
            ASSERT_EQ(*read, *tables);
        }
        expect_a_fresh_run(pure, layouter, *galley, palette, text, *tables, selection, wrap, caret);
    }
    EXPECT_EQ(told, told_first + steps.size());
}

INSTANTIATE_TEST_SUITE_P(LayouterWithTables, LongNoteWithTables, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Given" : "ReadHere"; });

// Tables of many rows, each over several of the layouter's pieces: an aligned one whose cells
// differ in width (with escaped pipes and bold), one of wide columns shown as a grid, and a header
// with its separator alone at a piece's end. Restyled piece by piece, each piece from the rows
// that reach it, the laid-out text and the drawing are those of the pure pipeline, as the caret
// and the edits move through the tables.
TEST(LayouterWithTables, TablesOverManyPiecesEqualAFreshLayout) {
    gui::testing::Harness h, pure;
    BodyLayouter layouter;
    realce::Cache colouring;
    editor_tabela::CachePlano plans;
    const theme::Palette palette = theme::palette(true, 210);
    std::string text = "Início.\n\n| nome | valor |\n|---|--:|\n";
    for (int row = 0; row < 150; ++row) {
        text += "| linha " + std::to_string(row) + (row % 7 == 0 ? " a\\|b" : "") + " | **" +
                std::string(static_cast<std::size_t>(row % 5), 'x') + "** |\n";
    }
    text +=
        "\nMeio.\n\n| uma coluna bem larga | outra coluna bem larga | mais uma bem larga |\n"
        "|---|:-:|---|\n";
    for (int row = 0; row < 140; ++row) {
        text += "| a " + std::to_string(row) + " | b | `c` |\n";
    }
    text += "\n";
    for (int line = 0; line < 60; ++line) text += "linha " + std::to_string(line) + "\n";
    text += "| só | cabeçalho |\n|---|---|\nfim";
    const float wrap = 300;
    const auto at = [&](std::string_view piece) {
        return editor::chars_to(text, text.find(piece));
    };
    struct Step {
        const char* what;
        std::function<std::size_t()> caret;  // after the step's edit, if any
    };
    const std::vector<Step> steps = {
        {"no edit, the caret at the start", [&] { return std::size_t{0}; }},
        {"the caret in the aligned table's middle", [&] { return at("linha 80 ") + 3; }},
        {"typed in its cell",
         [&] {
             text.insert(text.find("linha 80 ") + 3, "yy");
             return at("linyyha 80") + 5;
         }},
        {"a row's cell widened past its column",
         [&] {
             text.insert(text.find("linha 120 ") + 9, " bem mais comprida agora");
             return at("Meio");
         }},
        {"the caret into the grid table", [&] { return at("| a 70 |") + 3; }},
        {"the caret out to the end", [&] { return editor::chars_to(text, text.size()); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::size_t caret = step.caret();
        const Selection selection{caret, caret};
        const auto tables =
            std::make_shared<const std::vector<markdown::Table>>(markdown::tables(text));
        ASSERT_EQ(tables->size(), 3u);
        layouter.prepare(palette, 16, false, selection, {}, 0, colouring);
        layouter.prepare_tables(tables, editor::hash_de(text), plans);
        gui::GalleyRef galley;
        h.frame([&](gui::Context& ctx) { galley = layouter.layout(ctx, text, wrap); });
        ASSERT_GE(galley->pieces().size(), 5u);
        expect_a_fresh_run(pure, layouter, *galley, palette, text, *tables, selection, wrap, caret);
    }
}

}  // namespace
