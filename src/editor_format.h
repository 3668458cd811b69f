// The editor's formats and decorations over the toolkit: the job builder that paints find
// matches into laid-out text, the format of an inline span, heading fonts, callout colours, and
// the shapes behind inline code and closed callouts.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "editor.h"
#include "gui/text/text.h"
#include "gui/widgets/shapes.h"
#include "markdown.h"
#include "theme.h"

namespace editor {

// [SECTION] Find matches in laid-out text

inline constexpr gui::Color CURRENT_MATCH_BG{120, 71, 0, 120};
inline constexpr gui::Color OTHER_MATCH_BG{60, 49, 0, 60};

// Builds a job over a copy of a text, section by section, giving the bytes of find matches
// their background. Sections are appended in text order.
class Composer {
public:
    static Composer novo(std::string_view text, std::vector<Match> matches, std::size_t current);
    // As `novo`, writing into `job` (a recycled one keeps its room).
    static Composer over(gui::LayoutJob job, std::string_view text, std::vector<Match> matches,
                         std::size_t current);

    // Appends the text [start, end) in `format`, split where matches begin and end; the
    // leading space goes to the first section appended. An empty range inside a match gives
    // one empty section with the match's background.
    void push(std::size_t start, std::size_t end, const gui::TextFormat& format,
              float leading_space);

    gui::LayoutJob& job() { return job_; }
    gui::LayoutJob take() { return std::move(job_); }

private:
    Composer(gui::LayoutJob job, std::vector<Match> matches, std::size_t current);
    void append(std::size_t start, std::size_t end, gui::TextFormat format, float& leading_space);
    gui::TextFormat in_match(const gui::TextFormat& format, std::size_t match) const;

    gui::LayoutJob job_;
    std::vector<Match> matches_;
    std::size_t current_ = 0;
};

// [SECTION] Inline formats

// The format of an inline span over `base`: emphasis families, strike, highlight, code, links,
// block ids and comments, each step over the previous one.
gui::TextFormat span_format(const theme::Palette& palette, const markdown::Span& span,
                            const gui::TextFormat& base);

// Level 1 bold; others semibold; level 0 counts as 1 and levels past 6 as 6.
gui::FontId heading_font(float size, int level);
float heading_size(float size, int level);

// The colour of a callout by its type name, already in lower case.
gui::Color callout_color(const theme::Palette& palette, std::string_view type);

// A colour of the palette's heading or source tables as the painter takes it.
gui::Color opaca(realce::Color color);

// The colours of fenced-code tokens by `codigo::TokenKind`: the dark table while the text
// colour is a light one, the light table otherwise.
const std::array<gui::Color, 6>& cores_de_codigo(const theme::Palette& palette);

// [SECTION] Positions in laid-out text

std::size_t index_at(const gui::Galley& galley, gui::Vec2 point);
gui::Rect char_rect(const gui::Galley& galley, std::size_t index);

// [SECTION] Line decorations

// The room each side of inline code that its box takes: layouts put it before the code and before
// what follows, so that the box never covers a neighbouring space.
inline constexpr float CODE_PADDING = 3;

// Boxes behind inline code: one rounded box per row that each character range covers, at
// `origin` (where the text's top-left corner is painted), CODE_PADDING wider on each side,
// centred on the code's own line of its row (`fonts` are those the text was laid out with).
std::vector<gui::Shape> fundos_codigo(gui::Fonts& fonts, const gui::Galley& galley,
                                      gui::Vec2 origin,
                                      std::span<const std::pair<std::size_t, std::size_t>> ranges,
                                      float size, gui::Color color);

// The box behind a closed callout, opened on its header and closed after its last line.
struct Caixa {
    bool aberta = false;
    float topo = 0, base = 0;
    gui::Color cor;
};

// Appends the open box's faint fill from `x` over `width` (none for a closed box) and closes it.
void fecha_caixa(Caixa& caixa, float x, float width, float radius, std::vector<gui::Shape>& shapes);

}  // namespace editor
