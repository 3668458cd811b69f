// Drives the toolkit without a window: a fake shell, synthetic input and frames run one at a
// time, with every frame checked for duplicate widget ids.
#pragma once

#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"

namespace gui::testing {

class Harness {
public:
    explicit Harness(Vec2 size = {800, 600}) : shell(size), context(textures) {}

    // Runs one frame of `ui` with the input pushed since the previous frame.
    void frame(const std::function<void(Context&)>& ui) {
        runner.frame(ui);
        EXPECT_TRUE(context.duplicate_ids().empty()) << "a widget id was used twice";
    }

    void move(Vec2 p) { shell.push(event::PointerMoved{p}); }
    void press(Vec2 p, PointerButton b = PointerButton::Primary, Modifiers m = {}) {
        shell.push(event::PointerButton{p, b, true, m});
    }
    void release(Vec2 p, PointerButton b = PointerButton::Primary, Modifiers m = {}) {
        shell.push(event::PointerButton{p, b, false, m});
    }
    void click(Vec2 p, PointerButton b = PointerButton::Primary) {
        press(p, b);
        release(p, b);
    }
    void key(Key k, Modifiers m = {}) {
        shell.push(event::Key{k, true, false, m});
        shell.push(event::Key{k, false, false, m});
    }
    void text(std::string t) { shell.push(event::Text{std::move(t)}); }
    void advance(double seconds) { shell.set_time(shell.now() + seconds); }

    RecordingTextures textures;
    FakeShell shell;
    Context context;
    Runner runner{shell, context};
};

// The bounds of what the frame drew with `texture`; none when nothing was.
inline std::optional<Rect> drawn_with(const FrameOutput& out, TextureId texture) {
    std::optional<Rect> bounds;
    for (const ImDrawList* list : out.draw_lists) {
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (reinterpret_cast<std::uintptr_t>(cmd.TextureId) !=
                static_cast<std::uintptr_t>(texture)) {
                continue;
            }
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImDrawIdx index = list->IdxBuffer[int(cmd.IdxOffset + i)];
                const ImVec2 p = list->VtxBuffer[int(cmd.VtxOffset + index)].pos;
                const Rect point{{p.x, p.y}, {p.x, p.y}};
                bounds = bounds ? bounds->union_with(point) : point;
            }
        }
    }
    return bounds;
}

}  // namespace gui::testing
