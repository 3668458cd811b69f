// The side panels' small pieces, shared by the file tree, the search and favourites panels, the
// right panel's views and the base tables: the widgets their rows are drawn with, the natural
// order of names, the file tree's visible rows, renaming in place, and where a dragged row would
// drop. Each widget takes its room from the current layout, paints, and hands back the
// interaction for the caller to act on; only the name field keeps state, the toolkit's, under
// the caller's id.
#pragma once

#include <compare>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folder_colors.h"
#include "gui/core/color.h"
#include "gui/core/context.h"
#include "gui/core/geometry.h"
#include "gui/widgets/text_edit.h"
#include "search.h"
#include "theme.h"
#include "vault.h"

namespace gui {
class Ui;
}

namespace ui_panels {

// A section's header: its label at the left, its count at the right, 30 points high across the
// region; clicking it is the caller's (folding the section).
gui::Response section_label(gui::Ui& ui, std::string_view rotulo, std::size_t contagem,
                            gui::Color cor_rotulo, gui::Color cor_contagem);

// Where a list row's name may go: from `inicio`, up to `limite`, `largura` wide.
struct FaixaDoNome {
    float inicio = 0;
    float limite = 0;
    float largura = 0;
};
// A row's name starts 19 points in past the indent and stops short of the detail (36 points)
// or of the row's end (4), and of the visible edge; even a very narrow panel leaves it 10.
FaixaDoNome faixa_do_nome(gui::Rect linha, float recuo, bool com_detalhe, float borda_visivel);

// A hoverable row 26 points high: a name (cut with an ellipsis) and an optional faint detail
// at the right, such as a count.
gui::Response list_row(gui::Ui& ui, const theme::Palette& palette, std::string_view nome,
                       float recuo, gui::Color cor_nome, std::string_view detalhe);

// Text wrapped at the panel's width, in from its left edge like the rows' names.
void paragraph(gui::Ui& ui, std::string_view texto, gui::Color cor);
// The height `paragraph` takes for the text in a region `largura` wide.
float altura_do_paragrafo(gui::Context& ctx, std::string_view texto, float largura);

// A one-line field without frame or margin placed exactly over `rect` (the caller draws any
// outline), editing `texto` in place, emoji shown in colour. With `tomar_foco` (the first frame
// of an edit only) it takes the keyboard with the whole text selected; the caller decides what
// losing the focus means, Escape being `ended_by`.
gui::TextEditOutput campo_nome(gui::Ui& ui, gui::Rect rect, gui::Id id, std::string& texto,
                               bool tomar_foco, gui::Color cor);

// A dimmed backdrop over the whole window, below popups and dialogs: true in the frame it is
// clicked, that is, a click outside what is shown after it.
bool clique_fora(gui::Context& ctx);

// A menu line with an optional colour dot and a check mark when `marcada`; disabled lines show
// their label faint.
gui::Response linha_cor(gui::Ui& ui, const theme::Palette& palette, std::string_view rotulo,
                        std::optional<folder_colors::Cor> ponto, bool marcada, bool habilitada);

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

// `tree_rows` kept from frame to frame: the children grouped by folder with their names
// lower-cased once, for as long as the table's version stays; sorted again only when the mode
// changes; walked again only when the expanded folders change too. An unchanged frame costs a
// comparison of the expanded sets.
class TreeCache {
public:
    // `versao` must move whenever `entries` changes (`Vault::entries_version`).
    const std::vector<TreeRow>& rows(const vault::EntryMap& entries, std::uint64_t versao,
                                     const std::set<std::string>& expanded, int sort);

private:
    struct Filho {
        std::string_view path;
        std::string_view nome;  // what it sorts by
        std::u32string chave;   // `nome` lower-cased as the natural order reads it
        const vault::Entry* entry;
    };
    static Filho filho(std::string_view path, const vault::Entry& entry);
    static bool vem_antes(const Filho& a, const Filho& b, int sort);
    void agrupar(const vault::EntryMap& entries, std::uint64_t versao);
    void ordenar(int sort);
    void percorrer(const std::set<std::string>& expanded);

    std::optional<std::uint64_t> versao_;
    std::optional<int> sort_;
    std::set<std::string> expanded_;
    // Views into the table of `versao_`.
    std::unordered_map<std::string_view, std::vector<Filho>> grupos_;
    std::vector<TreeRow> rows_;
};

// Where a tree row's name starts, from the row's left edge: past the chevron and the icon of a
// folder, 17 points further in per level; and where the guide of level `i` runs.
float recuo_do_nome(std::size_t depth, bool is_dir);
float x_da_guia(std::size_t nivel);

// What a tree row carries while it is dragged: the entry's vault path, shared while the toolkit
// holds copies of it.
struct DraggedPath {
    std::shared_ptr<const std::string> path;
};

// The path an entry gets from the name typed for it: an error message for a name the vault
// refuses, none when nothing changes (the shown name again, spaces around it ignored). A note's
// field shows it without ".md", so ".md" is added again; `manter_extensao` (folders) keeps the
// typed name exactly.
std::expected<std::optional<std::string>, std::string> novo_caminho_renomear(
    std::string_view path, std::string_view digitado, bool manter_extensao);

// ---- What the panels keep between frames

// The side panels' memos, held by the application and made anew when a vault opens.
struct Cache {
    // The search panel's results for the query exactly as typed, its case flag and the vault's
    // version they were searched at; shared, so a frame keeps drawing them while a new search
    // replaces them.
    struct Busca {
        std::string query;
        bool case_sensitive = false;
        std::uint64_t version = 0;
        std::shared_ptr<const search::Memo::Hits> hits;
    };
    // One row of the results: the header, the space below it, a file, one of its lines, or the
    // closing paragraph.
    struct Linha {
        enum Tipo { Resumo, Espaco, Arquivo, Trecho, Fim } tipo = Resumo;
        std::size_t arquivo = 0;
        std::size_t trecho = 0;
    };
    // The results' rows and where each begins, for one list of results at one width.
    struct Linhas {
        std::shared_ptr<const search::Memo::Hits> hits;
        float largura = 0;
        std::string resumo;
        std::vector<Linha> linhas;
        std::vector<float> topos{0};
    };
    std::optional<Busca> busca;
    std::optional<Linhas> linhas;
    search::Memo memo;     // each document's outcome for the last query
    search::Cache dobras;  // each document's lower-cased forms
};

// "{} resultado(s) em {} arquivo(s)": a file without matches counts as one result.
std::string resumo_da_busca(const search::Memo::Hits& hits);
// The line of the note's body that line `linha` of its whole text is; 0 inside the front matter.
std::uint64_t linha_no_corpo(std::string_view texto, std::uint64_t linha);

}  // namespace ui_panels
