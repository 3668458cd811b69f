// The editor state's find bar, selection, caret and buffer stamp.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "editor_state.h"

namespace {

using editor::EditorState;

// The buffer's last changes, told by the edits in place or found by comparing a text set whole,
// join into the change since any of its last texts; an edit that says nothing of what it changed
// forgets those before it.
TEST(EditorState, TheChangeSinceAnEarlierTextJoinsTheChangesAfterIt) {
    // Stamps name the texts here: change_since takes the stamp of an earlier text and gives one
    // replaced range that leads from it to the current one.
    EditorState state;
    state.set_buffer("um dois");
    const std::uint64_t first = state.buffer_hash();
    // Asked about the current text, it gives an empty change with equal stamps, which differs from
    // the std::nullopt for a text it can't trace.
    EXPECT_EQ(state.change_since(first), (platform::TextChange{.before = first, .after = first}));
    // Setting the text whole gives no change, so it is found by comparison: both texts begin with
    // "um " and end with "dois", leaving 6 bytes inserted at 3, as "ê" takes two.
    state.set_buffer("um três dois");
    const std::uint64_t second = state.buffer_hash();
    // The edit tells where it changed the text but leaves the stamps out; edit_buffer fills them
    // in, as the next expectations show.
    EXPECT_TRUE(state.edit_buffer(
        [](std::string& buffer) -> std::optional<platform::TextChange> {
            buffer.insert(0, ">");
            return platform::TextChange{.start = 0, .removed = 0, .inserted = 1};
        },
        [](std::string_view) { return std::nullopt; }));
    EXPECT_EQ(state.buffer(), ">um três dois");
    EXPECT_EQ(state.change_since(second), (platform::TextChange{.start = 0,
                                                                .removed = 0,
                                                                .inserted = 1,
                                                                .before = second,
                                                                .after = state.buffer_hash()}));
    // The two changes join into one range. It replaces the first 3 bytes, "um ", by ">um três ",
    // which is 1 + 3 + 6 = 10 bytes.
    EXPECT_EQ(state.change_since(first), (platform::TextChange{.start = 0,
                                                               .removed = 3,
                                                               .inserted = 10,
                                                               .before = first,
                                                               .after = state.buffer_hash()}));
    EXPECT_EQ(state.change_since(12345), std::nullopt) << "never the buffer's text";
    // Returning a plain bool says that the text changed but not where, so no range can be joined
    // across this edit and the earlier stamps are forgotten.
    EXPECT_TRUE(state.edit_buffer(
        [](std::string& buffer) {
            buffer += "!";
            return true;
        },
        [](std::string_view) { return std::nullopt; }));
    EXPECT_EQ(state.change_since(first), std::nullopt) << "a change not told";
}

TEST(EditorState, StartsFresh) {
    const EditorState state;
    EXPECT_EQ(state.buffer(), "");
    EXPECT_EQ(state.buffer_hash(), editor::hash_de(""));
    EXPECT_FALSE(state.find);
    EXPECT_TRUE(state.pedidos.empty());
    EXPECT_FALSE(state.colouring.valid);
    EXPECT_FALSE(state.jump_line);
}

TEST(EditorState, TheBufferSetterKeepsItsStamp) {
    EditorState state;
    state.set_buffer("# Nota\ncom é\n");
    EXPECT_EQ(state.buffer_hash(), editor::hash_de("# Nota\ncom é\n"));
    state.set_buffer("");
    EXPECT_EQ(state.buffer_hash(), editor::hash_de(""));
}

// An edit in place takes the stamp it is given for the edited text, else hashes it; no change
// keeps the old stamp without asking.
TEST(EditorState, AnEditInPlaceTakesAKnownStampOrHashes) {
    EditorState state;
    state.set_buffer("a");
    // The return value tells edit_buffer whether the text changed; that decides whether a new
    // stamp is sought at all.
    const auto append = [](std::string& buffer) {
        buffer += "b";
        return true;
    };
    bool asked = false;
    // The second callback sees the text after the edit. Its 7 is taken as it is, without being
    // compared with the real hash, so a caller must give a stamp that belongs to the edited text.
    EXPECT_TRUE(state.edit_buffer(append, [&](std::string_view buffer) {
        asked = true;
        EXPECT_EQ(buffer, "ab");
        return std::optional<std::uint64_t>(7);
    }));
    EXPECT_TRUE(asked);
    EXPECT_EQ(state.buffer_hash(), 7u);
    // One for set_buffer and one for this edit: a stamp that was given counts like one that was
    // hashed.
    EXPECT_EQ(state.stamps_taken(), 2u) << "a change of the buffer, its stamp given";
    EXPECT_TRUE(state.edit_buffer(append, [](std::string_view) { return std::nullopt; }));
    EXPECT_EQ(state.buffer_hash(), editor::hash_de("abb"));
    asked = false;
    // With no change reported, the second callback isn't called and the stamp stays that of "abb".
    EXPECT_FALSE(state.edit_buffer([](std::string&) { return false; },
                                   [&](std::string_view) {
                                       asked = true;
                                       return std::optional<std::uint64_t>(7);
                                   }));
    EXPECT_FALSE(asked);
    EXPECT_EQ(state.buffer_hash(), editor::hash_de("abb"));
}

TEST(EditorState, SelectedTextIsOneTrimmedLine) {
    EditorState state;
    // Trimming comes before the check for a single line, so "linha\n" is accepted while
    // "uma\noutra" is refused. The no-break space is trimmed too, and a selection of blanks alone
    // gives nothing rather than an empty text.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"  palavra  ", "palavra"}, {"duas palavras", "duas palavras"},
        {"\u00a0ação\t", "ação"},   {"uma\noutra", std::nullopt},
        {"   ", std::nullopt},      {"", std::nullopt},
        {"linha\n", "linha"},
    };
    for (const auto& [selection, expected] : cases) {
        state.selection_text = selection;
        EXPECT_EQ(state.selected_text(), expected) << selection;
    }
}

TEST(EditorState, OpenFindStartsFreshOrKeepsAnOpenBar) {
    EditorState state;
    state.selection_text = " termo ";
    // The query comes from the selection in its trimmed form, so the blanks around the word are
    // gone.
    state.open_find(editor::FindBar::Find);
    ASSERT_TRUE(state.find);
    EXPECT_EQ(state.find->query, "termo");
    EXPECT_FALSE(state.find->show_replace);
    EXPECT_TRUE(state.find->focus_query);
    EXPECT_TRUE(state.find->reveal);

    // Each field gets a value other than its default, so that a reset would show. The two request
    // flags are lowered instead, because opening again must raise them.
    state.find->show_replace = true;
    state.find->replacement = "novo";
    state.find->current = 4;
    state.find->step = 2;
    state.find->keep = true;
    state.find->focus_query = state.find->reveal = false;
    // Without a selection there is no new query to take, so the open bar keeps the old one.
    state.selection_text = "";
    state.open_find(editor::FindBar::Find);  // finding never hides the replace row
    EXPECT_EQ(state.find->query, "termo");
    EXPECT_TRUE(state.find->show_replace);
    EXPECT_EQ(state.find->replacement, "novo");
    EXPECT_EQ(state.find->current, 4u);
    EXPECT_EQ(state.find->step, 2);
    EXPECT_TRUE(state.find->keep);
    EXPECT_TRUE(state.find->focus_query);
    EXPECT_TRUE(state.find->reveal);

    state.find.reset();  // closing: the next opening starts from the defaults
    state.open_find(editor::FindBar::Replace);
    EXPECT_TRUE(state.find->show_replace);
    EXPECT_EQ(state.find->replacement, "");
    EXPECT_EQ(state.find->query, "");
}

TEST(EditorState, FindStepOpensTheBarOrAddsUp) {
    EditorState state;
    // With no bar open there is nothing to step through, so the call only opens it and its step is
    // not counted.
    state.find_step(+1);
    ASSERT_TRUE(state.find);
    EXPECT_EQ(state.find->step, 0);
    EXPECT_TRUE(state.find->focus_query);

    state.find_step(+1);  // still no query: opens again rather than moving
    EXPECT_EQ(state.find->step, 0);

    state.find->query = "x";
    // Lowered so that the check after the steps can tell moving from opening again, which would
    // raise it.
    state.find->focus_query = false;
    state.find_step(+1);
    // Steps add up until something uses them: +1, +1 and -1 leave 1.
    state.find_step(+1);
    state.find_step(-1);
    EXPECT_EQ(state.find->step, 1);
    EXPECT_FALSE(state.find->focus_query);

    state.find->step = std::numeric_limits<std::int32_t>::max();
    // The sum must wrap round from the largest value to the smallest. Plain signed addition would
    // overflow here, which is undefined in C++, so find_step can't be reduced to a simple +=.
    state.find_step(+1);
    EXPECT_EQ(state.find->step, std::numeric_limits<std::int32_t>::min());
}

TEST(EditorState, CursorByteOnlyForTheNoteOfTheLastCaret) {
    EditorState state;
    // The characters take 1, 2, 3, 4 and 1 bytes, 11 in all, so a caret counted in characters and
    // a byte offset soon differ.
    state.set_buffer("aé€😀x");
    EXPECT_EQ(state.cursor_byte("Notas/a.md"), std::nullopt);
    state.last_caret = editor::LastCaret{"Notas/a.md", 3, 1};
    // Three characters precede the caret: 1 + 2 + 3 = 6 bytes.
    EXPECT_EQ(state.cursor_byte("Notas/a.md"), 6u);
    EXPECT_EQ(state.cursor_byte("Notas/b.md"), std::nullopt);  // same text, another note
    // Paths are compared exactly, so a difference in case makes it another note.
    EXPECT_EQ(state.cursor_byte("notas/a.md"), std::nullopt);
    // A caret beyond the 5 characters is held at the end of the buffer, as can happen when the
    // text has become shorter since.
    state.last_caret->caret = 99;
    EXPECT_EQ(state.cursor_byte("Notas/a.md"), state.buffer().size());
}

TEST(EditorRequests, ActionsAreNumberedAfterTheOperations) {
    using editor_menu::Acao;
    // The operations take 0 to 22 and the menu's own actions go on from 23. A new operation shifts
    // all the later numbers, here and in the menu's outcome numbers.
    EXPECT_EQ(Acao(editor_ops::Op(editor_ops::Op::Bold{})).numero(), 0u);
    EXPECT_EQ(Acao(editor_ops::Op(editor_ops::Op::Cut{})).numero(), 22u);
    EXPECT_EQ(Acao(Acao::Cortar{"x"}).numero(), 23u);
    EXPECT_EQ(Acao(Acao::Copiar{"x"}).numero(), 24u);
    EXPECT_EQ(Acao(Acao::Colar{editor_menu::ModoColar::TextoSimples}).numero(), 25u);
    EXPECT_EQ(Acao(Acao::SelecionarTudo{}).numero(), 26u);
    EXPECT_EQ(Acao(Acao::Dialogo{editor_menu::Dialogo::Emoji}).numero(), 27u);
}

}  // namespace
