// The graph view and its settings panel.
//
// Sections:
//   Colours and shapes   the node and edge colours, arrowheads
//   Painting             edges, nodes with their labels, the notices
//   The panel            the options, edited in place
//   The frame            refresh, fit, clock, input, painting, gear and panel, in that order
#include "ui_graph.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "graph_view.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "gui/widgets/widgets_text.h"
#include "icons.h"
#include "ui_chrome.h"

namespace ui_graph {

namespace {

// ---- Colours and shapes

constexpr gui::Color EDGE_LIGHT = gui::Color::rgb(190, 190, 190);
constexpr gui::Color EDGE_DARK = gui::Color::rgb(75, 75, 75);
// Fixed for both themes, where the other kinds take their colour from the palette.
constexpr gui::Color ATTACHMENT = gui::Color::rgb(224, 222, 113);
constexpr float DIMMED_EDGE = 0.35f;
constexpr float DIMMED_NODE = 0.3f;
constexpr float UNRESOLVED_SHADE = 0.7f;
constexpr float NODE_CULL_MARGIN = 40;  // nodes this far outside the view are still drawn
constexpr float LABEL_GAP = 3;          // between a circle and its label
constexpr float ARROW_LENGTH = 8;
constexpr float ARROW_HALF_WIDTH = 4;

// Changes only the type, not the scale: graph::screen_point does the mapping between layout and
// screen.
gui::Vec2 on_screen(graph::Vec2 v) {
    return {v.x, v.y};
}
graph::Vec2 in_layout(gui::Vec2 v) {
    return {v.x, v.y};
}

// The node's colour by its kind, before the current note's and the focus's accent.
gui::Color kind_colour(const theme::Palette& palette, graph::NodeKind kind) {
    switch (kind) {
        case graph::NodeKind::Note:
            return palette.text_muted;
        case graph::NodeKind::Unresolved:
            return palette.text_faint.gamma_multiply(UNRESOLVED_SHADE);
        case graph::NodeKind::Tag:
            return palette.success;
        case graph::NodeKind::Attachment:
            return ATTACHMENT;
    }
    // Catches a value outside the enumerators, which the switch would let fall through.
    return palette.text_muted;
}

// The node under the pointer or held, and the nodes joined to it.
struct Focus {
    std::optional<std::size_t> node;
    // Borrowed, and meaningful only while `node` is set: without a focus it may still hold the
    // flags of an earlier frame. Go through `lights`, which tests `node` first.
    const std::vector<char>& lit;
    bool lights(std::size_t i) const { return !node || lit[i]; }
};

// A filled triangle without outline whose tip stops one point before the target's circle.
void arrowhead(const gui::Painter& painter, gui::Vec2 from, gui::Vec2 to, float target_radius,
               gui::Color colour) {
    // From (0, 0) to (100, 0) with a radius of 9, the tip lies at x = 90 and the base at 82, with
    // corners 4 above and below. When both ends coincide the direction stays zero, which avoids a
    // division by zero and shrinks the triangle to a point.
    gui::Vec2 d = to - from;
    const float length = d.length();
    if (length > 0) d = d / length;
    const gui::Vec2 tip = to - d * (target_radius + 1);
    const gui::Vec2 base = tip - d * ARROW_LENGTH;
    const gui::Vec2 side{-d.y * ARROW_HALF_WIDTH, d.x * ARROW_HALF_WIDTH};
    const gui::Vec2 corners[] = {tip, base + side, base - side};
    painter.convex_polygon(corners, colour, gui::Stroke{});
}

// ---- Painting

void paint_edges(const gui::Painter& painter, const graph::GraphState& g, gui::Vec2 centre,
                 const theme::Palette& palette, const Focus& focus) {
    const gui::Color grey = palette.dark ? EDGE_DARK : EDGE_LIGHT;
    const gui::Color dimmed = grey.gamma_multiply(DIMMED_EDGE);
    // Lines grow with the square root of the zoom, more slowly than the zoom itself: at 4 they are
    // twice as wide. The floor of 0.5 keeps them visible when zoomed far out.
    const float width = std::max(std::sqrt(g.zoom), 0.5f) * g.options.line_width;
    for (const graph::Edge& edge : g.edges) {
        gui::Color colour = grey;
        if (focus.node) {
            // Compares the ends with the focused node itself instead of reading `lit`. An edge
            // between two of its neighbours therefore stays dimmed, though both of its nodes are
            // lit.
            const bool touches = edge.source == *focus.node || edge.target == *focus.node;
            colour = touches ? palette.accent : dimmed;
        }
        const gui::Vec2 a =
            on_screen(graph::screen_point(g, in_layout(centre), g.nodes[edge.source].pos));
        const gui::Vec2 b =
            on_screen(graph::screen_point(g, in_layout(centre), g.nodes[edge.target].pos));
        painter.line_segment(a, b, {width, colour});
        if (g.options.arrows) {
            arrowhead(painter, a, b, graph::screen_radius(g, g.nodes[edge.target]), colour);
        }
    }
}

// The label's opacity, or none when it is too faint to draw.
std::optional<float> label_opacity(const graph::GraphState& g, const Focus& focus, std::size_t i) {
    // Lit labels are shown in full even at a zoom where the others have faded. The faintness test
    // uses the value before dimming, so a label at 0.8 outside the focus is still drawn, at 0.3 *
    // 0.8 = 0.24.
    const float faded = graph::label_opacity(g.zoom, g.options.text_fade);
    if (focus.node && focus.lit[i]) return 1.0f;
    if (faded <= graph::FAINTEST_LABEL) return std::nullopt;
    return focus.node ? DIMMED_NODE * faded : faded;
}

// Painted after the edges, so that the circles cover the line ends that run to their centres.
void paint_nodes(gui::Ui& ui, gui::Rect rect, const graph::GraphState& g, const Scene& scene,
                 const Focus& focus) {
    const gui::Painter painter = ui.painter();
    gui::TextEngine& engine = gui::text_engine(ui.ctx());
    // The size depends on the zoom alone, so one format serves all labels of the frame.
    const gui::TextFormat label_format =
        gui::TextFormat::simple({graph::label_size(g.zoom), gui::FontFamily::proportional()});
    const gui::Rect drawn = rect.expand(NODE_CULL_MARGIN);
    const gui::Vec2 centre = rect.center();
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
        const graph::Node& node = g.nodes[i];
        const gui::Vec2 p = on_screen(graph::screen_point(g, in_layout(centre), node.pos));
        // Tests the centre only; the margin keeps circles and labels that reach in from just
        // outside. Skipping here also saves laying out the label.
        if (!drawn.contains(p)) continue;
        const bool accent = node.id == scene.current || focus.node == i;
        gui::Color colour = accent ? scene.palette.accent : kind_colour(scene.palette, node.kind);
        // Dimming comes after the accent, so the current note fades too when the focus is
        // elsewhere.
        if (!focus.lights(i)) colour = colour.gamma_multiply(DIMMED_NODE);
        const float r = graph::screen_radius(g, node);
        painter.circle_filled(p, r, colour);

        const std::optional<float> opacity = label_opacity(g, focus, i);
        if (!opacity) continue;
        const gui::GalleyRef label = engine.layout_text(node.label, label_format, {});
        const gui::Vec2 size = gui::text_size(*label);
        gui::paint_galley(ui, *label, {p.x - size.x / 2, p.y + r + LABEL_GAP},
                          scene.palette.text.gamma_multiply(*opacity));
    }
}

// `pivot` is the fraction of the text's box that lands on `position`: {0.5, 0.5} centres it, {0,
// 1} puts its lower left corner there. A box 80 by 16 at (12, 588) with the latter starts at (12,
// 572).
void paint_text(gui::Ui& ui, std::string_view text, float size, gui::Color colour,
                gui::Vec2 position, gui::Vec2 pivot) {
    const gui::GalleyRef galley = gui::text_engine(ui.ctx()).layout_text(
        text, gui::TextFormat::simple({size, gui::FontFamily::proportional()}), {});
    const gui::Vec2 box = gui::text_size(*galley);
    gui::paint_galley(ui, *galley, {position.x - box.x * pivot.x, position.y - box.y * pivot.y},
                      colour);
}

void paint_notices(gui::Ui& ui, gui::Rect rect, const graph::GraphState& g,
                   const theme::Palette& palette) {
    if (g.nodes.empty()) paint_text(ui, EMPTY, 14, palette.text_muted, rect.center(), {0.5f, 0.5f});
    if (g.truncated) {
        // The pattern is a named constant handed over through fmt::runtime, so a placeholder that
        // does not suit the number shows up only when this runs.
        paint_text(ui, fmt::format(fmt::runtime(TRUNCATED), graph::MAX_NODES), 12,
                   palette.text_muted, {rect.min.x + 12, rect.max.y - 12}, {0, 1});
    }
}

// ---- The panel

constexpr float PANEL_FROM_RIGHT = 262;
constexpr float PANEL_TO_RIGHT = 10;
constexpr float PANEL_TOP = 36;
constexpr float PANEL_HEIGHT = 520;
constexpr float PANEL_BOTTOM_GAP = 34;
constexpr float PANEL_INSET = 10;
constexpr float PANEL_ROUNDING = 8;
constexpr float FILTER_WIDTH = 210;
// With the name's column this makes 220, against 232 inside the panel: 262 - 10 - 2 * 10. Widening
// either one means widening the panel.
constexpr float SLIDER_WIDTH = 110;
constexpr float SLIDER_LABEL_WIDTH = 110;

// Top and height give way to the view. A view 600 high puts the panel at 36 to 556; one 400 high
// cuts it at 366. In a view 50 high the bottom would be 16, above the top, so it is raised to 36
// and the panel has no height.
gui::Rect panel_rect(gui::Rect view) {
    const float top = view.min.y + PANEL_TOP;
    const float bottom = std::min(top + PANEL_HEIGHT, view.max.y - PANEL_BOTTOM_GAP);
    return {{view.max.x - PANEL_FROM_RIGHT, top},
            {view.max.x - PANEL_TO_RIGHT, std::max(bottom, top)}};
}

void heading(gui::Ui& ui, std::string_view text) {
    gui::label(ui, gui::WidgetText(text).with_font(theme::semi(13)));
}

// A slider with its name before it, in a column of its own so that the rails line up.
bool named_slider(gui::Ui& ui, std::string_view name, float& value, float min, float max,
                  std::optional<float> step = std::nullopt) {
    return ui.horizontal([&](gui::Ui& row) {
        row.with_layout(gui::Layout::top_down(), [&](gui::Ui& column) {
            // The fixed width is what lines up the rails, however long or short the name is.
            column.set_width(SLIDER_LABEL_WIDTH);
            gui::label(column, name, {.wrap = false});
        });
        return gui::slider(row, value, min, max, {.width = SLIDER_WIDTH, .step = step}).changed;
    });
}

}  // namespace

// Edits `options` directly and tells whether something changed. The results are gathered with |=
// because each call also draws its control; a short-circuiting || would make the controls after
// the first change vanish for that frame.
bool settings(gui::Ui& ui, graph::Options& options, bool local) {
    bool changed = false;
    heading(ui, "Filtros");
    changed |= gui::text_edit(ui, gui::Id::make("graph-filter"), options.filter,
                              {.hint = "Pesquisar arquivos...", .desired_width = FILTER_WIDTH})
                   .changed;
    // Depth counts from a centre, so the slider is offered only for a graph that has one.
    if (local) {
        // The slider works on floats, so it gets a copy. The option is written back, rounded to
        // the nearest whole number, only when the slider moved.
        float depth = static_cast<float>(options.depth);
        if (named_slider(ui, "Profundidade", depth, 1, 5, 1)) {
            options.depth = static_cast<unsigned>(std::lround(depth));
            changed = true;
        }
    }
    changed |= gui::checkbox(ui, options.tags, "Etiquetas").changed;
    changed |= gui::checkbox(ui, options.attachments, "Anexos").changed;
    changed |= gui::checkbox(ui, options.existing_only, "Somente arquivos existentes").changed;
    changed |= gui::checkbox(ui, options.orphans, "Notas sem links").changed;

    ui.add_space(8);
    heading(ui, "Exibição");
    changed |= gui::checkbox(ui, options.arrows, "Setas").changed;
    changed |= named_slider(ui, "Texto", options.text_fade, -3, 3);
    changed |= named_slider(ui, "Nós", options.node_size, 0.1f, 5);
    changed |= named_slider(ui, "Linhas", options.line_width, 0.1f, 5);

    ui.add_space(8);
    heading(ui, "Forças");
    changed |= named_slider(ui, "Centro", options.center, 0, 1);
    changed |= named_slider(ui, "Repulsão", options.repel, 0, 20);
    changed |= named_slider(ui, "Links", options.link, 0, 1);
    changed |= named_slider(ui, "Distância", options.distance, 30, 500);

    ui.add_space(6);
    if (gui::button(ui, "Restaurar padrões").clicked) {
        // Resets the whole set, including the filter text and the depth, even when the depth
        // slider is not shown.
        options = graph::Options{};
        changed = true;
    }
    return changed;
}

namespace {

void panel(gui::Ui& view, gui::Rect rect, graph::GraphState& g, const Scene& scene) {
    const gui::Rect box = panel_rect(rect);
    // Sensed, so that clicks and drags on the panel's background never reach the graph.
    view.interact(box, gui::Id::make("graph-panel"), gui::Sense::click_and_drag());
    const gui::Painter painter = view.painter();
    painter.rect_filled(box, gui::Rounding::same(PANEL_ROUNDING), scene.palette.bg_side);
    painter.rect_stroke(box, gui::Rounding::same(PANEL_ROUNDING), {1, scene.palette.border});
    const gui::Rect inner = box.shrink(PANEL_INSET);
    // In a very small view the box has no room left inside the inset; the options are then left
    // out.
    if (inner.width() <= 0 || inner.height() <= 0) return;
    gui::Ui column = view.child_at(inner, gui::Layout::top_down());
    gui::ScrollArea area = gui::ScrollArea::vertical_only().salt("graph-panel-scroll");
    area.shrink_width = false;
    area.shrink_height = false;
    bool changed = false;
    area.show(column, [&](gui::Ui& content) {
        changed = settings(content, g.options, scene.centre.has_value());
    });
    // The next frame's refresh sees the new options.
    if (changed) view.ctx().request_repaint();
}

// ---- The frame

// The zoom, hover and drag of this frame; the node hovered.
std::optional<std::size_t> follow_pointer(gui::Context& ctx, const gui::Response& response,
                                          gui::Vec2 centre, graph::GraphState& g) {
    std::optional<std::size_t> hovered;
    if (response.hovered && response.hover_pos) {
        // Zooming comes before the search for the hovered node, so the hit is tested against the
        // positions that will be painted. The point passed to zoom_about is relative to the view's
        // centre.
        const float factor = graph::wheel_factor(ctx.input().raw_scroll.y, ctx.input().zoom_factor);
        graph::zoom_about(g, in_layout(*response.hover_pos - centre), factor);
        hovered = graph::node_at(g, in_layout(centre), in_layout(*response.hover_pos),
                                 graph::HOVER_SLACK);
    }
    if (response.drag_started && ctx.pointer().press_origin) {
        // Looks where the button went down, not where the pointer is now: it may have left the
        // node before the movement counted as a drag.
        g.drag = graph::node_at(g, in_layout(centre), in_layout(*ctx.pointer().press_origin),
                                graph::GRAB_SLACK);
    }
    // The grab comes first, so that the first movement already applies to the node taken, and the
    // release comes last, after the final movement.
    if (response.dragged) graph::drag_by(g, in_layout(response.drag_delta));
    if (response.drag_stopped) graph::end_drag(g);
    return hovered;
}

}  // namespace

std::optional<NodeClick> show(gui::Ui& ui, gui::Rect rect, graph::GraphState& g,
                              const Scene& scene) {
    gui::Context& ctx = ui.ctx();
    // Comes before hit testing and painting, because both use indices into g.nodes and must see
    // the same list.
    g.refresh(scene.vault, scene.centre);
    graph::fit_pending_layout(g, rect.width(), rect.height());
    // Asks for another frame while the clock reports that it is still running; without that the
    // layout would stand still until some input arrived.
    if (graph::run_clock(g, static_cast<float>(ctx.input().delta_time))) ctx.request_repaint();

    gui::Ui view = ui.child_at(rect, gui::Layout::top_down());
    const gui::Response response =
        view.interact(rect, gui::Id::make("graph-view"), gui::Sense::click_and_drag());
    const gui::Vec2 centre = rect.center();
    const std::optional<std::size_t> hovered = follow_pointer(ctx, response, centre, g);

    // Kept in the context's memory between frames, so the buffer can be reused. It is filled only
    // when there is a focus.
    std::vector<char>& lit = ctx.memory<std::vector<char>>(gui::Id::make("graph-lit"));
    // A held node wins over the hovered one, so the highlight does not jump when the pointer
    // passes over others during a drag.
    const std::optional<std::size_t> focus = graph::held_node(g) ? graph::held_node(g) : hovered;
    if (focus) graph::light_neighbourhood(g, *focus, lit);
    const Focus lighting{focus, lit};
    paint_edges(view.painter(), g, centre, scene.palette, lighting);
    paint_nodes(view, rect, g, scene, lighting);

    std::optional<NodeClick> click;
    if (hovered) {
        ctx.set_cursor(gui::CursorShape::PointingHand);
        // The index refers to g.nodes as it stands in this frame, so the caller must use it before
        // the next refresh. The flag says whether Ctrl was down.
        if (response.clicked) click = NodeClick{*hovered, ctx.input().modifiers.ctrl};
    }
    paint_notices(view, rect, g, scene.palette);

    if (ui_chrome::icon_button(view, scene.palette, {rect.max.x - 22, rect.min.y + 18},
                               icons::Icon::Gear, "Ajustes do grafo", {"graph-gear"}, g.panel_open)
            .clicked) {
        g.panel_open = !g.panel_open;
    }
    // Reads the flag after the gear may have flipped it, so the panel opens and closes in the
    // frame of the click. It comes last in order to lie over the graph, and so its changes reach
    // the graph in the next frame.
    if (g.panel_open) panel(view, rect, g, scene);
    return click;
}

}  // namespace ui_graph
