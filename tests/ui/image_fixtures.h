// Small image files made in memory for the tests of vault images: each format from pixels, an
// animated GIF whose frames differ, and a PNG whose header declares any size.
#pragma once

#include <stb_image_write.h>
#include <webp/encode.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/core/texture.h"

namespace image_fixtures {

inline void append_to(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

inline gui::Image solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                        std::uint8_t a = 255) {
    gui::Image image{width, height, {}};
    for (int i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, a});
    return image;
}

inline std::string png(const gui::Image& image) {
    std::string out;
    stbi_write_png_to_func(append_to, &out, image.width, image.height, 4, image.rgba.data(),
                           image.width * 4);
    return out;
}

inline std::string jpeg(const gui::Image& image) {
    std::string out;
    stbi_write_jpg_to_func(append_to, &out, image.width, image.height, 4, image.rgba.data(), 95);
    return out;
}

inline std::string bmp(const gui::Image& image) {
    std::string out;
    stbi_write_bmp_to_func(append_to, &out, image.width, image.height, 4, image.rgba.data());
    return out;
}

inline std::string webp(const gui::Image& image) {
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(image.rgba.data(), image.width, image.height,
                                                    image.width * 4, &encoded);
    std::string out(reinterpret_cast<const char*>(encoded), size);
    WebPFree(encoded);
    return out;
}

// A GIF of 2 × 2 pixels with one frame per colour, each frame all of its colour.
inline std::string animated_gif(const std::vector<std::array<std::uint8_t, 3>>& frames) {
    std::string out = "GIF89a";
    const auto word = [&](unsigned v) {
        out += char(v & 0xFF);
        out += char(v >> 8);
    };
    word(2);
    word(2);
    // A global table of 4 entries (the frames' colours first) and no background to speak of.
    out += char(0xF1);
    out += '\0';
    out += '\0';
    for (std::size_t i = 0; i < 4; ++i) {
        const auto colour = i < frames.size() ? frames[i] : std::array<std::uint8_t, 3>{};
        for (std::uint8_t c : colour) out += char(c);
    }
    // Loop for ever.
    out += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
    word(0);
    out += '\0';
    for (std::size_t f = 0; f < frames.size(); ++f) {
        out += "\x21\xF9\x04";
        out += '\x04';  // keep the frame in place
        word(10);       // a tenth of a second
        out += '\0';
        out += '\0';
        out += '\x2C';
        word(0);
        word(0);
        word(2);
        word(2);
        out += '\0';
        // LZW with 2-bit colours: codes of 3 bits, a clear code before every two pixels so
        // the code width never grows. Clear is 4, end is 5.
        out += '\x02';
        std::vector<unsigned> codes;
        for (int pixel = 0; pixel < 4; pixel += 2)
            codes.insert(codes.end(), {4, unsigned(f), unsigned(f)});
        codes.push_back(5);
        std::string data;
        unsigned bits = 0, count = 0;
        for (unsigned code : codes) {
            bits |= code << count;
            count += 3;
            while (count >= 8) {
                data += char(bits & 0xFF);
                bits >>= 8;
                count -= 8;
            }
        }
        if (count > 0) data += char(bits & 0xFF);
        out += char(data.size());
        out += data;
        out += '\0';
    }
    out += '\x3B';
    return out;
}

// A PNG signature and header declaring `width` × `height` RGBA pixels, then one empty image
// chunk and the end: a few dozen bytes that a decoder would have to unpack into the whole size.
inline std::string png_header_only(std::uint32_t width, std::uint32_t height) {
    std::string out = "\x89PNG\r\n\x1a\n";
    const auto be32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
    };
    be32(13);
    out += "IHDR";
    be32(width);
    be32(height);
    out += "\x08\x06";
    out += std::string(3, '\0');
    be32(0);  // the checksum is not checked by the decoder
    be32(0);
    out += "IDAT";
    be32(0);
    be32(0);
    out += "IEND";
    be32(0);
    return out;
}

}  // namespace image_fixtures
