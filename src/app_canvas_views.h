// The canvas views' state: one board for each canvas file shown since the vault opened, keyed by
// its vault path, with what each keeps between frames; the bodies file cards show; and the note
// picker's list. It lives and dies with the vault's session.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas.h"
#include "canvas_view.h"
#include "gui/core/font_id.h"
#include "gui/core/kept_drawing.h"
#include "gui/text/shaping_memory.h"
#include "gui/text/text.h"
#include "vault.h"

namespace gui {
class Context;
}

namespace app {

// What a frame changed in a board's document, so that the write-back and the lists redo only
// that: nothing, the place or size of one node, other members of one node, or more.
class BoardChanges {
public:
    enum class Reach { Nothing, NodeGeometry, Node, Document };

    // The "x", "y", "width" or "height" of the node `id`.
    void node_geometry(std::string_view id) { one_node(id, Reach::NodeGeometry); }
    // Other members of the node `id`.
    void node(std::string_view id) { one_node(id, Reach::Node); }
    void document() { reach_ = Reach::Document; }

    Reach reach() const { return reach_; }
    bool any() const { return reach_ != Reach::Nothing; }
    // The node changed, while the reach is one node.
    const std::string& node_id() const { return node_; }

private:
    void one_node(std::string_view id, Reach reach);

    Reach reach_ = Reach::Nothing;
    std::string node_;
};

struct CanvasBoard {
    canvas::CanvasState state;
    // The document's generation and stamp when `state.source` was last read from it or handed
    // to it; while both hold, the text is the same and is not compared again.
    struct Seen {
        std::uint64_t gen = 0;
        std::uint64_t stamp = 0;
        bool operator==(const Seen&) const = default;
    };
    std::optional<Seen> seen;
    // `state.doc` as the frames draw it, read again only after the document changed.
    canvas_view::Lists lists;
    bool lists_stale = true;
    std::uint64_t lists_version = 0;  // moves at each change of the lists
    // Moves at each reading of the lists: while it holds, they changed at most in the
    // rectangle of the card `moving`, which a drag moves without reading them again.
    std::uint64_t content_version = 0;
    // The card a drag moved or resized in the last frame.
    std::optional<std::string> moving;
    // Where each node stands in `state.source`, while that is known: from the last whole
    // writing, moved along by the writings of one node since.
    std::optional<std::vector<canvas::ByteSpan>> node_spans;
    // The vault's version after this board's last own writing, and what it stood at before this
    // board's writings since anything else changed it.
    std::uint64_t written_version = 0;
    std::uint64_t others_version = 0;

    // Reads the document's text again when it is not the one last read or written; the
    // comparison itself runs only when the document's generation or stamp moved.
    void read(const vault::Doc& doc);
    // The lists as the document now stands, read again only when it changed.
    const canvas_view::Lists& current_lists();
    // Hands the document back to the vault as the text of `path`: a change of one node as the
    // bytes of that node alone, where they stand, anything else as the whole text. When the
    // vault refuses, its message, and the next frame reads the vault's text again.
    vault::Outcome hand_back(vault::Vault& vault, std::string_view path,
                             const BoardChanges& changes);
    // The same for the whole text.
    vault::Outcome hand_back(vault::Vault& vault, std::string_view path);
    // The vault's version as far as anything but this board's own writings moved it.
    std::uint64_t version_of_others(const vault::Vault& vault) const;
    // Whether a file card of the lists shows `path`, the board's own file, whose text its
    // writings change; worked out once for each reading of the lists.
    bool shows_file(std::string_view path);

private:
    struct ShowsFile {
        std::uint64_t content_version = 0;
        bool shows = false;
    };
    std::optional<ShowsFile> shows_file_;

    // The index in "nodes" of the node a frame changed alone, while its bytes are known.
    std::optional<std::size_t> node_written_alone(const BoardChanges& changes) const;
    vault::Outcome hand_back_node(vault::Vault& vault, std::string_view path, std::size_t index,
                                  BoardChanges::Reach reach);
    vault::Outcome handed(vault::Vault& vault, std::string_view path, std::uint64_t before,
                          vault::Outcome refused);
};

// The start of a note's body as file cards show it, kept by the note's stamp.
struct CardNote {
    std::uint64_t stamp = 0;
    std::string body;
};

// The notes and images the picker offers, kept by the entry table's version.
struct PickerFiles {
    std::uint64_t entries_version = 0;
    std::vector<std::string> paths;
};

// The texts the boards paint, kept from one painting to the next: the window's layout cache lets
// go of what a frame does not lay out, and a board kept as drawn lays out nothing, so the painting
// after it (a click that selects, a pan) would lay every card out again. At another size or width
// (a zoom) a text is laid out again from the shaping it keeps, in the memory of its last layout.
class BoardTexts {
public:
    // `text` in `font` wrapped at `width`, in one colour-free format; it stays until the sweep
    // after the next painting that does not lay it out either.
    const gui::Galley& laid_out(gui::Context& ctx, std::string_view text, const gui::FontId& font,
                                float width);
    // After a painting: what neither it nor the painting before laid out goes.
    void sweep();

private:
    struct Key {
        std::string text;
        gui::FontFamily family;
    };
    struct Probe {
        std::string_view text;
        const gui::FontFamily& family;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const Key& k) const { return of(k.text, k.family); }
        std::size_t operator()(const Probe& p) const { return of(p.text, p.family); }
        static std::size_t of(std::string_view text, const gui::FontFamily& family);
    };
    struct Same {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return a.text == b.text && a.family == b.family;
        }
    };
    // The text at one size and width.
    struct Sized {
        float size = 0;
        float width = 0;
        gui::RelaidText text;
        std::uint64_t painting = 0;  // the last that laid it out
    };
    // A text at the sizes and widths the last painting laid it out at (seldom more than one),
    // held where they stay while more are added.
    struct Kept {
        std::vector<std::unique_ptr<Sized>> sized;
        std::uint64_t painting = 0;
    };
    // The text at `size` and `width` for this painting: as it was, laid out again in place of
    // one this painting did not use, or new.
    Sized& sized_for(Kept& kept, float size, float width, bool& lay_out);

    // How many texts or sizes a painting used, and of them how many the painting before used
    // too: the sweep goes through them only when some are to go.
    struct Uses {
        std::size_t now = 0;
        std::size_t again = 0;
    };
    // What `painting` stands for is used by this painting.
    void use(std::uint64_t& painting, Uses& uses) const;

    std::unordered_map<Key, Kept, Hash, Same> texts_;
    std::uint64_t painting_ = 0;
    std::size_t sizes_ = 0;  // sizes kept of all texts
    Uses texts_used_, sizes_used_;
    Uses last_texts_used_, last_sizes_used_;  // by the painting before
    gui::LayoutJob job_;                      // the job of the text being laid out, its room kept
    // What the galleys were laid out for: other faces or pixels make them all stale.
    std::uint64_t glyphs_generation_ = 0;
    float pixels_per_point_ = 0;
};

// Everything a board's grid, arrows and cards are painted from besides its lists: while it holds,
// the board looks the same.
struct BoardLook {
    std::string path;
    std::uint64_t lists_version = 0;
    std::uint64_t vault_version = 0;     // the notes file cards show
    std::uint64_t entries_version = 0;   // whether a file card shows an image, a note or neither
    std::uint64_t textures_version = 0;  // the images
    std::uint64_t glyphs_generation = 0;
    float pixels_per_point = 1;
    gui::Rect view;
    gui::Vec2 pan;
    float zoom = 1;
    std::optional<std::string> selected;
    std::array<gui::Color, 7> colours{};
    bool operator==(const BoardLook&) const = default;
};

// A piece of a board painted around the card a drag moves: the board's look, its lists as they
// were last read (`lists_version` holding the board's `content_version`), and the moving card.
struct PieceLook {
    BoardLook board;
    std::string moving;
    bool operator==(const PieceLook&) const = default;
};

struct CanvasViews {
    std::map<std::string, CanvasBoard, std::less<>> boards;
    std::unordered_map<std::string, CardNote, vault::PathHash, std::equal_to<>> notes;
    std::optional<PickerFiles> picker;
    // The last board shown, as it was painted while it looks the same.
    gui::KeptDrawing<BoardLook> drawing;
    // While a drag moves a card of it: the pieces between what the drag moves, in painting order.
    std::vector<gui::KeptDrawing<PieceLook>> pieces;
    BoardTexts texts;
};

}  // namespace app
