// The side panels' small pieces, shared by the file tree, the tag tree and the base tables: the
// natural order of names, the file tree's visible rows, and where a dragged row would drop.
#pragma once

#include <compare>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/color.h"
#include "gui/core/geometry.h"
#include "vault.h"

namespace gui {
class Ui;
}

namespace ui_panels {

// Whether the pointer's latest position lies above the row's middle, so a drop goes before the
// row; false when the pointer's position is not known (it left the window): after the row.
bool pointer_acima(const gui::Ui& ui, gui::Rect linha);
// Where the dragged row would land: a line 2 points wide across the row, along its top edge
// before it, else along its bottom edge.
void linha_de_queda(const gui::Ui& ui, gui::Rect linha, bool antes, gui::Color cor);

// Names compared as people read them: letters without regard to case, runs of digits by their
// value ("img2" before "img12"), and the bytes as the last word, so the order is total ("File"
// before "file", "a01" before "a1").
std::strong_ordering natural(std::string_view a, std::string_view b);

// One visible row of the file tree.
struct TreeRow {
    std::string path;
    std::size_t depth = 0;  // 0 at the vault root
    bool is_dir = false;
    bool operator==(const TreeRow&) const = default;
};

// The file tree's orders, by the sort mode saved with the workspace; any other value is `NomeAZ`.
enum OrdemArvore : int {
    NomeAZ = 0,
    NomeZA = 1,
    ModificadoNovo = 2,
    ModificadoAntigo = 3,
    CriadoNovo = 4,
    CriadoAntigo = 5,
};

// The rows the tree shows, in order: each folder's children with folders first (by name,
// reversed only in `NomeZA`), then its files by the mode (a note by its name without ".md"),
// equal times in path order; the children of a folder only when it and every folder above it are
// expanded.
std::vector<TreeRow> tree_rows(const vault::EntryMap& entries,
                               const std::set<std::string>& expanded, int sort);

}  // namespace ui_panels
