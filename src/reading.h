// The reading view's running text, tables and images. A text is read line by line with the
// inline Markdown reader, its markup dropped, each span in the format of its style, and laid out
// once with its link ranges, inline-code ranges and colour-emoji marks; drawing paints the code
// backgrounds, the emoji and the text and tells which link was clicked. Pipe tables are grids
// of such texts in a horizontal scroll area, measured apart from drawing so that a view can keep
// the measures between frames. Vault images become textures once per vault through
// `TextureCache` (`App::texture`, `App::show_image`), their failures remembered.
//
//   [SECTION] Rich text
//   [SECTION] Tables
//   [SECTION] Following a link
//   [SECTION] Images
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "gui/text/text.h"
#include "gui/widgets/widgets_text.h"
#include "markdown.h"
#include "theme.h"
#include "twemoji.h"
#include "vault.h"

namespace app {
struct App;
}

namespace reading {

// [SECTION] Rich text

// A link of a laid-out text over the characters [inicio, fim).
struct Ligacao {
    std::size_t inicio = 0;
    std::size_t fim = 0;
    markdown::LinkKind link;
    bool operator==(const Ligacao&) const = default;
};

// One laid-out text of the reading view. Positions count characters of the laid-out text (the
// line feed between source lines counts as one). Copies share the laid-out text.
struct Texto {
    std::vector<Ligacao> links;                               // in the order of their spans
    std::vector<std::pair<std::size_t, std::size_t>> codigo;  // inline-code ranges
    std::vector<twemoji::Marca> marcas;
    gui::GalleyRef galley;
    float tamanho = 0;  // the font size it was laid out at

    gui::Vec2 size() const { return gui::text_size(*galley); }

    // Paints the text with its top-left corner at `posicao`: the inline-code backgrounds in
    // `fundo_codigo` behind it, the emoji over their room, sections without a colour in `cor`.
    // While `area` (the text's interaction) is hovered, a pointer over a link shows the pointing
    // hand; the link under a primary click of `area` is the result.
    std::optional<markdown::LinkKind> pinta(gui::Ui& ui, gui::Color fundo_codigo, gui::Vec2 posicao,
                                            const gui::Response& area, gui::Color cor) const;
    // The link at a point relative to the text's top-left corner: the nearest caret must lie
    // within 16 points of it horizontally, and a link's range holds both its ends.
    const markdown::LinkKind* link_em(gui::Vec2 ponto) const;
};

// Lays the text out at `wrap_width` (`gui::UNLIMITED_WIDTH` for none) in the font and colour,
// with a line height of round(1.5 × size). A function of its arguments and the context's scale
// alone; the toolkit's layout cache keeps what it laid out.
Texto layout(gui::Context& ctx, const theme::Palette& palette, std::string_view text,
             const gui::FontId& font, gui::Color colour, float wrap_width);

// Lays the text out at `width`, takes a clickable rectangle of at least `width` for it and paints
// it; the clicked link.
std::optional<markdown::LinkKind> rich(gui::Ui& ui, const theme::Palette& palette,
                                       std::string_view text, const gui::FontId& font,
                                       gui::Color colour, float width);

// [SECTION] Tables

// A table's cell texts with the sizes of its columns and rows, in points.
struct MedidaDaTabela {
    std::size_t colunas = 1;
    std::vector<Texto> celulas;   // row by row, `colunas` to a row; missing cells empty
    std::vector<float> larguras;  // one per column
    std::vector<float> alturas;   // one per row
    const Texto& celula(std::size_t linha, std::size_t coluna) const {
        return celulas[linha * colunas + coluna];
    }
    // The grid's size: the last column and row edges plus the width of their line.
    gui::Vec2 grade() const;
};

// The cells laid out without wrapping at 0.95 × `fs` (the header row bold); columns at least 28
// points wide and 16 wider than their widest text, rows at least round(1.5 × fs) + 10 high and
// 10 higher than their tallest text.
MedidaDaTabela mede_tabela(gui::Context& ctx, const theme::Palette& palette,
                           const markdown::Table& table, float fs);

// Draws a measured table as a bordered grid in a horizontal scroll area of at most `width`,
// keyed by `table_id`; each cell's text placed by its column's alignment. The first clicked link.
std::optional<markdown::LinkKind> desenha_tabela(gui::Ui& ui, const theme::Palette& palette,
                                                 const markdown::Table& table,
                                                 const MedidaDaTabela& medida, float width,
                                                 gui::Id table_id);

// Measures and draws in one call.
std::optional<markdown::LinkKind> tabela(gui::Ui& ui, const theme::Palette& palette,
                                         const markdown::Table& table, float fs, float width,
                                         gui::Id table_id);

// A column's alignment from the table's separator row; a column beyond it is unaligned.
markdown::ColAlign alinhamento_da_coluna(const markdown::Table& table, std::size_t coluna);

// Where a cell's text of `texto` size goes: by the alignment horizontally (8 points in from the
// side it keeps to, or centred), centred vertically.
gui::Vec2 posicao_na_celula(gui::Rect celula, gui::Vec2 texto, markdown::ColAlign alinhamento);

// The id under which the cell senses clicks: distinct for every cell of every table, stable.
gui::Id id_da_celula(gui::Id table_id, std::size_t linha, std::size_t coluna);

// [SECTION] Following a link

inline constexpr std::string_view LINK_NAO_ABERTO = "Esse tipo de link não é aberto.";

// Acts on a link clicked in the note at `note`: a note link opens (in a new tab with `ctrl`), a
// URL of an openable scheme goes as written to the desktop's opener, any other a toast; a tag
// shows the search for it.
void follow(app::App& app, gui::Context& ctx, const markdown::LinkKind& link, std::string_view note,
            bool ctrl);

// [SECTION] Images

// Files above this size are not read.
inline constexpr std::uint64_t LIMITE_DO_ARQUIVO = 256ull * 1024 * 1024;

// A vault image's texture, or the sentence to show in its place.
using Imagem = std::expected<gui::TextureId, std::string>;

std::string mensagem_de_falha(std::string_view path);

// Vault path to texture or remembered failure. A file is read and decoded once per vault; what
// the vault refuses or does not list as a file leaves no trace, so it is tried again once a
// rescan lists it.
class TextureCache {
public:
    Imagem textura(gui::Context& ctx, const vault::Vault* vault, std::string_view path);
    // Releases the textures and forgets the failures: in another vault the same path names
    // another file.
    void esquece();
    std::size_t size() const { return entradas_.size(); }

private:
    static Imagem carrega(gui::Context& ctx, const std::filesystem::path& arquivo,
                          std::string_view path);
    std::unordered_map<std::string, Imagem, vault::PathHash, std::equal_to<>> entradas_;
    // Where the textures were made: the window's, which outlives the application state.
    gui::Textures* textures_ = nullptr;
};

// The image scaled to `width`, never enlarged, or the message in the faint text colour.
void mostra_imagem(gui::Ui& ui, const theme::Palette& palette, const Imagem& imagem, float width);

}  // namespace reading
