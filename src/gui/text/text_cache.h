// The layout cache: lays jobs out through paragraphs it keeps from frame to frame, so that a long
// text whose job changes in one place (a keystroke, a caret move that restyles one line) is laid
// out again only where it changed. A job met again unchanged gives the very same laid-out text.
// Entries not used during a frame are dropped when the frame ends.
//
// A long text still shown somewhere (its laid-out text alive) is also compared with the next jobs
// as a whole: a job that differs from it in one stretch takes its paragraphs before and after that
// stretch as they are, moved to their new places, without looking at them one by one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/text/text.h"

namespace gui {

// What a caller that made a long job from the job of a laid-out text knows of how the two
// differ: the texts begin and end with `same_start` and `same_end` bytes alike, the job begins
// with the base job's first `first_sections` sections and ends with its last `last_sections`
// moved by the change in length. Fewer than the truth is always safe; more is not.
struct JobChange {
    GalleyRef base;
    std::size_t same_start = 0, same_end = 0;
    std::size_t first_sections = 0, last_sections = 0;
};

// What a caller that made a pieced job from the pieced job of a laid-out text knows of how the
// two differ: the job's pieces [first, first + added) replace the base's [first, first +
// removed), and every other piece is the base's (those after moved by the change in length).
struct PieceChange {
    GalleyRef base;
    std::size_t first = 0, removed = 0, added = 0;
};

class LayoutCache {
public:
    GalleyRef layout(Fonts& fonts, LayoutJob job, float pixels_per_point);
    // `layout` of a job the caller knows to differ from a recent text as `change` says: the
    // comparison that would find the changed stretch is left out. Without `change.base` among
    // the recent texts at this scale and wrapping, the job is laid out as `layout` would.
    GalleyRef layout(Fonts& fonts, LayoutJob job, float pixels_per_point, const JobChange& change);
    // A long job in pieces. Told how it differs from a recent text laid out from pieces at this
    // scale and wrapping, the runs of the pieces both share are taken over as they are and, in
    // the pieces it replaced, the paragraphs it begins and ends with alike; the others are laid
    // out (through the paragraphs kept here). Untold, every piece is laid out.
    GalleyRef layout(Fonts& fonts, std::shared_ptr<const PiecedJob> job, float pixels_per_point,
                     const std::optional<PieceChange>& change);
    // `text` in one format, as `layout` would lay its single-section job out. A text met again
    // is found by a hash of text, format and wrapping before any job is built, so a frame of
    // widget texts that did not change builds nothing.
    GalleyRef layout_text(Fonts& fonts, std::string_view text, const TextFormat& format,
                          const TextWrapping& wrap, float pixels_per_point);
    void end_frame();
    void clear();  // after the fonts changed
    // An empty job holding the room of a long job that no laid-out text uses any more: a caller
    // that builds a long job every frame writes it into memory already in use rather than into
    // memory the system must hand over anew.
    LayoutJob recycled_job();

    struct Counts {
        std::size_t texts_reused = 0;
        std::size_t paragraphs_reused = 0;
        std::size_t paragraphs_laid_out = 0;
        std::size_t texts_laid_out_around_a_change = 0;
        std::size_t paragraphs_kept_around_a_change = 0;
        std::size_t changes_told = 0;  // texts laid out around a change their caller told
    };
    const Counts& counts() const { return counts_; }  // since the cache was made
    std::size_t paragraph_count() const { return entries_.size(); }

private:
    struct TextEntry {
        GalleyRef galley;
        std::uint64_t frame = 0;
    };
    // Paragraphs laid out in one frame, with copies of their texts, live together: a text
    // reusing many paragraphs holds a few blocks rather than one reference per paragraph, and
    // the copies lie in order for the comparisons of the next frames.
    struct Block {
        ParagraphStore paragraphs;
        std::vector<std::unique_ptr<char[]>> chunks;
        std::size_t used = 0, capacity = 0;  // of the last chunk
        std::string_view keep(std::string_view text);
    };
    struct ParagraphEntry {
        std::uint64_t hash = 0;
        std::string_view text;  // in its block
        TextWrapping wrap;
        std::size_t max_rows = 0;
        bool more_text_after = false;
        float pixels_per_point = 0.0f;
        const Paragraph* paragraph = nullptr;
        std::shared_ptr<const void> block;
        std::uint64_t frame = 0;
    };
    // A text of `layout_text`, with the paragraph hashes that find its paragraphs' entries.
    struct SingleText {
        GalleyRef galley;
        float pixels_per_point = 0.0f;
        std::vector<std::uint64_t> paragraph_hashes;
        std::uint64_t frame = 0;
    };
    // A long text laid out lately, and the scale it was laid out at.
    struct Recent {
        std::weak_ptr<const Galley> galley;
        float pixels_per_point = 0.0f;
    };
    GalleyRef find_single_text(std::uint64_t hash, std::string_view text, const TextFormat& format,
                               const TextWrapping& wrap, float pixels_per_point);
    GalleyRef lay_out_through_paragraphs(Fonts& fonts, std::shared_ptr<const LayoutJob> job,
                                         float pixels_per_point);
    // Null when no recent text is close enough to the job to be worth starting from.
    GalleyRef lay_out_around_change(Fonts& fonts, const std::shared_ptr<const LayoutJob>& job,
                                    float pixels_per_point);
    GalleyRef lay_out_around_change(Fonts& fonts, const std::shared_ptr<const LayoutJob>& job,
                                    float pixels_per_point, const GalleyRef& base,
                                    const JobChange& alike);
    bool is_recent(const GalleyRef& galley, float pixels_per_point) const;
    // The runs of the job's pieces [first, first + count), the paragraphs laid out before them in
    // `base` (its pieces [base_first, base_first + base_count)) taken over where they begin and
    // end alike.
    std::vector<std::shared_ptr<const Galley::PlacedRun>> lay_out_pieces(
        Fonts& fonts, const PiecedJob& job, std::size_t first, std::size_t count,
        float pixels_per_point, const Galley* base, std::size_t base_first, std::size_t base_count);
    void remember(const GalleyRef& galley, float pixels_per_point);
    std::shared_ptr<const LayoutJob> share(LayoutJob job);
    static std::uint64_t text_key(const std::vector<Galley::Placed>& placed,
                                  const TextWrapping& wrap);
    static std::uint64_t key_of(const Galley& galley);
    void keep_text(const GalleyRef& galley);
    void forget_text(const GalleyRef& galley);
    // The owner it gives stays valid until the next call.
    OwnedParagraph paragraph(Fonts& fonts, const ParagraphSource& source, const TextWrapping& wrap,
                             std::size_t max_rows, bool more_text_after, float pixels_per_point);
    std::size_t find(std::uint64_t hash) const;
    void prefetch(std::size_t entry) const;
    void index(std::size_t entry);
    void rebuild_table();

    // Texts of `layout_text` by the hash of text, format, wrapping and scale. One entry per
    // hash: a different text with the same hash replaces the entry.
    std::unordered_map<std::uint64_t, SingleText> single_texts_;
    // Where the hashes of the paragraphs asked for go while a text of `layout_text` is made.
    std::vector<std::uint64_t>* hashes_out_ = nullptr;
    // Laid-out texts by the hash of their paragraph list.
    std::unordered_map<std::uint64_t, std::vector<TextEntry>> texts_;
    // Paragraphs in the order they were first laid out, which is the order a job asks for them
    // again: `hint_` (the entry after the last one found) usually names the next one at once.
    // One entry per hash: a different paragraph with the same hash replaces the entry.
    std::vector<ParagraphEntry> entries_;
    std::vector<std::uint32_t> table_;  // open addressing: entry number + 1, 0 when free
    std::size_t hint_ = 0;
    std::shared_ptr<Block> block_;  // where this frame's new paragraphs go
    std::vector<Recent> recent_;    // oldest first
    // The room of one long job given back when its last laid-out text went.
    struct SpareJob {
        std::optional<LayoutJob> job;
    };
    std::shared_ptr<SpareJob> spare_ = std::make_shared<SpareJob>();
    std::uint64_t frame_ = 0;
    Counts counts_;
};

}  // namespace gui
