// The layout cache reuses unchanged paragraphs and unchanged texts across frames, and lays a
// long text out again only around a change.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "gui/text/text_cache.h"

namespace {

using gui::FontFamily;
using gui::FontId;
using gui::LayoutJob;
using gui::TextFormat;

gui::Fonts& fonts() {
    static gui::Fonts shared;
    return shared;
}

// One section per line, like the live editor's jobs; `bold_line` gets a larger size.
LayoutJob note(std::size_t lines, std::size_t bold_line, const std::string& extra = {}) {
    LayoutJob job;
    for (std::size_t i = 0; i < lines; ++i) {
        TextFormat format = TextFormat::simple(FontId{i == bold_line ? 20.0f : 14.0f, {}});
        format.line_height = 21.0f;
        job.append("Linha numero " + std::to_string(i) + (i == 500 ? extra : "") + "\n", 0.0f,
                   format);
    }
    job.wrap.max_width = 300.0f;
    return job;
}

TEST(LayoutCache, OneEditLaysOutOnlyItsParagraph) {
    gui::LayoutCache cache;
    const auto first = cache.layout(fonts(), note(1000, 7), 1.0f);
    cache.end_frame();
    const auto laid_out = cache.counts().paragraphs_laid_out;

    const auto typed = cache.layout(fonts(), note(1000, 7, "x"), 1.0f);
    cache.end_frame();
    EXPECT_EQ(cache.counts().paragraphs_laid_out, laid_out + 1);
    EXPECT_EQ(typed->char_count(), first->char_count() + 1);
    EXPECT_EQ(typed->paragraphs()[499].paragraph, first->paragraphs()[499].paragraph);
    EXPECT_NE(typed->paragraphs()[500].paragraph, first->paragraphs()[500].paragraph);
    EXPECT_EQ(typed->paragraphs()[501].paragraph, first->paragraphs()[501].paragraph);
    EXPECT_FLOAT_EQ(typed->paragraphs()[900].y, first->paragraphs()[900].y);

    // Restyling a line (a caret entering it) lays out that line alone as well.
    cache.layout(fonts(), note(1000, 8, "x"), 1.0f);
    EXPECT_EQ(cache.counts().paragraphs_laid_out, laid_out + 3);
}

TEST(LayoutCache, UnchangedJobGivesTheSameTextAndOtherScalesDoNot) {
    gui::LayoutCache cache;
    const auto first = cache.layout(fonts(), note(50, 3), 1.0f);
    EXPECT_EQ(cache.layout(fonts(), note(50, 3), 1.0f), first);
    EXPECT_EQ(cache.counts().texts_reused, 1u);
    EXPECT_NE(cache.layout(fonts(), note(50, 3), 2.0f), first);
}

TEST(LayoutCache, EntriesUnusedForAFrameAreDropped) {
    gui::LayoutCache cache;
    cache.layout(fonts(), note(100, 1), 1.0f);
    cache.end_frame();
    const std::size_t kept = cache.paragraph_count();
    cache.layout(fonts(), note(100, 2), 1.0f);  // lines 1 and 2 restyled
    cache.end_frame();
    EXPECT_EQ(cache.paragraph_count(), kept);
    cache.layout(fonts(), note(3, 1), 1.0f);
    cache.end_frame();
    EXPECT_LE(cache.paragraph_count(), 4u);
}

TEST(LayoutCache, NewFontsLayTextOutAgain) {
    gui::Fonts own;
    gui::LayoutCache cache;
    const LayoutJob job = LayoutJob::single_section("abc", TextFormat::simple({20, {}}));
    const float before = cache.layout(own, job, 1.0f)->rect().width();
    gui::FontDefinitions wide = gui::FontDefinitions::builtin();
    for (auto& [name, face] : wide.faces) face.tweak.scale = 2.0f;
    own.install(wide);
    cache.clear();
    EXPECT_NEAR(cache.layout(own, job, 1.0f)->rect().width(), 2 * before, 0.01f);
}

TEST(LayoutCache, RowLimitStillAppliesAcrossCachedParagraphs) {
    gui::LayoutCache cache;
    LayoutJob job = note(20, 1);
    job.wrap.max_rows = 5;
    const auto galley = cache.layout(fonts(), job, 1.0f);
    EXPECT_EQ(galley->row_count(), 5u);
    EXPECT_TRUE(galley->elided());
    job.wrap.max_rows = 6;
    EXPECT_EQ(cache.layout(fonts(), job, 1.0f)->row_count(), 6u);
}

TEST(LayoutCache, OneFormatTextIsFoundAgainAsItsJobWouldBe) {
    gui::LayoutCache cache;
    const std::string text = "Sincronização da pasta\nsegunda linha";
    const TextFormat format = TextFormat::simple({14, {}});
    gui::TextWrapping wrap;
    wrap.max_width = 120;
    const auto first = cache.layout_text(fonts(), text, format, wrap, 1.0f);
    LayoutJob job = LayoutJob::single_section(text, format, 120);
    EXPECT_EQ(cache.layout(fonts(), job, 1.0f), first);

    const std::size_t paragraphs = cache.paragraph_count();
    for (int frame = 0; frame < 3; ++frame) {
        cache.end_frame();
        EXPECT_EQ(cache.layout_text(fonts(), text, format, wrap, 1.0f), first);
    }
    // Found without its job, it still kept its paragraphs and itself for the job.
    cache.end_frame();
    EXPECT_EQ(cache.paragraph_count(), paragraphs);
    EXPECT_EQ(cache.layout(fonts(), job, 1.0f), first);

    gui::TextWrapping narrower = wrap;
    narrower.max_width = 60;
    gui::TextWrapping fewer_rows = wrap;
    fewer_rows.max_rows = 1;
    const TextFormat coloured = TextFormat::simple({14, {}}, gui::Color::rgb(200, 0, 0));
    EXPECT_NE(cache.layout_text(fonts(), text + "!", format, wrap, 1.0f), first);
    EXPECT_NE(cache.layout_text(fonts(), text, coloured, wrap, 1.0f), first);
    EXPECT_NE(cache.layout_text(fonts(), text, format, narrower, 1.0f), first);
    EXPECT_NE(cache.layout_text(fonts(), text, format, fewer_rows, 1.0f), first);
    EXPECT_NE(cache.layout_text(fonts(), text, format, wrap, 2.0f), first);

    cache.clear();  // new fonts
    EXPECT_NE(cache.layout_text(fonts(), text, format, wrap, 1.0f), first);
}

// [SECTION] Laying out around a change

// Everything a laid-out text holds, floats to the bit, so that two texts laid out differently
// can be compared whole and a difference read.
std::string dump(const gui::Galley& galley) {
    std::string out =
        fmt::format("rect {:a} {:a} {:a} {:a} chars {} rows {} elided {}\n", galley.rect().min.x,
                    galley.rect().min.y, galley.rect().max.x, galley.rect().max.y,
                    galley.char_count(), galley.row_count(), galley.elided());
    for (const gui::Galley::Placed& placed : galley.paragraphs()) {
        const gui::Paragraph& p = *placed.paragraph;
        out += fmt::format("paragraph y {:a} char {} row {} byte {} | chars {} {:a}x{:a} {}\n",
                           placed.y, placed.char_start, placed.row_start, placed.byte_start,
                           p.char_count, p.width, p.height, p.elided);
        for (const gui::LayoutSection& s : p.sections) {
            out += fmt::format("  section {}..{} lead {:a} size {:a}\n", s.byte_range.start,
                               s.byte_range.end, s.leading_space, s.format.font.size);
        }
        for (const gui::Row& row : p.rows) {
            out += fmt::format("  row {:a} {:a} {:a} {:a} newline {}:", row.top, row.bottom,
                               row.left, row.right, row.ends_with_newline);
            for (const gui::Glyph& g : row.glyphs) {
                out += fmt::format(" {:x}@{:a}+{:a}/{:a}s{}g{}f{}{}", static_cast<unsigned>(g.chr),
                                   g.x, g.advance, g.baseline, g.section, g.glyph_index, g.face,
                                   g.visible ? "" : "h");
            }
            out += "\n";
        }
    }
    return out;
}

// Styles a text the way the live editor does, from what it reads: "#" lines large, the lines
// from one "~~~" line to the next in one section, every third word bold with leading room, and
// `restyled` (a line number) in a style of its own.
LayoutJob styled(std::string_view text, std::size_t restyled = SIZE_MAX) {
    const TextFormat body = TextFormat::simple(FontId{14, {}});
    const TextFormat bold = TextFormat::simple(FontId{15, {}});
    const TextFormat heading = TextFormat::simple(FontId{22, {}});
    const TextFormat other = TextFormat::simple(FontId{18, FontFamily::monospace()});
    LayoutJob job;
    job.wrap.max_width = 260.0f;
    job.text = text;
    std::size_t line = 0;
    bool in_block = false;
    for (std::size_t at = 0; at < text.size(); ++line) {
        const std::size_t feed = text.find('\n', at);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        const bool big = text.substr(at).starts_with("#");
        const bool fence = text.substr(at).starts_with("~~~");
        if (in_block || fence) {
            if (in_block) {
                job.sections.back().byte_range.end = end;
            } else {
                job.sections.push_back({0.0f, {at, end}, other});
            }
            in_block = in_block != fence;
            at = end;
            continue;
        }
        std::size_t word = 0;
        for (std::size_t from = at; from < end; ++word) {
            std::size_t to = text.find(' ', from);
            to = to == std::string_view::npos || to >= end ? end : to + 1;
            const bool strong = word % 3 == 2;
            const TextFormat& format = line == restyled ? other
                                       : big            ? heading
                                       : strong         ? bold
                                                        : body;
            job.sections.push_back({strong ? 2.0f : 0.0f, {from, to}, format});
            from = to;
        }
        at = end;
    }
    if (text.empty() || text.back() == '\n') {
        job.sections.push_back({0.0f, {text.size(), text.size()}, body});
    }
    return job;
}

std::string long_note() {
    std::string note;
    for (int i = 0; i < 400; ++i) {
        note += i % 25 == 0   ? fmt::format("# Parte {}\n", i / 25)
                : i % 90 == 5 ? std::string("~~~\nbloco de uma\nsecao so\n~~~\n")
                              : fmt::format("Linha {} com algumas palavras para quebrar{}\n", i,
                                            i % 7 == 0 ? " numa segunda e numa terceira linha "
                                                         "quando o texto passa da largura"
                                                       : "");
    }
    return note;
}

struct Edit {
    const char* what;
    std::size_t at;      // a byte of the text as the edits before left it (past it: the end)
    std::size_t remove;  // bytes
    std::string insert;
    std::size_t restyled = SIZE_MAX;
    const char* after = nullptr;  // `at` then counts from where this follows the middle
};

// Edits of `long_note` one after another: typing, deleting, joining and splitting paragraphs,
// restyling lines, replacing stretches, at the start, in the middle and at the end.
std::vector<Edit> long_note_edits() {
    const std::string original = long_note();
    const std::size_t middle = original.find("Linha 203 ");
    const std::size_t wrapped = original.find("segunda", original.find("Linha 210 "));
    return {
        {"typed at the start", 0, 0, "x"},
        {"typed in the middle", middle + 3, 0, "é"},
        {"deleted in the middle", middle + 3, 2, ""},
        {"typed at the end", SIZE_MAX, 0, "fim"},
        {"typed inside a wrapped paragraph", wrapped, 0, "outra palavra bem comprida "},
        {"paragraphs joined", middle - 1, 1, ""},
        {"a paragraph split", middle + 10, 0, "\n"},
        {"a line feed added at the end", SIZE_MAX, 0, "\n"},
        {"a heading made", middle, 0, "# "},
        {"typed in lines styled as one", 4, 0, "linha\nnova ", SIZE_MAX, "uma\nsecao"},
        {"a block of lines opened", middle + 20, 0, "\n~~~\n"},
        {"one line restyled", 0, 0, "", 120},
        {"another line restyled", 0, 0, "", 121},
        {"a stretch replaced", middle - 500, 900, "novo\ntexto\n\n"},
        {"the end replaced", SIZE_MAX, 0, ""},
    };
}

void apply(const Edit& edit, std::string& text) {
    const std::size_t middle = long_note().find("Linha 203 ");
    const std::size_t from = edit.after ? text.find(edit.after, middle) : 0;
    const std::size_t at = std::min(from + edit.at, text.size());
    text.replace(at, edit.remove, edit.insert);
    if (std::string_view(edit.what) == "the end replaced") text.resize(text.size() - 30);
}

TEST(LayoutCache, TextLaidOutAroundAChangeEqualsTheWholeTextLaidOut) {
    const std::vector<Edit> edits = long_note_edits();
    gui::LayoutCache cache;
    std::string text = long_note();
    gui::GalleyRef shown = cache.layout(fonts(), styled(text), 1.0f);
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        apply(edit, text);
        const auto before = cache.counts().texts_laid_out_around_a_change;
        shown = cache.layout(fonts(), styled(text, edit.restyled), 1.0f);
        cache.end_frame();
        EXPECT_EQ(cache.counts().texts_laid_out_around_a_change, before + 1);
        EXPECT_EQ(dump(*shown), dump(*gui::layout(fonts(), styled(text, edit.restyled), 1.0f)));
    }
    EXPECT_GT(cache.counts().paragraphs_kept_around_a_change, 12 * 300u);

    // Unchanged, the text shown is the one given; a text unlike it, or sections that leave a
    // gap, are laid out whole.
    EXPECT_EQ(cache.layout(fonts(), styled(text), 1.0f), shown);
    const auto around = cache.counts().texts_laid_out_around_a_change;
    const std::string other = long_note().substr(5000);
    EXPECT_EQ(dump(*cache.layout(fonts(), styled(other), 1.0f)),
              dump(*gui::layout(fonts(), styled(other), 1.0f)));
    LayoutJob gap = styled(text);
    gap.sections[1000].byte_range.end -= 1;
    EXPECT_EQ(dump(*cache.layout(fonts(), gap, 1.0f)), dump(*gui::layout(fonts(), gap, 1.0f)));
    EXPECT_EQ(cache.counts().texts_laid_out_around_a_change, around);

    // The last line restyled before a final line feed: the empty paragraph after it comes once.
    text += "\n";
    shown = cache.layout(fonts(), styled(text), 1.0f);
    const std::size_t last_line = std::count(text.begin(), text.end(), '\n') - 1;
    shown = cache.layout(fonts(), styled(text, last_line), 1.0f);
    EXPECT_EQ(dump(*shown), dump(*gui::layout(fonts(), styled(text, last_line), 1.0f)));
    EXPECT_EQ(cache.counts().texts_laid_out_around_a_change, around + 2);
}

// What a caller telling the change knows, found here the slow way: the bytes and sections both
// jobs begin and end with alike (the old sections moved by the change in length), divided by
// `weaker` to tell less than the truth.
gui::JobChange change_between(const gui::GalleyRef& base, const LayoutJob& job,
                              std::size_t weaker) {
    const LayoutJob& old = base->job();
    const std::size_t shift = job.text.size() - old.text.size();
    const std::size_t bytes = std::min(job.text.size(), old.text.size());
    std::size_t same_start = 0, same_end = 0;
    while (same_start < bytes && job.text[same_start] == old.text[same_start]) ++same_start;
    while (same_end < bytes &&
           job.text[job.text.size() - 1 - same_end] == old.text[old.text.size() - 1 - same_end]) {
        ++same_end;
    }
    const std::size_t sections = std::min(job.sections.size(), old.sections.size());
    const auto moved = [&](gui::LayoutSection s) {
        s.byte_range.start += shift;
        s.byte_range.end += shift;
        return s;
    };
    std::size_t first = 0, last = 0;
    while (first < sections && job.sections[first] == old.sections[first]) ++first;
    while (last < sections && job.sections[job.sections.size() - 1 - last] ==
                                  moved(old.sections[old.sections.size() - 1 - last])) {
        ++last;
    }
    return {base, same_start / weaker, same_end / weaker, first / weaker, last / weaker};
}

// A change told exactly lays out what the cache's own comparison would, one told short of the
// truth (or not at all) lays out more; the text comes out the same either way.
TEST(LayoutCache, ATextToldItsChangeEqualsTheWholeTextLaidOut) {
    std::size_t laid_out_untold = 0;
    {
        gui::LayoutCache cache;
        std::string text = long_note();
        gui::GalleyRef shown = cache.layout(fonts(), styled(text), 1.0f);
        for (const Edit& edit : long_note_edits()) {
            apply(edit, text);
            shown = cache.layout(fonts(), styled(text, edit.restyled), 1.0f);
            cache.end_frame();
        }
        laid_out_untold = cache.counts().paragraphs_laid_out;
    }
    for (const std::size_t weaker : {std::size_t{1}, std::size_t{3}, SIZE_MAX}) {
        SCOPED_TRACE(weaker);
        gui::LayoutCache cache;
        std::string text = long_note();
        gui::GalleyRef shown = cache.layout(fonts(), styled(text), 1.0f);
        for (const Edit& edit : long_note_edits()) {
            SCOPED_TRACE(edit.what);
            apply(edit, text);
            LayoutJob job = styled(text, edit.restyled);
            const gui::JobChange change = change_between(shown, job, weaker);
            const auto told = cache.counts().changes_told;
            shown = cache.layout(fonts(), std::move(job), 1.0f, change);
            cache.end_frame();
            EXPECT_EQ(cache.counts().changes_told, told + 1);
            EXPECT_EQ(dump(*shown), dump(*gui::layout(fonts(), styled(text, edit.restyled), 1.0f)));
        }
        if (weaker == 1) {
            EXPECT_EQ(cache.counts().paragraphs_laid_out, laid_out_untold);
        } else {
            EXPECT_GT(cache.counts().paragraphs_laid_out, laid_out_untold);
        }
    }
}

// A change told against a text the cache does not hold as recent at this scale and wrapping is
// laid out as if untold.
TEST(LayoutCache, AChangeToldAgainstAnUnknownTextIsLaidOutAsUntold) {
    gui::LayoutCache cache;
    const std::string text = long_note();
    const gui::GalleyRef foreign = gui::layout(fonts(), styled(text), 1.0f);
    const gui::GalleyRef shown = cache.layout(fonts(), styled(text), 1.0f);
    LayoutJob narrower = styled(text + "x");
    narrower.wrap.max_width = 200.0f;
    struct Case {
        const char* what;
        gui::GalleyRef base;
        LayoutJob job;
        float pixels_per_point;
    };
    const std::vector<Case> cases = {
        {"a text laid out elsewhere", foreign, styled(text + "x"), 1.0f},
        {"another scale", shown, styled(text + "x"), 2.0f},
        {"another wrapping", shown, narrower, 1.0f},
        {"no base", nullptr, styled(text + "x"), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const gui::JobChange change{c.base, text.size(), 0, c.job.sections.size() - 1, 0};
        const auto told = cache.counts().changes_told;
        const gui::GalleyRef galley = cache.layout(fonts(), c.job, c.pixels_per_point, change);
        EXPECT_EQ(cache.counts().changes_told, told);
        EXPECT_EQ(dump(*galley), dump(*gui::layout(fonts(), c.job, c.pixels_per_point)));
    }
}

TEST(LayoutCache, ALongJobNoLongerShownLeavesItsRoomForTheNextOne) {
    gui::LayoutCache cache;
    const std::string text = long_note();
    gui::GalleyRef shown = cache.layout(fonts(), styled(text), 1.0f);
    const std::size_t sections = shown->job().sections.size();
    EXPECT_EQ(cache.recycled_job().sections.capacity(), 0u);  // still in use

    const gui::GalleyRef next = cache.layout(fonts(), styled(text + "x"), 1.0f);
    shown.reset();  // the caller lets the old version go; the cache holds the new one only
    const LayoutJob room = cache.recycled_job();
    EXPECT_TRUE(room.text.empty());
    EXPECT_TRUE(room.sections.empty());
    EXPECT_GE(room.text.capacity(), text.size());
    EXPECT_GE(room.sections.capacity(), sections);
    EXPECT_EQ(cache.recycled_job().sections.capacity(), 0u);  // handed out once
}

// [SECTION] Jobs in pieces

// A job cut into pieces at the lines that begin with `cut` where a section begins (so that an
// edit leaves the cuts around it where they were), each piece's sections counted from its start;
// the pieces of `before` alike in bytes and sections (at the start, and at the end moved by the
// change in length) taken over with their sections.
struct Pieced {
    std::shared_ptr<const gui::PiecedJob> job;
    std::size_t first = 0, removed = 0, added = 0;  // against `before`
};

Pieced pieced(const LayoutJob& flat, const gui::PiecedJob* before,
              std::string_view cut = "# Parte") {
    auto job = std::make_shared<gui::PiecedJob>();
    job->text = std::make_shared<const std::string>(flat.text);
    job->wrap = flat.wrap;
    std::size_t section = 0;
    for (std::size_t start = 0; start < flat.text.size() || job->pieces.empty();) {
        std::size_t end = start;
        // Only where a section begins, so that no section runs across two pieces.
        const auto cuts_at = [&](std::size_t at) {
            return std::string_view(flat.text).substr(at).starts_with(cut) &&
                   std::ranges::any_of(flat.sections, [&](const gui::LayoutSection& s) {
                       return s.byte_range.start == at;
                   });
        };
        do {
            end = std::min(flat.text.find('\n', end), flat.text.size() - 1) + 1;
        } while (end < flat.text.size() && !cuts_at(end));
        auto sections = std::make_shared<std::vector<gui::LayoutSection>>();
        for (; section < flat.sections.size() &&
               (flat.sections[section].byte_range.start < end || end == flat.text.size());
             ++section) {
            gui::LayoutSection s = flat.sections[section];
            s.byte_range.start -= start;
            s.byte_range.end -= start;
            sections->push_back(s);
        }
        job->pieces.push_back({start, end - start, std::move(sections)});
        if (end == start) break;
        start = end;
    }
    Pieced out{job};
    if (!before) return out;
    const auto alike = [&](const gui::JobPiece& a, const gui::JobPiece& b) {
        return a.size == b.size &&
               std::string_view(*job->text).substr(a.start, a.size) ==
                   std::string_view(*before->text).substr(b.start, b.size) &&
               *a.sections == *b.sections;
    };
    std::vector<gui::JobPiece>& now = job->pieces;
    const std::vector<gui::JobPiece>& was = before->pieces;
    std::size_t head = 0, tail = 0;
    while (head < now.size() && head < was.size() && alike(now[head], was[head])) {
        now[head].sections = was[head].sections;
        ++head;
    }
    while (tail < now.size() - head && tail < was.size() - head &&
           alike(now[now.size() - 1 - tail], was[was.size() - 1 - tail])) {
        now[now.size() - 1 - tail].sections = was[was.size() - 1 - tail].sections;
        ++tail;
    }
    out.first = head;
    out.removed = was.size() - head - tail;
    out.added = now.size() - head - tail;
    return out;
}

// A long job laid out from pieces, told which pieces each edit replaced, is the whole job laid
// out: the pieces kept share their runs with the text before, and its flat job is the job's.
TEST(LayoutCache, APiecedJobToldWhichPiecesChangedEqualsTheWholeJobLaidOut) {
    gui::LayoutCache cache;
    std::string text = long_note();
    Pieced shown_job = pieced(styled(text), nullptr);
    gui::GalleyRef shown = cache.layout(fonts(), shown_job.job, 1.0f, std::nullopt);
    EXPECT_EQ(dump(*shown), dump(*gui::layout(fonts(), styled(text), 1.0f)));
    std::size_t kept_after = 0;
    // Besides the long note's edits, a piece made and one merged into another.
    std::vector<Edit> edits = long_note_edits();
    edits.push_back({"a cut made", 2000, 0, "\n# Parte nova\n"});
    edits.push_back({"a cut removed", 2000, 15, ""});
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        apply(edit, text);
        const LayoutJob flat = styled(text, edit.restyled);
        const Pieced next = pieced(flat, shown_job.job.get());
        const auto told = cache.counts().changes_told;
        const gui::GalleyRef galley = cache.layout(
            fonts(), next.job, 1.0f, gui::PieceChange{shown, next.first, next.removed, next.added});
        cache.end_frame();
        EXPECT_EQ(cache.counts().changes_told, told + 1);
        EXPECT_EQ(dump(*galley), dump(*gui::layout(fonts(), flat, 1.0f)));
        EXPECT_EQ(galley->job(), flat);
        for (std::size_t i = 0; i < next.job->pieces.size(); ++i) {
            if (i >= next.first && i < next.first + next.added) continue;
            const std::size_t was = i < next.first ? i : i - next.added + next.removed;
            ASSERT_EQ(galley->pieces()[i].run, shown->pieces()[was].run) << i;
        }
        kept_after += next.job->pieces.size() - next.first - next.added;
        shown = galley;
        shown_job = next;
    }
    EXPECT_GT(cache.counts().paragraphs_kept_around_a_change, 0u);
    EXPECT_GT(kept_after, 0u) << "pieces after the edits were kept, moved";
}

// Told against a text the cache does not hold as recent, or laid out untold, a pieced job is
// laid out whole, and alike.
TEST(LayoutCache, APiecedJobToldAgainstAnUnknownTextIsLaidOutWhole) {
    gui::LayoutCache cache;
    const std::string text = long_note();
    const Pieced job = pieced(styled(text), nullptr, "Linha");
    gui::LayoutCache elsewhere;
    const gui::GalleyRef foreign = elsewhere.layout(fonts(), job.job, 1.0f, std::nullopt);
    const gui::GalleyRef galley =
        cache.layout(fonts(), job.job, 1.0f, gui::PieceChange{foreign, 0, 1, 1});
    EXPECT_EQ(cache.counts().changes_told, 0u);
    EXPECT_EQ(dump(*galley), dump(*gui::layout(fonts(), styled(text), 1.0f)));
    const std::string ending = text + "\n";
    const gui::GalleyRef ended =
        cache.layout(fonts(), pieced(styled(ending), nullptr, "Linha").job, 1.0f, std::nullopt);
    EXPECT_EQ(dump(*ended), dump(*gui::layout(fonts(), styled(ending), 1.0f)))
        << "the empty paragraph after a final line feed";
}

}  // namespace
