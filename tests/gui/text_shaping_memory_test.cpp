// A text laid out again in the memory of the last one, its shaping kept since another size, is the
// text laid out afresh at its own size: every row, glyph and cluster ink to the bit, over scripts,
// marks, ligatures and emoji, at the sizes a zoom passes through, wrapped, unwrapped and cut to a
// row limit, at one and two pixels per point.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/text/shaping_memory.h"
#include "gui/text/text.h"

namespace {

using gui::FontFamily;
using gui::FontId;
using gui::Fonts;
using gui::Galley;
using gui::LayoutJob;
using gui::TextFormat;

// A text in one format, or, with `code`, its second half monospaced at half the size.
LayoutJob job_of(const std::string& text, float size, float width, std::size_t max_rows,
                 bool code) {
    LayoutJob job;
    const TextFormat body = TextFormat::simple(FontId{size, FontFamily::proportional()});
    if (!code) {
        job = LayoutJob::single_section(text, body, width);
    } else {
        const std::size_t half = text.size() / 2;
        const TextFormat mono = TextFormat::simple(FontId{size / 2, FontFamily::monospace()});
        job.append(text.substr(0, half), 0, body);
        job.append(text.substr(half), 0, mono);
        job.wrap.max_width = width;
    }
    job.wrap.max_rows = max_rows;
    return job;
}

void expect_same_rows(const gui::Row& a, const gui::Row& b) {
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.bottom, b.bottom);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.ends_with_newline, b.ends_with_newline);
    EXPECT_EQ(a.right_to_left, b.right_to_left);
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
    for (std::size_t g = 0; g < a.glyphs.size(); ++g) {
        const gui::Glyph& x = a.glyphs[g];
        const gui::Glyph& y = b.glyphs[g];
        EXPECT_TRUE(x.chr == y.chr && x.x == y.x && x.advance == y.advance &&
                    x.baseline == y.baseline && x.section == y.section &&
                    x.glyph_index == y.glyph_index && x.face == y.face && x.visible == y.visible &&
                    x.caret_stop == y.caret_stop && x.right_to_left == y.right_to_left)
            << "glyph " << g;
    }
    ASSERT_EQ(a.ink.size(), b.ink.size());
    for (std::size_t i = 0; i < a.ink.size(); ++i) {
        const gui::Ink& x = a.ink[i];
        const gui::Ink& y = b.ink[i];
        EXPECT_TRUE(x.x == y.x && x.baseline == y.baseline && x.glyph_index == y.glyph_index &&
                    x.section == y.section && x.owner == y.owner && x.face == y.face)
            << "ink " << i;
    }
}

void expect_same(const Galley& kept, const Galley& fresh) {
    EXPECT_EQ(kept.rect(), fresh.rect());
    EXPECT_EQ(kept.char_count(), fresh.char_count());
    EXPECT_EQ(kept.elided(), fresh.elided());
    ASSERT_EQ(kept.row_count(), fresh.row_count());
    for (std::size_t r = 0; r < fresh.row_count(); ++r) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        EXPECT_EQ(kept.row(r).top(), fresh.row(r).top());
        expect_same_rows(*kept.row(r).row, *fresh.row(r).row);
    }
}

// One text laid out in the memory of the last: each text through the sizes a zoom passes, from
// the least a card's text takes (its shaping kept), then the next text in the same memory (more or
// fewer paragraphs, rows and glyphs, other letters in as many bytes, other scripts, another family
// in its second half), and back to the first, which must be shaped again.
TEST(RelaidText, LaysEachJobOutAsAFreshLayoutDoesInTheMemoryOfTheLast) {
    const std::vector<std::string> texts = {
        "AVATAR Type WAVE, To Vo Ta Wa Yo LT. AV AV  AV\nação, café, pão e maçã; ÀÉÎÕÜ ñ ç ß",
        "curto",
        "longo",  // as many bytes, other letters
        "Japonês: 日本語のテキストです。 Chinês: 你好，世界！ Coreano: 안녕하세요, 세계.",
        "Hindi: नमस्ते दुनिया, क्षत्रिय और हिन्दी कि.\nTailandês: สวัสดีชาวโลก Grego: Καλημέρα",
        "Árabe: مرحبا بالعالم في النص. Hebraico: שלום עולם עולם\nمرحبا بالعالم في النص مرحبا",
        "emoji: 🎉 👍🏽 👨‍👩‍👧 🇧🇷 e texto\n\n   espaços   \tno fim   \n",
        "",
        "cafe\u0301 nai\u0308ve ma\u0303o \u0301 x \u0301\u0302y fi fl ffi office  flow",
        "AVATAR Type WAVE, To Vo Ta Wa Yo LT. AV AV  AV\nação, café, pão e maçã; ÀÉÎÕÜ ñ ç ß",
    };
    const std::vector<float> sizes = {15.0f, 16.5f, 7.5f, 2.475f, 2.25f, 1.35f, 1.0f, 60.0f};
    const std::vector<float> widths = {16.0f, 3.5f, gui::UNLIMITED_WIDTH};
    Fonts fonts;
    for (const float pixels_per_point : {1.0f, 2.0f}) {
        gui::RelaidText relaid;
        for (const bool code : {false, true}) {
            for (const std::size_t max_rows : {SIZE_MAX, std::size_t{2}}) {
                for (const std::string& text : texts) {
                    for (const float width : widths) {
                        for (const float size : sizes) {
                            SCOPED_TRACE(testing::Message()
                                         << text << " at " << size << ", " << width << " em, "
                                         << max_rows << " rows, " << pixels_per_point << " px/pt"
                                         << (code ? ", with code" : ""));
                            const LayoutJob job = job_of(text, size, width * size, max_rows, code);
                            const Galley& kept = relaid.layout(fonts, job, pixels_per_point);
                            const gui::GalleyRef fresh = gui::layout(fonts, job, pixels_per_point);
                            expect_same(kept, *fresh);
                            EXPECT_EQ(&relaid.galley(), &kept);
                            if (HasFailure()) return;
                        }
                    }
                }
            }
        }
    }
}

// Rows kept from the last size are placed as the breaker places them in every format a section
// may have: leading space before its first character, letter spacing, its own row height, text
// at the row's top, at one and two pixels per point.
TEST(RelaidText, KeptRowsArePlacedAsTheBreakerPlacesThemInEveryFormat) {
    struct Case {
        const char* name;
        float leading = 0;
        float spacing = 0;
        std::optional<float> line_height;  // in ems
        gui::VAlign valign = gui::VAlign::bottom;
    };
    const std::vector<Case> cases = {
        {"plain"},
        {"leading space", 2.5f},
        {"letter spacing", 0, 0.15f},
        {"own row height", 0, 0, 1.7f},
        {"at the top", 0, 0, 1.7f, gui::VAlign::top},
    };
    const std::string text =
        "uma ideia de reunião, o próximo passo\nrevisão do canvas com palavras compridíssimas "
        "e   espaços  \n\nfim";
    const std::vector<float> sizes = {15.0f, 16.5f, 15.0f, 2.25f, 2.475f, 1.0f, 7.5f};
    Fonts fonts;
    for (const float pixels_per_point : {1.0f, 2.0f}) {
        for (const Case& c : cases) {
            for (const float width : {12.0f, 5.0f, gui::UNLIMITED_WIDTH}) {
                gui::RelaidText relaid;
                for (const float size : sizes) {
                    SCOPED_TRACE(testing::Message() << c.name << " at " << size << ", " << width
                                                    << " em, " << pixels_per_point << " px/pt");
                    TextFormat format =
                        TextFormat::simple(FontId{size, FontFamily::proportional()});
                    format.extra_letter_spacing = c.spacing * size;
                    if (c.line_height) format.line_height = *c.line_height * size;
                    format.valign = c.valign;
                    LayoutJob job;
                    job.append(text, c.leading * size, format);
                    job.wrap.max_width = width * size;
                    const Galley& kept = relaid.layout(fonts, job, pixels_per_point);
                    expect_same(kept, *gui::layout(fonts, job, pixels_per_point));
                    if (HasFailure()) return;
                }
            }
        }
    }
}

}  // namespace
