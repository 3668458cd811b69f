// Image files in memory: any common format read into straight RGBA, and RGBA written as PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gui/core/texture.h"

namespace gui {

// PNG, JPEG, BMP, GIF (first frame) and the like, recognised from the bytes; converted to
// 8-bit RGBA. None when the bytes are no image it can read.
std::optional<Image> decode_image(std::span<const std::uint8_t> bytes);

// An 8-bit RGBA PNG file; empty only when the image is empty or memory ran out.
std::vector<std::uint8_t> encode_png(const Image& image);

}  // namespace gui
