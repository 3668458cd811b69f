// The body editor's text logic: the size limit, "[[" suggestions, list indentation, what a paste
// puts in, the separator row and the link under a character.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "editor.h"
#include "editor_tabela_marked.h"
#include "markdown.h"
#include "ui_note.h"
#include "vault_fixture.h"

namespace ui_note {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of Sugestao; in the anonymous namespace below, a failed comparison would not use it.
void PrintTo(const Sugestao& s, std::ostream* out) {
    *out << s.texto << " -> " << s.caminho;
}
}  // namespace ui_note

namespace {

using ui_note::Sugestao;
using ui_note::TextoNovo;

// [SECTION] The size limit

TEST(SizeLimit, BytesOnDisk) {
    // The two strings hold 3 + 2 bytes, CRLF adds one for the line feed in each, and the byte
    // order mark adds 3: 5 + 2 + 3 = 10.
    EXPECT_EQ(ui_note::bytes_gravados("a\nb", "c\n", true, true), 10u);
    EXPECT_EQ(ui_note::bytes_gravados("a\nb", "c\n", false, false), 5u);
    // The mark counts even when there is no text at all, so an empty note can still take 3 bytes.
    EXPECT_EQ(ui_note::bytes_gravados("", "", false, true), 3u);
}

TEST(SizeLimit, AnOperationThatWouldPassFourMebibytesChangesNothing) {
    // The paste adds two bytes, so a file of exactly the limit minus 2 still fits: the limit
    // itself is allowed, one byte more is not.
    const editor_ops::Op paste = editor_ops::Op::Paste{.text = "xy"};
    const std::string lines(1024 * 1024, '\n');  // each line feed two bytes with CRLF
    struct Case {
        std::size_t length;  // of the buffer, line feeds first
        ui_note::Gravacao gravacao;
        // In source mode the buffer already contains the front matter, so the prefix must not be
        // counted a second time.
        bool source;
        bool fits;
    };
    // 4 + 5 + 4 = 13 bytes that lie outside the buffer but still go to disk.
    const std::string prefix = "---\na: 1\n---\n";
    // The cases come in pairs one byte apart. With the byte order mark, a length of limit - 5
    // gives limit - 5 + 3 + 2, exactly the limit, while limit - 4 passes it by one. The last case
    // has the same prefix as the pair before it, yet it fits because source mode leaves the prefix
    // out.
    const Case cases[] = {
        {ui_note::LIMITE_DA_NOTA - 2, {}, false, true},
        {ui_note::LIMITE_DA_NOTA - 1, {}, false, false},
        {ui_note::LIMITE_DA_NOTA - 5, {.bom = true}, false, true},
        {ui_note::LIMITE_DA_NOTA - 4, {.bom = true}, false, false},
        {ui_note::LIMITE_DA_NOTA - 2 - lines.size(), {.crlf = true}, false, true},
        {ui_note::LIMITE_DA_NOTA - 1 - lines.size(), {.crlf = true}, false, false},
        {ui_note::LIMITE_DA_NOTA - 2 - prefix.size(), {.prefix = prefix}, false, true},
        {ui_note::LIMITE_DA_NOTA - 1 - prefix.size(), {.prefix = prefix}, false, false},
        {ui_note::LIMITE_DA_NOTA - 2, {.prefix = prefix}, true, true},  // the buffer is the file
    };
    for (const auto& c : cases) {
        // The trace gives the sizes only; the text itself runs to megabytes and would drown the
        // message.
        SCOPED_TRACE(::testing::Message()
                     << c.length << " bytes, crlf " << c.gravacao.crlf << ", bom " << c.gravacao.bom
                     << ", prefix " << c.gravacao.prefix.size());
        // The subtraction is unsigned, so a case's length must never be below lines.size(); the
        // shortest one here is the limit less the line feeds less 2.
        const std::string before = lines + std::string(c.length - lines.size(), 'a');
        // The call edits its argument in place, so the original is kept apart to show that a
        // refused paste left it untouched.
        std::string text = before;
        const auto result =
            ui_note::aplica_com_limite(paste, text, 0, 0, false, c.source, c.gravacao);
        if (c.fits) {
            ASSERT_TRUE(result);
            EXPECT_EQ(text.size(), before.size() + 2);
            // Both ends of the new selection sit at 2: the text went in at offset 0 and the caret
            // follows its two bytes.
            EXPECT_EQ(*result, (std::pair<std::size_t, std::size_t>{2, 2}));
        } else {
            EXPECT_EQ(result, std::unexpected(std::string(ui_note::MSG_LIMITE)));
            EXPECT_EQ(text, before);
        }
    }
    // An operation can also fail for its own reason. Cutting with the empty selection 1..1 returns
    // the cut's message, not the one about the limit.
    std::string text = "abc";
    EXPECT_EQ(ui_note::aplica_com_limite(editor_ops::Op::Cut{}, text, 1, 1, false, false, {}),
              std::unexpected(std::string("Selecione o texto para recortar.")));
}

// [SECTION] The typed link

TEST(LinkSuggestions, TheTypedTextRunsFromTheLastOpeningOfTheLineToTheCaret) {
    struct Case {
        std::string source;  // "@" marks the caret
        // An empty string and no value differ: "[[" with nothing after it is an open link that
        // lists suggestions, while no value means there is no link to complete.
        std::optional<std::string> typed;
        // Set only when the caret's line has no "[[" before the caret. A link that is closed, or
        // that has reached "#" or "|", offers nothing but leaves the dismissal in place.
        bool clears_dismissal = false;
    };
    const Case cases[] = {
        {"[[@", ""},
        {"ver [[No@ta", "No"},
        {"[[a]] e [[b@", "b"},
        {"[[a\nb@", std::nullopt, true},  // the "[[" is on another line
        {"texto@", std::nullopt, true},
        {"[[Nota#@", std::nullopt},
        {"[[Nota|@", std::nullopt},
        {"[[Nota]]@", std::nullopt},
        {"[[Nota]] depois@", std::nullopt},
        {"[[Não é@", "Não é"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const Marked m = marked(c.source);
        const ui_note::Digitacao found = ui_note::link_digitado(m.text, m.b, std::nullopt);
        // Checked before the early continue, so the cases without a link are covered too.
        EXPECT_EQ(found.limpa_dispensa, c.clears_dismissal);
        if (!c.typed) {
            EXPECT_FALSE(found.link);
            continue;
        }
        ASSERT_TRUE(found.link);
        EXPECT_EQ(found.link->digitado, *c.typed);
        // inicio() is the offset of the first typed byte, so the opening pair is the two bytes
        // just before it, even when nothing has been typed yet.
        EXPECT_EQ(m.text.substr(found.link->inicio() - 2, 2), "[[");
    }
}

// A dismissal is remembered as the byte offset of its "[[". More typing keeps that offset and the
// list stays closed; another opening has a different offset and is offered.
TEST(LinkSuggestions, ADismissedOpeningStaysClosedWhileANewOneOpens) {
    const std::string text = "[[a]] [[No";
    // This is 6, the second opening; the first, at 0, is already closed.
    const std::size_t opening = text.rfind("[[");
    EXPECT_FALSE(ui_note::link_digitado(text, text.size(), opening).link);
    EXPECT_FALSE(ui_note::link_digitado(text + "ta", text.size() + 2, opening).link);
    // The new opening lies at 11, not at the dismissed 6, so its link is found although the old
    // dismissal is still passed in.
    const std::string again = text + " [[x";
    EXPECT_TRUE(ui_note::link_digitado(again, again.size(), opening).link);
}

// [SECTION] The list

class SuggestionList : public VaultFixture {
protected:
    std::vector<Sugestao> list(std::string_view typed, std::string_view note) {
        // The vault is opened again on each call, so files put between two calls are seen by the
        // second.
        const vault::Vault vault = open();
        return ui_note::sugestoes(vault, typed, note);
    }
};

std::vector<std::string> texts(const std::vector<Sugestao>& list) {
    std::vector<std::string> out;
    for (const Sugestao& s : list) out.push_back(s.texto);
    return out;
}

TEST_F(SuggestionList, AnEmptyTextListsTheFirstEightFilesByName) {
    // The files are created out of order and one lies in a folder, so the expected order can come
    // only from sorting by name: "pasta/c.md" is third, as "c". With ten files, "i" and "j" fall
    // past the limit of eight.
    for (const char* name :
         {"j.md", "b.md", "pasta/c.md", "a.md", "h.md", "g.md", "f.md", "e.md", "d.md", "i.md"}) {
        put(name, "");
    }
    EXPECT_EQ(texts(list("", "a.md")),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
}

TEST_F(SuggestionList, BestMatchFirstWithItsPath) {
    put("Reunião semanal.md", "");
    put("Projetos/Roteiro.md", "");
    put("outra.md", "");
    const auto found = list("ro", "outra.md");
    // front() on an empty vector is undefined, so the test has to stop here if nothing matched.
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), (Sugestao{"Roteiro", "Projetos/Roteiro.md"}));
    // Text that matches no file gives an empty list, not the first eight files that empty text
    // would give.
    EXPECT_EQ(texts(list("zzz", "outra.md")), std::vector<std::string>{});
}

TEST_F(SuggestionList, OneStemInTwoFoldersAndAnImage) {
    put("Projetos/Plano.md", "");
    put("Arquivo/Plano.md", "");
    put("Projetos/Nota.md", "");
    put("img/foto.png", "png");
    // The note being edited lies in Projetos, so a bare "Plano" means the file beside it, and the
    // one in Arquivo needs its folder written out. Sorting uses the file's name and not the
    // written link, which is why "Arquivo/Plano" comes after "Nota". An image keeps its extension.
    const auto found = list("", "Projetos/Nota.md");
    // by name in byte order, upper case first; equal names in path order
    EXPECT_EQ(found, (std::vector<Sugestao>{{"Nota", "Projetos/Nota.md"},
                                            {"Arquivo/Plano", "Arquivo/Plano.md"},
                                            {"Plano", "Projetos/Plano.md"},
                                            {"foto.png", "img/foto.png"}}));
}

// A name another program gave a character that a wiki link cannot hold, or a path through such
// a folder, would write a link that reads back as another file or none.
TEST_F(SuggestionList, OnlyLinksThatReadBackAsTheFileAreOffered) {
    put("a#b.md", "");
    put("x|y.md", "");
    put("C#/x.md", "");
    put("n.md", "");
    // The "#" in the folder's name does no harm while "x" alone is enough to name the file,
    // because the folder is then never written in the link.
    EXPECT_EQ(list("", "n.md"), (std::vector<Sugestao>{{"n", "n.md"}, {"x", "C#/x.md"}}));
    put("x.md", "");  // now "x" names this one, and "C#/x" cannot be written
    EXPECT_EQ(list("", "n.md"), (std::vector<Sugestao>{{"n", "n.md"}, {"x", "x.md"}}));
}

TEST_F(SuggestionList, FilesLeftOutAreReplacedByTheNextOnes) {
    // These twenty names sort before every "b" and none can be linked. If the list were cut to
    // eight before they were left out, it would come back empty; cutting afterwards still gives b0
    // to b7.
    for (int k = 0; k < 20; ++k) put(fmt::format("a{:02}#.md", k), "");
    for (int k = 0; k < 10; ++k) put(fmt::format("b{}.md", k), "");
    EXPECT_EQ(texts(list("", "b0.md")),
              (std::vector<std::string>{"b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7"}));
}

TEST_F(SuggestionList, TheCacheGivesWhatAFreshBuildGives) {
    put("alfa.md", "");
    put("beta.md", "");
    // One vault serves the whole test, unlike the list helper's fresh one, because the cache has
    // to notice a change made in a vault it has already read.
    vault::Vault vault = open();
    ui_note::CacheSugestoes cache;
    EXPECT_EQ(cache.lista(vault, "a", "alfa.md"), ui_note::sugestoes(vault, "a", "alfa.md"));
    EXPECT_EQ(cache.lista(vault, "be", "alfa.md"), ui_note::sugestoes(vault, "be", "alfa.md"));
    // A false result means the file was created; the count of two below depends on it.
    EXPECT_FALSE(vault.create_file("betina.md", ""));
    EXPECT_EQ(cache.lista(vault, "be", "alfa.md"), ui_note::sugestoes(vault, "be", "alfa.md"));
    // A fixed count as well as the comparison: if both ways missed the new file they would still
    // agree. "be" must find beta and betina.
    EXPECT_EQ(cache.lista(vault, "be", "alfa.md").size(), 2u);
    // The note is part of what the cache depends on, so changing it alone must also give the fresh
    // answer.
    EXPECT_EQ(cache.lista(vault, "be", "beta.md"), ui_note::sugestoes(vault, "be", "beta.md"));
}

// [SECTION] Inserting one

TEST(LinkSuggestions, InsertingReplacesTheTypedTextAndAClosingPairAfterTheCaret) {
    struct Case {
        std::string source;  // "@" marks the caret; the typed text begins after the last "[["
        std::string link;
        std::optional<std::string> result;  // "@" marks the new caret
    };
    // In the second case the typed text is bytes 6 to 8 and the "]]" after the caret is replaced
    // with it, so the caret lands at 6 + 5 + 2 = 13 and no pair is doubled. A single "]" is not a
    // closing pair and stays after the new caret.
    const Case cases[] = {
        {"ver [[pl@", "Plano", "ver [[Plano]]@"},
        {"ver [[pl@]] e", "Plano", "ver [[Plano]]@ e"},
        {"[[pl@] x", "Plano", "[[Plano]]@] x"},
        {"[[@", "Nota é", "[[Nota é]]@"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const Marked m = marked(c.source);
        const std::size_t start = m.text.rfind("[[") + 2;
        const auto inserted = ui_note::insere_sugestao(m.text, start, m.b, c.link);
        ASSERT_TRUE(inserted);
        EXPECT_EQ(with_caret(inserted->text, inserted->caret), *c.result);
    }
    // A start of 2 past the caret at 1 is refused with no value instead of becoming a negative
    // length.
    EXPECT_FALSE(ui_note::insere_sugestao("[[ab", 2, 1, "x"));
}

// [SECTION] List indentation

TEST(ListIndentation, TabAndShiftTabOnListLines) {
    struct Case {
        std::string source;  // "@" marks the caret
        bool back = false;
        std::optional<std::string> result;  // absent: the key is the text editor's
    };
    // Shift+Tab takes one tab or up to four spaces, so six spaces become two and two become none.
    // With nothing to remove it still returns the text unchanged, which keeps the key from the
    // text editor. Tab puts a tab at the start of the line. Inside a code fence, "- item" is not a
    // list.
    const Case cases[] = {
        {"      - it@em", true, "  - it@em"},
        {"\t- it@em", true, "- it@em"},
        {"- it@em", true, "- it@em"},
        {"  1. um@", true, "1. um@"},
        {"- [ ] ta@refa", false, "\t- [ ] ta@refa"},
        {"a\n- it@em\nb", false, "a\n\t- it@em\nb"},
        // the caret inside the removed indentation, or at a tab line's start, stays on its line
        {"a\n   @   - item", true, "a\n@  - item"},
        {"a\n@\t- item", true, "a\n@- item"},
        {"a\n  @- item", true, "a\n@- item"},
        {"texto@", false, std::nullopt},
        {"# titu@lo", true, std::nullopt},
        {"```\n- it@em\n```", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const Marked m = marked(c.source);
        // In the case with six spaces and the caret after three, the caret is at 5 and four bytes
        // go. Plain subtraction would give 1, on the line above, so it stops at the line's start,
        // 2.
        const auto result = ui_note::indenta_lista(m.text, m.b, c.back);
        if (!c.result) {
            EXPECT_FALSE(result);
            continue;
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(with_caret(result->text, result->caret), *c.result);
    }
}

// [SECTION] Pasting

TEST(Pasting, TheWaitingPasteOnTheClock) {
    // The selection runs backwards, from 6 to 1, and has to come out in that order. The deadline
    // of 13.0 is three seconds after a start at 10.0.
    const editor::PendingPaste plain{.start = 6, .end = 1, .deadline = 13.0, .plain = true};
    const editor::PendingPaste normal{.start = 2, .end = 2, .deadline = 13.0};
    const std::string buffer = "abcdefgh";
    // The {4, 4} passed below is the current caret, which differs from both waiting selections, so
    // each result shows which of the two was used.
    const auto outcome = [&](std::optional<editor::PendingPaste> pending, double clock,
                             std::optional<std::string_view> pasted, bool target_holds = true) {
        return ui_note::desfecho_da_colagem(pending, clock, pasted, target_holds, {4, 4}, buffer,
                                            {}, false);
    };
    using ui_note::Colagem;
    using ui_note::DesfechoColagem;
    // nothing yet, and the clipboard is silent past the deadline
    EXPECT_EQ(outcome(normal, 12.9, std::nullopt), DesfechoColagem{});
    // Past the deadline the wait ends with a notice, and encerra_pendente tells the caller to drop
    // the waiting paste. At 12.9 the outcome is empty, so the wait goes on.
    EXPECT_EQ(outcome(normal, 13.1, std::nullopt),
              (DesfechoColagem{.aviso = ui_note::MSG_AREA_SEM_RESPOSTA, .encerra_pendente = true}));
    // answered after 2 s: the selection of the moment the menu was used, filtered
    EXPECT_EQ(outcome(plain, 12.0, "x\u202ey\r\nz"),
              (DesfechoColagem{.colagem = Colagem{6, 1, "xy\nz"}, .encerra_pendente = true}));
    // Only the plain paste removes the direction override U+202E; an ordinary one keeps it.
    EXPECT_EQ(outcome(normal, 12.0, "x\u202ey"),
              (DesfechoColagem{.colagem = Colagem{2, 2, "x\u202ey"}, .encerra_pendente = true}));
    // answered after 3.5 s, or for a note that changed meanwhile
    EXPECT_EQ(outcome(plain, 13.5, "x"),
              (DesfechoColagem{.aviso = ui_note::MSG_COLAGEM_EXPIROU, .encerra_pendente = true}));
    // The text came in time, but its target no longer holds, so it is dropped with a different
    // notice from the late one.
    EXPECT_EQ(outcome(plain, 12.0, "x", false),
              (DesfechoColagem{.aviso = ui_note::MSG_COLAGEM_CANCELADA, .encerra_pendente = true}));
    // an ordinary paste goes to the caret; nothing to paste after filtering does nothing
    EXPECT_EQ(outcome(std::nullopt, 50.0, "a\rb"),
              (DesfechoColagem{.colagem = Colagem{4, 4, "a\nb"}}));
    // The bell character is filtered out and leaves nothing. No paste was waiting, so there is
    // nothing to end either.
    EXPECT_EQ(outcome(std::nullopt, 50.0, "\a"), DesfechoColagem{});
    // selections past the end are limited to the buffer
    const editor::PendingPaste far{.start = 99, .end = 98, .deadline = 13.0};
    // 99 and 98 both become 8, the length of the buffer, so the text is appended.
    EXPECT_EQ(outcome(far, 1.0, "x"),
              (DesfechoColagem{.colagem = Colagem{8, 8, "x"}, .encerra_pendente = true}));
}

TEST(Pasting, IntoATableCellThePipeIsEscapedButNotAboveTheTable) {
    const std::string buffer = "| a | b |\n|---|---|\n| c | d |";
    // The tables hold byte offsets into this buffer and are valid only while it stays unchanged.
    const auto tables = markdown::tables(buffer);
    const auto pasted_at = [&](std::size_t caret, bool source = false) {
        const auto outcome = ui_note::desfecho_da_colagem(std::nullopt, 0, "p|q\nr", true,
                                                          {caret, caret}, buffer, tables, source);
        // A missing paste becomes a text that no expectation matches, so it fails with a readable
        // message and never dereferences an empty optional.
        return outcome.colagem ? outcome.colagem->text : std::string("(nada)");
    };
    // An unescaped "|" would start a new cell and a line feed would end the row, so the first gets
    // a backslash and the second becomes a space.
    EXPECT_EQ(pasted_at(3), "p\\|q r");
    // The end of the last row still counts as inside the table, although no byte follows the
    // caret.
    EXPECT_EQ(pasted_at(buffer.size()), "p\\|q r");
    // At offset 0 the caret is before the first "|", so the text goes in above the table and stays
    // as it was.
    EXPECT_EQ(pasted_at(0), "p|q\nr");
    EXPECT_EQ(pasted_at(3, true), "p|q\nr");
}

// [SECTION] The separator row and links

TEST(SeparatorRow, TheCaretLeavesItForTheCellItCameTowards) {
    const std::string table = "x\n| a | bb |\n|---|---|\n| c | d |\ny";
    const std::string head_only = "| a | bb |\n|---|---|\n\nfim";
    const auto tables = markdown::tables(table);
    const auto head_tables = markdown::tables(head_only);
    // The offsets are 13 for the separator, 10 for the end of the header's last cell and 25 for
    // the first body cell.
    const std::size_t separator = table.find("|---");
    const std::size_t head_end = table.find("bb") + 2;
    const std::size_t first_body_cell = table.find("c |");
    struct Case {
        std::size_t caret;
        std::optional<std::size_t> before;
        std::optional<std::size_t> expected;
    };
    // A caret at 16 that was at 0 came from above and moves on to 25; one that was at the end of
    // the text came from below and moves back to 10. With both offsets inside the separator, as 15
    // and 18 are, nothing moves, so the caret can travel along the row.
    const Case cases[] = {
        {separator + 3, 0, first_body_cell},           // arrowing down onto it
        {separator + 3, table.size(), head_end},       // arrowing up onto it
        {separator, std::nullopt, head_end},           // no caret before: not from above
        {separator + 2, separator + 5, std::nullopt},  // already there: it stays
        {first_body_cell, 0, std::nullopt},            // off the separator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caret);
        EXPECT_EQ(ui_note::fora_do_separador(tables, c.caret, c.before), c.expected);
    }
    // without body rows, to the header's end either way
    const std::size_t head_separator = head_only.find("|---") + 1;
    // Coming from above would lead to the first body cell, but this table has none, so the
    // header's end at 8 is used instead.
    EXPECT_EQ(ui_note::fora_do_separador(head_tables, head_separator, 0), head_only.find("bb") + 2);
    EXPECT_EQ(ui_note::fora_do_separador(head_tables, head_separator, head_only.size()),
              head_only.find("bb") + 2);
}

// Among many tables, each separator is found wherever it lies, and no byte between them is
// taken for one.
TEST(SeparatorRow, AmongManyTablesEachSeparatorAndOnlyThoseAreFound) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += "texto\n| a | b |\n|---|---|\n| c | d |\n\n";
    const auto tables = markdown::tables(text);
    ASSERT_EQ(tables.size(), 50u);
    std::size_t found = 0;
    // The end of the text is included, since a caret can stand there as well.
    for (std::size_t byte = 0; byte <= text.size(); ++byte) {
        const bool on = std::ranges::any_of(tables, [&](const markdown::Table& t) {
            // Both ends count: a caret just after the separator's last character is still on it.
            return t.separator.start <= byte && byte <= t.separator.end;
        });
        // Offset 0 lies in "texto", outside each table, so this caret always arrives from
        // elsewhere.
        const auto moved = ui_note::fora_do_separador(tables, byte, 0);
        EXPECT_EQ(moved.has_value(), on) << byte;
        found += on;
        if (on) {
            EXPECT_FALSE(ui_note::fora_do_separador(tables, byte, byte)) << "already there";
        }
    }
    // More than one offset per table was on a separator, so the loop did not pass merely by
    // finding none.
    EXPECT_GT(found, 50u);
}

TEST(LinksUnderTheCaret, TheFirstLinkSpanHoldingTheCharacterThatIsNotMarkup) {
    using markdown::LinkKind;
    const std::string line = "- ver [[Plano|o plano]] e [site](https://x.y) ou #tag";
    // The search gives the first byte of the first occurrence, so each piece must be in the line
    // and must not appear earlier in another role.
    const auto at = [&](std::string_view piece) {
        return ui_note::link_na_linha(line, line.find(piece));
    };
    ASSERT_TRUE(at("o plano"));
    EXPECT_TRUE(std::holds_alternative<markdown::link_kinds::Note>(*at("o plano")));
    ASSERT_TRUE(at("site"));
    EXPECT_TRUE(std::holds_alternative<markdown::link_kinds::Url>(*at("site")));
    ASSERT_TRUE(at("tag"));
    EXPECT_TRUE(std::holds_alternative<markdown::link_kinds::Tag>(*at("tag")));
    // These brackets lie within the note link's span, but as markup they open nothing.
    EXPECT_FALSE(at("[["));  // markup
    EXPECT_FALSE(at("ver"));
    EXPECT_FALSE(at("- ver"));
}

}  // namespace
