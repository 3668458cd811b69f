/*
 * Keeps the shaping of paragraphs between layouts, so a text laid out again is only sized and
 * placed. An entry is found by its text together with the bounds and family of its sections. Each
 * use stamps the entry with the current sweep number, and `sweep` then drops those whose stamp is
 * old, so it belongs after a round of layouts, not inside one.
 */
#include "gui/text/shaping_memory.h"

#include <functional>
#include <utility>

namespace gui {

namespace {

std::size_t mixed(std::size_t h, std::size_t v) {
    return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

// One template hashes both the stored cuts and the caller's sections, because a `Probe` must land
// in the bucket of the `Key` it equals. A field added here must be compared in `Same` too.
template <class Cuts>
std::size_t hash_of(std::string_view text, const Cuts& cuts) {
    std::size_t h = std::hash<std::string_view>{}(text);
    for (const auto& cut : cuts) {
        h = mixed(h, cut.start);
        h = mixed(h, cut.end);
        h = mixed(h, cut.family);
    }
    return h;
}

}  // namespace

std::size_t ShapingMemory::Hash::operator()(const Key& key) const {
    return hash_of(key.text, key.cuts);
}

std::size_t ShapingMemory::Hash::operator()(const Probe& probe) const {
    return hash_of(probe.text, probe.sections);
}

bool ShapingMemory::Same::operator()(const Key& a, const Key& b) const {
    return a.text == b.text && a.cuts == b.cuts;
}

bool ShapingMemory::Same::operator()(const Probe& a, const Key& b) const {
    // Sizes are compared first, so the loop may index both lists by `i`.
    if (a.text != b.text || a.sections.size() != b.cuts.size()) return false;
    for (std::size_t i = 0; i < b.cuts.size(); ++i) {
        const ShapeSection& s = a.sections[i];
        if (!(Cut{s.start, s.end, s.family} == b.cuts[i])) return false;
    }
    return true;
}

// The reference points into `kept_`, so it ends when a sweep drops the entry.
const UnsizedParagraph& ShapingMemory::shaping(Fonts& fonts, std::string_view text,
                                               std::span<const ShapeSection> sections) {
    auto found = kept_.find(Probe{text, sections});
    if (found == kept_.end()) {
        Key key{std::string(text), {}};
        key.cuts.reserve(sections.size());
        for (const ShapeSection& s : sections) key.cuts.push_back({s.start, s.end, s.family});
        found =
            kept_.emplace(std::move(key), Kept{shape_unsized(fonts, text, sections), sweep_}).first;
        ++used_;
    } else if (found->second.sweep != sweep_) {
        // Stamping on first use keeps `used_` a count of distinct entries, however often one is
        // asked for in a sweep.
        found->second.sweep = sweep_;
        ++used_;
    }
    return found->second.paragraph;
}

GalleyRef ShapingMemory::layout(Fonts& fonts, LayoutJob job, float pixels_per_point) {
    return layout_shaped_by(fonts, std::move(job), pixels_per_point,
                            [&](std::string_view text,
                                std::span<const ShapeSection> sections) -> const ShapedParagraph& {
                                // `sized_` is one buffer written over for each paragraph, so a
                                // result lasts until the next call.
                                sized_into(shaping(fonts, text, sections), sections, sized_);
                                return sized_;
                            });
}

void ShapingMemory::sweep() {
    // Equal counts mean no entry is stale, and the scan is skipped: with 3 kept and 2 used, one is
    // erased.
    if (used_ != kept_.size()) {
        std::erase_if(kept_, [&](const auto& entry) { return entry.second.sweep != sweep_; });
    }
    ++sweep_;
    used_ = 0;
}

}  // namespace gui
