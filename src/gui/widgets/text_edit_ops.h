// The editing logic of the text-edit widget as plain functions of a UTF-8 text and a cursor
// range (character indices): moving by user-perceived characters and by words, the word and
// line around a position, and replacing or deleting a selection. The widget turns keys into
// these; moving by rows needs the laid-out text and stays in the widget.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "gui/widgets/text_edit_state.h"
#include "platform/text_change.h"

namespace gui {

// [SECTION] Moving

// One user-perceived character (a letter with its marks, a whole emoji sequence) after or
// before `index`.
std::size_t next_cluster(std::string_view text, std::size_t index);
std::size_t previous_cluster(std::string_view text, std::size_t index);
// The cluster `index` lies inside, as (start, end); an empty range at `index` when a cluster
// begins there. Positions found by geometry (a click, a move between rows) are put on one end.
CursorRange cluster_around(std::string_view text, std::size_t index);
// Letters, digits and the underscore make words; a cluster counts by its first character.
std::size_t previous_word_start(std::string_view text, std::size_t index);
std::size_t next_word_end(std::string_view text, std::size_t index);
// What a double click selects: the word around `index`, else the run of spaces or the one
// other cluster there.
CursorRange word_at(std::string_view text, std::size_t index);
// What a triple click selects: the line holding `index`, without its line break.
CursorRange line_at(std::string_view text, std::size_t index);

// [SECTION] Editing

std::string selected_text(std::string_view text, CursorRange range);
// Replaces the selection (or inserts at the caret) and gives the caret after the new text;
// `replaced`, when given, receives the stretch replaced and its bytes (stamps left alone).
CursorRange replace_selection(std::string& text, CursorRange range, std::string_view with,
                              platform::TextEdit* replaced = nullptr);

enum class DeleteUnit { Cluster, Word };
// Where Backspace deletes from without a selection: a script's own mark that ends the cluster
// before `index` (a vowel sign, a virama), which writers of that script take back alone; else
// the whole cluster (a letter with its accents, an emoji sequence). `backspace_byte` gives the
// same as a byte offset, from a byte offset on a character boundary.
std::size_t backspace_start(std::string_view text, std::size_t index);
std::size_t backspace_byte(std::string_view text, std::size_t offset);
// With a selection both delete it; else the cluster or word before (after) the caret; Backspace
// on a cluster from `backspace_start`.
CursorRange delete_backward(std::string& text, CursorRange range, DeleteUnit unit,
                            platform::TextEdit* replaced = nullptr);
CursorRange delete_forward(std::string& text, CursorRange range, DeleteUnit unit,
                           platform::TextEdit* replaced = nullptr);

// Text made fit for a one-line field: each line break (CR LF, LF or CR) becomes one space.
std::string without_line_breaks(std::string_view text);

}  // namespace gui
