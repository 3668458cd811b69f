// The layout cache reuses unchanged paragraphs and unchanged texts across frames.
#include <gtest/gtest.h>

#include <string>

#include "gui/text_cache.h"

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

}  // namespace
