/*
 * Runs block-level edits on marked texts and compares the whole result, selection included. The
 * first four tests each build a table of operation, text before and text after, and hand it to
 * check_ops; an expected text that opens with "! " is a refusal message instead. The last test
 * goes below the operations, to peel and monta, which split a line's prefix into layers and put it
 * back together.
 */
#include <gtest/gtest.h>

#include "editor_ops.h"
#include "editor_ops_run.h"

namespace {

using editor_ops::BlockKind;
using editor_ops::Op;

Op heading(std::uint8_t level) {
    return Op::SetBlock{.kind = BlockKind::Heading, .level = level};
}
const Op paragraph = Op::SetBlock{.kind = BlockKind::Paragraph};
const Op quote = Op::SetBlock{.kind = BlockKind::Quote};
const Op code_block = Op::SetBlock{.kind = BlockKind::CodeBlock};

TEST(EditorBlocks, HeadingsParagraphsAndQuotes) {
    // Levels are clamped to 1..6, so 0 gives one # and 9 gives six. A heading replaces the list
    // marker but keeps the quote around it. Blank lines inside a selection are skipped, though a
    // caret on a blank line still gets the marker. Quote comes off only when the non-blank lines
    // all have it: with "> a", a blank and "b", just b gains a mark.
    const OpCase cases[] = {
        {heading(0), "> - it@em", "> # it@em"},
        {heading(1), "> - it@em", "> # it@em"},
        {heading(2), "> - it@em", "> ## it@em"},
        {heading(3), "> - it@em", "> ### it@em"},
        {heading(4), "> - it@em", "> #### it@em"},
        {heading(5), "> - it@em", "> ##### it@em"},
        {heading(6), "> - it@em", "> ###### it@em"},
        {heading(9), "> - it@em", "> ###### it@em"},
        {heading(4), "## Tí@tulo", "#### Tí@tulo"},
        {heading(2), "@- item", "## @item"},
        {heading(2), "{a\n\nb}", "{## a\n\n## b}"},
        {heading(2), "a\n@\nb", "a\n## @\nb"},
        {paragraph, "## Tít@ulo", "Tít@ulo"},
        {paragraph, "> ## Tí@tulo", "> Tí@tulo"},
        {paragraph, ">#  T@", ">  T@"},
        {paragraph, "{> # T\n---\n1) x}", "{> T\n---\nx}"},
        {quote, "{a\nb}", "{> a\n> b}"},
        {quote, "{> a\n>b}", "{a\nb}"},
        {quote, "{> a\n\nb}", "{> a\n\n> b}"},
        {quote, "  - i@tem", "  > - i@tem"},
    };
    check_ops(cases);
}

TEST(EditorBlocks, Lists) {
    // Numbering restarts at 1 and runs on across blank lines and a change of quote depth, so "> 7)
    // a" and "- b" become 1 and 2. When every selected line is a task, each box flips on its own;
    // in a mixed selection the plain line becomes an open task and the existing one keeps its
    // state.
    const OpCase cases[] = {
        {Op::OrderedList{}, "{a\n\nb}", "{1. a\n\n2. b}"},
        {Op::OrderedList{}, "{1. a\n\n2. b}", "{a\n\nb}"},
        {Op::OrderedList{}, "{> 7) a\n- b}", "{> 1. a\n2. b}"},
        {Op::BulletList{}, "* it@em", "it@em"},
        {Op::BulletList{}, "1. i@tem", "- i@tem"},
        {Op::BulletList{}, "{a\n- b}", "{- a\n- b}"},
        {Op::TaskList{}, "{- [ ] a\n- [x] b}", "{- [x] a\n- [ ] b}"},
        {Op::TaskList{}, "{- [X] a\nb}", "{- [x] a\n- [ ] b}"},
        {Op::TaskList{}, "- [ ] @", "- [x] @"},
        {Op::TaskList{}, "te@xto", "- [ ] te@xto"},
    };
    check_ops(cases);
}

TEST(EditorBlocks, CodeBlocks) {
    // The fence must outgrow the longest backtick run in the text: three inside call for four
    // outside. Removing an empty block also takes one line break, the following one or, at the end
    // of the text, the one before.
    const OpCase cases[] = {
        {code_block, "{a ```\nb}", "````\n{a ```\nb}\n````"},
        {code_block, "x\n{a\n}b", "x\n```\n{a}\n```\nb"},
        {code_block, "p\n{```\nx\ny\n```}\nq", "p\n{x\ny}\nq"},
        {code_block, "p\n{```\n```}\nq", "p\n@q"},
        {code_block, "p\n{```\n```}", "p@"},
        {code_block, "p\n{```js\nx\n```}",
         "! Este bloco tem linguagem; apague as cercas manualmente."},
    };
    check_ops(cases);
}

TEST(EditorBlocks, Inserts) {
    // Blank lines around a block are topped up to one, so a caret that already has them adds none.
    // The head counts in rows: rows = 1 yields only head and separator. InsertText and InsertEmoji
    // go in after a selection and keep it, while Paste replaces it.
    const OpCase cases[] = {
        {Op::Math{.block = true}, "a@", "a\n\n$$\n@\n$$"},
        {Op::Math{.block = true}, "@", "$$\n@\n$$"},
        {Op::Math{.block = true}, "x {y} z", "x \n\n$$\n{y}\n$$\n\n z"},
        {Op::Math{.block = true}, "a\n\n@\n\nb", "a\n\n$$\n@\n$$\n\nb"},
        {Op::Rule{}, "texto@", "texto\n\n---@"},
        {Op::Rule{}, "a\n@b", "a\n\n---@\n\nb"},
        {Op::InsertTable{.rows = 2, .cols = 2}, "@",
         "| {Coluna 1} | Coluna 2 |\n| --- | --- |\n|   |   |"},
        {Op::InsertTable{.rows = 1, .cols = 3}, "t@",
         "t\n\n| {Coluna 1} | Coluna 2 | Coluna 3 |\n| --- | --- | --- |"},
        {Op::InsertEmoji{.text = "🙂"}, "{ab}c", "{ab}🙂c"},
        {Op::InsertText{.text = "xy"}, "a@b", "axy@b"},
        {Op::InsertText{.text = "xy"}, "{ab}c", "{ab}xyc"},
        {Op::DeleteLine{}, "abc@", "@"},
        {Op::DeleteLine{}, "a\nb@c", "a@"},
        {Op::DeleteLine{}, "a@\nb", "@b"},
        {Op::Paste{.text = "XY"}, "a{b}c", "aXY@c"},
        {Op::Cut{}, "a{b}c", "a@c"},
    };
    check_ops(cases);
}

TEST(EditorBlocks, PeelAndRebuild) {
    const auto peeled = editor_ops::peel("  > >- [X] tarefa");
    EXPECT_EQ(peeled.indent, "  ");
    EXPECT_EQ(peeled.content, "tarefa");
    using namespace editor_ops::camadas;
    EXPECT_EQ(peeled.layers, (std::vector<editor_ops::Camada>{Quote{}, Quote{}, Task{true}}));
    // The number is the byte length of the rebuilt prefix: 2 of indent, 4 for two quotes and 6 for
    // the task box make 12.
    EXPECT_EQ(editor_ops::monta(peeled.indent, peeled.layers, peeled.content),
              (std::pair<std::string, std::size_t>{"  > > - [x] tarefa", 12}));
    EXPECT_TRUE(editor_ops::peel(" * * *").is_rule);
    // Seven # are one too many for a heading, so the line has no layer.
    EXPECT_EQ(editor_ops::peel("####### x").layers.size(), 0u);
    EXPECT_EQ(editor_ops::peel("###").layers, (std::vector<editor_ops::Camada>{Heading{3}}));
    EXPECT_EQ(editor_ops::peel("12) x").layers, (std::vector<editor_ops::Camada>{Ordered{12}}));
}

}  // namespace
