/*
 * Decodes the logo PNG into one texture and keeps its pixel size beside it, which later gives the
 * width for a chosen height. A failed decode leaves the logo empty, so callers check it before
 * sizing or painting.
 */
#include "brand.h"

#include <algorithm>
#include <cmath>

#include "gui/core/context.h"
#include "gui/core/image_codec.h"

namespace brand {

Brand Brand::load(gui::Context& ctx, std::span<const std::uint8_t> png) {
    const std::optional<gui::Image> image = gui::decode_image(png);
    if (!image) return {};
    const gui::TextureOptions options{
        .filter = gui::TextureFilter::Linear, .mipmaps = true, .wrap = gui::TextureWrap::Clamp};
    return {
        Logo{ctx.textures().create(*image, options), {float(image->width), float(image->height)}}};
}

float logo_size(const Logo& logo, float height) {
    if (logo.size.y <= 0) return height;
    return logo.size.x * height / logo.size.y;
}

void paint(const gui::Painter& painter, const Logo& logo, gui::Rect rect, float opacity) {
    // Clamping comes first because a value outside 0..255 would not fit the byte; 0.5 gives 127.5,
    // rounded to 128.
    const auto channel = std::uint8_t(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255.0f));
    painter.image(logo.texture, rect, {{0, 0}, {1, 1}}, {channel, channel, channel, channel});
}

}  // namespace brand
