// Texts laid out at many sizes, each paragraph shaped once. Shaping places glyphs in font units,
// which a size only scales, so a board zoomed notch by notch keeps the shaping of its cards and
// breaks their rows again at the new size. What comes out is what laying the job out afresh
// gives, to the bit: both size one shaping by the same arithmetic (shape.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/core/function_ref.h"
#include "gui/text/shape.h"
#include "gui/text/text.h"

namespace gui {

// Gives the shaping of a paragraph's text in its sections, kept until it is called again.
using ShapeParagraphs = FunctionRef<const ShapedParagraph&(std::string_view text,
                                                           std::span<const ShapeSection> sections)>;
// `layout` with each paragraph's shaping given by `shape`.
GalleyRef layout_shaped_by(Fonts& fonts, LayoutJob job, float pixels_per_point,
                           ShapeParagraphs shape);

// A text laid out again and again, at other sizes and widths or with other words, in the memory
// of its last layout: its paragraphs, rows and glyphs keep their room, and while the words and
// their sections' families stay, the paragraphs keep their shaping, so a board that lays its
// cards out again at each notch of a zoom neither shapes nor allocates. Each layout is what
// `layout` gives for the same job, to the bit; the text it gave before is gone (nothing may still
// hold it).
class RelaidText {
public:
    RelaidText() = default;
    RelaidText(const RelaidText&) = delete;
    RelaidText& operator=(const RelaidText&) = delete;
    RelaidText(RelaidText&&) = default;
    RelaidText& operator=(RelaidText&&) = default;

    // `job` laid out at `pixels_per_point`. The shaping kept holds while `fonts` keeps its
    // faces: after `Fonts::install`, lay out in a new one.
    const Galley& layout(Fonts& fonts, const LayoutJob& job, float pixels_per_point);
    // The last layout.
    const Galley& galley() const { return *galley_; }

private:
    // Whether `job` is shaped as the last job was: the same words in the same sections and
    // families.
    bool shaped_as_last(const Fonts& fonts, const LayoutJob& job) const;

    std::shared_ptr<LayoutJob> job_ = std::make_shared<LayoutJob>();
    std::shared_ptr<std::vector<Paragraph>> paragraphs_ =
        std::make_shared<std::vector<Paragraph>>();
    std::shared_ptr<const void> owner_ = paragraphs_;  // as the text's owners hold them
    Paragraphs split_;
    std::vector<UnsizedParagraph> shapings_;  // of the job's paragraphs, in order
    const Fonts* shaped_by_ = nullptr;
    std::size_t laid_ = 0;  // paragraphs the last layout laid out
    std::optional<Galley> galley_;
};

class ShapingMemory {
public:
    // `job` laid out at `pixels_per_point`; a paragraph whose characters were shaped before in
    // the same families and sections takes that shaping, any other is shaped and kept.
    GalleyRef layout(Fonts& fonts, LayoutJob job, float pixels_per_point);
    // What no layout used since the last sweep goes.
    void sweep();
    // For other faces, every shaping goes.
    void clear() { kept_.clear(); }
    std::size_t size() const { return kept_.size(); }

private:
    // Where a section starts and ends and its family: all of a section that shaping reads.
    struct Cut {
        std::size_t start = 0, end = 0;
        Fonts::FamilyId family = 0;
        bool operator==(const Cut&) const = default;
    };
    struct Key {
        std::string text;
        std::vector<Cut> cuts;
    };
    struct Probe {
        std::string_view text;
        std::span<const ShapeSection> sections;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const Key& key) const;
        std::size_t operator()(const Probe& probe) const;
    };
    struct Same {
        using is_transparent = void;
        bool operator()(const Key& a, const Key& b) const;
        bool operator()(const Probe& a, const Key& b) const;
        bool operator()(const Key& a, const Probe& b) const { return (*this)(b, a); }
    };
    struct Kept {
        UnsizedParagraph paragraph;
        std::uint64_t sweep = 0;  // the last during which a layout took it
    };

    const UnsizedParagraph& shaping(Fonts& fonts, std::string_view text,
                                    std::span<const ShapeSection> sections);

    std::unordered_map<Key, Kept, Hash, Same> kept_;
    ShapedParagraph sized_;  // the paragraph being laid out, its room kept for the next
    std::uint64_t sweep_ = 0;
    std::size_t used_ = 0;  // since the last sweep
};

}  // namespace gui
