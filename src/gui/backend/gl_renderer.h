// Drawing the frame's draw lists with ImGui's OpenGL3 renderer, the GPU textures they refer to,
// and reading a frame back from an offscreen framebuffer for captures. Needs the window's GL
// context to be current.
#pragma once

#include <unordered_map>

#include "gui/core/painter.h"
#include "gui/core/runner.h"
#include "gui/core/texture.h"

struct ImGuiContext;

namespace gui {

class GlRenderer final : public Renderer, public Textures {
public:
    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Uploads the atlas whose white pixel the context's shapes sample.
    void attach(DrawShared& shared);

    void render(const FrameOutput& frame, Vec2 pixel_size, float pixels_per_point,
                Image* capture) override;

    TextureId create(const Image& image, TextureOptions options) override;
    void update(TextureId id, int x, int y, const Image& pixels) override;
    void release(TextureId id) override;
    Vec2 size(TextureId id) const override;

private:
    void ensure_offscreen(int width, int height);

    ImGuiContext* imgui_ = nullptr;
    std::unordered_map<std::uintptr_t, std::pair<Vec2, TextureOptions>> textures_;
    unsigned framebuffer_ = 0;
    unsigned color_ = 0;
    int offscreen_width_ = 0;
    int offscreen_height_ = 0;
};

// The ImGui OpenGL3 renderer blends straight alpha while our colours are premultiplied; this
// is the one place where vertex colours are turned from the one into the other. A vertex of
// alpha 0 keeps its colour (ImGui's anti-aliased fringes reuse the colour at alpha 0).
void premultiplied_to_straight(ImDrawList& list);

}  // namespace gui
