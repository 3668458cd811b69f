// Cost of a frame of the toolkit's widgets without a window: a settings page of labelled rows
// (labels, check boxes, sliders, drop-downs, buttons, separators), and a scroll area over
// 100,000 rows that lays out only those in view.
#include <benchmark/benchmark.h>

#include <string>

#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/widgets.h"

namespace {

using namespace gui;

// Made once and handed to show_area on every frame, so the area keeps one identity from frame to
// frame.
const Id page_id = Id::make("page");

// Row state that outlives the frames. settings_page indexes all three vectors without a bounds
// check, so each needs at least `rows` elements before the first frame.
struct Page {
    std::vector<bool> checks;
    std::vector<float> values;
    std::vector<std::string> texts;
};

// The control of a row follows from its index alone: i % 4 picks it, so rows 0 to 3 show a check
// box, a slider, a drop-down and a button, and row 4 starts over. With 20 rows there are five of
// each.
void settings_page(Context& ctx, Page& page, int rows) {
    show_area(ctx, page_id,
              {.order = Order::Background, .position = {0, 0}, .size = Vec2{900, 1200}},
              [&](Ui& ui) {
                  for (int i = 0; i < rows; ++i) {
                      ui.horizontal([&](Ui& row) {
                          row.vertical([&](Ui& col) {
                              // The texts take what the row has left after 230 units are set aside
                              // for the control, which the right-to-left layout below places from
                              // the far edge.
                              col.set_width(row.available_width() - 230);
                              label(col, page.texts[i]);
                          });
                          row.with_layout(Layout::right_to_left(), [&](Ui& control) {
                              // std::vector<bool> packs its bits and its operator[] gives a proxy,
                              // which cannot bind to a bool&. The check box therefore works on a
                              // local that is stored back after the call, while the slider takes
                              // its float element directly.
                              bool on = page.checks[i];
                              switch (i % 4) {
                                  case 0:
                                      checkbox(control, on, "");
                                      page.checks[i] = on;
                                      break;
                                  case 1:
                                      slider(control, page.values[i], 0, 1);
                                      break;
                                  case 2:
                                      combo_box(control, page.texts[i], "Padrão", 200, [](Ui&) {});
                                      break;
                                  default:
                                      button(control, "Restaurar");
                                      break;
                              }
                          });
                      });
                      separator(ui);
                  }
              });
}

// Shell, context and runner are built outside the timed loop and kept through it, so whatever the
// context holds between frames carries over. The pointer moves before each frame, 7 units down at
// x = 600, and returns to 0 after reaching 1106, still inside the 1200-high window.
void BM_SettingsPageFrame(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    FakeShell shell({900, 1200});
    RecordingTextures textures;
    Context context(textures);
    Runner runner(shell, context);
    Page page{std::vector<bool>(rows), std::vector<float>(rows, 0.5f), {}};
    for (int i = 0; i < rows; ++i) page.texts.push_back("Opção número " + std::to_string(i));
    float y = 0;
    for (auto _ : state) {
        shell.push(event::PointerMoved{{600, y}});
        y = y > 1100 ? 0 : y + 7;
        runner.frame([&](Context& ctx) { settings_page(ctx, page, rows); });
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SettingsPageFrame)->Arg(20)->Arg(200);

void BM_ScrollOverManyRows(benchmark::State& state) {
    FakeShell shell({900, 800});
    RecordingTextures textures;
    Context context(textures);
    Runner runner(shell, context);
    std::vector<std::string> names;
    for (int i = 0; i < 100000; ++i) names.push_back("Nota " + std::to_string(i) + ".md");
    float offset = 0;
    for (auto _ : state) {
        // Each frame jumps 333 units, more than sixteen rows of 20, so the rows in view keep
        // changing. The rows span at least 2,000,000 units, and starting over past 1,900,000 keeps
        // the view short of the end.
        offset = offset > 1.9e6f ? 0 : offset + 333;
        runner.frame([&](Context& ctx) {
            show_area(ctx, page_id, {.position = {0, 0}, .size = Vec2{900, 800}}, [&](Ui& ui) {
                ScrollArea{.offset = Vec2{0, offset}}.salt("rows").show_rows(
                    ui, 20, names.size(), [&](Ui& inner, std::size_t first, std::size_t end) {
                        // The range is half-open and counts from the start of the whole list, so i
                        // indexes names directly.
                        for (std::size_t i = first; i < end; ++i)
                            selectable(inner, false, names[i]);
                    });
            });
        });
    }
}
BENCHMARK(BM_ScrollOverManyRows);

}  // namespace
