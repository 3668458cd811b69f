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

namespace {

// A few rings are all that filtering and the first mipmap levels reach; beyond them the image's
// mean colour will do.
constexpr int BLEED_RINGS = 16;

// The unknown pixels next to the pixels of `ring`, each once, into `next`.
void ring_around(const std::vector<int>& ring, int w, int h, const std::vector<char>& known,
                 std::vector<char>& queued, std::vector<int>& next) {
    next.clear();
    for (const int i : ring) {
        const int x = i % w, y = i / w;
        for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny) {
            for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
                const int n = ny * w + nx;
                if (known[n] || queued[n]) continue;
                queued[n] = 1;
                next.push_back(n);
            }
        }
    }
}

// The mean colour of the known neighbours of pixel `i`, which has at least one.
void take_neighbours_mean(Image& image, int i, const std::vector<char>& known) {
    const int w = image.width, h = image.height;
    const int x = i % w, y = i / w;
    int total[3] = {0, 0, 0};
    int count = 0;
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny) {
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
            if (!known[ny * w + nx]) continue;
            const std::uint8_t* p = image.pixel(nx, ny);
            for (int c = 0; c < 3; ++c) total[c] += p[c];
            ++count;
        }
    }
    std::uint8_t* p = image.pixel(x, y);
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(total[c] / count);
}

}  // namespace

void bleed_into_transparent(Image& image) {
    const int w = image.width;
    const int h = image.height;
    std::vector<char> known(std::size_t(w) * h);
    long sum[3] = {0, 0, 0};
    long visible = 0;
    std::vector<int> ring;
    for (int i = 0; i < w * h; ++i) {
        known[i] = image.rgba[i * 4 + 3] != 0;
        if (!known[i]) continue;
        for (int c = 0; c < 3; ++c) sum[c] += image.rgba[i * 4 + c];
        ++visible;
        ring.push_back(i);
    }
    if (visible == 0 || visible == long(w) * h) return;
    // The visible colours grow outwards a ring at a time, each ring the unknown pixels next to
    // the one before and coloured by their neighbours known before it: a pixel is visited once
    // per ring that reaches it, not once per ring.
    std::vector<char> queued(known.size());
    std::vector<int> next;
    for (int pass = 0; pass < BLEED_RINGS; ++pass) {
        ring_around(ring, w, h, known, queued, next);
        if (next.empty()) return;
        for (const int i : next) take_neighbours_mean(image, i, known);
        for (const int i : next) known[i] = 1;
        std::swap(ring, next);
    }
    std::uint8_t mean[3];
    for (int c = 0; c < 3; ++c) mean[c] = static_cast<std::uint8_t>(sum[c] / visible);
    for (int i = 0; i < w * h; ++i) {
        if (!known[i]) std::copy_n(mean, 3, &image.rgba[i * 4]);
    }
}

Image half_size(const Image& image) {
    const int w = std::max(image.width / 2, 1);
    const int h = std::max(image.height / 2, 1);
    const int across = image.width > 1 ? 2 : 1;
    const int down = image.height > 1 ? 2 : 1;
    Image half{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int total[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < down; ++dy) {
                for (int dx = 0; dx < across; ++dx) {
                    const std::uint8_t* p = image.pixel(x * across + dx, y * down + dy);
                    for (int c = 0; c < 4; ++c) total[c] += p[c];
                }
            }
            const int count = across * down;
            std::uint8_t* p = half.pixel(x, y);
            for (int c = 0; c < 4; ++c) p[c] = std::uint8_t((total[c] + count / 2) / count);
        }
    }
    return half;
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
