// A drawing that stays the same over many frames, kept by what it shows: painted once into a
// list of its own and placed in each frame's output at its place, where a board of a thousand
// cards would otherwise paint its tens of thousands of glyphs again.
#pragma once

#include <imgui.h>

#include <memory>
#include <optional>

#include "gui/core/context.h"
#include "gui/core/painter.h"

namespace gui {

// Copies every command of `from` onto the end of `to`, each with its clip and texture, so that
// `to` draws exactly what `from` draws there; what is painted on `to` afterwards comes in front.
void append_drawing(ImDrawList& to, const ImDrawList& from);

// Where a painter's primitives land that set neither clip nor texture themselves.
struct ListState {
    Rect clip;     // the list's clip as a primitive that intersects it finds it
    Rect painter;  // the painter's own clip
    ImTextureID texture{};

    static ListState of(const Painter& painter);
    bool operator==(const ListState&) const = default;
};

// `Key` is all the drawing depends on (compared with ==). A key's first frame paints straight
// into the frame's list, so a key that changes every frame (a drag, a zoom) costs nothing more;
// its second paints into the kept list; from then on the kept list is only placed.
template <class Key>
class KeptDrawing {
public:
    enum class Mode { Live, Recording, Kept };

    // How this frame's drawing goes, for what it shows and the painter it would be painted with
    // (`shared`: the tables of the painter's context).
    Mode begin(const Key& key, const Painter& live, const DrawShared& shared) {
        const ListState state = ListState::of(live);
        if (seen_ && seen_->key == key && seen_->state == state) {
            mode_ = recorded_ ? Mode::Kept : Mode::Recording;
        } else {
            seen_ = Seen{key, state};
            recorded_ = false;
            mode_ = Mode::Live;
        }
        if (mode_ == Mode::Recording) start_recording(state, shared);
        return mode_;
    }
    Mode mode() const { return mode_; }
    // What this frame's drawing is painted with: `live`, or while recording the kept list.
    Painter painter(const Painter& live) const {
        if (mode_ != Mode::Recording) return live;
        return Painter(&list_->list(), live.clip_rect());
    }
    // Once the drawing is painted: the kept list placed on `live`'s (a live frame has nothing to
    // place).
    void place(Context& ctx, const Painter& live) {
        if (mode_ == Mode::Live) return;
        recorded_ = true;
        ctx.place_drawing(live, list_->list());
    }
    // The next frame paints anew (what the key does not say has changed).
    void forget() {
        seen_.reset();
        recorded_ = false;
        mode_ = Mode::Live;
    }

private:
    struct Seen {
        Key key;
        ListState state;
    };
    void start_recording(const ListState& state, const DrawShared& shared) {
        if (!list_) list_ = std::make_unique<DrawList>(shared);
        ImDrawList& list = list_->list();
        list._ResetForNewFrame();
        list.PushClipRect(to_im(state.clip.min), to_im(state.clip.max));
        list.PushTextureID(state.texture);
    }

    std::unique_ptr<DrawList> list_;
    std::optional<Seen> seen_;
    bool recorded_ = false;
    Mode mode_ = Mode::Live;
};

}  // namespace gui
