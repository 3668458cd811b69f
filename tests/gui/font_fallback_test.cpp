// Faces for characters a family lacks: what a font system makes of its finder's answers (a face
// loaded once and kept, no family for a missing, unreadable or unfitting face, answers forgotten
// when the faces are replaced), and the system's own finder through fontconfig.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "gui/text/fallback.h"
#include "gui/text/font.h"

namespace gui {
namespace {

const std::filesystem::path DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char32_t GEORGIAN_AN = U'\u10A0';  // in DejaVu Sans
constexpr char32_t CJK = U'\u754c';          // in no DejaVu face

class ScriptedFinder final : public FaceFinder {
public:
    std::optional<FaceFile> face_for(char32_t c, FaceStyle style) override {
        ++asked[c];
        (void)style;
        const auto answer = answers.find(c);
        if (answer == answers.end()) return std::nullopt;
        return answer->second;
    }
    std::map<char32_t, FaceFile> answers;
    std::map<char32_t, int> asked;
};

TEST(FontFallback, AFaceIsLoadedOnceAndItsAnswerKeptUntilTheFacesChange) {
    if (!std::filesystem::exists(DEJAVU_SANS)) GTEST_SKIP() << "DejaVu Sans is not installed";
    Fonts fonts;
    ScriptedFinder finder;
    finder.answers[GEORGIAN_AN] = {DEJAVU_SANS, 0};
    finder.answers[U'\u10A1'] = {DEJAVU_SANS, 0};
    finder.answers[CJK] = {DEJAVU_SANS, 0};  // a face without it
    finder.answers[U'\u10A2'] = {"/nao/existe.ttf", 0};
    fonts.set_face_finder(finder);
    constexpr FaceStyle MONO{.kind = FaceStyle::Kind::Mono};

    const auto family = fonts.fallback_family(GEORGIAN_AN, MONO);
    ASSERT_TRUE(family);
    EXPECT_TRUE(fonts.glyph(*family, GEORGIAN_AN).covered);
    EXPECT_EQ(fonts.fallback_family(U'\u10A1', MONO), family) << "the same file, the same family";
    EXPECT_EQ(fonts.fallback_family(GEORGIAN_AN, MONO), family);
    EXPECT_EQ(finder.asked[GEORGIAN_AN], 1);

    EXPECT_FALSE(fonts.fallback_family(CJK, MONO));
    EXPECT_FALSE(fonts.fallback_family(U'\u10A2', MONO)) << "a file that cannot be read";
    EXPECT_FALSE(fonts.fallback_family(U'\u10A3', MONO)) << "no face at all";
    EXPECT_FALSE(fonts.fallback_family(U'\u10A3', MONO));
    EXPECT_EQ(finder.asked[U'\u10A3'], 1);

    fonts.install(FontDefinitions::builtin());
    EXPECT_TRUE(fonts.fallback_family(GEORGIAN_AN, MONO));
    EXPECT_EQ(finder.asked[GEORGIAN_AN], 2) << "asked again for the new faces";
}

// A family whose own faces lack a character borrows the system's face for it, asked in the
// family's style and drawn at the family's scale; emoji keep their room for an image and
// ignorable characters their emptiness, without asking.
TEST(FontFallback, EveryFamilyBorrowsTheSystemFaceForWhatItLacks) {
    if (!std::filesystem::exists(DEJAVU_SANS)) GTEST_SKIP() << "DejaVu Sans is not installed";
    struct StyleFinder final : FaceFinder {
        std::optional<FaceFile> face_for(char32_t c, FaceStyle style) override {
            asked.push_back({c, style});
            return FaceFile{DEJAVU_SANS, 0};
        }
        std::vector<std::pair<char32_t, FaceStyle>> asked;
    } finder;
    FontDefinitions definitions = FontDefinitions::builtin();
    definitions.faces["mono"] = definitions.faces["DejaVuSansMono"];
    definitions.faces["mono"].tweak = {.scale = 2.0f, .shift_down = 0.25f};
    const FontFamily code = FontFamily::named("code");
    definitions.families[code] = {"mono"};
    definitions.styles[code] = {.kind = FaceStyle::Kind::Mono, .bold = true};
    Fonts fonts(definitions);
    fonts.set_face_finder(finder);

    const GlyphSource& borrowed = fonts.glyph(code, GEORGIAN_AN);
    EXPECT_TRUE(borrowed.covered);
    EXPECT_TRUE(borrowed.visible);
    ASSERT_EQ(finder.asked.size(), 1u);
    EXPECT_EQ(finder.asked[0].second, (FaceStyle{.kind = FaceStyle::Kind::Mono, .bold = true}));
    EXPECT_FLOAT_EQ(borrowed.shift_down_em, 0.25f);
    const GlyphSource& plain = fonts.glyph(FontFamily::proportional(), GEORGIAN_AN);
    EXPECT_FLOAT_EQ(borrowed.advance_em, 2.0f * plain.advance_em) << "the family's scale";
    EXPECT_NE(borrowed.face, plain.face) << "one face per scale";
    EXPECT_EQ(fonts.glyph(code, U'\u10A1').face, borrowed.face) << "loaded once";

    finder.asked.clear();
    const GlyphSource& emoji = fonts.glyph(code, U'\U0001F970');
    EXPECT_FALSE(emoji.visible);
    EXPECT_FLOAT_EQ(emoji.advance_em, 1.0f);
    EXPECT_FALSE(fonts.glyph(code, U'\u200D').visible);
    EXPECT_TRUE(finder.asked.empty()) << "emoji and joiners never go to the system";
}

TEST(FontFallback, TextOfScriptsTheBuiltInFacesLackIsDrawnFromTheSystemsFaces) {
    if (!system_faces().face_for(CJK, {})) GTEST_SKIP() << "no installed face has CJK characters";
    Fonts fonts;
    for (const char32_t c : {CJK, U'\u0928', U'\uD55C', U'\u0E01'}) {  // 界 न 한 ก
        if (!system_faces().face_for(c, {})) continue;
        const GlyphSource& glyph = fonts.glyph(FontFamily::proportional(), c);
        EXPECT_TRUE(glyph.covered && glyph.visible && glyph.glyph != 0)
            << std::hex << static_cast<std::uint32_t>(c);
        EXPECT_GT(glyph.advance_em, 0.2f) << std::hex << static_cast<std::uint32_t>(c);
    }
}

TEST(FontFallback, TheSystemFindsAFaceThatHasTheCharacter) {
    FaceFinder& system = system_faces();
    const auto face = system.face_for(CJK, {.kind = FaceStyle::Kind::Mono});
    if (!face) GTEST_SKIP() << "no installed face has CJK characters";
    EXPECT_TRUE(std::filesystem::exists(face->path)) << face->path;
    EXPECT_EQ(system.face_for(CJK, {.kind = FaceStyle::Kind::Mono}), face);
    Fonts fonts;
    const auto family = fonts.fallback_family(CJK, {.kind = FaceStyle::Kind::Mono});
    ASSERT_TRUE(family);
    EXPECT_TRUE(fonts.glyph(*family, CJK).covered);
    // A character no face on earth has.
    EXPECT_FALSE(system.face_for(U'\U0010FFFD', {}));
}

}  // namespace
}  // namespace gui
