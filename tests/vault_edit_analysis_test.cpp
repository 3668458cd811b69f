// Edits of a loaded note are analysed by the lines they touch: after every edit the document's
// `Meta` is the analysis of its whole new text, whichever lines an edit reached (a fence that
// opens the rest of the note, front matter completed, a quote's code block) and whichever form
// of `set_text` made it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unicode.h"
#include "vault.h"
#include "vault_fixture.h"

namespace vault {
namespace {

// Gives each test a vault with one empty note, "Nota.md", and two ways to change it: `load` hands
// over the whole text, `splice` a byte range. Neither saves, so the tests see the loaded document
// and not the file.
class VaultEditAnalysis : public VaultFixture {
protected:
    void SetUp() override {
        put("Nota.md", "");
        vault.emplace(open());
    }

    const Doc& doc() const { return *vault->doc("Nota.md"); }

    void load(std::string text) {
        ASSERT_EQ(vault->set_text("Nota.md", std::move(text)), std::nullopt);
    }

    // The bytes [start, start + removed) replaced by `inserted`, as the editor hands it over.
    void splice(std::size_t start, std::size_t removed, std::string_view inserted) {
        // The stamp is read right before the edit, so it is current; the refusal test builds its
        // own `Splice` to send an old one.
        const Splice edit{doc().stamp, start, removed, inserted};
        ASSERT_EQ(vault->set_text("Nota.md", edit), std::nullopt);
    }

    // `analyse` reads the whole text from scratch and serves as the reference. Any line the
    // incremental analysis failed to read again, or numbered wrongly, shows as a difference in
    // `Meta`.
    void expect_whole_analysis(std::string_view step) const {
        EXPECT_EQ(doc().meta, analyse(doc().text)) << step << "\n--- text:\n" << doc().text;
    }

    // Optional because the vault can be opened only after `SetUp` has written the note.
    std::optional<Vault> vault;
};

std::string lines_of(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

std::size_t start_of_line(std::string_view text, std::size_t line) {
    std::size_t at = 0;
    for (; line > 0; --line) at = text.find('\n', at) + 1;
    return at;
}

const std::string NOTE =
    "---\n"
    "tags: [fixa, #dupla]\n"
    "relacionada: \"[[Outra]]\"\n"
    "---\n"
    "# Título #dupla\n"
    "Texto com [[Alvo]] e [link](Pasta/Doc%20A.md#x) e #tag/sub.\n"
    "> citação com [[NaCitacao]]\n"
    "> ```\n"
    "> [[DentroDaCitacao]] #naocontada\n"
    "> ```\n"
    "\n"
    "| a | b |\n"
    "|---|---|\n"
    "| [[NaTabela]] | #tabela |\n"
    "\n"
    "```python\n"
    "# não é título [[NaoConta]] #nao\n"
    "```\n" +
    lines_of("linha comum com #repetida e [[Repetida]]\n", 40) + "## Fim #fim\n";

// Each step from the text the step before left: typing, paste, cut, undo, fences, front matter,
// a table row and a callout.
struct Step {
    std::string_view name;
    std::string_view find;  // the edit begins where this is found (after the front matter)
    // In bytes from the start of the found text, as `removed` is; characters such as "ã" take two.
    std::size_t offset = 0;
    std::size_t removed = 0;
    std::string_view inserted;
};

TEST_F(VaultEditAnalysis, EveryStepOfATableOfEditsGivesTheWholeAnalysis) {
    load(NOTE);
    const std::vector<Step> steps = {
        {"typing a letter into a link", "[[Alvo]]", 4, 0, "x"},
        {"typing a space that ends a tag", "#tag/sub", 4, 0, " "},
        {"a line break in a heading", "# Título", 3, 0, "\n"},
        {"a paste of several lines", "\n\n| a |", 1, 0, "colado [[Colado]]\n#c1 e #c2\n```\n"},
        {"closing the pasted fence", "colado", 0, 0, "```\n"},
        {"cut of three lines", "linha comum", 0, 120, ""},
        {"a fence opened above the last lines", "## Fim", 0, 0, "~~~\n"},
        {"the fence closed again", "## Fim", 0, 0, "~~~\n"},
        {"a fence opened at the end", "## Fim", 0, 0, "```js\n"},
        {"the fence opening removed", "```js\n", 0, 6, ""},
        {"a table row added", "| [[NaTabela]]", 0, 0, "| [[Nova]] | #linha |\n"},
        {"a callout started", "> citação", 2, 0, "[!nota] "},
        {"a quote's fence closed early", "> [[DentroDaCitacao]]", 0, 0, "> ```\n"},
        {"a tag written again", "#tag ", 0, 0, "#fixa "},
        {"the last tag erased", "#fim", 0, 4, ""},
        {"a carriage return before a line feed", "#repetida e", 0, 0, "\r"},
    };
    for (const Step& step : steps) {
        const std::size_t at = doc().text.find(step.find);
        // Stops here when a step's text is missing, before `npos` is used as a position.
        ASSERT_NE(at, std::string::npos) << step.name;
        splice(at + step.offset, step.removed, step.inserted);
        expect_whole_analysis(step.name);
    }
    // Undo: the first text again, handed over whole.
    load(NOTE);
    expect_whole_analysis("undo to the first text");
}

TEST_F(VaultEditAnalysis, EditsOfTheFrontMatterAndItsBoundsGiveTheWholeAnalysis) {
    // The third step turns the closing "---" into "--", so the front matter has no end, and the
    // fourth closes it again. The fifth removes the first delimiter with its line feed, which
    // makes the properties body text and moves every line number; the last step restores it.
    const std::vector<Step> steps = {
        {"a tag added in the front matter", "fixa", 4, 0, ", nova"},
        {"a link added to a property", "[[Outra]]", 2, 0, "x"},
        {"the closing delimiter broken", "---\n# T", 1, 1, ""},
        {"front matter completed", "# T", 0, 0, "---\n"},
        {"the opening delimiter removed", "---", 0, 4, ""},
        {"a front matter begun at the top", "tags", 0, 0, "---\n"},
    };
    load(NOTE);
    for (const Step& step : steps) {
        const std::size_t at = doc().text.find(step.find);
        ASSERT_NE(at, std::string::npos) << step.name;
        splice(at + step.offset, step.removed, step.inserted);
        expect_whole_analysis(step.name);
    }
}

// The pieces random notes and edits are made of: every construct the analysis reads, and the
// markers that change how the lines after them are read.
const std::vector<std::string_view> PIECES = {
    "texto ", "\n",         "[[Nota]]",  "[[a|b]]", "](x.md)",   "[y](z%20w.md)",
    "#tag",   " #t/2 ",     "# ",        "## T\n",  "```",       "~~~",
    "> ",     "> ```\n",    "> [!n]\n",  "`",       "``",        "---\n",
    "tags: ", "a: [[P]]\n", "\r\n",      "ação ",   "- [ ] t\n", "| a |\n",
    "\n\n",   ">",          "    ```\n", "#",
};

// The distribution includes both ends, hence the size less one. Zero pieces give an empty text,
// which makes an edit a plain removal.
std::string random_text(std::mt19937& random, std::size_t pieces) {
    std::uniform_int_distribution<std::size_t> pick(0, PIECES.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) text += PIECES[pick(random)];
    return text;
}

// Steps back over UTF-8 continuation bytes (10xxxxxx) so that no edit cuts a character in two. In
// "ação" the "ç" fills bytes 1 and 2, so 2 becomes 1. The end of the text is already a boundary.
std::size_t boundary_at_or_before(std::string_view text, std::size_t at) {
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

TEST_F(VaultEditAnalysis, RandomEditsOfRandomNotesGiveTheWholeAnalysis) {
    // A fixed seed repeats the same notes and edits on each run, so the numbers in a failure
    // message lead back to the same case.
    std::mt19937 random(20250307);
    for (int note = 0; note < 60; ++note) {
        // Some long enough to be read from the fence states kept every so many lines.
        load((note % 3 == 0 ? std::string("---\ntags: x\n---\n") : std::string()) +
             random_text(random, note % 4 == 0 ? 2000 : 80));
        for (int edit = 0; edit < 40; ++edit) {
            const std::string& text = doc().text;
            std::uniform_int_distribution<std::size_t> place(0, text.size());
            const std::size_t start = boundary_at_or_before(text, place(random));
            std::uniform_int_distribution<std::size_t> length(
                0, std::min<std::size_t>(12, text.size() - start));
            // Stepping back cannot pass `start`, which is itself a boundary, so the length removed
            // is never negative.
            const std::size_t end = boundary_at_or_before(text, start + length(random));
            const std::string inserted = random_text(random, edit % 4);
            if (edit % 5 == 4) {
                // Handed over whole, as the views other than the body editor do.
                std::string whole = text;
                whole.replace(start, end - start, inserted);
                load(std::move(whole));
            } else {
                splice(start, end - start, inserted);
            }
            expect_whole_analysis("note " + std::to_string(note) + ", edit " +
                                  std::to_string(edit));
            // The expectation above does not end the test, and after one wrong analysis the later
            // edits of the same note would fail in its wake.
            if (HasFailure()) return;
        }
    }
}

TEST_F(VaultEditAnalysis, ALetterTypedIsAnalysedByItsLineAndAnOpenedFenceByTheLinesAfterIt) {
    load("# Início\n" + lines_of("uma linha com [[Link]] e #tag\n", 2000));
    splice(doc().text.find("linha"), 0, "x");  // the first edit makes what the next ones use
    // The counter only grows, so each check measures the difference across one edit.
    const std::size_t before = vault->lines_analysed();
    splice(doc().text.size() / 2, 0, "y");
    EXPECT_LE(vault->lines_analysed() - before, 2u);
    expect_whole_analysis("a letter typed");

    const std::size_t fence_before = vault->lines_analysed();
    splice(start_of_line(doc().text, 1900), 0, "```\n");
    EXPECT_GE(vault->lines_analysed() - fence_before, 100u);
    EXPECT_LE(vault->lines_analysed() - fence_before, 110u);
    expect_whole_analysis("a fence opened near the end");
}

TEST_F(VaultEditAnalysis, TheDocumentTellsHowItsTextChanged) {
    load("abc\ndef\n");
    const std::uint64_t before = doc().stamp;
    splice(4, 1, "XY");
    EXPECT_EQ(doc().text, "abc\nXYef\n");
    ASSERT_TRUE(doc().change);
    EXPECT_EQ(
        *doc().change,
        (platform::TextChange{
            .start = 4, .removed = 1, .inserted = 2, .before = before, .after = doc().stamp}));
    EXPECT_TRUE(doc().dirty);

    const std::uint64_t whole_before = doc().stamp;
    // Handed over whole, yet the change is narrowed to what differs: the first 6 bytes, "abc\nXY",
    // are shared and only the "Z" is new.
    load("abc\nXYZef\n");
    EXPECT_EQ(*doc().change, (platform::TextChange{.start = 6,
                                                   .removed = 0,
                                                   .inserted = 1,
                                                   .before = whole_before,
                                                   .after = doc().stamp}));
}

TEST_F(VaultEditAnalysis, ASpliceMadeToAnotherStampOrOutsideTheTextIsRefused) {
    load("abc\n");
    const std::uint64_t stale = doc().stamp;
    splice(0, 0, "x");
    const std::string text = doc().text;
    // The text is now "xabc\n", 5 bytes long. The first edit would fit and fails by its stamp
    // alone; the second starts past the end, and the third starts inside but runs beyond it. A
    // refused edit leaves the stamp as it was, so the later rows stay current.
    const std::vector<Splice> refused = {
        {stale, 0, 0, "y"},
        {doc().stamp, 6, 0, "y"},
        {doc().stamp, 2, 9, "y"},
    };
    for (const Splice& edit : refused) {
        EXPECT_EQ(vault->set_text("Nota.md", edit),
                  "Nota.md mudou desde que a edição começou; a edição não foi aplicada ao cofre.");
        EXPECT_EQ(doc().text, text);
    }
}

TEST_F(VaultEditAnalysis, ASpliceThatChangesNothingLeavesTheDocumentAsItWas) {
    load("ab");
    // Clears the dirty mark that `load` set, so the check below tells whether the empty edits set
    // it again.
    ASSERT_EQ(vault->flush(), std::nullopt);
    const std::uint64_t version = vault->version();
    splice(0, 0, "");
    // Replaces "b" by itself: an edit is judged by its result, not by the bytes it names.
    splice(1, 1, "b");
    EXPECT_FALSE(doc().dirty);
    EXPECT_EQ(doc().text, "ab");
    EXPECT_EQ(vault->version(), version);
}

}  // namespace
}  // namespace vault
