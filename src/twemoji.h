// Colour emoji inside laid-out text. The toolkit lays text out with its own fonts; this module
// finds the emoji sequences of a text that have an image, lays their glyphs out invisible (so
// that they keep their room, can be selected and move the caret) and paints a colour image over
// each of them afterwards. The images (Twemoji, CC BY 4.0) are built into the program with a
// text index of their keys.
//
// Drawing code calls `marca_job` on a job before laying it out, keeps the marks with the
// laid-out text and calls `pinta_marcas` after painting it; `nome` does all of it for a
// one-line name cut to a width.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "gui/text/text.h"

namespace twemoji {

// Where an image lies in the block of images: its byte offset and length.
struct Entrada {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool operator==(const Entrada&) const = default;
};

// Image key (code points in lower-case hexadecimal joined by "-") to its place in the block.
// The keys point into the parsed text.
using Indice = std::unordered_map<std::string_view, Entrada>;

// One line a key: "key", TAB, offset, TAB, length. Malformed lines are skipped; a key met twice
// keeps its last entry.
Indice le_indice(std::string_view texto);

// The images built into the program.
namespace indice {
// Parsed on first use, once for the whole process, then read-only.
const Indice& lido();
std::span<const std::uint8_t> bloco();
}  // namespace indice

// The embedded set's version and source repository ("owner/name"), as its package's metadata
// gives them at build time.
struct Pacote {
    std::string_view versao;
    std::string_view repositorio;
};
Pacote pacote();

// One emoji of a laid-out text, by character indices (not bytes) so that code which lays the
// text out again can carry it over.
struct Marca {
    std::string emoji;         // the characters as they stand in the text
    std::uint64_t inicio = 0;  // its first character
    std::uint64_t fim = 0;     // the character after its last
    bool operator==(const Marca&) const = default;
};

// A one-line name laid out for display; copies share the laid-out text.
struct Nome {
    std::vector<Marca> marcas;
    gui::GalleyRef galley;
};

// The byte length of the longest emoji sequence with an image at the start of the text.
std::optional<std::size_t> casa(std::string_view texto);
// The text is exactly one emoji with an image.
bool tem_imagem(std::string_view texto);
// The byte ranges of the text's emoji sequences with images, in order, not overlapping.
std::vector<gui::ByteRange> trechos(std::string_view texto);
// The image key of a sequence: as written when the index has it, else without its U+FE0F.
std::string nome_de(std::u32string_view caracteres);

// An emoji's image is a square this many times the font size of its text.
inline constexpr float IMAGEM = 1.15f;

// Makes the job's emoji transparent, section by section, and returns their marks. Each emoji takes
// the room of its image, whatever its glyphs' widths in the fonts, so that the image never covers
// its neighbours. Emoji that the job already hides (a fully transparent colour) get no mark, so
// no image covers the text around them.
std::vector<Marca> marca_job(gui::LayoutJob& job);
// `marca_job` for the job's sections from `first` on, which cover their bytes in order and end
// where no sequence goes on (at a line feed or the text's end), for a job built piece by piece:
// the marks count characters from `chars`, the character where section `first` begins.
std::vector<Marca> marca_secoes(gui::LayoutJob& job, std::size_t first, std::uint64_t chars);
// The same over sections of `text` kept apart from any job.
std::vector<Marca> marca_secoes(std::string_view text, std::vector<gui::LayoutSection>& sections,
                                std::size_t first, std::uint64_t chars);

// The emoji's texture in this context, decoded and uploaded on first use; a failure (no image,
// an image outside the block, an undecodable one) is kept as well, so it is never tried again.
std::optional<gui::TextureId> textura(gui::Context& ctx, std::string_view emoji);
// The same from another set of images (tests), keys still built by `nome_de`.
std::optional<gui::TextureId> textura(gui::Context& ctx, std::string_view emoji,
                                      const Indice& indice, std::span<const std::uint8_t> bloco);

// Paints the images of the marks over a laid-out text painted at (x, y), each a square as wide as
// its emoji's room (the image's own at the emoji's font size; IMAGEM times `tamanho` for an emoji
// laid out without one), centred on that room; only the marks on rows the painter's clip meets.
// `marcas` come in the order of their characters, as `marca_job` gives them.
void pinta_marcas(const gui::Painter& painter, gui::Context& ctx, const gui::Galley& galley,
                  float x, float y, std::span<const Marca> marcas, float tamanho);
void pinta_sobre(gui::Ui& ui, const gui::Galley& galley, gui::Vec2 posicao,
                 std::span<const Marca> marcas, float tamanho);

struct Montado {
    gui::LayoutJob job;
    std::vector<Marca> marcas;
};
// A single-line job of the text in one font and colour with its emoji marked; a pure ASCII text
// is left as it is, with no marks.
Montado monta(std::string_view texto, const gui::FontId& fonte, gui::Color cor);
// The text laid out on one line, cut with "…" when it is wider than `largura_maxima`.
Nome nome(gui::Context& ctx, std::string_view texto, const gui::FontId& fonte, gui::Color cor,
          std::optional<float> largura_maxima);

// The text when it fits, else its longest prefix that fits once "…" follows it. A cut never
// falls inside an emoji, after a joiner, before a combining mark or selector, or inside a flag.
std::string corta_com_reticencias(std::string_view texto,
                                  const std::function<bool(std::string_view)>& cabe);

// Which point of the name's rectangle goes at the given point: Min is left (top), Max right
// (bottom).
struct Ancora {
    gui::Align horizontal = gui::Align::Min;
    gui::Align vertical = gui::Align::Min;
};
void pinta_nome(const gui::Painter& painter, gui::Context& ctx, const Nome& nome, Ancora ancora,
                gui::Vec2 ponto, gui::Color cor, float tamanho);

}  // namespace twemoji
