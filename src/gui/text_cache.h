// The layout cache: lays jobs out through paragraphs it keeps from frame to frame, so that a long
// text whose job changes in one place (a keystroke, a caret move that restyles one line) is laid
// out again only where it changed. A job met again unchanged gives the very same laid-out text.
// Entries not used during a frame are dropped when the frame ends.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/text.h"

namespace gui {

class LayoutCache {
public:
    GalleyRef layout(Fonts& fonts, LayoutJob job, float pixels_per_point);
    void end_frame();

    struct Counts {
        std::size_t texts_reused = 0;
        std::size_t paragraphs_reused = 0;
        std::size_t paragraphs_laid_out = 0;
    };
    const Counts& counts() const { return counts_; }  // since the cache was made
    std::size_t paragraph_count() const { return paragraph_entries_; }

private:
    struct TextEntry {
        GalleyRef galley;
        float pixels_per_point = 0.0f;
        std::uint64_t frame = 0;
    };
    struct ParagraphEntry {
        std::string text;
        std::vector<LayoutSection> sections;
        TextWrapping wrap;
        std::size_t max_rows = 0;
        bool more_text_after = false;
        float pixels_per_point = 0.0f;
        std::shared_ptr<const Paragraph> paragraph;
        std::uint64_t frame = 0;
    };
    std::shared_ptr<const Paragraph> paragraph(Fonts& fonts, const ParagraphSource& source,
                                               const TextWrapping& wrap, std::size_t max_rows,
                                               bool more_text_after, float pixels_per_point);

    std::unordered_map<std::uint64_t, std::vector<TextEntry>> texts_;
    std::unordered_map<std::uint64_t, std::vector<ParagraphEntry>> paragraphs_;
    std::size_t paragraph_entries_ = 0;
    std::uint64_t frame_ = 0;
    Counts counts_;
};

}  // namespace gui
