// The modal layer: the picker's keys as a table of cases, the rows of its four modes and their
// memo, and the host driven through App on a fake shell (the backdrop, the focus, each mode's
// answer turned into actions), with the frame's close request and the desktop's chooser.
#include "ui_modals.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "app_fixture.h"
#include "app_paths.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets.h"
#include "search.h"

namespace {

namespace fs = std::filesystem;
using app::Action;
using app::App;
using app::Cmd;
using gui::Key;
using ui_modals::Pick;
using ui_modals::PickResult;
namespace acoes = app::acoes;
namespace modais = app::modais;

constexpr gui::Modifiers none{};
constexpr gui::Modifiers ctrl{.ctrl = true};
constexpr gui::Modifiers shift{.shift = true};
constexpr gui::Modifiers ctrl_shift{.ctrl = true, .shift = true};
constexpr gui::Modifiers alt{.alt = true};

// The press alone, without a release; the picker's keys act on the press.
gui::Event press(Key key, gui::Modifiers mods = none) {
    return gui::event::Key{.key = key, .pressed = true, .repeat = false, .modifiers = mods};
}

// Label and value are the same text and the detail is empty, so an expected result can be written
// with the name that identifies the row.
std::vector<Pick> rows_named(std::initializer_list<const char*> values) {
    std::vector<Pick> rows;
    for (const char* v : values) rows.push_back({v, "", v});
    return rows;
}

PickResult picked(std::string value, bool new_tab) {
    return {PickResult::Pick{std::move(value), new_tab}};
}
PickResult created(std::string name) {
    return {PickResult::Create{std::move(name)}};
}
// The two outcomes that carry no data, kept as constants for the table of cases.
const PickResult nothing{PickResult::Nothing{}};
const PickResult cancelled{PickResult::Cancel{}};

// ---- Keys

TEST(PickerKeys, ATableOfPresses) {
    // `presses` arrive together in one frame. `selected` is the row before them and
    // `selected_after` the row that must be left, also in the cases where no key moves it.
    struct Case {
        const char* what;
        std::size_t rows;
        std::size_t selected;
        std::vector<gui::Event> presses;
        std::size_t selected_after;
        PickResult result;
    };
    // The order of precedence shows in the mixed cases: Escape beats Enter, and creating beats
    // picking. The arrows wrap, so Down on row 2 of 3 gives 0, and a row past the end is brought
    // back first, so Enter with 9 of 3 picks row 2, "c".
    const Case cases[] = {
        {"down on the last row gives the first", 3, 2, {press(Key::ArrowDown)}, 0, nothing},
        {"up on the first gives the last", 3, 0, {press(Key::ArrowUp)}, 2, nothing},
        {"one row stays", 1, 0, {press(Key::ArrowDown), press(Key::ArrowUp)}, 0, nothing},
        {"two presses move twice",
         4,
         0,
         {press(Key::ArrowDown), press(Key::ArrowDown)},
         2,
         nothing},
        {"down with shift still moves", 3, 0, {press(Key::ArrowDown, shift)}, 1, nothing},
        {"down with ctrl is not the picker's", 3, 0, {press(Key::ArrowDown, ctrl)}, 0, nothing},
        {"enter picks the selected row", 3, 1, {press(Key::Enter)}, 1, picked("b", false)},
        {"enter with alt still picks", 3, 1, {press(Key::Enter, alt)}, 1, picked("b", false)},
        {"a row past the end is the last", 3, 9, {press(Key::Enter)}, 2, picked("c", false)},
        {"ctrl+enter picks in a new tab", 3, 0, {press(Key::Enter, ctrl)}, 0, picked("a", true)},
        {"ctrl+shift+enter is ctrl+enter only",
         3,
         0,
         {press(Key::Enter, ctrl_shift)},
         0,
         picked("a", true)},
        {"ctrl+enter and shift+enter together create",
         3,
         0,
         {press(Key::Enter, ctrl), press(Key::Enter, shift)},
         0,
         created("nota nova")},
        {"shift+enter creates when rows match",
         3,
         0,
         {press(Key::Enter, shift)},
         0,
         created("nota nova")},
        {"enter on an empty list creates", 0, 0, {press(Key::Enter)}, 0, created("nota nova")},
        {"ctrl+enter on an empty list creates, no tab",
         0,
         0,
         {press(Key::Enter, ctrl)},
         0,
         created("nota nova")},
        {"escape cancels", 3, 0, {press(Key::Escape)}, 0, cancelled},
        {"escape with enter cancels", 3, 0, {press(Key::Enter), press(Key::Escape)}, 0, cancelled},
        {"escape with ctrl is not the picker's", 3, 0, {press(Key::Escape, ctrl)}, 0, nothing},
        {"the arrows on an empty list leave the row", 0, 5, {press(Key::ArrowDown)}, 5, nothing},
        {"a row past the end comes back", 2, 7, {}, 1, nothing},
    };
    // Four rows, the most a case asks for: first(c.rows) must not ask for more than the vector
    // holds.
    const std::vector<Pick> all = rows_named({"a", "b", "c", "d"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, because pick_keys takes the presses it uses out of the list.
        gui::Events events(c.presses);
        std::size_t selected = c.selected;
        const auto rows = std::span(all).first(c.rows);
        // The query has spaces around it on purpose. A created name comes back as "nota nova", so
        // pick_keys trims it and keeps the space in the middle.
        const ui_modals::PickKeys keys =
            ui_modals::pick_keys(events, "  nota nova ", selected, rows);
        // pick_keys changes the row through its argument. Row 7 of 2 becomes 1 even without a
        // press, while an empty list has no row to go to and leaves 5 as it was.
        EXPECT_EQ(selected, c.selected_after);
        EXPECT_EQ(keys.result, c.result);
    }
}

TEST(PickerKeys, WhatThePickerReadsIsConsumedAndTheRestIsLeft) {
    // Five presses in one frame. Down, Ctrl+Enter and the plain Escape belong to the picker;
    // Ctrl+Escape and A do not, and must remain for whoever reads the events next, in the order
    // they came.
    gui::Events events({press(Key::ArrowDown), press(Key::Enter, ctrl), press(Key::Escape, ctrl),
                        press(Key::A), press(Key::Escape)});
    std::size_t selected = 0;
    const std::vector<Pick> rows = rows_named({"a", "b"});
    const ui_modals::PickKeys keys = ui_modals::pick_keys(events, "", selected, rows);
    // The Down press makes the picker ask for its list to be scrolled, so that a row reached by
    // key can be brought into view.
    EXPECT_TRUE(keys.scroll);
    std::vector<Key> left;
    events.for_each([&](gui::EventRef, const gui::Event& e) {
        // std::get throws on another kind of event, which cannot happen here since just key
        // presses were put in.
        left.push_back(std::get<gui::event::Key>(e).key);
    });
    EXPECT_EQ(left, (std::vector<Key>{Key::Escape, Key::A}));
}

// ---- Place

// The picker hangs from the middle of the window's top edge, 80 down, at its own width, in the
// very frame drawn at a new window size (and in the first frame ever), not from the size it
// had the frame before.
TEST(PickerPlace, CentredAtItsWidthInTheFirstFrameOfEachWindowSize) {
    gui::RecordingTextures textures;
    gui::Context ctx{textures};
    const theme::Palette palette = theme::palette(true, 0);
    const std::vector<Pick> rows = rows_named({"a", "b", "c"});
    std::string query;
    std::size_t selected = 0;
    double time = 0;
    // Each width gets a single frame, so a place worked out from the frame before would show at
    // once. The steps go both down and up, and the width 1000 comes back at the end.
    for (const float w : {1000.0f, 500.0f, 1400.0f, 760.0f, 640.0f, 1000.0f}) {
        const gui::Rect screen{{0, 0}, {w, 700}};
        // The time grows by 0.1 s in each round, as it would between real frames.
        ctx.begin_frame({.time = time += 0.1, .screen = screen});
        ui_modals::picker(ctx, palette, "Buscar", "", query, selected, rows, false);
        ctx.end_frame();
        const std::optional<gui::Rect> area = ctx.area_rect(ui_modals::ID_PICKER);
        ASSERT_TRUE(area) << w;
        // 60 less than the window, up to 700: a window of 500 gives 440 and one of 640 gives 580.
        // At 760 the two limits meet, and at 1000 and 1400 the width stays at 700.
        const float width = std::min(w - 60, 700.0f);
        EXPECT_FLOAT_EQ(area->width(), width) << w;
        EXPECT_FLOAT_EQ(area->center().x, w / 2) << w;
        EXPECT_FLOAT_EQ(area->min.y, 80) << w;
    }
}

// ---- Rows

vault::EntryMap table(std::initializer_list<const char*> files,
                      std::initializer_list<const char*> folders = {}) {
    // Builds the map of a vault in memory, without touching the disk. The folders are marked as
    // such and have to be listed explicitly; a file's path does not add its parents.
    vault::EntryMap entries;
    for (const char* f : files) entries.emplace(f, vault::Entry{});
    for (const char* f : folders) entries.emplace(f, vault::Entry{.is_dir = true});
    return entries;
}

// Reduces rows to what identifies them and keeps their order, which is what these tests compare.
std::vector<std::string> values(const std::vector<Pick>& rows) {
    std::vector<std::string> out;
    for (const Pick& r : rows) out.push_back(r.value);
    return out;
}

TEST(SwitcherRows, AnEmptyQueryListsTheRecentFirstThenByPath) {
    const vault::EntryMap entries = table(
        {"b.md", "a.md", "Projetos/Plano.md", "Anexos/foto.png", "c.md"}, {"Projetos", "Anexos"});
    // The history has a file that no longer exists and a repeated one. The first must give no row
    // and the second just one, at the place of its first mention.
    const std::vector<std::string> recent = {"c.md", "Projetos/Plano.md", "sumido.md", "c.md"};
    // After the recent ones the rest follow in byte order, where capitals come before small
    // letters: "Anexos/foto.png" goes before "a.md". The two folders give no row.
    const std::vector<Pick> rows = ui_modals::switcher_rows(entries, recent, "");
    EXPECT_EQ(values(rows), (std::vector<std::string>{"c.md", "Projetos/Plano.md",
                                                      "Anexos/foto.png", "a.md", "b.md"}));
    // The label is the file name without ".md" and the detail is its folder; other extensions are
    // kept in the label.
    EXPECT_EQ(rows[1], (Pick{"Plano", "Projetos", "Projetos/Plano.md"}));
    EXPECT_EQ(rows[2], (Pick{"foto.png", "Anexos", "Anexos/foto.png"})) << "its extension shows";
    EXPECT_EQ(rows[0].detail, "") << "a file at the root has no folder";
}

TEST(SwitcherRows, TheBestScoreFirstThenRecencyThenPath) {
    const vault::EntryMap entries =
        table({"plano.md", "x/plano.md", "planos antigos.md", "nada.md"});
    const std::vector<std::string> recent = {"x/plano.md"};
    const std::vector<Pick> rows = ui_modals::switcher_rows(entries, recent, "plano");
    // "nada.md" does not match the query and is left out, so three of the four files remain.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back().value, "planos antigos.md");
    // The two plain names score alike whatever their folder: the recent one wins.
    const auto s1 = search::fuzzy("plano", "plano");
    const auto s2 = search::fuzzy("plano", "x/plano");
    // The expected order follows from what the scorer really gives, so this test need not know its
    // numbers: with equal scores recency decides, otherwise the higher score does.
    if (s1 == s2) {
        EXPECT_EQ(values(rows)[0], "x/plano.md");
    } else {
        EXPECT_EQ(values(rows)[0], *s1 > *s2 ? "plano.md" : "x/plano.md");
    }
}

TEST(SwitcherRows, OnlyAnExactLowerCaseMdIsLeftOutOfTheMatch) {
    // "md" matches a path only through its extension when that is not a lower-case ".md".
    const vault::EntryMap entries = table({"a.md", "b.MD", "c.mdx"});
    // "a.md" is compared as "a", which has no "md" in it. "b.MD" and "c.mdx" keep their extensions
    // and match through them.
    EXPECT_EQ(values(ui_modals::switcher_rows(entries, {}, "md")),
              (std::vector<std::string>{"b.MD", "c.mdx"}));
}

TEST(SwitcherRows, AtMostSixtyWithTheOrderOfAFullSort) {
    vault::EntryMap entries;
    // The folder number is the note's number modulo 7, which makes the order by path differ from
    // the order by note number.
    for (int i = 0; i < 500; ++i)
        entries.emplace(fmt::format("pasta {}/nota {:03}.md", i % 7, i), vault::Entry{});
    // Both names exist in the map: 10 % 7 is 3 and 497 % 7 is 0. They differ in whether the query
    // finds a close match, so recency has to give way to the score.
    const std::vector<std::string> recent = {"pasta 3/nota 010.md", "pasta 0/nota 497.md"};
    const std::vector<Pick> rows = ui_modals::switcher_rows(entries, recent, "nota 1");
    // Far more than 60 notes match, so the limit is reached and the choice of which 60 stay is put
    // to the test.
    ASSERT_EQ(rows.size(), 60u);
    // The same order as scoring everything and sorting it all.
    struct Full {
        std::int32_t score;
        std::size_t rank;
        std::string path;
    };
    std::vector<Full> all;
    for (const auto& [path, entry] : entries) {
        // Taking three characters off removes ".md", which each path in this map ends in. The
        // folder stays part of the text that is scored.
        const auto score = search::fuzzy("nota 1", path.substr(0, path.size() - 3));
        if (!score) continue;
        // The rank is the position in the history. SIZE_MAX stands for not being there, which puts
        // such notes after the recent ones when the scores are equal.
        const auto at = std::find(recent.begin(), recent.end(), path);
        all.push_back(
            {*score, at == recent.end() ? SIZE_MAX : std::size_t(at - recent.begin()), path});
    }
    // The scores change sides between the two tuples, so they sort from high to low, while rank
    // and path sort from low to high.
    std::ranges::sort(all, [](const Full& a, const Full& b) {
        return std::tie(b.score, a.rank, a.path) < std::tie(a.score, b.rank, b.path);
    });
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].value, all[i].path) << i;
}

TEST(PaletteRows, TheTableWithItsShortcutsInBrackets) {
    const std::vector<Pick> rows = ui_modals::palette_rows("");
    // One row for each command of the table. The value is the command's position as text, and this
    // is what the picker later hands back when a row is chosen.
    ASSERT_EQ(rows.size(), 64u);
    EXPECT_EQ(rows[0], (Pick{"Criar nova nota      [Ctrl+N]", "", "0"}));
    EXPECT_EQ(rows[1], (Pick{"Arquivos: criar nova pasta", "", "1"}));
    EXPECT_EQ(rows[63].value, "63");
    // A row of a filtered list keeps its own shortcut in the label; a query that nothing matches
    // gives an empty list and not the whole table.
    const std::vector<Pick> found = ui_modals::palette_rows("terminal");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].label, "Terminal: mostrar, focar ou esconder      [Ctrl+J]");
    EXPECT_TRUE(ui_modals::palette_rows("zzzz").empty());
}

TEST(PaletteRows, OnlyAPositionOfTheTableRuns) {
    // The text must be a whole number from 0 to 63 and nothing else. 64 is one past the end, "1a"
    // and " 1" have extra characters, and the long one does not fit in 64 bits.
    const std::pair<const char*, std::optional<std::size_t>> cases[] = {
        {"0", 0},
        {"63", 63},
        {"64", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"1a", std::nullopt},
        {" 1", std::nullopt},
        {"abc", std::nullopt},
        {"99999999999999999999999", std::nullopt}};
    for (const auto& [text, position] : cases) {
        EXPECT_EQ(ui_modals::palette_position(text), position) << text;
    }
}

TEST(MoveRows, TheRootFirstAndNeverTheMovedFolderOrInsideIt) {
    const vault::EntryMap entries =
        table({"Notas/a.md"}, {"Notas", "Projetos", "Projetos/Velhos", "Projetos2", "Zeta"});
    // A folder cannot go into itself or below itself, so "Projetos" and "Projetos/Velhos" are left
    // out. "Projetos2" begins with the same letters but is a folder beside it; comparing the
    // beginning without the slash would lose it.
    EXPECT_EQ(values(ui_modals::move_rows(&entries, "Projetos", "")),
              (std::vector<std::string>{"", "Notas", "Projetos2", "Zeta"}));
    // The root's value is the empty text, to which the file name is joined without a slash when
    // the move is made.
    const std::vector<Pick> rows = ui_modals::move_rows(&entries, "Notas/a.md", "");
    EXPECT_EQ(rows[0], (Pick{"/ (raiz do cofre)", "", ""}));
    EXPECT_EQ(values(ui_modals::move_rows(&entries, "Notas/a.md", "proj")),
              (std::vector<std::string>{"Projetos", "Projetos/Velhos", "Projetos2"}))
        << "a query the root does not pass";
    // Without a vault's entries the root is still offered, so the list is not empty.
    EXPECT_EQ(values(ui_modals::move_rows(nullptr, "a.md", "")), (std::vector<std::string>{""}));
}

TEST(MoveRows, AtMostAHundred) {
    vault::EntryMap entries;
    for (int i = 0; i < 150; ++i)
        entries.emplace(fmt::format("p{:03}", i), vault::Entry{.is_dir = true});
    // The root counts as one of the hundred: it is row 0, p000 is row 1, and so row 99 is p098.
    const std::vector<Pick> rows = ui_modals::move_rows(&entries, "x.md", "");
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows[99].value, "p098");
}

TEST(TemplateRows, TheStemWithItsFolderInTheirOrder) {
    // Given out of alphabetical order on purpose: "Reunião" stays before "Dia", so the rows follow
    // the order of the list they are made from.
    const std::vector<std::string> templates = {"Modelos/Reunião.md", "Modelos/Diário/Dia.md"};
    EXPECT_EQ(ui_modals::template_rows(templates, ""),
              (std::vector<Pick>{{"Reunião", "Modelos", "Modelos/Reunião.md"},
                                 {"Dia", "Modelos/Diário", "Modelos/Diário/Dia.md"}}));
    // The query is in small letters and finds "Dia". It is compared with the file's stem, so the
    // folder's name cannot bring a template in.
    EXPECT_EQ(values(ui_modals::template_rows(templates, "dia")),
              (std::vector<std::string>{"Modelos/Diário/Dia.md"}));
    EXPECT_TRUE(ui_modals::template_rows(templates, "modelos").empty()) << "the stem alone";
}

TEST(RowMemo, RebuiltOnlyWhenWhatTheRowsComeFromChanges) {
    ui_modals::MemoLinhas memo;
    // Each build writes its own number into the label, so the label tells which build the returned
    // rows come from.
    int builds = 0;
    std::vector<std::string> recent = {"a.md"};
    const auto build = [&] {
        ++builds;
        return std::vector<Pick>{{std::to_string(builds), "", ""}};
    };
    // The second call has the same dependencies and must give build 1 again without calling
    // `build`.
    ui_modals::Dependencias deps{.modo = 0, .query = "x", .recentes = recent};
    EXPECT_EQ(memo.linhas(deps, build)[0].label, "1");
    EXPECT_EQ(memo.linhas(deps, build)[0].label, "1");
    deps.query = "xy";
    memo.linhas(deps, build);
    recent.push_back("b.md");
    deps.recentes = recent;
    memo.linhas(deps, build);
    deps.modo = 3;
    memo.linhas(deps, build);
    deps.extra = "Projetos";
    memo.linhas(deps, build);
    // The first call is one build, and the changes of query, history, mode and extra text add one
    // each: 1 + 4 = 5. Repeating a call between them would add none.
    EXPECT_EQ(builds, 5);
    memo.linhas(deps, build);
    // Forgetting drops the kept rows, so the next call builds although the dependencies are the
    // same. The call just before it did not, which makes six and not seven.
    memo.esquecer();
    memo.linhas(deps, build);
    EXPECT_EQ(builds, 6);
}

TEST(TemplateFolder, CleanFolderTable) {
    // Backslashes count as slashes, each part loses its outer spaces, and empty parts, "." and
    // ".." are dropped. The ".." is not resolved: "a//./../b" gives "a/b" and not "b", and "../.."
    // leaves nothing, so the result cannot climb out of the vault.
    const std::pair<const char*, const char*> cases[] = {
        {"Modelos", "Modelos"},
        {"\\Diário\\", "Diário"},
        {" a / b ", "a/b"},
        {"a//./../b", "a/b"},
        {"", ""},
        {"../..", ""},
        {"Notas\\ Dia ", "Notas/Dia"},
    };
    for (const auto& [typed, clean] : cases) EXPECT_EQ(app::clean_folder(typed), clean) << typed;
}

// ---- The host, through App

// Answers as told and keeps what it was asked.
class FakeChooser final : public platform::Chooser {
public:
    std::expected<void, std::string> start(const platform::ChooserRequest& request) override {
        // Kept before the refusal is looked at, so a request that is refused is recorded too.
        requests.push_back(request);
        if (refusal) return std::unexpected(*refusal);
        return {};
    }
    std::optional<platform::ChooserAnswer> poll() override { return answer; }
    platform::ChooserAnswer wait() override {
        // Counted so that a test can tell whether the app waited for an answer at all; after a
        // refused start it must not.
        ++waits;
        return answer;
    }

    std::vector<platform::ChooserRequest> requests;
    // While this holds a text, start fails with it; empty means the chooser starts.
    std::optional<std::string> refusal;
    // As it is built, without a chosen path, it plays the part of a user who cancelled.
    platform::ChooserAnswer answer;
    int waits = 0;
};

class Host : public AppTest {
protected:
    void SetUp() override {
        start({.screenshot = dir / "shot.png"});
        auto fake = std::make_unique<FakeChooser>();
        // The plain pointer is taken before the ownership moves to the app. It stays valid for as
        // long as the app keeps this chooser.
        chooser = fake.get();
        app->seletor = std::move(fake);
    }
    // The files are written before the vault is opened, because opening reads the tree. A test
    // that adds files afterwards has to open it again or call rescan. "Velhos" and "Modelos" start
    // out empty.
    void open_vault() {
        fs::create_directories(dir / "cofre/Projetos/Velhos");
        fs::create_directories(dir / "cofre/Modelos");
        dir.write("cofre/a.md", "# A");
        dir.write("cofre/b.md", "# B");
        dir.write("cofre/Projetos/c.md", "# C");
        app->vault = vault::Vault::open(dir / "cofre").value();
    }
    // Queues the events and runs a whole frame of the app, so actions queued by a dialog are
    // already carried out when it returns.
    void frame_with(std::initializer_list<gui::Event> events) {
        for (const gui::Event& e : events) shell.push(e);
        frame();
    }
    // Runs the modal layer by itself. Nothing carries out the actions here, so a test can see what
    // was queued, and has to clear the queue before its next case.
    void host_frame(std::initializer_list<gui::Event> events) {
        for (const gui::Event& e : events) shell.push(e);
        runner.frame([this](gui::Context& ctx) { app->ui_modals(ctx); });
    }
    // The move, the press and the release arrive in one frame, so the frame in which a click
    // counts is known exactly.
    void click(gui::Vec2 at) {
        frame_with({gui::event::PointerMoved{at},
                    gui::event::PointerButton{at, gui::PointerButton::Primary, true},
                    gui::event::PointerButton{at, gui::PointerButton::Primary, false}});
    }
    // Gives the picker state of whichever modal is open, chosen at compile time by whether the
    // type has a `picker`. A modal without one throws, which fails the test; a modal must be open,
    // since the optional is read without a check.
    app::PickerState& picker() {
        return std::visit(
            [](auto& m) -> app::PickerState& {
                if constexpr (requires { m.picker; }) {
                    return m.picker;
                } else {
                    throw std::logic_error("no picker open");
                }
            },
            *app->modal);
    }
    std::vector<std::string> toast_texts() const {
        std::vector<std::string> texts;
        for (const app::Toast& t : app->toasts) texts.push_back(t.texto);
        return texts;
    }

    FakeChooser* chooser = nullptr;
};

constexpr gui::Vec2 corner{10, 590};  // on the backdrop, far from any dialog

TEST_F(Host, TheBackdropClosesADialogButNotInItsFirstFrame) {
    app->set_modal(modais::Help{});
    // The dialog was set just before, so this click falls in its first frame. A click that opened
    // a dialog must not close it as well.
    click(corner);
    ASSERT_TRUE(app->modal) << "a click in the frame that opened it";
    EXPECT_FALSE(app->modal_aberto) << "the one-shot flag is read";
    // The same click one frame later closes it, and closing queues no action.
    click(corner);
    EXPECT_FALSE(app->modal);
    EXPECT_TRUE(app->actions.empty());
}

TEST_F(Host, TheBackdropIsThePickersCancelAndTheFieldLetsGoOfTheKeys) {
    open_vault();
    app->run_cmd(context, Cmd::QuickSwitcher);
    // For a picker too, the first frame ignores the backdrop and is used to give the query field
    // the focus.
    click(corner);
    ASSERT_TRUE(app->modal);
    frame_with({gui::event::Text{"pla"}});
    EXPECT_EQ(picker().query, "pla");
    EXPECT_TRUE(context.focused()) << "the query field takes the keys";
    click(corner);
    EXPECT_FALSE(app->modal);
    EXPECT_TRUE(app->actions.empty());
    EXPECT_FALSE(context.focused());
    // Typing after the close must reach no field and bring nothing back; a focus that was left
    // behind would go on taking the keys.
    frame_with({gui::event::Text{"x"}});
    EXPECT_FALSE(app->modal);
}

TEST_F(Host, EscapeClosesAndNoFieldKeepsTheFocus) {
    app->set_modal(modais::CommandPicker{});
    // The first frame gives the field the focus, so the check after Escape is about giving it up
    // and not about never having had it.
    frame();
    EXPECT_TRUE(context.focused());
    frame_with({press(Key::Escape)});
    EXPECT_FALSE(app->modal);
    EXPECT_FALSE(context.focused());
}

TEST_F(Host, AnOpenDropDownClosesWhenAModalOpens) {
    const gui::Id list = gui::combo_popup_id("ordem");
    gui::open_popup(context, list);
    // A plain frame first, to show that the list stays open by itself and that the dialog is what
    // closes it below.
    frame();
    ASSERT_TRUE(gui::is_popup_open(context, list));
    app->set_modal(modais::Help{});
    frame();
    EXPECT_FALSE(gui::is_popup_open(context, list));
}

// The host alone in a frame, so that the actions it queues are still there to be seen.
TEST_F(Host, TheSwitcherOpensPicksAndCreates) {
    open_vault();
    // Makes "b.md" the first row of an empty query; the file shown in the tab then becomes the
    // `from` of each link the picker queues.
    app->recent = {"b.md"};
    app->tabs.edit(0).view = app::FileView{"Projetos/c.md"};
    app->run_cmd(context, Cmd::QuickSwitcher);
    host_frame({});
    // b.md (recent), then by path in byte order: Projetos/c.md, a.md.
    host_frame({press(Key::ArrowDown), press(Key::ArrowDown), press(Key::Enter)});
    EXPECT_FALSE(app->modal);
    ASSERT_EQ(app->actions.size(), 1u);
    // std::get throws if another kind of action was queued, so this line checks the kind as well.
    const auto& open = std::get<acoes::Open>(app->actions[0]);
    EXPECT_EQ(open.path, "a.md");
    EXPECT_FALSE(open.new_tab);

    // `queued` empty means that the key must do nothing: no action, and the picker stays open.
    const struct {
        const char* typed;
        gui::Event key;
        std::optional<Action> queued;
    } cases[] = {
        {"", press(Key::Enter, ctrl), acoes::Open{"b.md", true}},
        {"proj c", press(Key::Enter, shift), acoes::OpenLink{"proj c", "Projetos/c.md", false}},
        {"  nova nota ", press(Key::Enter), acoes::OpenLink{"nova nota", "Projetos/c.md", false}},
        {"", press(Key::Enter, shift), std::nullopt},
        {"   ", press(Key::Enter, shift), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The queue is not run by host_frame, and the last cases leave their picker open, so both
        // are cleared to start each case alike.
        app->actions.clear();
        app->modal.reset();
        app->run_cmd(context, Cmd::QuickSwitcher);
        // The text and the key go in separate frames, so the rows already belong to the typed
        // query when the key is read. "proj c" with Shift creates although a row matches, and "
        // nova nota " creates with plain Enter because none does.
        host_frame({gui::event::Text{c.typed}});
        host_frame({c.key});
        EXPECT_EQ(app->modal.has_value(), !c.queued) << "an empty name keeps it open";
        ASSERT_EQ(app->actions.size(), c.queued ? 1u : 0u);
        if (!c.queued) continue;
        if (const auto* want = std::get_if<acoes::Open>(&*c.queued)) {
            const auto& got = std::get<acoes::Open>(app->actions[0]);
            EXPECT_EQ(got.path, want->path);
            EXPECT_EQ(got.new_tab, want->new_tab);
        } else {
            // A created note travels as a link to its trimmed name, from the file in the tab: "
            // nova nota " arrives as "nova nota".
            const auto& want_link = std::get<acoes::OpenLink>(*c.queued);
            const auto& got = std::get<acoes::OpenLink>(app->actions[0]);
            EXPECT_EQ(got.target, want_link.target);
            EXPECT_EQ(got.from, want_link.from);
            EXPECT_FALSE(got.new_tab);
        }
    }
}

TEST_F(Host, TypingTakesTheFirstRowAndAStillPointerLeavesTheKeyboardsRow) {
    open_vault();
    for (int i = 0; i < 12; ++i) dir.write(fmt::format("cofre/nota {:02}.md", i), "");
    // Opened again because the twelve notes were written after the first opening. They make the
    // list long enough for the pointer and the arrows to have rows to move through.
    app->vault = vault::Vault::open(dir / "cofre").value();
    app->run_cmd(context, Cmd::QuickSwitcher);
    host_frame({});
    host_frame({press(Key::ArrowDown), press(Key::ArrowDown)});
    EXPECT_EQ(picker().row, 2u);
    // The rows change with the query, so the old position would point at some other note; going
    // back to row 0 selects the best match.
    host_frame({gui::event::Text{"n"}});
    EXPECT_EQ(picker().row, 0u) << "typing resets the row";
    // The pointer moved onto a row takes it; resting there, it gives way to the arrows.
    host_frame({gui::event::PointerMoved{{400, 320}}});
    host_frame({gui::event::PointerMoved{{400, 330}}});
    // Which row lies under the pointer depends on the row height, so it is read instead of being
    // written down.
    const std::size_t hovered = picker().row;
    EXPECT_GT(hovered, 0u);
    // The pointer still rests on `hovered`. If resting counted as pointing, the row would fall
    // back to it in each frame and the second Down could not reach hovered + 2.
    host_frame({press(Key::ArrowDown)});
    EXPECT_EQ(picker().row, hovered + 1);
    host_frame({press(Key::ArrowDown)});
    EXPECT_EQ(picker().row, hovered + 2);
}

TEST_F(Host, AClickOnARowPicksItInANewTabWithCtrl) {
    open_vault();
    for (int i = 0; i < 12; ++i) dir.write(fmt::format("cofre/nota {:02}.md", i), "");
    app->vault = vault::Vault::open(dir / "cofre").value();
    app->run_cmd(context, Cmd::QuickSwitcher);
    host_frame({gui::event::PointerMoved{{400, 320}}});
    // The second position is ten below the first, so the picker sees the pointer move over the
    // list and takes the row under it.
    host_frame({gui::event::PointerMoved{{400, 330}}});
    const std::size_t row = picker().row;
    EXPECT_GT(row, 0u);
    // Built by the same function from the same entries and history as the picker's own rows, so
    // the row's index leads to the path that has to be opened.
    const auto rows = ui_modals::switcher_rows(app->vault->entries(), app->recent, "");
    // Ctrl is set in the shell's state and in the button events, as it is with a real keyboard, so
    // it is seen wherever the picker reads it.
    shell.set_modifiers(ctrl);
    host_frame({gui::event::PointerButton{{400, 330}, gui::PointerButton::Primary, true, ctrl},
                gui::event::PointerButton{{400, 330}, gui::PointerButton::Primary, false, ctrl}});
    ASSERT_EQ(app->actions.size(), 1u);
    const auto& open = std::get<acoes::Open>(app->actions[0]);
    EXPECT_EQ(open.path, rows[row].value);
    EXPECT_TRUE(open.new_tab);
}

TEST_F(Host, ThePaletteRunsTheChosenRowsCommand) {
    open_vault();
    app->run_cmd(context, Cmd::CommandPalette);
    host_frame({gui::event::Text{"paleta de comandos"}});
    // Shift+Enter asks to create, which has no meaning in the list of commands, so the picker
    // neither closes nor queues anything.
    host_frame({press(Key::Enter, shift)});
    EXPECT_TRUE(app->modal) << "nothing to create: it stays";
    host_frame({press(Key::Enter)});
    EXPECT_FALSE(app->modal);
    ASSERT_EQ(app->actions.size(), 1u);
    // The row's value, a position in the table, has been turned back into its command. It is
    // queued and not yet run, which is why no new picker is open.
    EXPECT_EQ(std::get<acoes::Command>(app->actions[0]).cmd, Cmd::CommandPalette);
}

TEST_F(Host, TheMovePickerRenamesIntoTheChosenFolder) {
    open_vault();
    // The new path is the chosen folder, a slash and the moved file's own name. The root's value
    // is empty, so "Projetos/c.md" becomes "c.md" without a leading slash.
    const struct {
        const char* moved;
        const char* typed;
        const char* renamed_to;
    } cases[] = {
        {"Projetos/c.md", "", "c.md"},  // the root, first
        {"a.md", "velhos", "Projetos/Velhos/a.md"},
        {"Projetos/c.md", "projetos", "Projetos/c.md"},  // its own folder: the same path
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        app->actions.clear();
        app->run_action(context, acoes::Move{c.moved});
        host_frame({gui::event::Text{c.typed}});
        // A move cannot create a folder, so Shift+Enter leaves the picker open for the plain Enter
        // after it.
        host_frame({press(Key::Enter, shift)});
        ASSERT_TRUE(app->modal) << "nothing to create";
        host_frame({press(Key::Enter)});
        EXPECT_FALSE(app->modal);
        ASSERT_EQ(app->actions.size(), 1u);
        const auto& rename = std::get<acoes::RenamePath>(app->actions[0]);
        // The last case queues a rename to the same path; the picker does not filter it out.
        EXPECT_EQ(rename.old_path, c.moved);
        EXPECT_EQ(rename.new_path, c.renamed_to);
    }
}

TEST_F(Host, TheTemplateChooserNeedsTemplates) {
    open_vault();
    // The folder "Modelos" exists but is empty. The command then opens no chooser with an empty
    // list, but says where templates are looked for.
    app->run_cmd(context, Cmd::InsertTemplate);
    EXPECT_FALSE(app->modal);
    EXPECT_EQ(toast_texts(),
              std::vector<std::string>{
                  "Nenhum modelo. Crie notas na pasta de modelos (veja Configurações)."});
    dir.write("cofre/Modelos/Reunião.md", "# {{title}}");
    // A note and a folder whose names begin like the template folder's but which are not in it.
    // Neither may count as a template.
    dir.write("cofre/Modelos.md", "");
    fs::create_directories(dir / "cofre/Modelos2");
    dir.write("cofre/Modelos2/x.md", "");
    // The files were written behind the open vault's back, so it has to read the tree again before
    // they can be found.
    app->vault->rescan();
    EXPECT_EQ(app->templates(), std::vector<std::string>{"Modelos/Reunião.md"});
    // Cleaned, this is the empty folder, which means the whole vault: a, b and c, the template,
    // "Modelos.md" and "Modelos2/x.md" make six.
    app->config.settings.templates_folder = " \\ ";
    EXPECT_EQ(app->templates().size(), 6u) << "every note";
    app->config.settings.templates_folder = "Modelos";
    // A note has to be open to receive the template.
    app->tabs.edit(app->active).view = app::FileView{"b.md"};
    app->run_cmd(context, Cmd::InsertTemplate);
    ASSERT_TRUE(app->modal);
    host_frame({gui::event::Text{"reu"}});
    host_frame({press(Key::Enter)});
    EXPECT_FALSE(app->modal);
    EXPECT_TRUE(app->actions.empty()) << "inserted at once, not queued";
    // "{{title}}" becomes the name of the note that receives it, so the template reads "# b" and
    // is added after the "# B" already there.
    EXPECT_EQ(app->vault->text("b.md"), "# B# b");
}

TEST_F(Host, OtherDialogsKeepTheirFrameAndAGoneBlockClosesItsConfirmation) {
    // There is no pending command for this dialog to ask about, so it closes itself in its first
    // frame instead of showing an empty question.
    app->set_modal(modais::SendToTerminal{});
    host_frame({});
    EXPECT_FALSE(app->modal);
    // With a pending command the same dialog has something to confirm and must stay over more than
    // one frame.
    app->terminal.comando = ui_terminal::ComandoPendente{};
    app->set_modal(modais::SendToTerminal{});
    host_frame({});
    host_frame({});
    EXPECT_TRUE(app->modal);
}

TEST_F(Host, TheOverlaysDropExpiredToasts) {
    shell.set_time(10);
    frame();
    // Both start at second 10. The plain toast lasts 4 s and goes at 14, the other lasts 6 s and
    // goes at 16.
    app->toast("um");
    app->toast_por("dois", 6);
    // Just before the first limit both are shown. At exactly 14 and 16 the toast is already
    // dropped, so the end of its time is not part of it.
    shell.set_time(13.9);
    frame();
    EXPECT_EQ(toast_texts(), (std::vector<std::string>{"um", "dois"}));
    shell.set_time(14);
    frame();
    EXPECT_EQ(toast_texts(), std::vector<std::string>{"dois"});
    shell.set_time(16);
    frame();
    EXPECT_TRUE(app->toasts.empty());
}

// ---- The close request and the chooser

TEST_F(Host, TheStandAloneWindowHoldsItsCloseForUnsavedChanges) {
    open_vault();
    app->avulso = ui_avulso::Aberto{dir / "cofre/a.md", "a.md", std::nullopt};
    // set_text gives back an error or nothing, so nullopt means that the change was taken. It is
    // not saved, which is what the close has to notice.
    ASSERT_EQ(app->vault->set_text("a.md", "# mudada"), std::nullopt);
    // The window asks to close, the app cancels it in the same frame and raises its question
    // instead, so the runner goes on.
    shell.push(gui::event::CloseRequested{});
    frame();
    EXPECT_TRUE(app->dialogo_fechar);
    EXPECT_FALSE(runner.closed()) << "cancelled";
    app->dialogo_fechar = false;
    // Stands for the user's answer. The change is still unsaved, yet the close now passes, because
    // the permission is looked at before asking again.
    app->fechar_autorizado = true;
    shell.push(gui::event::CloseRequested{});
    frame();
    EXPECT_FALSE(app->dialogo_fechar);
    EXPECT_TRUE(runner.closed());
}

TEST_F(Host, TheFolderPickersAskWithTheirTitlesAndSayWhenNoneStarts) {
    // Each action starts the chooser and waits for its answer before it returns, so no frame is
    // needed between the two.
    app->run_action(context, acoes::OpenFolderAsVault{});
    app->run_action(context, acoes::NewVault{});
    ASSERT_EQ(chooser->requests.size(), 2u);
    EXPECT_EQ(chooser->requests[0].title, "Abrir pasta como cofre");
    EXPECT_EQ(chooser->requests[1].title, "Escolha ou crie a pasta do novo cofre");
    EXPECT_TRUE(chooser->requests[0].folder && chooser->requests[1].folder);
    EXPECT_EQ(chooser->waits, 2) << "the frame waits for the answer";
    EXPECT_TRUE(app->toasts.empty()) << "a cancel does nothing";
    // From here start fails, so there is no answer to wait for and the count of waits stays at 2.
    // The reason is shown to the user as it came, after a fixed beginning.
    chooser->refusal = "portal: sem serviço; zenity: No such file or directory";
    app->run_action(context, acoes::OpenFolderAsVault{});
    EXPECT_EQ(chooser->waits, 2);
    EXPECT_EQ(toast_texts(),
              std::vector<std::string>{"Não foi possível abrir o seletor de arquivos: portal: sem "
                                       "serviço; zenity: No such file or directory"});
}

}  // namespace
