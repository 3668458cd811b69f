// The graph view in a real window under X (Xvfb in CI), its settings panel open, in the dark and
// the light palette ("grafo-painel-escuro.png", "grafo-painel-claro.png" under
// VELLUMARK_KEEP_CAPTURE): the warmed-up layout fitted left of the panel, the note last opened
// in the accent colour, tags in green, labels in the strong text colour, the panel filled and
// outlined in its rectangle with the gear active above it. Then the node under the pointer with
// its neighbours lit while zoomed out ("grafo-foco.png"), the notice of a graph cut at the node
// limit ("grafo-cortado.png"), an arrowhead ("grafo-setas.png"), the message of an empty graph, and
// nothing without a vault.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "app_capture.h"
#include "app_link_graph.h"
#include "graph.h"
#include "graph_view.h"
#include "window_input.h"

namespace {

using ui_testing::count_pixels;

constexpr gui::Vec2 WINDOW{1000, 640};
constexpr gui::Rect VIEW{{0, 40}, {1000, 640}};
// 262 to 10 points left of the right edge, from 36 below the top, 520 high.
constexpr gui::Rect PANEL{{738, 76}, {990, 596}};

struct Shot : ui_testing::Shot {
    graph::GraphState state;
};

Shot shoot(bool dark, const char* name) {
    ui_testing::AppWindow w;
    w.write("Plano.md", "# Plano\n\n[[Reunião]] [[Orçamento]] [[Equipe]] #projeto\n");
    w.write("Reunião.md", "[[Equipe]] [[Pauta]] #projeto #reuniao\n");
    w.write("Orçamento.md", "[[Plano]] #financas\n");
    w.write("Equipe.md", "[[Reunião]]\n");
    w.write("Diário.md", "Um dia sem links.\n");
    w.write("Ideias/Rascunho.md", "[[Plano]] [[Ideia nova]]\n");
    Shot shot;
    if (!w.open(WINDOW, dark, true)) return shot;
    app::App& a = *w.app;
    a.recent = {"Plano.md"};
    graph::GraphState& g = a.session->graph->state;
    g.options.tags = true;
    g.panel_open = true;
    shot.picture = w.picture("grafo", VIEW, &theme::Palette::bg,
                             [&](gui::Ui& ui) { a.ui_graph(ui, VIEW, std::nullopt); });
    shot.palette = a.palette;
    shot.state = g;
    if (shot.picture) ui_testing::keep(*shot.picture, name);
    return shot;
}

void check(const Shot& shot, const char* name) {
    ASSERT_TRUE(shot.picture) << name;
    const theme::Palette& p = shot.palette;
    const float scale = float(shot.picture->width) / WINDOW.x;
    const auto pixels = [&](gui::Rect r) { return gui::Rect{r.min * scale, r.max * scale}; };
    const auto near = [&](gui::Rect where, gui::Color colour, int tolerance) {
        return shot.pixels_near(pixels(where), colour, tolerance);
    };
    EXPECT_EQ(shot.state.nodes.size(), 11u) << name << ": 7 notes, 1 missing, 3 tags";
    EXPECT_GT(near(PANEL.shrink(12), p.bg_side, 1), 180 * 400) << name << ": the panel's fill";
    EXPECT_GT(near({{PANEL.min.x, 200}, {PANEL.min.x + 1, 400}}, p.border, 6), 150)
        << name << ": its left outline";
    EXPECT_GT(near(PANEL.shrink(12), p.text, 60), 500) << name << ": the panel's words";
    // Left of the panel: the graph.
    const gui::Rect graph{VIEW.min, {PANEL.min.x - 4, VIEW.max.y}};
    EXPECT_GT(near(graph, p.accent, 12), 100) << name << ": the current note";
    EXPECT_GT(near(graph, p.success, 12), 3 * 100) << name << ": the tags";
    EXPECT_GT(near(graph, p.text, 40), 200) << name << ": the labels";
    EXPECT_GT(count_pixels(*shot.picture, pixels({{960, 46}, {990, 70}}),
                           [&](const std::uint8_t* px) {
                               return ui_testing::channel_distance(px, p.bg) > 8;
                           }),
              100)
        << name << ": the active gear's box";
}

TEST(GraphCapture, ThePanelOpenOverTheLayoutInBothPalettes) {
    check(shoot(true, "grafo-painel-escuro.png"), "dark");
    check(shoot(false, "grafo-painel-claro.png"), "light");
}

// ---- Focus

// The dark palette's `colour` drawn at `opacity` over the background, as the screen shows it.
gui::Color over_background(const theme::Palette& p, gui::Color colour, float opacity) {
    const gui::Color c = colour.gamma_multiply(opacity);
    const auto blend = [&](std::uint8_t top, std::uint8_t under) {
        return static_cast<std::uint8_t>(top + under * (255 - c.a) / 255);
    };
    return gui::Color::rgb(blend(c.r, p.bg.r), blend(c.g, p.bg.g), blend(c.b, p.bg.b));
}

TEST(GraphCapture, TheNodeUnderThePointerLightsItsNeighboursAndTheirLabels) {
    ui_testing::AppWindow w;
    w.write("Centro.md", "[[Vizinha]]\n");
    w.write("Vizinha.md", "");
    w.write("Longe.md", "[[Outra]]\n");
    w.write("Outra.md", "");
    ASSERT_TRUE(w.open(WINDOW, true, true));
    app::App& a = *w.app;
    graph::GraphState& g = a.session->graph->state;
    const auto screen_of = [&](std::string_view id) {
        const auto node = std::ranges::find(g.nodes, id, &graph::Node::id);
        const graph::Vec2 p = graph::screen_point(g, {VIEW.center().x, VIEW.center().y}, node->pos);
        return gui::Vec2{std::round(p.x), std::round(p.y)};
    };
    const auto picture =
        w.scripted_picture(&theme::Palette::bg, 5, [&](gui::Context& ctx, int frame) {
            gui::show_area(ctx, gui::Id::make("grafo"), {.position = VIEW.min, .size = VIEW.size()},
                           [&](gui::Ui& ui) { a.ui_graph(ui, VIEW, std::nullopt); });
            if (frame == 1) {
                // Zoomed out far enough that no label shows without a focus, and still.
                g.zoom = 0.3f;
                g.pan = {};
                g.alpha = 0;
            } else if (frame == 2) {
                ui_testing::push_motion(screen_of("Centro.md"));
            }
        });
    ASSERT_TRUE(picture);
    ui_testing::keep(*picture, "grafo-foco.png");
    const theme::Palette& p = a.palette;
    const float scale = float(picture->width) / WINDOW.x;
    const auto label_below = [&](std::string_view id) {
        const gui::Vec2 at = screen_of(id) * scale;
        return gui::Rect{{at.x - 15 * scale, at.y + 4 * scale},
                         {at.x + 15 * scale, at.y + 22 * scale}};
    };
    const ui_testing::Shot shot{picture, p};
    EXPECT_GT(shot.pixels_near(label_below("Centro.md"), p.text, 40), 10) << "the focus's label";
    EXPECT_GT(shot.pixels_near(label_below("Vizinha.md"), p.text, 40), 10) << "its neighbour's";
    EXPECT_EQ(shot.pixels_near(label_below("Longe.md"), p.text, 80), 0) << "none elsewhere";
    const auto centre_pixel = [&](std::string_view id) {
        const gui::Vec2 at = screen_of(id) * scale;
        return picture->pixel(int(at.x), int(at.y));
    };
    EXPECT_LE(ui_testing::channel_distance(centre_pixel("Centro.md"), p.accent), 12);
    EXPECT_LE(ui_testing::channel_distance(centre_pixel("Vizinha.md"), p.text_muted), 12);
    EXPECT_LE(ui_testing::channel_distance(centre_pixel("Longe.md"),
                                           over_background(p, p.text_muted, 0.3f)),
              12)
        << "dimmed to 0.3";
}

// Two notes 400 points apart, the first linking the second, still at zoom 1; with arrows asked
// for or not.
std::optional<gui::Image> link_picture(bool arrows) {
    ui_testing::AppWindow w;
    w.write("A.md", "[[B]]\n");
    w.write("B.md", "");
    if (!w.open(WINDOW, true, true)) return std::nullopt;
    graph::GraphState& g = w.app->session->graph->state;
    g.options.arrows = arrows;
    return w.scripted_picture(&theme::Palette::bg, 4, [&](gui::Context& ctx, int frame) {
        gui::show_area(ctx, gui::Id::make("grafo"), {.position = VIEW.min, .size = VIEW.size()},
                       [&](gui::Ui& ui) { w.app->ui_graph(ui, VIEW, std::nullopt); });
        if (frame == 1) {
            g.nodes[0].pos = {-200, 0};
            g.nodes[1].pos = {200, 0};
            g.zoom = 1;
            g.pan = {};
            g.alpha = 0;
        }
    });
}

TEST(GraphCapture, AnArrowheadStopsBeforeTheTargetsCircle) {
    // The target's circle has the least radius, 8: the tip stands 9 points before its centre and
    // the base 8 behind the tip, 4 points to either side of the one-point line.
    const gui::Vec2 target{VIEW.center().x + 200, VIEW.center().y};
    const gui::Rect wing{{target.x - 16, target.y - 3}, {target.x - 13, target.y - 1.5f}};
    const gui::Rect gap{{target.x - 24, target.y - 4}, {target.x - 19, target.y - 1.5f}};
    const gui::Color edge = gui::Color::rgb(75, 75, 75);
    for (const bool arrows : {false, true}) {
        SCOPED_TRACE(arrows ? "arrows" : "no arrows");
        const auto picture = link_picture(arrows);
        ASSERT_TRUE(picture);
        if (arrows) ui_testing::keep(*picture, "grafo-setas.png");
        const float scale = float(picture->width) / WINDOW.x;
        const ui_testing::Shot shot{picture, {}};
        const auto near = [&](gui::Rect r) {
            return shot.pixels_near({r.min * scale, r.max * scale}, edge, 16);
        };
        EXPECT_EQ(near(wing) > 0, arrows) << "beside the line, behind the tip";
        EXPECT_EQ(near(gap), 0) << "beside the line, behind the base";
    }
}

// ---- Notices

// The view over a vault of `files` notes, the first linking `missing` targets that name no file.
ui_testing::Shot notice_shot(int files, int missing, const char* name) {
    ui_testing::AppWindow w;
    for (int i = 0; i < files; ++i) {
        std::string text;
        for (int m = 0; i == 0 && m < missing; ++m) text += fmt::format("[[falta {}]]\n", m);
        w.write(fmt::format("nota {}.md", i), text);
    }
    ui_testing::Shot shot;
    if (!w.open(WINDOW, true, true)) return shot;
    shot.picture = w.picture("grafo", VIEW, &theme::Palette::bg,
                             [&](gui::Ui& ui) { w.app->ui_graph(ui, VIEW, std::nullopt); });
    shot.palette = w.app->palette;
    if (shot.picture && name) ui_testing::keep(*shot.picture, name);
    return shot;
}

// Where the notice of a cut graph stands: its bottom-left corner 12 points in from the view's.
constexpr gui::Rect NOTICE{{12, 640 - 12 - 18}, {420, 640 - 12}};

TEST(GraphCapture, AGraphCutAtTheNodeLimitSaysSoAtTheBottomLeft) {
    const ui_testing::Shot cut = notice_shot(1, 1600, "grafo-cortado.png");
    ASSERT_TRUE(cut.picture);
    EXPECT_GT(cut.pixels_near(NOTICE, cut.palette.text_muted, 40), 60);
    const ui_testing::Shot whole = notice_shot(1, 1499, nullptr);
    ASSERT_TRUE(whole.picture);
    EXPECT_EQ(whole.pixels_near(NOTICE, whole.palette.text_muted, 40), 0) << "1,500 nodes";
}

TEST(GraphCapture, AnEmptyGraphSaysSoAndNoVaultDrawsNothing) {
    const ui_testing::Shot empty = notice_shot(0, 0, nullptr);
    ASSERT_TRUE(empty.picture);
    const gui::Rect middle = gui::Rect::from_center(VIEW.center(), {300, 30});
    EXPECT_GT(empty.pixels_near(middle, empty.palette.text_muted, 40), 60);

    ui_testing::AppWindow w;
    ASSERT_TRUE(w.open(WINDOW, true, true));
    w.app->vault.reset();
    const auto nothing = w.picture("grafo", VIEW, &theme::Palette::bg,
                                   [&](gui::Ui& ui) { w.app->ui_graph(ui, VIEW, std::nullopt); });
    ASSERT_TRUE(nothing);
    const ui_testing::Shot blank{nothing, w.app->palette};
    EXPECT_EQ(blank.pixels_near(VIEW, w.app->palette.bg, 2), int(VIEW.width() * VIEW.height()));
}

}  // namespace
