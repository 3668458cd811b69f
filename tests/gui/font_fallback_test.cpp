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
