#include "gui/core/texture.h"

#include <algorithm>

namespace gui {

Image Image::filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                    std::uint8_t a) {
    Image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = r;
        image.rgba[i + 1] = g;
        image.rgba[i + 2] = b;
        image.rgba[i + 3] = a;
    }
    return image;
}

void bleed_into_transparent(Image& image) {
    const int w = image.width;
    const int h = image.height;
    std::vector<char> known(std::size_t(w) * h);
    long sum[3] = {0, 0, 0};
    long visible = 0;
    for (int i = 0; i < w * h; ++i) {
        known[i] = image.rgba[i * 4 + 3] != 0;
        if (!known[i]) continue;
        for (int c = 0; c < 3; ++c) sum[c] += image.rgba[i * 4 + c];
        ++visible;
    }
    if (visible == 0 || visible == long(w) * h) return;
    // Grow the visible colours outwards a ring at a time; a few rings are all that filtering
    // and the first mipmap levels reach, the rest takes the image's mean colour.
    constexpr int RINGS = 16;
    std::vector<int> ring;
    for (int pass = 0; pass < RINGS; ++pass) {
        ring.clear();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (known[y * w + x]) continue;
                int total[3] = {0, 0, 0};
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !known[ny * w + nx]) continue;
                        const std::uint8_t* p = image.pixel(nx, ny);
                        for (int c = 0; c < 3; ++c) total[c] += p[c];
                        ++count;
                    }
                }
                if (count == 0) continue;
                std::uint8_t* p = image.pixel(x, y);
                for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(total[c] / count);
                ring.push_back(y * w + x);
            }
        }
        if (ring.empty()) return;
        for (int i : ring) known[i] = 1;
    }
    for (int i = 0; i < w * h; ++i) {
        if (known[i]) continue;
        for (int c = 0; c < 3; ++c)
            image.rgba[i * 4 + c] = static_cast<std::uint8_t>(sum[c] / visible);
    }
}

TextureId RecordingTextures::create(const Image& image, TextureOptions options) {
    const TextureId id{next_++};
    entries_[id] = {image, options};
    return id;
}

void RecordingTextures::update(TextureId id, int x, int y, const Image& pixels) {
    auto found = entries_.find(id);
    if (found == entries_.end()) return;
    Image& target = found->second.image;
    for (int row = 0; row < pixels.height; ++row) {
        for (int col = 0; col < pixels.width; ++col) {
            if (x + col >= target.width || y + row >= target.height) continue;
            std::copy_n(pixels.pixel(col, row), 4, target.pixel(x + col, y + row));
        }
    }
}

Vec2 RecordingTextures::size(TextureId id) const {
    auto found = entries_.find(id);
    if (found == entries_.end()) return {};
    return {float(found->second.image.width), float(found->second.image.height)};
}

}  // namespace gui
