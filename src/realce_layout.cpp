/*
 * Turns Markdown source into a coloured layout job and, for the editor, into a laid-out text. Both
 * routes meet in `build_job`: `constroi` and `monta` classify the whole text on each call, while
 * `galley` passes runs that its cache updates from the previous text. `galley` first compares its
 * inputs with those in the cache, and only on a difference builds a job, lays it out and records
 * the inputs for the next call.
 */
#include "realce_layout.h"

#include <cmath>

#include "editor_format.h"
#include "gui/core/context.h"
#include "gui/widgets/widgets_text.h"

namespace realce {

namespace {

gui::Color toolkit_color(Color color) {
    return gui::Color::from_straight(color.r, color.g, color.b, color.a);
}

void build_job(gui::LayoutJob& job, std::string_view text, const std::vector<Trecho>& runs,
               const Cores& cores, float size, const std::vector<editor::Match>& matches,
               std::size_t current) {
    // `job` is moved into the composer and is not to be read until `take` gives it back below.
    editor::Composer composer = editor::Composer::over(std::move(job), text, matches, current);
    gui::TextFormat format;
    format.font = gui::FontId{size * 0.9f, gui::FontFamily::monospace()};
    // Rounded to a whole number: size 15 gives a 13.5 font and 22.5, so a line height of 23.
    format.line_height = std::round(size * 1.5f);
    format.valign = gui::VAlign::center;
    composer.job().sections.reserve(runs.size());
    // Only the colour changes from run to run; headings and bold keep the same font and line
    // height as plain text.
    for (const Trecho& run : runs) {
        format.color = toolkit_color(cores.de(run.classe));
        composer.push(run.start, run.end, format, 0);
    }
    job = composer.take();
}

}  // namespace

void constroi_em(gui::LayoutJob& job, std::string_view text, const Cores& cores, float size,
                 const std::vector<editor::Match>& matches, std::size_t current) {
    build_job(job, text, trechos(text), cores, size, matches, current);
}

gui::LayoutJob constroi(std::string_view text, const Cores& cores, float size,
                        const std::vector<editor::Match>& matches, std::size_t current) {
    gui::LayoutJob job;
    constroi_em(job, text, cores, size, matches, current);
    return job;
}

gui::LayoutJob monta(const theme::Palette& palette, std::string_view text, float size,
                     const std::vector<editor::Match>& matches, std::size_t current,
                     float wrap_width) {
    gui::LayoutJob job = constroi(text, palette.realce, size, matches, current);
    job.wrap.max_width = wrap_width;
    return job;
}

gui::GalleyRef galley(Cache& cache, gui::Context& ctx, const theme::Palette& palette,
                      std::string_view text, float size, const std::vector<editor::Match>& matches,
                      std::size_t current, float wrap_width) {
    // A named empty list lets the choice below bind a reference; a temporary there would copy
    // `matches` on every call.
    static const std::vector<editor::Match> none;
    const std::vector<editor::Match>& fitting = editor::matches_fit(text, matches) ? matches : none;
    const float pixels_per_point = ctx.input().pixels_per_point;
    const float zoom = ctx.zoom();
    // Sizes and scales are compared exactly, and a new `current` misses even when `fitting` is
    // empty.
    const bool hit = cache.valid && cache.galley && cache.text == text &&
                     cache.cores == palette.realce && cache.size == size &&
                     cache.wrap_width == wrap_width && cache.current == current &&
                     cache.matches == fitting && cache.pixels_per_point == pixels_per_point &&
                     cache.zoom == zoom;
    if (hit) return cache.galley;

    gui::TextEngine& engine = gui::text_engine(ctx);
    gui::LayoutJob job = engine.recycled_job();
    // Only the lines a change reaches are classified again; the job equals `constroi`'s.
    build_job(job, text, cache.classes.atualiza(text), palette.realce, size, fitting, current);
    job.wrap.max_width = wrap_width;
    cache.galley = engine.layout(std::move(job));
    // Each input tested in `hit` must be stored here; one left out would keep its old value and
    // spoil the next comparison.
    cache.text.assign(text);
    cache.matches = fitting;
    cache.current = current;
    cache.size = size;
    cache.wrap_width = wrap_width;
    cache.cores = palette.realce;
    cache.pixels_per_point = pixels_per_point;
    cache.zoom = zoom;
    cache.valid = true;
    return cache.galley;
}

}  // namespace realce
