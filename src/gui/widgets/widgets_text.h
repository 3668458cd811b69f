// Text as the widgets draw it: one font system and one layout cache per context, shared by
// every widget of its window; a widget's text is laid out in one of the style's text styles
// (or any font), measured, and painted through the region's painter.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/core/layout.h"
#include "gui/text/text.h"
#include "gui/text/text_cache.h"

namespace gui {

class TextEngine {
public:
    TextEngine(Context& ctx, FontDefinitions definitions);
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    Fonts& fonts() { return fonts_; }
    // Laid out at the context's pixels per point, through the cache.
    GalleyRef layout(LayoutJob job);
    // `layout` of a job the caller knows to differ from a recent text as `change` says.
    GalleyRef layout(LayoutJob job, const JobChange& change);
    // A long job in pieces, from the text `change` names when it is a recent one.
    GalleyRef layout(std::shared_ptr<const PiecedJob> job,
                     const std::optional<PieceChange>& change = std::nullopt);
    // A text in one format, found without building a job when it was laid out lately.
    GalleyRef layout_text(std::string_view text, const TextFormat& format,
                          const TextWrapping& wrap);
    // Laid out at the context's pixels per point without the cache: for the many texts a caller
    // keeps itself, which the cache would hold only to sweep them out again a frame later.
    GalleyRef layout_uncached(LayoutJob job);
    // An empty job to fill, with the room of a long one no longer shown (see `LayoutCache`).
    LayoutJob recycled_job() { return cache_.recycled_job(); }
    const LayoutCache::Counts& counts() const { return cache_.counts(); }
    // The atlas's generation as this frame's texts find it (see `FontAtlas::generation`).
    std::uint64_t glyphs_generation();
    void paint(const Painter& painter, const Galley& galley, Vec2 position, Color fallback,
               float opacity = 1);

private:
    // The cache's and the atlas's upkeep, once per frame before the first text of the frame.
    void begin_frame_if_new();

    Context* ctx_;
    Fonts fonts_;
    LayoutCache cache_;
    std::uint64_t frame_ = 0;
};

// The context's engine, made with the built-in faces on first use.
TextEngine& text_engine(Context& ctx);
// Replaces the context's fonts (the program's families); laid-out texts are laid out anew.
void install_fonts(Context& ctx, FontDefinitions definitions);

// What a widget shows as its text: the words and, when the caller chooses them, the font and
// colour; otherwise the widget's own text style and state colour. The words are the caller's,
// looked at and not copied, unless the caller hands over a string of its own.
struct WidgetText {
private:
    std::string owned_;  // before `text`, which may point into it

public:
    std::string_view text;
    std::optional<FontId> font;
    std::optional<Color> color;

    // Implicit, so that widgets take plain texts.
    WidgetText(std::string_view t) : text(t) {}
    WidgetText(const char* t) : text(t) {}
    WidgetText(const std::string& t) : text(t) {}
    WidgetText(std::string&& t) : owned_(std::move(t)), text(owned_) {}
    WidgetText(const WidgetText& other)
        : owned_(other.owned_), text(other.view_in(owned_)), font(other.font), color(other.color) {}
    WidgetText& operator=(const WidgetText& other) {
        if (this != &other) {
            owned_ = other.owned_;
            text = other.view_in(owned_);
            font = other.font;
            color = other.color;
        }
        return *this;
    }

    WidgetText with_font(FontId f) const {
        WidgetText copy = *this;
        copy.font = std::move(f);
        return copy;
    }
    WidgetText with_size(float size, FontFamily family = FontFamily::proportional()) const {
        return with_font(FontId{size, std::move(family)});
    }
    WidgetText with_color(Color c) const {
        WidgetText copy = *this;
        copy.color = c;
        return copy;
    }

private:
    // The words as seen from a copy that holds `copied`, a copy of `owned_`.
    std::string_view view_in(const std::string& copied) const {
        return owned_.empty() ? text : std::string_view(copied);
    }
};

// `text` laid out for `ui` in `fallback_style` unless it names its own font; its colour, when
// it has one, is part of the job, else the painter's fallback decides.
GalleyRef layout_widget_text(Ui& ui, const WidgetText& text, TextStyle fallback_style,
                             float wrap_width = UNLIMITED_WIDTH, std::size_t max_rows = SIZE_MAX);
Vec2 text_size(const Galley& galley);
void paint_galley(Ui& ui, const Galley& galley, Vec2 position, Color fallback);

}  // namespace gui
