/*
 * Draws a frame's lists through an ImGui context of its own, straight into the window or, for a
 * capture, into an offscreen framebuffer that is read back and then copied to the window. Vertex
 * colours and clip rectangles are rewritten inside the lists just before drawing. Textures, the
 * font atlas included, are made by `create`, which records their size and options under the GL
 * name; updating, releasing and measuring look that record up first, so an unknown id has no
 * effect.
 */
#include "gui/backend/gl_renderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace gui {

namespace {

// 255 / a in 16.16 fixed point, so the conversion is one multiply per channel.
const std::array<std::uint32_t, 256> INVERSE_ALPHA = [] {
    std::array<std::uint32_t, 256> table{};
    // Entry 0 stays 0, as there is nothing to divide by. Alpha 128 gives 16711680 / 128 = 130560,
    // which is about 1.992 in 16.16.
    for (int a = 1; a < 256; ++a) table[a] = static_cast<std::uint32_t>((255u << 16) / a);
    return table;
}();

GLint gl_filter(TextureOptions o, bool minifying) {
    const bool linear = o.filter == TextureFilter::Linear;
    // GL accepts only the two plain filters for magnification. A mipmap filter on a texture
    // without its smaller levels would leave it incomplete, so it depends on `mipmaps`.
    if (!minifying || !o.mipmaps) return linear ? GL_LINEAR : GL_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
}

GLuint gl_name(TextureId id) {
    return static_cast<GLuint>(static_cast<std::uintptr_t>(id));
}

// Levels 1 and beyond of the bound texture, whose level 0 is `level`.
void upload_mipmaps(Image level) {
    // GL expects the chain to reach 1 by 1, so the loop runs until both sides are 1: a level 0 of
    // 8 by 2 needs three more.
    for (int index = 1; level.width > 1 || level.height > 1; ++index) {
        level = half_size(level);
        glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, level.width, level.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, level.rgba.data());
    }
}

}  // namespace

// Works in place and divides on each call, so the colours must arrive premultiplied.
void premultiplied_to_straight(ImDrawList& list) {
    for (ImDrawVert& v : list.VtxBuffer) {
        const std::uint32_t c = v.col;
        const std::uint32_t a = c >> IM_COL32_A_SHIFT;
        if (a == 0 || a == 255) continue;
        const std::uint32_t k = INVERSE_ALPHA[a];
        auto channel = [&](int shift) {
            // Adding half rounds to nearest: 64 at alpha 128 gives (64 * 130560 + 32768) >> 16 =
            // 128. The largest case, 255 at alpha 1, still fits 32 bits.
            const std::uint32_t x = (((c >> shift) & 0xFF) * k + (1u << 15)) >> 16;
            // A channel above its alpha would exceed 255 and spill into the neighbouring channel's
            // bits.
            return std::min<std::uint32_t>(x, 255) << shift;
        };
        v.col = channel(IM_COL32_R_SHIFT) | channel(IM_COL32_G_SHIFT) | channel(IM_COL32_B_SHIFT) |
                (a << IM_COL32_A_SHIFT);
    }
}

// The draw data's renderer makes each clip rectangle a scissor box by truncating its corners
// and turning it upside down, which puts a clip that starts or ends inside a pixel one pixel
// lower than the pixels it holds (a table's top line at the top of its clip vanished). Each
// clip is set instead on the pixels whose centres it holds, as shapes are rasterised, with
// margins that survive the truncations and that give the same pixels when set again (a kept
// drawing's commands come back frame after frame).
void clips_on_pixel_centres(ImDrawList& list, float ppp) {
    for (ImDrawCmd& command : list.CmdBuffer) {
        ImVec4& clip = command.ClipRect;
        const float left = std::max(0.0f, std::round(clip.x * ppp));
        const float top = std::max(0.0f, std::round(clip.y * ppp));
        // The far margins exceed the near ones by 0.125, so the truncated width and height stay
        // whole. At scale 1, x from 10.4 to 20.6 becomes 10.25 to 21.375: start 10, width 11. In
        // y, 5 to 9 becomes 4.625 to 8.75: in a height of 100 the box starts at 91 and is 4 high.
        // Margins below a half round back to the same pixels.
        clip.x = (left + 0.25f) / ppp;
        clip.z = (std::round(clip.z * ppp) + 0.375f) / ppp;
        clip.y = (top - 0.375f) / ppp;
        clip.w = (std::round(clip.w * ppp) - 0.25f) / ppp;
    }
}

GlRenderer::GlRenderer() {
    imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_);
    // A null name keeps ImGui from reading or writing a settings file.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplOpenGL3_Init("#version 330 core");
    // The backend would otherwise build its shaders and buffers in its NewFrame, which this class
    // does not call.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
}

GlRenderer::~GlRenderer() {
    // The backend keeps its state in the current context, so this one must be current before the
    // shutdown, and the shutdown must come before the context is destroyed.
    ImGui::SetCurrentContext(imgui_);
    for (auto& [name, info] : textures_) {
        const GLuint n = static_cast<GLuint>(name);
        glDeleteTextures(1, &n);
    }
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    if (color_ != 0) glDeleteRenderbuffers(1, &color_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(imgui_);
}

void GlRenderer::attach(DrawShared& shared) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    shared.atlas().GetTexDataAsRGBA32(&pixels, &width, &height);
    Image image{width, height,
                std::vector<std::uint8_t>(pixels, pixels + std::size_t(width) * height * 4)};
    shared.atlas().SetTexID(to_im(create(image, {})));
}

void GlRenderer::ensure_offscreen(int width, int height) {
    // Storage is allocated again only when the size changes; the same two GL names serve every
    // size.
    if (framebuffer_ != 0 && width == offscreen_width_ && height == offscreen_height_) return;
    if (framebuffer_ == 0) {
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(1, &color_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    offscreen_width_ = width;
    offscreen_height_ = height;
}

void GlRenderer::render(const FrameOutput& frame, Vec2 pixel_size, float ppp, Image* capture) {
    ImGui::SetCurrentContext(imgui_);
    const int width = static_cast<int>(pixel_size.x);
    const int height = static_cast<int>(pixel_size.y);
    // A view without area has nothing to draw, and `capture` is left as it was.
    if (width <= 0 || height <= 0) return;

    ImDrawData data;
    data.Valid = true;
    data.DisplayPos = ImVec2(0, 0);
    // Sizes here are in points; the framebuffer scale turns them back into pixels.
    data.DisplaySize = ImVec2(pixel_size.x / ppp, pixel_size.y / ppp);
    data.FramebufferScale = ImVec2(ppp, ppp);
    ImVector<ImDrawList*> lists;
    for (ImDrawList* list : frame.draw_lists) {
        // Drops a trailing command that draws nothing, so a list holding only that is skipped as
        // empty.
        list->_PopUnusedDrawCmd();
        if (list->CmdBuffer.Size == 0) continue;
        premultiplied_to_straight(*list);
        clips_on_pixel_centres(*list, ppp);
        lists.push_back(list);
        data.TotalVtxCount += list->VtxBuffer.Size;
        data.TotalIdxCount += list->IdxBuffer.Size;
    }
    // Taken after the last push_back, which can move the buffer. `data` only borrows it, so
    // `lists` must outlive the draw call.
    data.CmdLists = lists.Data;
    data.CmdListsCount = lists.Size;

    if (capture != nullptr) {
        // Window pixels covered by another window are undefined when read back; a framebuffer of
        // our own has no such gaps.
        ensure_offscreen(width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
    if (capture == nullptr) return;

    *capture = Image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, capture->rgba.data());
    // GL's rows start at the bottom.
    const std::size_t row = std::size_t(width) * 4;
    // Swaps rows from the outside in; with an odd height the middle row stays. A height of 5 swaps
    // 0 with 4 and 1 with 3.
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(capture->rgba.begin() + y * row, capture->rgba.begin() + (y + 1) * row,
                         capture->rgba.begin() + (height - 1 - y) * row);
    }
    // The frame was drawn offscreen only, so it is copied to the window, which would otherwise
    // miss it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TextureId GlRenderer::create(const Image& image, TextureOptions options) {
    Image bled = image;
    bleed_into_transparent(bled);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter(options, true));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(options, false));
    const GLint wrap = options.wrap == TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Unpack settings are global GL state, and a row length left by other code would skew the
    // tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bled.width, bled.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 bled.rgba.data());
    // The levels are made here rather than by the driver: a software driver compiles a program
    // of its own for that the first time, which held the first frame up.
    if (options.mipmaps) upload_mipmaps(std::move(bled));
    // The destructor deletes the textures listed here, so each name must be recorded.
    textures_[name] = {{float(image.width), float(image.height)}, options};
    return TextureId{name};
}

void GlRenderer::update(TextureId id, int x, int y, const Image& pixels) {
    auto found = textures_.find(gl_name(id));
    if (found == textures_.end()) return;
    Image bled = pixels;
    bleed_into_transparent(bled);
    glBindTexture(GL_TEXTURE_2D, gl_name(id));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The patch must lie within level 0, or GL reports an error and changes nothing.
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, bled.width, bled.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    bled.rgba.data());
    // The smaller levels still hold the old pixels until they are rebuilt from level 0.
    if (found->second.second.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
}

void GlRenderer::release(TextureId id) {
    // Erasing first keeps an unknown or already released id from deleting a texture that someone
    // else owns under that name.
    if (textures_.erase(gl_name(id)) == 0) return;
    const GLuint name = gl_name(id);
    glDeleteTextures(1, &name);
}

Vec2 GlRenderer::size(TextureId id) const {
    auto found = textures_.find(gl_name(id));
    return found == textures_.end() ? Vec2{} : found->second.first;
}

}  // namespace gui
