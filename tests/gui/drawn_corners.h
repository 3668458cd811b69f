// What draw lists draw, triangle corner by corner with each corner's clip and texture, whatever
// commands carry them: two outputs that draw the same compare equal however their lists and
// commands are cut.
#pragma once

#include <imgui.h>

#include <cstring>
#include <vector>

#include "gui/core/context.h"

namespace gui::testing {

struct Corner {
    ImVec4 clip;
    ImTextureID texture;
    ImDrawVert vertex;
    bool operator==(const Corner& o) const {
        return std::memcmp(&clip, &o.clip, sizeof clip) == 0 && texture == o.texture &&
               std::memcmp(&vertex, &o.vertex, sizeof vertex) == 0;
    }
};

inline void add_corners(const ImDrawList& list, std::vector<Corner>& corners) {
    for (const ImDrawCmd& command : list.CmdBuffer) {
        for (unsigned i = 0; i < command.ElemCount; ++i) {
            const unsigned vertex = command.VtxOffset + list.IdxBuffer[command.IdxOffset + i];
            corners.push_back({command.ClipRect, command.TextureId, list.VtxBuffer[vertex]});
        }
    }
}

inline std::vector<Corner> corners_of(const ImDrawList& list) {
    std::vector<Corner> corners;
    add_corners(list, corners);
    return corners;
}

inline std::vector<Corner> corners_of(const FrameOutput& out) {
    std::vector<Corner> corners;
    for (const ImDrawList* list : out.draw_lists) add_corners(*list, corners);
    return corners;
}

}  // namespace gui::testing
