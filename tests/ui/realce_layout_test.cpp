// Source colouring as a job and its one-entry cache of the laid-out text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor_format.h"
#include "gui/harness.h"
#include "gui/widgets/widgets_text.h"
#include "realce_layout.h"

namespace {

using gui::Color;
using realce::Cores;

Color of(realce::Color c) {
    return Color::rgb(c.r, c.g, c.b);
}

TEST(RealceJob, RunsOfOneRoleAreMonospaceSectionsInTheirColour) {
    const Cores cores = Cores::modelo("suave", true);
    const std::string text = "# T\ntexto **b**\n";
    const gui::LayoutJob job = realce::constroi(text, cores, 20, {}, 0);
    EXPECT_EQ(job.text, text);
    EXPECT_EQ(job.wrap.max_width, gui::UNLIMITED_WIDTH);
    struct Expected {
        std::size_t start, end;
        realce::Color color;
    };
    const Expected expected[] = {{0, 3, cores.titulo},     {3, 10, cores.texto},
                                 {10, 12, cores.marcacao}, {12, 13, cores.negrito},
                                 {13, 15, cores.marcacao}, {15, 16, cores.texto}};
    ASSERT_EQ(job.sections.size(), std::size(expected));
    for (std::size_t i = 0; i < job.sections.size(); ++i) {
        const gui::LayoutSection& s = job.sections[i];
        EXPECT_EQ(s.byte_range, (gui::ByteRange{expected[i].start, expected[i].end})) << i;
        EXPECT_EQ(s.format.color, of(expected[i].color)) << i;
        EXPECT_EQ(s.format.font, (gui::FontId{18, gui::FontFamily::monospace()}));
        EXPECT_EQ(s.format.line_height, 30.0f);
        EXPECT_EQ(s.format.valign, gui::VAlign::center);
        EXPECT_TRUE(s.format.background.is_transparent());
        EXPECT_EQ(s.leading_space, 0.0f);
    }
}

TEST(RealceJob, FindMatchesCrossRuns) {
    const Cores cores = Cores::padrao(false);
    const gui::LayoutJob job = realce::constroi("ab **cd**", cores, 14, {{1, 6}}, 0);
    std::vector<std::pair<gui::ByteRange, bool>> sections;
    for (const gui::LayoutSection& s : job.sections) {
        sections.push_back({s.byte_range, s.format.background == editor::CURRENT_MATCH_BG});
    }
    const std::vector<std::pair<gui::ByteRange, bool>> expected = {
        {{0, 1}, false}, {{1, 3}, true},  {{3, 5}, true},
        {{5, 6}, true},  {{6, 7}, false}, {{7, 9}, false}};
    EXPECT_EQ(sections, expected);
}

TEST(RealceJob, MontaSetsTheWrapWidthAndThePalettesColours) {
    theme::Palette palette = theme::palette(true, 200);
    palette.realce = Cores::modelo("alto_contraste", true);
    const gui::LayoutJob job = realce::monta(palette, "texto", 14, {}, 0, 321);
    EXPECT_EQ(job.wrap.max_width, 321);
    EXPECT_EQ(job.sections.at(0).format.color, of(palette.realce.texto));
}

class RealceCache : public ::testing::Test {
protected:
    gui::GalleyRef lay() {
        gui::GalleyRef galley;
        h.frame([&](gui::Context& ctx) {
            galley = realce::galley(cache, ctx, palette, text, size, matches, current, wrap);
        });
        return galley;
    }

    gui::testing::Harness h;
    realce::Cache cache;
    theme::Palette palette = theme::palette(true, 200);
    std::string text = "# Nota\n\ntexto com **negrito** e `code`\n";
    float size = 14, wrap = 400;
    std::vector<editor::Match> matches = {{8, 13}};
    std::size_t current = 0;
};

TEST_F(RealceCache, AnUnchangedCallGivesTheSameLaidOutText) {
    const gui::GalleyRef first = lay();
    ASSERT_TRUE(first);
    EXPECT_TRUE(cache.valid);
    EXPECT_EQ(lay(), first);
    EXPECT_EQ(lay(), first);
    EXPECT_EQ(first->job(), realce::monta(palette, text, size, matches, current, wrap));
}

TEST_F(RealceCache, JobsAfterEditsEqualThoseBuiltFromScratch) {
    const char* const edits[] = {"```\n", "x", "\n", "**", "# ", "~~~~\n", "%%"};
    for (std::size_t i = 0; i < 40; ++i) {
        text.insert((i * 7) % (text.size() + 1), edits[i % std::size(edits)]);
        if (i % 5 == 4) text.erase((i * 3) % text.size(), 2);
        ASSERT_EQ(lay()->job(), realce::monta(palette, text, size, matches, current, wrap)) << i;
    }
}

TEST_F(RealceCache, EachKeyFieldLaysOutAgain) {
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"text", [&] { text += "x"; }},
        {"colours",
         [&] {
             palette.realce.negrito = {1, 2, 3, 255};
         }},
        {"size", [&] { size += 1; }},
        {"wrap width", [&] { wrap -= 10; }},
        {"current match", [&] { current += 1; }},
        {"match count",
         [&] {
             matches.push_back({20, 22});
         }},
        {"match bounds", [&] { matches.back().end += 1; }},
        {"zoom", [&] { h.context.set_zoom(1.5f); }},
        {"pixels per point", [&] { h.shell.set_display_scale(2.0f); }},
    };
    gui::GalleyRef previous = lay();
    for (const auto& [name, change] : changes) {
        change();
        lay();  // a zoom set in one frame applies from the next
        const gui::GalleyRef next = lay();
        EXPECT_NE(next, previous) << name;
        EXPECT_EQ(lay(), next) << name;
        previous = next;
    }
    // A cleared flag builds anew (the toolkit hands back its own copy of an equal job).
    cache.valid = false;
    EXPECT_EQ(lay(), previous);
    EXPECT_TRUE(cache.valid);
}

TEST_F(RealceCache, MatchesThatDoNotFitTheTextAreIgnored) {
    text = "é";
    matches = {{1, 2}};  // inside the two bytes of "é"
    const gui::GalleyRef galley = lay();
    for (const gui::LayoutSection& s : galley->job().sections) {
        EXPECT_TRUE(s.format.background.is_transparent());
    }
    matches = {{0, 5}};  // past the end
    EXPECT_EQ(lay()->job().sections.size(), 1u);
}

}  // namespace
