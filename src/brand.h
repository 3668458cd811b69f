// The product's marks: the window icon and the logo embedded in the program, the logo turned
// into a texture once, and drawn by the splash and the About page.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "gui/core/geometry.h"
#include "gui/core/painter.h"
#include "gui/core/texture.h"

namespace gui {
class Context;
}

namespace brand {

// PNG files: the icon is 256 x 256, the logo 512 x 354, both with alpha.
std::span<const std::uint8_t> icon_png();
std::span<const std::uint8_t> logo_png();

struct Logo {
    gui::TextureId texture;
    gui::Vec2 size;  // in pixels
};

// The logo texture, or nothing when the embedded image could not be decoded.
struct Brand {
    std::optional<Logo> logo;

    // Smooth when scaled down: linear filtering with mipmaps, clamped at the edges.
    static Brand load(gui::Context& ctx, std::span<const std::uint8_t> png = logo_png());
};

// The width that keeps the logo's proportions at `height`; the height itself for a logo with
// no height.
float logo_size(const Logo& logo, float height);

// The whole logo in `rect`, faded by `opacity` (clamped to 0..1).
void paint(const gui::Painter& painter, const Logo& logo, gui::Rect rect, float opacity);

}  // namespace brand
