/*
 * Lays out and paints the widgets' text through one engine kept in the context's memory, which
 * joins the fonts to a cache of layouts. The free functions at the end fetch that engine on each
 * call and turn a widget's words and style into a layout request. Cached layouts and painting
 * first run an upkeep step keyed on the context's frame number, so callers announce no frame
 * themselves.
 */
#include "gui/widgets/widgets_text.h"

#include "gui/text/text_paint.h"

namespace gui {

namespace {

const Id ENGINE_ID = Id::make("gui.text_engine");

// An empty pointer means that no engine has been made yet; the engine itself needs a context to be
// built and cannot be copied.
struct EngineSlot {
    std::shared_ptr<TextEngine> engine;
};

}  // namespace

// Keeps the address of the context and hands its textures to the atlas, so the engine must not be
// used after the context is gone.
TextEngine::TextEngine(Context& ctx, FontDefinitions definitions)
    : ctx_(&ctx), fonts_(std::move(definitions)) {
    fonts_.atlas().set_textures(&ctx.textures());
}

// The first call with a new frame number does the upkeep, and later calls in that frame return at
// once. `frame_` starts at 0, so a frame numbered 0 gets none.
void TextEngine::begin_frame_if_new() {
    if (frame_ == ctx_->frame_number()) return;
    frame_ = ctx_->frame_number();
    cache_.end_frame();
    fonts_.begin_frame();
}

std::uint64_t TextEngine::glyphs_generation() {
    begin_frame_if_new();
    return fonts_.atlas().generation();
}

GalleyRef TextEngine::layout(LayoutJob job) {
    begin_frame_if_new();
    return cache_.layout(fonts_, std::move(job), ctx_->input().pixels_per_point);
}

GalleyRef TextEngine::layout(LayoutJob job, const JobChange& change) {
    begin_frame_if_new();
    return cache_.layout(fonts_, std::move(job), ctx_->input().pixels_per_point, change);
}

GalleyRef TextEngine::layout(std::shared_ptr<const PiecedJob> job,
                             const std::optional<PieceChange>& change) {
    begin_frame_if_new();
    return cache_.layout(fonts_, std::move(job), ctx_->input().pixels_per_point, change);
}

GalleyRef TextEngine::layout_uncached(LayoutJob job) {
    // Qualified, because the member overloads of `layout` hide the free function.
    return gui::layout(fonts_, std::move(job), ctx_->input().pixels_per_point);
}

GalleyRef TextEngine::layout_text(std::string_view text, const TextFormat& format,
                                  const TextWrapping& wrap) {
    begin_frame_if_new();
    return cache_.layout_text(fonts_, text, format, wrap, ctx_->input().pixels_per_point);
}

void TextEngine::paint(const Painter& painter, const Galley& galley, Vec2 position, Color fallback,
                       float opacity) {
    begin_frame_if_new();
    paint_text(painter, fonts_, galley,
               {.position = position,
                .fallback = fallback,
                .opacity = opacity,
                .pixels_per_point = ctx_->input().pixels_per_point});
    // The atlas sends only what changed, so a frame of known glyphs uploads nothing.
    fonts_.atlas().upload();
}

TextEngine& text_engine(Context& ctx) {
    // Taken by reference, so that the engine made below stays in the context for the next call.
    auto& slot = ctx.memory<EngineSlot>(ENGINE_ID);
    if (!slot.engine) slot.engine = std::make_shared<TextEngine>(ctx, FontDefinitions::builtin());
    return *slot.engine;
}

// The old engine leaves the slot with its layout cache, so a `TextEngine&` obtained earlier must
// not be used after this call.
void install_fonts(Context& ctx, FontDefinitions definitions) {
    ctx.memory<EngineSlot>(ENGINE_ID).engine =
        std::make_shared<TextEngine>(ctx, std::move(definitions));
}

GalleyRef layout_widget_text(Ui& ui, const WidgetText& text, TextStyle fallback_style,
                             float wrap_width, std::size_t max_rows) {
    const FontId font = text.font.value_or(ui.style().font(fallback_style));
    TextWrapping wrap;
    wrap.max_width = wrap_width;
    wrap.max_rows = max_rows;
    return text_engine(ui.ctx()).layout_text(text.text, TextFormat::simple(font, text.color), wrap);
}

Vec2 text_size(const Galley& galley) {
    // The far corner, not the extent: a rectangle that starts away from the origin counts its
    // offset too.
    return galley.rect().max;
}

void paint_galley(Ui& ui, const Galley& galley, Vec2 position, Color fallback) {
    text_engine(ui.ctx()).paint(ui.painter(), galley, position, fallback);
}

}  // namespace gui
