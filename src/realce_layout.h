// Source colouring laid out: the coloured job of a note's source with its find matches, and the
// one-entry cache that hands back the last laid-out text while nothing it depends on changed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "editor.h"
#include "gui/text/text.h"
#include "realce.h"
#include "theme.h"

namespace gui {
class Context;
}

namespace realce {

// The source in monospace at 0.9 x `size`, each run of one role in its colour, with the find
// matches painted in; the wrap width is left unset. `constroi_em` writes into `job` (a recycled
// one keeps its room).
gui::LayoutJob constroi(std::string_view text, const Cores& cores, float size,
                        const std::vector<editor::Match>& matches, std::size_t current);
void constroi_em(gui::LayoutJob& job, std::string_view text, const Cores& cores, float size,
                 const std::vector<editor::Match>& matches, std::size_t current);

// `constroi` with the palette's source colours and a wrap width.
gui::LayoutJob monta(const theme::Palette& palette, std::string_view text, float size,
                     const std::vector<editor::Match>& matches, std::size_t current,
                     float wrap_width);

// What the last laid-out source depended on, and the laid-out text.
struct Cache {
    std::string text;
    std::vector<editor::Match> matches;
    std::size_t current = 0;
    float size = 0;
    float wrap_width = 0;
    Cores cores;
    float pixels_per_point = 0;  // of the window
    float zoom = 0;              // of the program
    bool valid = false;
    gui::GalleyRef galley;
    Classificacao classes;  // the roles of `text`, kept for the next change
};

// The laid-out source, from the cache when text, colours, size, wrap width, matches and the
// context's scale are those of the last call. Matches that do not fit the text are ignored.
gui::GalleyRef galley(Cache& cache, gui::Context& ctx, const theme::Palette& palette,
                      std::string_view text, float size, const std::vector<editor::Match>& matches,
                      std::size_t current, float wrap_width);

}  // namespace realce
