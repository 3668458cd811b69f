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
//   [SECTION] Reading view      spacing, task boxes, the line a reveal brings into view, the
//                               colours of code, and what a call place keeps between frames
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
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

// Who keeps a laid-out text: the toolkit's layout cache, or the caller alone (for texts too many
// to pass through the cache, such as a table's cells).
enum class KeptBy : std::uint8_t { Cache, Caller };

// Lays the text out at `wrap_width` (`gui::UNLIMITED_WIDTH` for none) in the font and colour,
// with a line height of round(1.5 × size). A function of its arguments and the context's scale
// alone.
Texto layout(gui::Context& ctx, const theme::Palette& palette, std::string_view text,
             const gui::FontId& font, gui::Color colour, float wrap_width,
             KeptBy kept = KeptBy::Cache);

// Takes a clickable rectangle of at least `width` for a laid-out text and paints it in `colour`;
// the clicked link.
std::optional<markdown::LinkKind> mostra(gui::Ui& ui, const theme::Palette& palette,
                                         const Texto& texto, gui::Color colour, float width);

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
    // Where each column and row begins from the grid's top-left corner, and where the last
    // ends: the sums of the sizes before it, so that drawing finds the rows and columns in view
    // without walking them all.
    std::vector<float> esquerdas{0};
    std::vector<float> topos{0};
    const Texto& celula(std::size_t linha, std::size_t coluna) const {
        return celulas[linha * colunas + coluna];
    }
    // The grid's size: the last column and row edges plus the width of their line.
    gui::Vec2 grade() const;
    // `esquerdas` and `topos` worked out from the sizes.
    void soma_bordas();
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
    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    // The textures go back to the window with the cache.
    ~TextureCache() { esquece(); }

    Imagem textura(gui::Context& ctx, const vault::Vault* vault, std::string_view path);
    // Releases the textures and forgets the failures: in another vault the same path names
    // another file.
    void esquece();
    std::size_t size() const { return entradas_.size(); }
    // What is known of the path, without reading anything: none before its first use.
    const Imagem* procura(std::string_view path) const;
    // Moves whenever what `procura` answers may have changed.
    std::uint64_t versao() const { return versao_; }

private:
    static Imagem carrega(gui::Context& ctx, const std::filesystem::path& arquivo,
                          std::string_view path);
    std::unordered_map<std::string, Imagem, vault::PathHash, std::equal_to<>> entradas_;
    // Where the textures were made: the window's, which outlives the application state.
    gui::Textures* textures_ = nullptr;
    std::uint64_t versao_ = 0;
};

// The image scaled to `width`, never enlarged, or the message in the faint text colour.
void mostra_imagem(gui::Ui& ui, const theme::Palette& palette, const Imagem& imagem, float width);

// [SECTION] Reading view

// A length rounded to the nearest 1/32 of a point.
float r32(float points);

// The reading view's spacing at the base font size `fs`, in points.
struct Espacos {
    float acima_do_titulo = 0;  // above every heading but a first block
    float abaixo_do_titulo = 4;
    float apos_paragrafo = 0;
    float apos_citacao = 0;
    float antes_da_tabela = 0;
    float apos_tabela = 0;  // also after a code block
    float apos_embed = 0;
    float marcador = 0;  // a list marker's width; a level of indentation
    // Callouts: a = round(1.5 fs), b = round(fs), c = round(0.375 fs), d = round(0.625 fs),
    // e = 2.28125 fs, f = round(2.5 fs), g = round(fs / 16), h = round(0.25 fs).
    float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
    float antes_do_callout = 0;
    float margem_com_corpo = 0;  // the box's bottom margin when the callout has body lines
    float margem_sem_corpo = 0;
    float antes_do_corpo = 0;  // between a callout's title and its body
    float apos_callout = 0;
};
Espacos espacos(float fs);

// A list item's indentation: half its columns, rounded down, in marker widths (bullets,
// numbers and tasks; nothing for other kinds).
float recuo(const markdown::Block::ListItem& item, const Espacos& espacos);

// The body lines [primeira, primeira + linhas) that a block covers for a reveal: headings,
// paragraphs, list items, quotes and callouts; none for other kinds.
struct Cobertura {
    std::size_t primeira = 0;
    std::size_t linhas = 1;
    bool operator==(const Cobertura&) const = default;
};
std::optional<Cobertura> cobertura(const markdown::Block& block);

// The block a pending request for `line` brings to the top: the first that covers it, else the
// last taking part in reveals whose first line is at or before it, else the first block. None
// for a body without blocks.
std::optional<std::size_t> bloco_a_revelar(std::span<const markdown::Block> blocks,
                                           std::size_t line);

// The note's text with the task box of body line `line` flipped: the character after the line's
// first "[" (one whole character) becomes "x" when it is a space and a space otherwise. None when
// the body has no such line, or the line has no "[" or ends with it.
std::optional<std::string> toggle_task(std::string_view text, std::size_t line);

// A task box in a 15 x 15 rectangle: an outline while open, filled with the accent and ticked
// when done.
void draw_checkbox(const gui::Painter& painter, const theme::Palette& palette, gui::Rect rect,
                   bool checked);

// A fenced block's code as one job: each line's tokens in the colours of their kinds, the rest
// and the line feeds in the text colour.
gui::LayoutJob job_do_codigo(const theme::Palette& palette, std::string_view code,
                             std::string_view lang, const gui::FontId& font, float wrap_width);

// One block as a call place keeps it: its laid-out texts, a table's measures, a code block's
// text, and the height it took when last drawn.
struct BlocoLido {
    std::vector<Texto> textos;  // laid out on first drawing, in drawing order
    std::optional<MedidaDaTabela> medida;
    gui::GalleyRef codigo;  // laid out at `largura_do_codigo`
    float largura_do_codigo = -1;
    // An embed's file as last resolved, under the vault's version then.
    std::optional<std::string> embutido;
    std::uint64_t versao = 0;
    bool resolvido = false;
    float altura = -1;        // none yet while negative
    std::uint64_t chave = 0;  // what an embed's or image's height was drawn under
};

// What one call place (region, note, depth) keeps between frames: the body's blocks laid out
// for one text, width, font size, palette and zoom, with their heights and tops.
struct Leitura {
    std::optional<std::uint64_t> texto;  // the document's stamp, or the hash of a body apart
    bool do_documento = false;
    float largura = 0;
    float fs = 0;
    float zoom = 0;
    theme::Palette palette;
    markdown::BlockReading blocos;
    std::size_t corpo = 0;         // where the body begins in the document's text
    std::vector<BlocoLido> lidos;  // one for each block
    std::vector<float> topos;      // every block's top and the end, from the first top; or empty
    // What the blocks' keys depended on when every height was last found known (the vault's
    // version and stamp, the textures' version): while it holds and `topos` is kept, no key
    // can have moved, so an idle frame need not look at every block again.
    std::optional<std::array<std::uint64_t, 3>> sabidas_em;
    std::uint64_t quadro = 0;  // the last frame it was drawn in
};

struct ChaveDaLeitura {
    std::uint64_t regiao = 0;
    std::string nota;
    std::size_t profundidade = 0;
    auto operator<=>(const ChaveDaLeitura&) const = default;
};

// Every call place's memory, dropped at a vault switch. A place not drawn in the last frame is
// forgotten when a new one is made.
struct Leituras {
    std::map<ChaveDaLeitura, Leitura, std::less<>> lugares;
    Leitura& de(const ChaveDaLeitura& chave, std::uint64_t quadro);
    void esquece() { lugares.clear(); }
};

}  // namespace reading
