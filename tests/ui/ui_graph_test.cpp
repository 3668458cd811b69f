// The graph view in a real window under X (Xvfb in CI), the pointer and the wheel pushed as the
// window's own events: clicks on each kind of node and what they queue, the wheel about the
// pointer and not over the panel, drags of nodes and of empty space, the gear and the panel's
// reset, the depth slider of a local graph alone, and a cooled layout that asks for no frames.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "app_capture.h"
#include "app_link_graph.h"
#include "graph.h"
#include "graph_view.h"
#include "ui_graph.h"
#include "window_input.h"

namespace {

using ui_testing::hold_ctrl;
using ui_testing::push_button;
using ui_testing::push_motion;
using ui_testing::push_wheel;

constexpr gui::Vec2 WINDOW{900, 600};
constexpr gui::Rect VIEW{{0, 0}, {900, 600}};
constexpr gui::Vec2 GEAR{878, 18};
constexpr gui::Rect PANEL{{638, 36}, {890, 556}};

// Each test starts from a settled graph: SetUp writes a small vault, opens it, draws one frame so
// that the view builds its nodes, then cools the layout. Tests push pointer events and call
// frame() to have the view read them, then look at the graph state or at the actions it queued.
// Positions come from point_of, so the layout has to be cool between looking a node up and
// clicking it.
class GraphView : public ::testing::Test {
protected:
    void SetUp() override {
        w.write("a.md", "[[b]] [[Falta]] ![[foto.png]] #ideia\n");
        w.write("b.md", "[[c]]\n");
        w.write("c.md", "");
        w.write("foto.png", "png");
        ASSERT_TRUE(w.open(WINDOW, true));
        a = w.app.get();
        // Both options are set before the first frame, so that the graph is built with the tag and
        // the picture among its nodes.
        g().options.tags = true;
        g().options.attachments = true;
        frame();
        cool();
    }
    // Runs even when a test stops at a failed ASSERT, so a held Ctrl is not carried into the next
    // test.
    void TearDown() override { hold_ctrl(false); }

    graph::GraphState& g() { return a->session->graph->state; }
    // Stops the layout, so that nodes stay where a test finds them.
    void cool() {
        // Both go to zero: alpha is the layout's present heat, and alpha_target is the level that
        // a drag raises to 0.3.
        g().alpha = 0;
        g().alpha_target = 0;
    }

    // Draws the view once, without running the actions it queues: they stay in a->actions, in
    // click order, for the test to read.
    void frame() {
        w.window->runner().frame([&](gui::Context& ctx) {
            a->aplicar_aparencia(ctx);
            gui::show_area(ctx, gui::Id::make("grafo"), {.position = VIEW.min, .size = VIEW.size()},
                           [&](gui::Ui& ui) { a->ui_graph(ui, VIEW, centre); });
        });
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    // The node's place on screen: its layout position times the zoom, moved by the pan and the
    // view's centre. At zoom 0.5 with no pan, a node at (100, -40) is at (500, 280). An unknown id
    // fails the test without stopping it and gives (0, 0).
    gui::Vec2 point_of(std::string_view id) {
        for (const graph::Node& node : g().nodes) {
            if (node.id != id) continue;
            const graph::Vec2 p =
                graph::screen_point(g(), {VIEW.center().x, VIEW.center().y}, node.pos);
            return {std::round(p.x), std::round(p.y)};
        }
        ADD_FAILURE() << "no node " << id;
        return {};
    }
    // Motion, press and release get a frame each, so that the view meets the pointer over its
    // target before the button goes down, and sees the button down before it comes up.
    void click(gui::Vec2 at) {
        push_motion(at);
        frame();
        push_button(at, true);
        frame();
        push_button(at, false);
        frame();
    }
    // The pointer is moved first, because the zoom is centred on it and the panel or the gear
    // under it decides whether the wheel counts.
    void wheel(gui::Vec2 at, float notches) {
        push_motion(at);
        frame();
        push_wheel(notches);
        frame();
    }

    ui_testing::AppWindow w;
    // Borrowed from w.app, so it must not be used once w has let the app go.
    app::App* a = nullptr;
    std::optional<std::string> centre;
};

TEST_F(GraphView, AClickOpensWhatTheNodeStandsFor) {
    // Three notes, the picture, the missing note and the tag. A missing note's id is "?" and its
    // name in lower case, while the action it queues keeps the link's own spelling, "Falta".
    ASSERT_EQ(g().nodes.size(), 6u);
    click(point_of("b.md"));
    click(point_of("foto.png"));
    click(point_of("?falta"));
    click(point_of("#ideia"));
    hold_ctrl(true);
    click(point_of("c.md"));
    hold_ctrl(false);
    // An ASSERT, because the lines below index the queue up to 4.
    ASSERT_EQ(a->actions.size(), 5u);
    const auto* note = std::get_if<app::acoes::Open>(&a->actions[0]);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->path, "b.md");
    EXPECT_FALSE(note->new_tab);
    const auto* attachment = std::get_if<app::acoes::Open>(&a->actions[1]);
    ASSERT_TRUE(attachment);
    EXPECT_EQ(attachment->path, "foto.png");
    const auto* missing = std::get_if<app::acoes::OpenLink>(&a->actions[2]);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->target, "Falta");
    EXPECT_EQ(missing->from, "");
    EXPECT_FALSE(missing->new_tab);
    const auto* tag = std::get_if<app::acoes::ShowSearch>(&a->actions[3]);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->query, "tag:#ideia");
    const auto* in_new_tab = std::get_if<app::acoes::Open>(&a->actions[4]);
    ASSERT_TRUE(in_new_tab);
    EXPECT_EQ(in_new_tab->path, "c.md");
    EXPECT_TRUE(in_new_tab->new_tab);
}

TEST_F(GraphView, AClickOnEmptySpaceQueuesNothing) {
    click({20, 580});
    EXPECT_TRUE(a->actions.empty());
}

TEST_F(GraphView, TheWheelZoomsAboutThePointer) {
    const gui::Vec2 at{300, 200};
    // The inverse of graph::screen_point: which layout position lies under the pointer. At zoom
    // 0.5 with no pan, (300, 200) is over (-300, -200). Zooming about the pointer means this value
    // stays put while the zoom changes.
    const auto layout_under = [&] {
        return gui::Vec2{(at.x - VIEW.center().x - g().pan.x) / g().zoom,
                         (at.y - VIEW.center().y - g().pan.y) / g().zoom};
    };
    const float zoom = g().zoom;
    const gui::Vec2 before = layout_under();
    wheel(at, 1);
    EXPECT_FLOAT_EQ(g().zoom, zoom * std::exp(0.125f)) << "a notch is 50 points";
    EXPECT_NEAR(layout_under().x, before.x, 1e-3f);
    EXPECT_NEAR(layout_under().y, before.y, 1e-3f);
    hold_ctrl(true);
    wheel(at, 1);
    hold_ctrl(false);
    // The factors multiply: about 1.133 for the plain notch, then 1.1 with Ctrl, so about 1.246
    // times the starting zoom.
    EXPECT_FLOAT_EQ(g().zoom, zoom * std::exp(0.125f) * 1.1f) << "Ctrl's own factor";
}

TEST_F(GraphView, TheWheelOverThePanelOrTheGearZoomsNothing) {
    g().panel_open = true;
    frame();
    const float zoom = g().zoom;
    wheel(PANEL.center(), 1);
    wheel(GEAR, 1);
    EXPECT_EQ(g().zoom, zoom);
    // The same wheel left of the panel must zoom; otherwise the equality above could pass merely
    // because no wheel event arrived.
    wheel({100, 300}, 1);
    EXPECT_NE(g().zoom, zoom);
}

TEST_F(GraphView, DraggingANodeMovesItAndEmptySpacePans) {
    const gui::Vec2 from = point_of("c.md");
    // Index 2 is c.md, the node the pointer is about to grab; the check on g().drag below relies
    // on the same index.
    const graph::Vec2 pos = g().nodes[2].pos;
    push_motion(from);
    frame();
    push_button(from, true);
    frame();
    push_motion({from.x + 30, from.y + 10});
    frame();
    EXPECT_EQ(g().drag, 2u);
    EXPECT_GE(g().alpha, 0.3f);
    EXPECT_EQ(g().alpha_target, 0.3f);
    push_motion({from.x + 40, from.y + 20});
    frame();
    // The node follows the whole way from the press, 40 and 20 points, not just the part after the
    // drag was noticed. Dividing by the zoom turns screen points into layout units: at zoom 0.5,
    // 40 points are 80 units. The tolerance leaves room for point_of's rounding.
    EXPECT_NEAR(g().nodes[2].pos.x, pos.x + 40 / g().zoom, 0.5f);
    EXPECT_NEAR(g().nodes[2].pos.y, pos.y + 20 / g().zoom, 0.5f);
    push_button({from.x + 40, from.y + 20}, false);
    frame();
    EXPECT_EQ(g().drag, std::nullopt);
    EXPECT_EQ(g().alpha_target, 0);

    // The drag warmed the layout up, so it is stopped again before the second half.
    cool();
    const graph::Vec2 pan = g().pan;
    const gui::Vec2 empty{20, 580};
    push_motion(empty);
    frame();
    push_button(empty, true);
    frame();
    push_motion({empty.x + 50, empty.y - 30});
    frame();
    push_button({empty.x + 50, empty.y - 30}, false);
    frame();
    // The pan is kept in screen points, so unlike a node's movement it is not divided by the zoom.
    EXPECT_EQ(g().pan, (graph::Vec2{pan.x + 50, pan.y - 30}));
}

TEST_F(GraphView, TheGearFlipsThePanel) {
    EXPECT_FALSE(g().panel_open);
    click(GEAR);
    EXPECT_TRUE(g().panel_open);
    click(GEAR);
    EXPECT_FALSE(g().panel_open);
}

// The height of the panel's body, laid out alone as wide as the panel's inside.
float settings_height(ui_testing::AppWindow& w, bool local) {
    float height = 0;
    graph::Options options;
    w.window->runner().frame([&](gui::Context& ctx) {
        w.app->aplicar_aparencia(ctx);
        // 232 is the panel's width of 252 less 10 on either side. The height of 2000 leaves the
        // body room to take its full size.
        gui::show_area(
            ctx, gui::Id::make("medida"),
            {.order = gui::Order::Background, .position = {0, 0}, .size = gui::Vec2{232, 2000}},
            [&](gui::Ui& ui) {
                ui_graph::settings(ui, options, local);
                height = ui.min_rect().height();
            });
    });
    return height;
}

TEST_F(GraphView, RestoringTheDefaultsRestoresEveryOption) {
    const float height = settings_height(w, false);
    // The click below is worked out from this height, so it would miss the button if the body
    // scrolled.
    ASSERT_LT(height, PANEL.height() - 20) << "the whole body fits: no scrolling";
    graph::Options& o = g().options;
    // A field set here to its default value would prove nothing, so a new option needs a differing
    // value in this list. The reference writes straight into the live graph's options.
    o = {.filter = "b",
         .depth = 3,
         .tags = true,
         .attachments = true,
         .existing_only = true,
         .orphans = false,
         .arrows = true,
         .text_fade = 2,
         .node_size = 3,
         .line_width = 0.5f,
         .center = 0.9f,
         .repel = 1,
         .link = 0.2f,
         .distance = 400};
    g().panel_open = true;
    // Lets the panel appear with these options before the click, which lands 30 points into the
    // body and 8 above its end: for a height of 400, at (678, 438).
    frames(2);
    // The button is the body's last row.
    click({PANEL.min.x + 10 + 30, PANEL.min.y + 10 + height - 8});
    EXPECT_EQ(o, graph::Options{});
    EXPECT_TRUE(g().panel_open);
}

TEST_F(GraphView, OnlyALocalGraphHasTheDepthSlider) {
    EXPECT_GT(settings_height(w, true), settings_height(w, false) + 10);
}

TEST_F(GraphView, ACooledLayoutAsksForNoFrames) {
    g().alpha = 0.5f;
    frame();
    EXPECT_TRUE(w.window->context().repaint_requests()->take()) << "warm: the next frame";
    cool();
    // The request left after this first cool frame is taken and dropped, so that the check below
    // sees only what the second one asks for.
    frame();
    (void)w.window->context().repaint_requests()->take();
    frame();
    EXPECT_EQ(w.window->context().repaint_requests()->take(), std::nullopt);
}

}  // namespace
