// The graph view's arithmetic on plain values: where a node is drawn and how large, how the view
// fits the layout and zooms about the pointer, how labels fade with the zoom, which node lies
// under the pointer, what a drag moves, and how frame time becomes simulation steps. The view
// (`App::ui_graph`) senses, paints and queues actions around these; nothing here draws.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "graph.h"

namespace graph {

inline constexpr float MIN_ZOOM = 0.0078125f;  // 1/128
inline constexpr float MAX_ZOOM = 8;
inline constexpr float FIT_MARGIN = 120;  // points left around the layout by a fit
inline constexpr float HOVER_SLACK = 4;   // points beyond its radius at which a node is hovered
inline constexpr float GRAB_SLACK = 6;    // … and grabbed
inline constexpr float STEP_SECONDS = 1.0f / 60;

// Where layout position `pos` is drawn, with the view centred on `centre`.
Vec2 screen_point(const GraphState& g, Vec2 centre, Vec2 pos);
// A node's radius on the screen.
float screen_radius(const GraphState& g, const Node& node);

// With `fit_pending`, clears it and fits the whole layout into a view of `width` by `height`:
// zoom 1 at most, and the layout centred. A layout without width or height keeps its pan.
void fit_pending_layout(GraphState& g, float width, float height);

// The frame's zoom factor from its vertical scroll in points and the toolkit's own factor
// (pinch, or Ctrl with the wheel).
float wheel_factor(float scroll_y, float toolkit_factor);
// Zooms by `factor`, keeping the layout point under `pointer` (relative to the view's centre)
// where it is.
void zoom_about(GraphState& g, Vec2 pointer, float factor);

// The opacity of labels at `zoom`: 1 from zoom 1 up (shifted by `text_fade`), fading to 0 at
// half that.
float label_opacity(float zoom, float text_fade);
// Labels fainter than this are not drawn.
inline constexpr float FAINTEST_LABEL = 0.02f;
// The labels' font size at `zoom`, in points.
float label_size(float zoom);

// The first node, by index, whose screen point lies within its radius plus `slack` of `point`.
std::optional<std::size_t> node_at(const GraphState& g, Vec2 centre, Vec2 point, float slack);

// The held node, when `drag` still names one.
std::optional<std::size_t> held_node(const GraphState& g);
// A drag by `delta` points: moves the held node and keeps the layout warm, or pans.
void drag_by(GraphState& g, Vec2 delta);
void end_drag(GraphState& g);

// Marks `focus` and every node joined to it by an edge, in either direction.
void light_neighbourhood(const GraphState& g, std::size_t focus, std::vector<char>& lit);

// Whether the simulation still moves: the view steps it and asks for frames only then.
bool warm(const GraphState& g);
// Turns `seconds` of frame time into steps, 60 a second and at most three a frame. True when
// the layout was warm, so that another frame is wanted.
bool run_clock(GraphState& g, float seconds);

}  // namespace graph
