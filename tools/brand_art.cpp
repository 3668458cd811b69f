// Draws the program's window icon (256 x 256) and logo (512 x 354) and writes them as PNG
// bytes into a C++ source file that the program embeds. Run at build time:
//     brand_art OUTPUT.cpp
// The art is an open book on the default dark palette: pages in the text colour with lines in
// the faint text colour, the cover in the accent colour of the default hue.
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Builds each picture as a list of layers, a shape test paired with a colour, ordered from bottom
// to top. The renderer asks those shapes about sample points inside each pixel, turns the answers
// into colour and alpha, and the PNG encoder declared here packs the result in memory. The bytes
// are then printed as array initialisers between fixed pieces of C++ text. The same book drawing
// serves both pictures, with its scale and offset fitting it to each frame.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes,
                                                int x, int y, int n, int* out_len);

namespace {

// Channels run from 0 to 255 but are floats, so the samples of a pixel can be summed and averaged
// before rounding.
struct Rgb {
    float r, g, b;
};

// The default dark palette (accent hue 258): bg, border, text, text_faint and accent.
constexpr Rgb kBg{0x1e, 0x1e, 0x1e};
constexpr Rgb kBorder{0x36, 0x36, 0x36};
constexpr Rgb kText{0xda, 0xda, 0xda};
constexpr Rgb kFaint{0x70, 0x70, 0x70};
constexpr Rgb kAccent{138, 92, 245};

struct Vec {
    float x, y;
};

Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
float dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
float cross(Vec a, Vec b) {
    return a.x * b.y - a.y * b.x;
}

// A shape answers whether a point of the picture lies inside it.
using Shape = std::function<bool(Vec)>;

// Walks the edges and notes on which side of each the point lies. Corners may run clockwise or
// anticlockwise, which the mirrored half of the book relies on because mirroring reverses their
// order.
Shape convex(std::vector<Vec> corners) {
    return [corners](Vec p) {
        bool positive = false, negative = false;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const float side =
                cross(corners[(i + 1) % corners.size()] - corners[i], p - corners[i]);
            positive = positive || side > 0;
            negative = negative || side < 0;
        }
        // A side value of zero sets neither flag, so points exactly on an edge count as inside and
        // the two halves meet without a gap.
        return !(positive && negative);
    };
}

// Tests the distance to the nearest point of the segment, which gives the line round ends. The
// ends must differ, since the projection divides by the squared length.
Shape capsule(Vec a, Vec b, float radius) {
    return [=](Vec p) {
        const Vec ab = b - a;
        // Clamping holds the nearest point between a (0) and b (1).
        const float t = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0f, 1.0f);
        const Vec d = p - Vec{a.x + ab.x * t, a.y + ab.y * t};
        return dot(d, d) <= radius * radius;
    };
}

Shape rounded_square(Vec min, Vec max, float radius) {
    return [=](Vec p) {
        // How far the point lies beyond the square shrunk by the radius, zero within it. For the
        // icon that inner range is 60 to 196: at (8, 128) dx is 52 and dy 0, so the point is
        // inside; at (8, 8) both are 52 and the corner is cut off.
        const float dx = std::max({min.x + radius - p.x, 0.0f, p.x - (max.x - radius)});
        const float dy = std::max({min.y + radius - p.y, 0.0f, p.y - (max.y - radius)});
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y &&
               dx * dx + dy * dy <= radius * radius;
    };
}

struct Layer {
    Shape shape;
    Rgb colour;
};

// The book in a 512 x 354 frame, then scaled by `scale` and moved by `offset`.
std::vector<Layer> book(float scale, Vec offset) {
    const auto at = [&](float x, float y) {
        return Vec{offset.x + x * scale, offset.y + y * scale};
    };
    const auto mirrored = [&](std::vector<Vec> left) {
        // The points are already scaled and moved, so the offset comes off before the flip and
        // goes back on after it. In the icon, x = 40 is stored as 41.6 and becomes 214.4, the
        // place of x = 472.
        for (Vec& v : left) v.x = offset.x + (512 * scale - (v.x - offset.x));
        return left;
    };
    std::vector<Layer> layers;
    const std::vector<Vec> cover{at(256, 128), at(22, 84), at(22, 326), at(256, 352)};
    layers.push_back({convex(cover), kAccent});
    layers.push_back({convex(mirrored(cover)), kAccent});
    const std::vector<Vec> page{at(256, 100), at(40, 58), at(40, 302), at(256, 330)};
    layers.push_back({convex(page), kText});
    layers.push_back({convex(mirrored(page)), kText});
    // Lines of writing, parallel to each page's top edge.
    for (int i = 0; i < 4; ++i) {
        // Distance below the page's top edge, measured at the spine: 52, 96, 140 and 184.
        const float down = 52.0f + 44.0f * float(i);
        // The last line stops at 150, short of the others.
        const float outer = i == 3 ? 150.0f : 76.0f;
        const float slope = (100.0f - 58.0f) / (256.0f - 40.0f);
        // The edge rises away from the spine, so each end is lifted by its distance from x = 256.
        // The first line runs from y of about 146.2 at x = 226 to 117 at x = 76.
        const Vec inner_end = at(226, 100 + down - (256 - 226) * slope);
        const Vec outer_end = at(outer, 100 + down - (256 - outer) * slope);
        layers.push_back({capsule(inner_end, outer_end, 6 * scale), kFaint});
        const Vec mirrored_inner{offset.x + 512 * scale - (inner_end.x - offset.x), inner_end.y};
        const Vec mirrored_outer{offset.x + 512 * scale - (outer_end.x - offset.x), outer_end.y};
        layers.push_back({capsule(mirrored_inner, mirrored_outer, 6 * scale), kFaint});
    }
    // Added last so that the spine covers the seam between the pages.
    layers.push_back({capsule(at(256, 100), at(256, 330), 3 * scale), kBorder});
    return layers;
}

// Straight RGBA, each pixel sampled 4 x 4 times; the topmost layer that covers a sample wins.
std::vector<std::uint8_t> render(int width, int height, const std::vector<Layer>& layers) {
    constexpr int kSamples = 4;
    // Starts zeroed, so a pixel that no layer covers stays fully transparent.
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid: 0.125, 0.375, 0.625 and 0.875 of
                    // a pixel.
                    const Vec p{x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples};
                    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
                        if (!layer->shape(p)) continue;
                        r += layer->colour.r;
                        g += layer->colour.g;
                        b += layer->colour.b;
                        covered += 1;
                        break;
                    }
                }
            }
            std::uint8_t* out = &rgba[(std::size_t(y) * width + x) * 4];
            if (covered > 0) {
                // Averages over the covered samples alone, so edge pixels keep their full colour
                // and only alpha carries the partial coverage.
                out[0] = std::uint8_t(std::lround(r / covered));
                out[1] = std::uint8_t(std::lround(g / covered));
                out[2] = std::uint8_t(std::lround(b / covered));
            }
            // With 8 of 16 samples covered this is 127.5, stored as 128.
            out[3] = std::uint8_t(std::lround(255.0f * covered / (kSamples * kSamples)));
        }
    }
    return rgba;
}

std::vector<std::uint8_t> png(int width, int height, const std::vector<Layer>& layers) {
    const auto rgba = render(width, height, layers);
    int length = 0;
    unsigned char* bytes = stbi_write_png_to_mem(rgba.data(), width * 4, width, height, 4, &length);
    std::vector<std::uint8_t> out(bytes, bytes + length);
    // The encoder hands over a buffer it allocated, so it is released once copied.
    std::free(bytes);
    return out;
}

void write_array(std::ofstream& out, const char* name, const std::vector<std::uint8_t>& bytes) {
    out << "constexpr unsigned char " << name << "[" << bytes.size() << "] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 20 == 0) out << "\n   ";
        // Without the cast a byte would be written as a character instead of a number.
        out << ' ' << unsigned(bytes[i]) << ',';
    }
    out << "\n};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brand_art OUTPUT.cpp\n");
        return 2;
    }
    // The background goes in first, so the book is painted over it.
    std::vector<Layer> icon{{rounded_square({8, 8}, {248, 248}, 52), kBg}};
    // At 0.4 the book measures 204.8 x 141.6, and the offsets are half of what remains of 256 each
    // way, which centres it.
    for (Layer& layer : book(0.4f, {25.6f, 57.2f})) icon.push_back(std::move(layer));
    const auto icon_png = png(256, 256, icon);
    const auto logo_png = png(512, 354, book(1.0f, {0, 0}));

    std::ofstream out(argv[1], std::ios::binary);
    out << "// Generated by tools/brand_art.cpp: the window icon and the logo as PNG files.\n"
           "#include \"brand.h\"\n\nnamespace brand {\n\nnamespace {\n\n";
    write_array(out, "kIcon", icon_png);
    write_array(out, "kLogo", logo_png);
    out << "}  // namespace\n\n"
           "std::span<const std::uint8_t> icon_png() { return kIcon; }\n"
           "std::span<const std::uint8_t> logo_png() { return kLogo; }\n\n"
           "}  // namespace brand\n";
    return out ? 0 : 1;
}
