// Pipe tables in the live editor's laid-out text: each table shown aligned (markup shrunk away,
// header bold, cells moved to their columns), as a grid of wrapped cells painted over its hidden
// rows, or as plain text, the laid-out text keeping every character of the note. The plan of a
// table measures its cells and chooses the form; the layout restyles the live job's table lines,
// lays it out and gives the grids, cell texts and underlines the note view paints over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gui/text/text.h"
#include "gui/text/text_cache.h"
#include "gui/widgets/shapes.h"
#include "markdown.h"
#include "theme.h"
#include "twemoji.h"

namespace gui {
class Context;
}

namespace editor_tabela {

// [SECTION] Adjustments of the job's formats

namespace ajustes {
struct Oculta {  // shrunk and transparent
    bool operator==(const Oculta&) const = default;
};
struct Altura {  // the row height
    float valor = 0;
    bool operator==(const Altura&) const = default;
};
struct Cabecalho {  // bold
    bool operator==(const Cabecalho&) const = default;
};
struct Espaco {  // leading space of the section starting at an (empty) range's position
    float valor = 0;
    bool operator==(const Espaco&) const = default;
};
}  // namespace ajustes

using Ajuste = std::variant<ajustes::Oculta, ajustes::Altura, ajustes::Cabecalho, ajustes::Espaco>;

struct Ajustado {
    std::size_t inicio = 0, fim = 0;  // bytes
    Ajuste ajuste;
    bool operator==(const Ajustado&) const = default;
};

// The rows of a table in text order: the header, the separator, the body rows.
std::vector<const markdown::Row*> linhas_em_ordem(const markdown::Table& table);

// Appends the adjustments of one table: with row heights every row hidden at its height (a
// grid), without them pipes and the spaces around cell text hidden, escaped pipes' backslashes
// hidden, header cells bold (an aligned table); the separator row hidden at 2.0 either way.
void ajustes_da_tabela(std::string_view text, const markdown::Table& table, float size,
                       std::optional<std::span<const float>> alturas, std::vector<Ajustado>& out);

// Rewrites the job's sections: cut at every adjustment's ends, then each adjusted in list order.
void aplica(gui::LayoutJob& job, std::span<const Ajustado> ajustes);

// [SECTION] Plans

struct Celula {
    std::size_t linha = 0;  // 0 the header, 1 the first body row, ...
    float x = 0;            // from the table's left edge
    gui::GalleyRef texto;
    std::vector<twemoji::Marca> marcas;
};

struct Quebra {
    std::vector<float> alturas;  // one per row, header first; the separator has none
    std::vector<Celula> celulas;
};

struct Plano {
    std::vector<float> colunas;  // column boundaries: 0, then the running sums of the widths
    std::vector<std::pair<std::size_t, float>> espacos;  // aligned: before a cell, from table start
    std::optional<Quebra> quebra;                        // a grid of wrapped cells
    bool cabe = false;                                   // shown aligned
    bool larga_demais = false;                           // too many columns: plain text
};

// The measurement of one non-empty cell in the measuring layout.
struct Medida {
    std::size_t linha = 0;  // in `linhas_em_ordem`
    std::size_t coluna = 0;
    std::size_t inicio = 0;  // byte of its trimmed text
    float x = 0;
    float largura = 0;
};

// Column widths shrunk to `wrap`: a column no wider than an even share of what is left keeps its
// width, the others share the rest.
std::vector<float> encolhe(std::vector<float> widths, float wrap);

// How one table is shown, from the note laid out without wrapping after every table's aligned
// adjustments.
Plano planeja(const gui::Galley& medida, gui::Context& ctx, const theme::Palette& palette,
              const markdown::Table& table, float size, float wrap, bool caret_na_tabela);

// [SECTION] Layout

// Character indices of ascending byte offsets of one text, walked once.
class Caracteres {
public:
    explicit Caracteres(std::string_view text) : text_(text) {}
    std::size_t em(std::size_t byte);

private:
    std::string_view text_;
    std::size_t byte_ = 0, index_ = 0;
};

using Intervalo = std::pair<std::size_t, std::size_t>;  // characters, the end excluded

struct Grade {
    std::vector<float> colunas;  // vertical lines
    std::vector<float> linhas;   // each row's top in text order, then the table's bottom
};

struct TextoCelula {
    gui::Vec2 posicao;
    gui::GalleyRef texto;
    std::vector<twemoji::Marca> marcas;
};

struct Sublinhado {
    gui::Vec2 de, ate;
    gui::Stroke traco;
};

struct Enfeites {
    std::vector<TextoCelula> textos;  // wrapped cells of grid tables
    std::vector<Sublinhado> sublinhados;
    std::vector<Intervalo> alinhadas;
    std::vector<Intervalo> em_grade;

    // The marks outside every table, and those inside aligned tables; marks inside grids go
    // (their cells carry their own).
    std::pair<std::vector<twemoji::Marca>, std::vector<twemoji::Marca>> separa(
        std::span<const twemoji::Marca> marks) const;
};

// What the note view paints over the laid-out text: the grids, then the decorations.
struct Desenho {
    std::vector<Grade> grades;
    Enfeites enfeites;
};

// What the layout of a job in pieces kept of each restyled piece: the live piece it came from,
// the plans of the tables on it, and what restyling gave.
struct PedacoRestilizado {
    const void* vivo = nullptr;                                 // the live piece's sections
    std::vector<std::pair<std::uint64_t, std::size_t>> planos;  // version, table start in piece
    std::shared_ptr<const std::vector<gui::LayoutSection>> secoes;
    // The underlines taken off aligned tables' sections, bytes counted from the piece.
    std::vector<std::pair<gui::ByteRange, gui::Stroke>> sublinhados;
    // Those underlines as drawn over the run the piece was laid out into, standing at `y`.
    std::shared_ptr<const gui::Galley::PlacedRun> run;
    float y = 0;
    std::vector<Sublinhado> desenhados;
};

// One table's decorations over a text laid out from pieces, and what they were measured on: the
// runs of the pieces the table lies on, where the first stood and where in it the table begins.
// While the table keeps its plan and lies so on the same runs standing where they stood, its
// decorations stay, its characters moved with its first piece's.
struct TabelaDesenhada {
    std::uint64_t versao = 0;  // of its plan
    std::vector<std::shared_ptr<const gui::Galley::PlacedRun>> runs;
    float y = 0;
    std::size_t chars = 0;   // the first piece's first character
    std::size_t inicio = 0;  // the table's first byte, counted from its first piece
    std::optional<Grade> grade;
    Intervalo faixa;  // its characters, with a grid
    std::vector<TextoCelula> textos;
};

// The last plans and what they were made for.
struct CachePlano {
    struct Chave {
        std::uint64_t hash = 0;
        float fonte = 0, largura = 0;
        std::optional<Intervalo> selecao;
        gui::Color cor;
        bool operator==(const Chave&) const = default;
    };
    std::optional<Chave> chave;  // none: the empty cache
    std::vector<Plano> planos;
    std::shared_ptr<const Desenho> desenho;  // shared with the results it was made for

    // What each plan was made from: a plan depends on its table's own lines (their bytes and
    // their sections in the live job), whether the caret is in it, and the settings below, so
    // a miss takes over the plans of tables none of that changed for.
    struct Origem {
        std::string bytes;
        std::vector<gui::LayoutSection> sections;  // from the table's start
        bool caret = false;
        std::size_t inicio = 0;  // where the table was
    };
    std::vector<Origem> origens;
    // What the last restyled job was made with, for telling the engine what the next one shares
    // with it: the adjustments in list order, the bytes of the aligned tables (whose underlines
    // are taken off their sections), and the laid-out text that job made.
    std::vector<Ajustado> ajustes;
    std::vector<std::pair<std::size_t, std::size_t>> alinhadas;
    std::weak_ptr<const gui::Galley> feito;
    bool origens_do_feito = false;  // the origins are of the live job `feito` was made from
    theme::Palette paleta;
    float pixels_por_ponto = 0;
    std::size_t planos_feitos = 0;  // plans measured since the cache was made
    // For a job in pieces: each plan's version (a new one for every plan measured), the last
    // restyled pieces in job order, and the restyled job they made.
    std::vector<std::uint64_t> versoes;
    std::uint64_t ultima_versao = 0;
    std::vector<PedacoRestilizado> pedacos;
    std::shared_ptr<const gui::PiecedJob> restilizado;
    std::vector<TabelaDesenhada> desenhadas;  // in table order
};

struct Resultado {
    std::shared_ptr<const Desenho> desenho;  // none without tables
    gui::GalleyRef galley;
    bool larga_demais = false;

    std::span<const Grade> grades() const;
    const Enfeites& enfeites() const;
};

// Restyles the table lines of the note's live job and lays it out. `tables` are those read from
// exactly `text`; `selecao` is the caret range the live layout opened lines by (characters,
// first and last); `stamp`, when known, is the text's `editor::hash_de`.
Resultado layout(gui::Context& ctx, const theme::Palette& palette, gui::LayoutJob job,
                 std::string_view text, std::span<const markdown::Table> tables, float size,
                 float wrap, CachePlano& cache, std::optional<Intervalo> selecao,
                 std::optional<std::uint64_t> stamp = std::nullopt);

// `layout` with the live job's sections given apart and left as they are: the job's own room
// receives the restyled sections, so that a caller keeping the live sections for its next job
// copies them only once. `mudanca`, when given, says how the live sections differ from those the
// last call was given (its base: the text that call laid out); the engine is then told how the
// restyled job differs from that text's.
Resultado layout_sobre(gui::Context& ctx, const theme::Palette& palette, gui::LayoutJob job,
                       std::span<const gui::LayoutSection> live, std::string_view text,
                       std::span<const markdown::Table> tables, float size, float wrap,
                       CachePlano& cache, std::optional<Intervalo> selecao,
                       std::optional<std::uint64_t> stamp = std::nullopt,
                       std::optional<gui::JobChange> mudanca = std::nullopt);

// `layout_sobre` for a live job in pieces. The pieces holding table lines are restyled apart
// (a piece whose live sections and tables' plans are the last call's keeps its restyled
// sections); the others go on as they are. `mudanca` says how the live job differs from the one
// the last call was given (its base: the text that call laid out): the tables in the pieces it
// shares take their plans over, and the engine is told which restyled pieces are new.
// `selecao_bytes` is `selecao` in bytes of `text`.
Resultado layout_em_pedacos(gui::Context& ctx, const theme::Palette& palette,
                            std::shared_ptr<const gui::PiecedJob> live, std::string_view text,
                            std::span<const markdown::Table> tables, float size, float wrap,
                            CachePlano& cache, std::optional<Intervalo> selecao,
                            std::optional<Intervalo> selecao_bytes,
                            std::optional<std::uint64_t> stamp,
                            std::optional<gui::PieceChange> mudanca);

// The grid lines of one table at `offset` (where the laid-out text's top-left corner is), on
// whole pixels of the display when its scale is given.
std::vector<gui::Shape> formas(const Grade& grade, gui::Vec2 offset, gui::Color color,
                               std::optional<float> pixels_per_point = std::nullopt);
// Those of its lines that meet the band from `y_min` to `y_max` (where they are drawn), the
// vertical ones cut to it: a table of many rows costs the rows in view.
std::vector<gui::Shape> formas_entre(const Grade& grade, gui::Vec2 offset, gui::Color color,
                                     float y_min, float y_max,
                                     std::optional<float> pixels_per_point = std::nullopt);
// The wrapped cell texts, then the underlines of aligned tables.
std::vector<gui::Shape> formas_dos_enfeites(const Enfeites& enfeites, gui::Vec2 offset,
                                            gui::Color color);

}  // namespace editor_tabela
