// The canvas views' state: one board for each canvas file shown since the vault opened, keyed by
// its vault path, with what each keeps between frames; the bodies file cards show; and the note
// picker's list. It lives and dies with the vault's session.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas.h"
#include "canvas_view.h"
#include "vault.h"

namespace app {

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

    // Reads the document's text again when it is not the one last read or written; the
    // comparison itself runs only when the document's generation or stamp moved.
    void read(const vault::Doc& doc);
    // The lists as the document now stands, read again only when it changed.
    const canvas_view::Lists& current_lists();
    // Hands the document back to the vault as the text of `path`. When the vault refuses, its
    // message, and the next frame reads the vault's text again.
    vault::Outcome hand_back(vault::Vault& vault, std::string_view path);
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

struct CanvasViews {
    std::map<std::string, CanvasBoard, std::less<>> boards;
    std::unordered_map<std::string, CardNote, vault::PathHash, std::equal_to<>> notes;
    std::optional<PickerFiles> picker;
};

}  // namespace app
