// A text laid out at many sizes, its paragraphs shaped once. Shaping places glyphs in font units,
// which a size only scales, so a board zoomed notch by notch keeps the shaping of its cards and
// lays their rows out again at the new size. What comes out is what laying the job out afresh
// gives, to the bit: both size one shaping by the same arithmetic (shape.h).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "gui/core/function_ref.h"
#include "gui/text/shape.h"
#include "gui/text/text.h"

namespace gui {

// Gives the shaping of a paragraph's text in its sections, kept until it is called again.
using ShapeParagraphs = FunctionRef<const ShapedParagraph&(std::string_view text,
                                                           std::span<const ShapeSection> sections)>;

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

}  // namespace gui
