#include "gui/text_cache.h"

#include <bit>
#include <cstring>

namespace gui {

namespace {

// [SECTION] Hashing jobs

// A fast 64-bit hash, word by word; equal keys are still compared in full before a reuse.
class Hasher {
public:
    void bytes(std::string_view data) {
        const char* p = data.data();
        std::size_t n = data.size();
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            mix(word);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, p, n);
        mix(tail ^ (static_cast<std::uint64_t>(data.size()) << 56));
    }
    void number(std::uint64_t value) { mix(value); }
    void number(float value) { mix(std::bit_cast<std::uint32_t>(value)); }
    void colour(Rgba c) { mix(std::bit_cast<std::uint32_t>(c)); }
    void section(const LayoutSection& s) {
        number(s.leading_space);
        number(static_cast<std::uint64_t>(s.byte_range.start) << 32 ^ s.byte_range.end);
        const TextFormat& f = s.format;
        number(f.font.size);
        number(static_cast<std::uint64_t>(f.font.family.kind));
        if (!f.font.family.name.empty()) bytes(f.font.family.name);
        number(f.extra_letter_spacing);
        number(f.line_height ? *f.line_height : -1.0f);
        number(static_cast<std::uint64_t>(f.color.has_value()));
        if (f.color) colour(*f.color);
        colour(f.background);
        number(f.underline.width);
        colour(f.underline.color);
        number(f.strikethrough.width);
        colour(f.strikethrough.color);
        number(static_cast<std::uint64_t>(f.italics) << 8 | static_cast<std::uint64_t>(f.valign));
    }
    void wrap(const TextWrapping& w) {
        number(w.max_width);
        number(static_cast<std::uint64_t>(w.max_rows));
        number(static_cast<std::uint64_t>(w.break_anywhere));
        number(static_cast<std::uint64_t>(w.overflow_character.value_or(0xFFFFFFFF)));
    }
    std::uint64_t value() const { return state_ ^ (state_ >> 29); }

private:
    void mix(std::uint64_t word) {
        state_ = (state_ ^ word) * 0x9E3779B97F4A7C15ull;
        state_ ^= state_ >> 32;
    }
    std::uint64_t state_ = 0x243F6A8885A308D3ull;
};

}  // namespace

// [SECTION] Cache

GalleyRef LayoutCache::layout(Fonts& fonts, LayoutJob job, float pixels_per_point) {
    Hasher hasher;
    hasher.bytes(job.text);
    for (const LayoutSection& section : job.sections) hasher.section(section);
    hasher.wrap(job.wrap);
    hasher.number(pixels_per_point);
    std::vector<TextEntry>& texts = texts_[hasher.value()];
    for (TextEntry& entry : texts) {
        if (entry.pixels_per_point == pixels_per_point && entry.galley->job() == job) {
            entry.frame = frame_;
            ++counts_.texts_reused;
            return entry.galley;
        }
    }

    auto shared = std::make_shared<const LayoutJob>(std::move(job));
    const std::vector<ParagraphSource> sources = split_paragraphs(*shared);
    GalleyRef galley = layout_paragraphs(
        shared, sources,
        [&](const ParagraphSource& source, std::size_t max_rows, bool more_text_after) {
            return paragraph(fonts, source, shared->wrap, max_rows, more_text_after,
                             pixels_per_point);
        });
    texts.push_back({galley, pixels_per_point, frame_});
    return galley;
}

std::shared_ptr<const Paragraph> LayoutCache::paragraph(Fonts& fonts, const ParagraphSource& source,
                                                        const TextWrapping& wrap,
                                                        std::size_t max_rows, bool more_text_after,
                                                        float pixels_per_point) {
    Hasher hasher;
    hasher.bytes(source.text);
    for (const LayoutSection& section : source.sections) hasher.section(section);
    hasher.number(wrap.max_width);
    hasher.number(static_cast<std::uint64_t>(wrap.break_anywhere));
    hasher.number(static_cast<std::uint64_t>(max_rows));
    hasher.number(pixels_per_point);
    std::vector<ParagraphEntry>& entries = paragraphs_[hasher.value()];
    for (ParagraphEntry& entry : entries) {
        if (entry.text == source.text && entry.max_rows == max_rows &&
            entry.more_text_after == more_text_after &&
            entry.pixels_per_point == pixels_per_point && entry.wrap == wrap &&
            entry.sections == source.sections) {
            entry.frame = frame_;
            ++counts_.paragraphs_reused;
            return entry.paragraph;
        }
    }
    auto laid_out =
        layout_paragraph(fonts, source, wrap, max_rows, more_text_after, pixels_per_point);
    entries.push_back({std::string(source.text), source.sections, wrap, max_rows, more_text_after,
                       pixels_per_point, laid_out, frame_});
    ++paragraph_entries_;
    ++counts_.paragraphs_laid_out;
    return laid_out;
}

void LayoutCache::end_frame() {
    auto stale = [&](const auto& entry) { return entry.frame != frame_; };
    for (auto it = texts_.begin(); it != texts_.end();) {
        std::erase_if(it->second, stale);
        it = it->second.empty() ? texts_.erase(it) : std::next(it);
    }
    for (auto it = paragraphs_.begin(); it != paragraphs_.end();) {
        paragraph_entries_ -= std::erase_if(it->second, stale);
        it = it->second.empty() ? paragraphs_.erase(it) : std::next(it);
    }
    ++frame_;
}

}  // namespace gui
