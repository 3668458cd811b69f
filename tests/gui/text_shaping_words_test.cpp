// Words kept per face place every glyph of a paragraph exactly as shaping each run whole does:
// positions, glyphs, clusters and ink, bit for bit, whether the words were shaped just now or
// long before, and for every character the built-in faces hold beside a space.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/text/fallback.h"
#include "gui/text/shape.h"
#include "gui/text/text.h"
#include "platform/unicode.h"

namespace {

using gui::FontFamily;
using gui::Fonts;
using gui::RunShaping;
using gui::ShapedParagraph;
using gui::ShapeSection;

struct Piece {
    std::string text;
    FontFamily family = FontFamily::proportional();
    float size = 14.0f;
};

struct Paragraph {
    std::string text;
    std::vector<ShapeSection> sections;
};

Paragraph paragraph_of(Fonts& fonts, const std::vector<Piece>& pieces) {
    Paragraph made;
    for (const Piece& piece : pieces) {
        const std::size_t start = made.text.size();
        made.text += piece.text;
        made.sections.push_back(
            {start, made.text.size(), fonts.family_id(piece.family), piece.size});
    }
    return made;
}

// Every field of every character and of the ink, compared to the bit.
void expect_same(const ShapedParagraph& words, const ShapedParagraph& whole) {
    ASSERT_EQ(words.chars.size(), whole.chars.size());
    EXPECT_EQ(words.right_to_left, whole.right_to_left);
    for (std::size_t i = 0; i < whole.chars.size(); ++i) {
        EXPECT_TRUE(words.chars[i] == whole.chars[i]) << "character " << i;
    }
    ASSERT_EQ(words.ink.size(), whole.ink.size());
    for (std::size_t i = 0; i < whole.ink.size(); ++i) {
        EXPECT_TRUE(words.ink[i] == whole.ink[i]) << "ink " << i;
    }
}

void expect_words_place_as_whole_runs(Fonts& fonts, const Paragraph& p) {
    const ShapedParagraph whole =
        gui::shape_paragraph(fonts, p.text, p.sections, RunShaping::Whole);
    // The first time shapes the words, the second finds them kept.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time == 0 ? "words shaped" : "words kept");
        expect_same(gui::shape_paragraph(fonts, p.text, p.sections, RunShaping::ByWords), whole);
    }
}

const FontFamily mono = FontFamily::monospace();

TEST(ShapedWords, PlaceEveryGlyphAsTheWholeRunDoes) {
    const std::vector<std::vector<Piece>> cases = {
        {{"AVATAR Type WAVE, To Vo Ta Wa Yo LT. AV AV  AV\n"}},
        {{"ação, café, pão e maçã; ÀÉÎÕÜ ñ ç ß  æ œ.\n"}},
        {{"cafe\u0301 nai\u0308ve ma\u0303o \u0301 x \u0301\u0302y\n"}},  // marks, after spaces too
        {{"Japonês: 日本語のテキストです。 Chinês: 你好，世界！ Coreano: 안녕하세요, 세계.\n"}},
        {{"Hindi: नमस्ते दुनिया, क्षत्रिय और हिन्दी कि.\n"}},
        {{"Árabe: مرحبا بالعالم في النص. Hebraico: שלום עולם עולם\n"}},
        {{"مرحبا بالعالم في النص مرحبا\n"}},  // a right-to-left paragraph
        {{"Tailandês: สวัสดีชาวโลก Grego: Καλημέρα κόσμε Cirílico: Привет, мир\n"}},
        {{"emoji: 🎉 👍🏽 👨‍👩‍👧 🇧🇷 e texto\n"}},
        {{"fi fl ffi office  flow\n"}},
        {{"if (x == 1) { return 'a'; }  // fi\n", mono, 12.25f}},
        // The live editor's sections: hidden markers, bold words, code, a heading.
        {{"Parágrafo 1 com texto comum, "},
         {"**", FontFamily::proportional(), 0.1f},
         {"negrito AV"},
         {"**", FontFamily::proportional(), 0.1f},
         {" e "},
         {"código() AV", mono, 12.25f},
         {" Seção WAVE\n", FontFamily::proportional(), 22.0f}},
        // Arabic letters of two sections join across them; so do marks and spaces at the edges.
        {{"كتب "}, {"كتاب", FontFamily::proportional(), 20.0f}, {"ية مرحبا\n"}},
        {{"مر"}, {"حبا بالعالم", FontFamily::proportional(), 0.1f}, {" a\n"}},
        {{"AV "}, {"\u0301AV", FontFamily::proportional(), 20.0f}, {"  \tA V\n"}},
        {{"   leading and trailing spaces   "}},
    };
    Fonts fonts;
    for (const std::vector<Piece>& pieces : cases) {
        const Paragraph p = paragraph_of(fonts, pieces);
        SCOPED_TRACE(p.text);
        expect_words_place_as_whole_runs(fonts, p);
    }
}

// Arabic in a face whose lookups never read a space, so that its runs are cut into words: the
// letters of a run still join those of the sections beside it.
TEST(ShapedWords, PlaceArabicAsWholeRunsInAFaceThatCutsItsRuns) {
    const auto arabic =
        gui::FaceData::from_file("/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf");
    if (!arabic) GTEST_SKIP() << "Noto Sans Arabic is not installed";
    gui::FontDefinitions definitions = gui::FontDefinitions::builtin();
    definitions.faces["arabic"] = *arabic;
    definitions.families[FontFamily::proportional()].insert(
        definitions.families[FontFamily::proportional()].begin(), "arabic");
    Fonts fonts(std::move(definitions));
    const std::vector<std::vector<Piece>> cases = {
        {{"مرحبا بالعالم في النص مرحبا\n"}},
        {{"كتب "}, {"كتاب", FontFamily::proportional(), 20.0f}, {"ية مرحبا\n"}},
        {{"مر"}, {"حبا بالعالم", FontFamily::proportional(), 0.1f}, {" a\n"}},
        {{"Árabe: مرحبا بالعالم. "}, {"في", FontFamily::proportional(), 20.0f}, {"\tالنص\n"}},
    };
    for (const std::vector<Piece>& pieces : cases) {
        const Paragraph p = paragraph_of(fonts, pieces);
        SCOPED_TRACE(p.text);
        expect_words_place_as_whole_runs(fonts, p);
    }
}

// Leaves a font system with its own faces only.
struct NoSystemFaces final : gui::FaceFinder {
    std::optional<gui::FaceFile> face_for(char32_t, gui::FaceStyle) override { return {}; }
};

// A space beside any character of the built-in faces, in the runs of both families: whatever
// the faces kern or substitute next to a space is found and the run shaped whole.
TEST(ShapedWords, PlaceAsWholeRunsBesideASpaceForEveryCharacterOfTheBuiltInFaces) {
    NoSystemFaces none;
    Fonts fonts;
    fonts.set_face_finder(none);
    for (const FontFamily& family : {FontFamily::proportional(), mono}) {
        const Fonts::FamilyId id = fonts.family_id(family);
        for (char32_t c = 0x21; c < 0x3000; ++c) {
            if ((c >= 0xD800 && c <= 0xDFFF) || !fonts.glyph(id, c).covered) continue;
            std::string letter;
            platform::unicode::append_utf8(letter, c);
            const std::string text = letter + " " + letter + "a " + letter + "  A" + letter;
            const Paragraph p{text, {{0, text.size(), id, 16.0f}}};
            SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c));
            expect_words_place_as_whole_runs(fonts, p);
            if (HasFailure()) return;
        }
    }
}

}  // namespace
