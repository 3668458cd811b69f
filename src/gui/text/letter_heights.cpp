#include "gui/text/letter_heights.h"

#include <hb.h>

namespace gui {

std::optional<float> lowercase_middle(Fonts& fonts, const FontId& font) {
    const GlyphSource& x = fonts.glyph(font.family, U'x');
    if (!x.covered || !x.visible) return std::nullopt;
    const ShapingFace& face = fonts.shaping_face(x.face);
    hb_glyph_extents_t extents{};
    if (face.font == nullptr || !hb_font_get_glyph_extents(face.font, x.glyph, &extents)) {
        return std::nullopt;
    }
    // Font units, y upwards: the ink runs from the bearing down by the (negative) height.
    const float top_em = static_cast<float>(extents.y_bearing) * face.em_per_unit;
    const float bottom_em =
        static_cast<float>(extents.y_bearing + extents.height) * face.em_per_unit;
    return ((top_em + bottom_em) / 2 - x.shift_down_em) * font.size;
}

}  // namespace gui
