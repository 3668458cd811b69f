// The link graph's model: the notes of a vault as nodes, with nodes for missing link targets,
// tags and linked files that are not notes as the options ask, the links and tags as edges,
// and a force simulation that lays them out. No window and no drawing: the graph view reads
// the nodes and edges, calls `GraphState::refresh` and `GraphState::step` every frame it shows,
// and writes the options, the pan, the zoom and the dragged node.
//
// Sections:
//   Nodes and options   `Node`, `Edge`, `Options`, the strength curve and the node radius
//   Building            `build`: nodes and edges of a vault under the options, with its memo
//   The state           `GraphState`: the last build, the simulation's temperature, the view's
//                       pan and zoom; `refresh` rebuilds when its inputs change, `step` ticks
//
// All of the simulation's arithmetic is in 32-bit floats, compiled without contracting
// multiplications and additions into one operation, so that a layout comes out the same on
// every machine; the pairwise forces run four pairs at a time with the same results, bit for
// bit, as the plain loop over the pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vault {
class Vault;
struct Doc;
}  // namespace vault

namespace graph {

// ---- Nodes and options

// Nodes beyond this many, in index order, are left out of a build.
inline constexpr std::size_t MAX_NODES = 1500;

enum class NodeKind : std::uint8_t { Note = 0, Unresolved = 1, Tag = 2, Attachment = 3 };

struct Vec2 {
    float x = 0;
    float y = 0;
    bool operator==(const Vec2&) const = default;
};

struct Node {
    // Unique within the graph: a note's or attachment's vault path, "?" and the lower-cased
    // target of a link that names no file, "#" and the tag of a tag.
    std::string id;
    // Drawn under the node: a note's stem, the target as first written, "#" and the tag, an
    // attachment's file name.
    std::string label;
    NodeKind kind = NodeKind::Note;
    Vec2 pos;                      // layout units, the origin at the layout's centre
    Vec2 vel;                      // layout units per step
    std::uint64_t link_count = 0;  // edges touching the node, each counted at both ends
    std::uint64_t degree = 0;      // distinct neighbours, an edge and its reverse counted once
    bool operator==(const Node&) const = default;
};

// From the linking note to what it links, or from a note to its tag; indices into the nodes.
struct Edge {
    std::size_t source = 0;
    std::size_t target = 0;
    bool operator==(const Edge&) const = default;
};

// The user's settings of the graph; never saved.
struct Options {
    // What the graph shows: rebuilding under a change of these may give other nodes.
    std::string filter;  // keeps nodes whose id contains it, trimmed, in any letter case
    unsigned depth = 1;  // link steps from the centre of a local graph
    bool tags = false;
    bool attachments = false;
    bool existing_only = false;  // no nodes for link targets that name no file
    bool orphans = true;         // nodes without edges in the global graph
    // How it is drawn.
    bool arrows = false;
    float text_fade = 0;  // shifts the zoom at which labels fade in
    float node_size = 1;
    float line_width = 1;
    // The forces: `center` and `link` through `strength`, `repel` cubed.
    float center = 0.5187132f;
    float repel = 10;
    float link = 1;
    float distance = 250;  // rest length of a link spring, layout units

    bool operator==(const Options&) const = default;
};

// Whether two option sets give the same nodes and edges: they differ at most in how the graph
// is drawn and in its forces.
bool same_selection(const Options& a, const Options& b);

// A strength setting from 0 to 1 as the force's strength: 0 and 1 stay, and in between it grows
// exponentially, so the low end of a slider has room for weak pulls.
float strength(float setting);

// A node's radius: clamp(3 × √(degree + 1), 8, 30) × scale.
float node_radius(std::uint64_t degree, float scale);

// ---- Building

struct Built {
    std::vector<Node> nodes;  // positions and velocities zero
    std::vector<Edge> edges;
    bool truncated = false;  // more than MAX_NODES passed the filters
    bool operator==(const Built&) const = default;
};

// What builds keep between them, so that a change that leaves the vault and the kinds of node
// asked for alone redoes only the selection, and a keystroke in one note resolves only that
// note's links again. Holding it changes no result; a copy starts empty, as its texts are
// views into its own storage.
class Memo {
public:
    // Every node and edge of the vault under the kinds of node asked for, before any selection:
    // the notes first, in path order, then the other nodes in the order first met. The texts are
    // views into the memo, valid until its next `network`.
    struct Network {
        std::uint64_t version = 0;
        bool tags = false;
        bool attachments = false;
        bool existing_only = false;
        std::size_t note_count = 0;
        std::vector<std::string_view> ids;
        std::vector<std::string_view> labels;
        std::vector<NodeKind> kinds;
        std::vector<std::uint32_t> names;  // of the nodes after the notes, in the memo's table
        std::vector<Edge> edges;
    };

    Memo() = default;
    Memo(const Memo&) {}
    Memo& operator=(const Memo& other);
    Memo(Memo&&) noexcept = default;
    Memo& operator=(Memo&&) noexcept = default;

    const Network& network(const vault::Vault& vault, const Options& options);
    // The lower-cased ids of the last network's nodes, worked out once for each text.
    const std::vector<std::string_view>& lowered_ids();
    // The index of the note at `path` in the last network.
    std::optional<std::size_t> note_index(std::string_view path) const;

private:
    // A link of a note, resolved: to a note by its index, to anything else by its id's number
    // in the table of names.
    struct Target {
        enum class Kind : std::uint8_t { Empty, Note, Other, Missing };
        Kind kind = Kind::Empty;
        std::uint32_t ref = 0;
        std::string raw;  // a missing target as written, the node's label when first met
    };
    struct NoteLinks {
        bool resolved = false;
        std::uint64_t gen = 0;
        std::uint64_t stamp = 0;
        std::vector<Target> targets;      // one per link, in order
        std::vector<std::uint32_t> tags;  // "#" and each tag, in the set's order
    };

    void forget_files(const vault::Vault& vault);
    const NoteLinks& links_of(const vault::Vault& vault, std::size_t note, const vault::Doc& doc);
    std::uint32_t name(std::string text);
    static std::size_t names_in(const NoteLinks& links);

    // What holds while the vault's entry table does: its notes, what each one's links resolve
    // to, and the ids of every other node met, each given a number once.
    bool files_known_ = false;
    std::uint64_t entries_version_ = 0;
    std::vector<std::string> notes_;
    std::vector<NoteLinks> links_;
    std::deque<std::string> names_;
    std::unordered_map<std::string_view, std::uint32_t> name_numbers_;
    std::vector<std::size_t> note_of_name_;  // a name that is also a note's path: its index
    std::size_t name_refs_ = 0;              // uses of names by the notes' links and tags
    std::vector<std::string> lowered_notes_;
    std::deque<std::string> lowered_names_;

    std::optional<Network> network_;
    std::vector<std::string_view> lowered_;  // of `network_`, once asked for
    bool lowered_ready_ = false;
    std::vector<std::uint32_t> node_of_name_;  // while a network is made
};

// The nodes and edges of the vault's graph under `options`, centred on the note `centre` in a
// local graph.
Built build(const vault::Vault& vault, const std::optional<std::string>& centre,
            const Options& options, Memo& memo);

// ---- The state

// The inputs of a build.
struct BuildKey {
    std::uint64_t version = 0;
    std::optional<std::string> centre;
    Options options;
    bool operator==(const BuildKey&) const = default;
};

// The arrays the step works on, kept between steps so that a step allocates nothing.
struct StepScratch {
    std::vector<float> px, py, vx, vy;  // positions and velocities, one entry per node
    std::vector<float> qx, qy;          // position plus velocity, for the collisions
};

struct GraphState {
    std::vector<Node> nodes;  // at most MAX_NODES
    std::vector<Edge> edges;
    Options options;
    std::optional<BuildKey> key;  // none before the first build
    std::optional<std::size_t> drag;
    float alpha = 0;  // the simulation's temperature: forces are scaled by it
    float alpha_target = 0;
    Vec2 pan;         // screen offset of the layout's origin from the view's centre, in points
    float zoom = 0;   // points per layout unit; set by the first fit
    float clock = 0;  // seconds of frame time not yet turned into steps
    bool fit_pending = false;
    bool panel_open = false;
    bool truncated = false;

    Memo memo;
    StepScratch scratch;

    // Rebuilds the nodes and edges when the vault, the centre or the options changed since the
    // last call; otherwise does nothing. A new centre (or the first build) places every node
    // afresh and warms the layout up; any other change keeps the positions and reheats it.
    void refresh(const vault::Vault& vault, const std::optional<std::string>& centre);
    // One tick of the force simulation.
    void step();

private:
    void place(std::vector<Node>& fresh, bool centre_changed) const;
    void reheat();
};

// The first build warms the layout up with this many steps; a graph of `LARGE_GRAPH` nodes or
// more with `LARGE_WARM_UP`.
inline constexpr int WARM_UP = 160;
inline constexpr int LARGE_WARM_UP = 30;
inline constexpr std::size_t LARGE_GRAPH = 300;

}  // namespace graph
