// Colouring of Markdown source in the editor, and the colour values it reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace realce {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color&) const = default;
};

// The role of one byte of Markdown source; each takes the colour of the role of its name.
enum class Classe : std::uint8_t {
    Texto,
    Titulo,
    Negrito,
    Italico,
    Codigo,
    Marcacao,
    Link,
    Tag,
    Frontmatter,
    Comentario,
};

// The colours of the ten roles of source text, in role order.
struct Cores {
    Color titulo;       // headings
    Color texto;        // plain text
    Color negrito;      // bold
    Color italico;      // italic
    Color codigo;       // code
    Color marcacao;     // markup
    Color link;         // links and addresses
    Color tag;          // tags
    Color frontmatter;  // front matter
    Color comentario;   // comments

    // The built-in "padrao" preset of the dark mode when `escuro`, else of the light one.
    static Cores padrao(bool escuro);
    // The preset `id` of that mode; an id other than "alto_contraste" or "suave" is "padrao".
    static Cores modelo(std::string_view id, bool escuro);
    // Colours from ten texts in role order; a text that does not parse gives #a0a0a0.
    static Cores de_hex(std::span<const std::string_view, 10> textos);

    // The colour of a role by its key ("titulo" .. "comentario"); none for another key.
    std::optional<Color> campo(std::string_view chave) const;
    const Color& de(Classe classe) const;

    bool operator==(const Cores&) const = default;
};

// The role keys, in role order (the order of `Cores`' fields).
inline constexpr std::array<std::string_view, 10> CHAVES = {
    "titulo",   "texto", "negrito", "italico",     "codigo",
    "marcacao", "link",  "tag",     "frontmatter", "comentario"};

struct Modelo {
    std::string_view id;      // as the preference `realce_modelo` stores it
    std::string_view rotulo;  // as the user sees it
};
inline constexpr std::array<Modelo, 3> MODELOS = {{
    {"padrao", "Padrão"},
    {"alto_contraste", "Alto contraste"},
    {"suave", "Suave"},
}};

// The canonical preset id: "suave" and "alto_contraste" stay, anything else is "padrao".
std::string_view modelo_valido(std::string_view id);
// The key of a preset and mode among the user's overrides: "padrao.escuro", "suave.claro".
std::string chave_ajustes(std::string_view id, bool escuro);

// The user's overrides (the preference `realce_ajustes`): by `chave_ajustes`, colour texts by
// role key.
using Ajustes = std::map<std::string, std::map<std::string, std::string>>;
// The preset's colours with every override of its key whose role and colour are valid.
Cores resolve(std::string_view id, bool escuro, const Ajustes& ajustes);

// "#" and exactly six hexadecimal digits (either case), nothing around them: an opaque colour.
std::optional<Color> parse_hex(std::string_view text);
// "#" and the red, green and blue channels in lower-case hexadecimal.
std::string hex(Color color);

// A run of bytes [start, end) of one role.
struct Trecho {
    std::size_t start = 0, end = 0;
    Classe classe = Classe::Texto;
    bool operator==(const Trecho&) const = default;
};

// The role of every byte of a note's source: front matter, fenced code, line prefixes, inline
// spans and comments. Line feeds are plain text.
std::vector<Classe> classifica(std::string_view text);
// The same as runs of equal role, in order, covering the text (none for the empty text).
std::vector<Trecho> trechos(std::string_view text);

// The fenced block open at a line's start: its fence character and the length of its opening
// run; no character when none is open.
struct Cerca {
    char mark = 0;
    std::size_t run = 0;
    bool open() const { return mark != 0; }
    bool operator==(const Cerca&) const = default;
};

// The runs of a text kept from one version to the next: a change is classified again from the
// start of its line to the first line after it where the same fence is open as before, and the
// runs outside are kept (moved by the change in length); the result equals `trechos`.
class Classificacao {
public:
    const std::vector<Trecho>& atualiza(std::string_view text);
    const std::vector<Trecho>& runs() const { return runs_; }

private:
    struct Linha {
        std::size_t start = 0;
        Cerca fence;  // open at the line's start
    };
    struct Reuse {
        bool found = false;    // the lines from `stop` on are the old ones from `line` on
        std::size_t stop = 0;  // where classifying stopped
        std::size_t line = 0;  // index in the old lines
    };
    void rebuild();
    // Classifies `text_` from line start `from` into `scratch_` and `lines`, stopping at a line
    // start past `reusable_after` whose old line (moved by `delta`) had the same fence open.
    void classify_from(std::size_t from, Cerca fence, std::size_t body_start,
                       std::size_t reusable_after, std::ptrdiff_t delta, std::vector<Linha>& lines,
                       Reuse& reuse);

    std::string text_;
    std::vector<Trecho> runs_;
    std::vector<Linha> lines_;  // every line start, with the one at the end after a line feed
    std::size_t body_start_ = 0;
    std::vector<Classe> scratch_;
    bool valid_ = false;
};

// Colours as comments, in one line whose other roles are set, every "%%" ... "%%" and
// "<!--" ... "-->" (through the line's end when unclosed) whose opener lies neither in an
// earlier comment nor on code.
void comentarios(std::string_view line, std::span<Classe> roles);

}  // namespace realce
