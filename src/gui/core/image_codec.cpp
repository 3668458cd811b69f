/*
 * Converts between encoded image bytes and `Image` through stb, whose C buffers are held by owning
 * pointers and copied into vectors, so each return path frees them.
 */
#include "gui/core/image_codec.h"

#include <stb_image.h>

#include <climits>
#include <cstdlib>
#include <memory>

// Part of the library, though its header keeps it among the implementation's functions.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes,
                                                int x, int y, int n, int* out_len);

namespace gui {

std::optional<Image> decode_image(std::span<const std::uint8_t> bytes) {
    // stb takes the length as an int, so a longer input would be cut by the cast.
    if (bytes.empty() || bytes.size() > std::size_t(INT_MAX)) return std::nullopt;
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for four channels whatever the file has; `channels` only receives the
    // file's own count.
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4),
        &stbi_image_free);
    if (!pixels || width <= 0 || height <= 0) return std::nullopt;
    Image image{width, height, {}};
    // Widening first keeps the product out of int: 30000 by 30000 pixels need 3.6 billion bytes.
    image.rgba.assign(pixels.get(), pixels.get() + std::size_t(width) * height * 4);
    return image;
}

// `rgba` must hold width * height * 4 bytes, rows packed without padding.
std::vector<std::uint8_t> encode_png(const Image& image) {
    if (image.width <= 0 || image.height <= 0) return {};
    int length = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> png(
        stbi_write_png_to_mem(image.rgba.data(), image.width * 4, image.width, image.height, 4,
                              &length),
        &std::free);
    if (!png) return {};
    return {png.get(), png.get() + length};
}

}  // namespace gui
