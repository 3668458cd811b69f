// Images on the GPU: straight-alpha RGBA pixels uploaded with their sampling options and
// referred to by a `TextureId` in draw lists. The GL renderer owns the real ones; tests use
// `RecordingTextures`, which keeps the pixels in memory.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "gui/core/geometry.h"

namespace gui {

enum class TextureId : std::uintptr_t {};

enum class TextureFilter { Linear, Nearest };
enum class TextureWrap { Clamp, Repeat };

struct TextureOptions {
    TextureFilter filter = TextureFilter::Linear;
    bool mipmaps = false;
    TextureWrap wrap = TextureWrap::Clamp;
    bool operator==(const TextureOptions&) const = default;
};

// Pixels as rows of straight (not premultiplied) RGBA bytes, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    static Image filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                        std::uint8_t a);
    const std::uint8_t* pixel(int x, int y) const { return &rgba[(y * width + x) * 4]; }
    std::uint8_t* pixel(int x, int y) { return &rgba[(y * width + x) * 4]; }
};

// Gives fully transparent texels the colour of their visible neighbours (alpha stays 0), so
// that filtering and mipmaps blend towards the image's own colours instead of black.
void bleed_into_transparent(Image& image);

// The next mipmap level of `image`: half its size (rounded down, at least 1 texel), each texel
// the mean of the texels it covers, 2 x 2 of them (or 2 x 1 where one side is a single texel).
Image half_size(const Image& image);

class Textures {
public:
    virtual ~Textures() = default;
    virtual TextureId create(const Image& image, TextureOptions options) = 0;
    // Replaces the pixels of a region whose top-left corner is (x, y).
    virtual void update(TextureId id, int x, int y, const Image& pixels) = 0;
    virtual void release(TextureId id) = 0;
    virtual Vec2 size(TextureId id) const = 0;
};

class RecordingTextures final : public Textures {
public:
    struct Entry {
        Image image;
        TextureOptions options;
    };
    TextureId create(const Image& image, TextureOptions options) override;
    void update(TextureId id, int x, int y, const Image& pixels) override;
    void release(TextureId id) override { entries_.erase(id); }
    Vec2 size(TextureId id) const override;
    const std::map<TextureId, Entry>& entries() const { return entries_; }

private:
    std::map<TextureId, Entry> entries_;
    std::uintptr_t next_ = 1;
};

}  // namespace gui
