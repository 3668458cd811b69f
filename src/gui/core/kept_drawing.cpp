/*
 * Captures the clip and texture that a list would give its next primitives, and splices one
 * finished list onto the end of another. KeptDrawing, in the header, compares the captured state
 * to tell whether a recording still fits the place it is painted for.
 */
#include "gui/core/kept_drawing.h"

#include <cstring>

namespace gui {

ListState ListState::of(const Painter& painter) {
    const ImDrawList& list = *painter.draw_list();
    return {.clip = {from_im(list.GetClipRectMin()), from_im(list.GetClipRectMax())},
            .painter = painter.clip_rect(),
            .texture = list._CmdHeader.TextureId};
}

void append_drawing(ImDrawList& to, const ImDrawList& from) {
    if (from.IdxBuffer.Size == 0) return;
    // The open command, while nothing went into it, would only stand between.
    if (!to.CmdBuffer.empty() && to.CmdBuffer.back().ElemCount == 0 &&
        to.CmdBuffer.back().UserCallback == nullptr) {
        to.CmdBuffer.pop_back();
    }
    const unsigned first_vertex = static_cast<unsigned>(to.VtxBuffer.Size);
    const unsigned first_index = static_cast<unsigned>(to.IdxBuffer.Size);
    to.VtxBuffer.resize(to.VtxBuffer.Size + from.VtxBuffer.Size);
    std::memcpy(to.VtxBuffer.Data + first_vertex, from.VtxBuffer.Data,
                from.VtxBuffer.size_in_bytes());
    to.IdxBuffer.resize(to.IdxBuffer.Size + from.IdxBuffer.Size);
    std::memcpy(to.IdxBuffer.Data + first_index, from.IdxBuffer.Data,
                from.IdxBuffer.size_in_bytes());
    for (const ImDrawCmd& command : from.CmdBuffer) {
        if (command.ElemCount == 0) continue;
        ImDrawCmd copy = command;
        // Indices count from their command's VtxOffset, so the copied indices stay as they are and
        // only the offsets shift: a command at vertex 0 appended after 120 vertices starts at 120.
        copy.VtxOffset += first_vertex;
        copy.IdxOffset += first_index;
        to.CmdBuffer.push_back(copy);
    }
    // `to` goes on in a command of its own, whose indices count from its first vertex.
    to._VtxCurrentIdx = 0;
    // AddDrawCmd copies the offset from _CmdHeader, so it is set first.
    to._CmdHeader.VtxOffset = static_cast<unsigned>(to.VtxBuffer.Size);
    to._VtxWritePtr = to.VtxBuffer.Data + to.VtxBuffer.Size;
    to._IdxWritePtr = to.IdxBuffer.Data + to.IdxBuffer.Size;
    to.AddDrawCmd();
}

}  // namespace gui
