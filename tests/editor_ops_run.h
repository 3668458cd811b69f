// Runs an editor operation on a marked text (see editor_tabela_marked.h) and shows the result
// the same way: the new text with its selection marked, or "! " and the refusal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "editor.h"
#include "editor_ops.h"
#include "editor_tabela_marked.h"

inline std::string with_selection(std::string_view text, std::size_t start, std::size_t end) {
    if (start == end) return with_caret(text, start);
    std::string out(text.substr(0, start));
    out.append("{").append(text.substr(start, end - start)).append("}").append(text.substr(end));
    return out;
}

inline std::string run(const editor_ops::Op& op, std::string_view source,
                       bool with_front_matter = false) {
    const Marked m = marked(source);
    // apply edits this copy in place; m.text keeps the old text, to show that a refusal changed
    // nothing.
    std::string text = m.text;
    // Marked holds byte offsets, while apply takes and returns character positions: a caret after
    // a leading é is at byte 2 but character 1. The selection's end goes in first, then its start.
    const auto result = editor_ops::apply(op, text, editor::chars_to(text, m.b),
                                          editor::chars_to(text, m.a), false, with_front_matter);
    if (!result) {
        EXPECT_EQ(text, m.text) << "a refused operation changed the text";
        return "! " + result.error();
    }
    // The positions returned refer to the edited text, so they are converted against it. first
    // must not exceed second, because with_selection subtracts them unsigned.
    return with_selection(text, editor::byte_of(text, result->first),
                          editor::byte_of(text, result->second));
}

struct OpCase {
    editor_ops::Op op;
    std::string before;
    std::string after;
};

inline void check_ops(std::span<const OpCase> cases, bool with_front_matter = false) {
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "operation " << c.op.number() << " on " << c.before);
        EXPECT_EQ(run(c.op, c.before, with_front_matter), c.after);
    }
}
