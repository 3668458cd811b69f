#include "app_canvas_views.h"

#include <functional>
#include <utility>

#include "gui/widgets/widgets_text.h"

namespace app {

std::size_t BoardTexts::Hash::of(std::string_view text, const gui::FontId& font, float width) {
    std::size_t h = std::hash<std::string_view>{}(text);
    const auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<float>{}(font.size));
    mix(static_cast<std::size_t>(font.family.kind) << 32 | font.family.name_id);
    mix(std::hash<float>{}(width));
    return h;
}

gui::GalleyRef BoardTexts::laid_out(gui::Context& ctx, std::string_view text,
                                    const gui::FontId& font, float width) {
    gui::TextEngine& engine = gui::text_engine(ctx);
    const std::uint64_t generation = engine.glyphs_generation();
    const float pixels_per_point = ctx.input().pixels_per_point;
    if (generation != glyphs_generation_ || pixels_per_point != pixels_per_point_) {
        texts_.clear();
        used_ = 0;
        glyphs_generation_ = generation;
        pixels_per_point_ = pixels_per_point;
    }
    if (auto found = texts_.find(Probe{text, font, width}); found != texts_.end()) {
        if (found->second.painting != painting_) {
            found->second.painting = painting_;
            ++used_;
        }
        return found->second.galley;
    }
    gui::LayoutJob job =
        gui::LayoutJob::single_section(std::string(text), gui::TextFormat::simple(font), width);
    gui::GalleyRef galley = engine.layout_uncached(std::move(job));
    texts_.emplace(Key{std::string(text), font, width}, Kept{galley, painting_});
    ++used_;
    return galley;
}

void BoardTexts::sweep() {
    if (used_ != texts_.size()) {
        std::erase_if(texts_,
                      [&](const auto& entry) { return entry.second.painting != painting_; });
    }
    ++painting_;
    used_ = 0;
}

void CanvasBoard::read(const vault::Doc& doc) {
    const Seen now{doc.gen, doc.stamp};
    if (!state.doc.is_null() && seen == now) return;
    if (state.doc.is_null() || state.source != doc.text) {
        state.read(doc.text);
        lists_stale = true;
    }
    seen = now;
}

const canvas_view::Lists& CanvasBoard::current_lists() {
    if (lists_stale) {
        lists.refresh(state.doc);
        lists_stale = false;
        ++lists_version;
    }
    return lists;
}

vault::Outcome CanvasBoard::hand_back(vault::Vault& vault, std::string_view path) {
    std::string text = canvas::serialize(state.doc);
    state.source = text;
    lists_stale = true;
    if (auto refused = vault.set_text(path, std::move(text))) {
        seen.reset();
        return refused;
    }
    const vault::Doc* written = vault.doc(path);
    seen = Seen{written->gen, written->stamp};
    return std::nullopt;
}

}  // namespace app
