// The link graph's building and its refresh; the step is in graph_step.cpp.
//
// Sections:
//   Options        which options change the nodes, the strength curve, the radius
//   The network    every node and edge of the vault under the kinds asked for (memoised)
//   Selection      the centre's neighbourhood, orphans, the filter, the node limit
//   Refresh        when to build, where new nodes go, the temperature
#include "graph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "platform/unicode.h"
#include "vault.h"

namespace graph {

// ---- Options

bool same_selection(const Options& a, const Options& b) {
    // Whatever decides which nodes or edges `build` yields must be compared here, since `refresh`
    // keeps the old ones when this returns true. The filter is compared as typed, so a trailing
    // space counts as a change although the selection trims it; that costs a rebuild, not a wrong
    // graph.
    return a.filter == b.filter && a.depth == b.depth && a.tags == b.tags &&
           a.attachments == b.attachments && a.existing_only == b.existing_only &&
           a.orphans == b.orphans;
}

// Subtracting 0.01 and dividing by 0.99 pins the ends to exactly 0 and 1. A setting of 0.5 gives
// (0.1 - 0.01) / 0.99, about 0.09.
float strength(float setting) {
    return (std::pow(0.01f, 1.0f - setting) - 0.01f) / 0.99f;
}

// Up to 6 neighbours the lower bound of 8 holds (3 × √7 is about 7.9), and from 99 on the upper
// one of 30. The scale is applied after the clamp, so it moves both bounds too.
float node_radius(std::uint64_t degree, float scale) {
    const float base = 3.0f * std::sqrt(static_cast<float>(degree + 1));
    return std::clamp(base, 8.0f, 30.0f) * scale;
}

// ---- The network

namespace {

// Stands both for a name that has no node yet and for a node that no source has linked yet.
constexpr std::uint32_t NONE = UINT32_MAX;

// An unordered pair of nodes as one number, for the set that tells whether it was met before.
std::uint64_t pair_key(std::size_t a, std::size_t b) {
    // The smaller index fills the upper half, so (5, 3) and (3, 5) give the same number. Both
    // indices must fit in 32 bits, or two pairs could share a key.
    return (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
}

std::string_view file_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A binary search, so `sorted` must be in byte order. The lower bound is merely the first entry
// not less than `path`, hence the test for equality.
std::optional<std::size_t> index_in(const std::vector<std::string>& sorted, std::string_view path) {
    const auto found = std::ranges::lower_bound(sorted, path, std::less<>{});
    if (found == sorted.end() || *found != path) return std::nullopt;
    return static_cast<std::size_t>(found - sorted.begin());
}

}  // namespace

// Counts uses, not distinct names: two links to the same missing target count twice. Note targets
// are left out because their `ref` is a note index, not a number in the table of names.
std::size_t Memo::names_in(const NoteLinks& links) {
    return links.tags.size() +
           static_cast<std::size_t>(std::ranges::count_if(links.targets, [](const Target& target) {
               return target.kind == Target::Kind::Missing || target.kind == Target::Kind::Other;
           }));
}

// The assigned temporary selects the move assignment, so this does not call itself. Assigning a
// memo to itself keeps its contents.
Memo& Memo::operator=(const Memo& other) {
    if (this != &other) *this = Memo();
    return *this;
}

// Everything here goes together: the link records hold note indices and name numbers, which mean
// nothing once either table is replaced. The fresh records are unresolved, so every note's links
// are resolved again. The current network still views the old texts, so a new one must be made
// before it is read.
void Memo::forget_files(const vault::Vault& vault) {
    files_known_ = true;
    entries_version_ = vault.entries_version();
    notes_ = vault.markdown_files();  // the entry table's order: by bytes
    links_.assign(notes_.size(), {});
    names_.clear();
    name_numbers_.clear();
    note_of_name_.clear();
    name_refs_ = 0;
    lowered_notes_.clear();
    lowered_names_.clear();
}

// Equal texts get the same number, which stays valid until `forget_files`.
std::uint32_t Memo::name(std::string text) {
    const auto found = name_numbers_.find(text);
    if (found != name_numbers_.end()) return found->second;
    const auto number = static_cast<std::uint32_t>(names_.size());
    // The map's key must view the stored copy, not the parameter. A deque does not move its
    // elements when it grows at the end, so these views and those in a network stay valid while
    // names are added.
    const std::string& stored = names_.emplace_back(std::move(text));
    name_numbers_.emplace(stored, number);
    // Ids of every kind share one space: a missing target spelt like a note's path is that note.
    note_of_name_.push_back(index_in(notes_, stored).value_or(SIZE_MAX));
    return number;
}

const Memo::NoteLinks& Memo::links_of(const vault::Vault& vault, std::size_t note,
                                      const vault::Doc& doc) {
    NoteLinks& record = links_[note];
    if (record.resolved && record.gen == doc.gen && record.stamp == doc.stamp) return record;
    // The old record's uses are taken off before it is overwritten, and the new ones added at the
    // end, which keeps `name_refs_` the exact total over all records. A record never resolved is
    // empty and takes off nothing.
    name_refs_ -= names_in(record);
    record = NoteLinks{.resolved = true, .gen = doc.gen, .stamp = doc.stamp};
    const std::string& path = notes_[note];
    record.targets.reserve(doc.meta.links.size());
    for (const vault::Link& link : doc.meta.links) {
        Target& target = record.targets.emplace_back();
        // An empty target keeps its place in the list with kind `Empty`, and the network skips it.
        if (link.target.empty()) continue;
        const std::optional<std::string> resolved = vault.resolve(link.target, path);
        if (!resolved) {
            target.kind = Target::Kind::Missing;
            // Lower-casing makes links to missing "Foo" and "foo" share one node, while `raw`
            // keeps the spelling for the label.
            target.ref = name("?" + platform::unicode::to_lower(link.target));
            target.raw = link.target;
        } else if (const auto found = index_in(notes_, *resolved)) {
            target.kind = Target::Kind::Note;
            target.ref = static_cast<std::uint32_t>(*found);
        } else {
            target.kind = Target::Kind::Other;
            target.ref = name(*resolved);
        }
    }
    for (const std::string& tag : doc.meta.tags) record.tags.push_back(name("#" + tag));
    name_refs_ += names_in(record);
    return record;
}

namespace {

// Lays the network out node by node: a node met again keeps its index, kind and first label.
class NetworkBuilder {
public:
    NetworkBuilder(Memo::Network& network, std::vector<std::uint32_t>& node_of_name,
                   const std::deque<std::string>& names,
                   const std::vector<std::size_t>& note_of_name)
        : network_(network),
          node_of_name_(node_of_name),
          names_(names),
          note_of_name_(note_of_name) {}

    // Must run for every note, in path order, before any call of `other`: note indices are then
    // used directly as node indices.
    void note(std::string_view path) {
        network_.ids.push_back(path);
        network_.labels.push_back(vault::stem(path));
        network_.kinds.push_back(NodeKind::Note);
        linked_from_.push_back(NONE);
    }

    std::size_t other(std::uint32_t name, std::string_view label, NodeKind kind) {
        if (note_of_name_[name] != SIZE_MAX) return note_of_name_[name];
        // Resolving a note's links can add names after this table was sized, so it is extended
        // here to cover them.
        if (name >= node_of_name_.size()) node_of_name_.resize(names_.size(), NONE);
        std::uint32_t& node = node_of_name_[name];
        if (node == NONE) {
            node = static_cast<std::uint32_t>(network_.ids.size());
            network_.ids.push_back(names_[name]);
            network_.labels.push_back(label);
            network_.kinds.push_back(kind);
            network_.names.push_back(name);
            linked_from_.push_back(NONE);
        }
        return node;
    }

    // A note linking itself gets no edge, and a pair already linked no second one. A note's
    // edges are made one after another, so the last source that linked each node tells.
    void link(std::size_t source, std::size_t target) {
        // A note that links 5, 7 and 5 again gets two edges, as the third call finds itself
        // recorded at 5. A link back from 5 is a separate edge, since its source differs.
        if (source == target || linked_from_[target] == source) return;
        linked_from_[target] = static_cast<std::uint32_t>(source);
        network_.edges.push_back({source, target});
    }

    void tag(std::size_t note, std::size_t tag) { network_.edges.push_back({note, tag}); }

private:
    Memo::Network& network_;
    std::vector<std::uint32_t>& node_of_name_;
    const std::deque<std::string>& names_;
    const std::vector<std::size_t>& note_of_name_;
    // Runs parallel to the network's ids, so each node added must add an entry here.
    std::vector<std::uint32_t> linked_from_;
};

}  // namespace

const Memo::Network& Memo::network(const vault::Vault& vault, const Options& options) {
    // Filter, depth and orphans are not compared, because they act only in the selection made from
    // this network.
    if (network_ && network_->version == vault.version() && network_->tags == options.tags &&
        network_->attachments == options.attachments &&
        network_->existing_only == options.existing_only) {
        return *network_;
    }
    // What a link resolves to changes only with its note's text or with the files of the vault.
    // Names that no note uses any longer (typing a link names a new one at each keystroke) are
    // let go once they far outnumber the uses of names.
    if (!files_known_ || entries_version_ != vault.entries_version() ||
        names_.size() > 2 * name_refs_ + 4096) {
        // With 1000 uses in the notes, the names are dropped once there are more than 6096. The
        // fixed part keeps a small vault from starting over every few keystrokes.
        forget_files(vault);
    }
    lowered_ready_ = false;
    Network& network = network_.emplace();
    network.version = vault.version();
    network.tags = options.tags;
    network.attachments = options.attachments;
    network.existing_only = options.existing_only;
    network.note_count = notes_.size();

    node_of_name_.assign(names_.size(), NONE);
    NetworkBuilder builder(network, node_of_name_, names_, note_of_name_);
    for (const std::string& path : notes_) builder.note(path);
    for (std::size_t source = 0; source < notes_.size(); ++source) {
        const vault::Doc* doc = vault.doc(notes_[source]);
        // A note without a document stays in the graph as a node and can still be linked to, but
        // has no outgoing edges.
        if (!doc) continue;
        const NoteLinks& links = links_of(vault, source, *doc);
        for (const Target& target : links.targets) {
            switch (target.kind) {
                case Target::Kind::Empty:
                    break;
                case Target::Kind::Missing:
                    // The options are applied here and not while resolving, so switching one lays
                    // the network out again without resolving unchanged notes.
                    if (!options.existing_only) {
                        builder.link(source,
                                     builder.other(target.ref, target.raw, NodeKind::Unresolved));
                    }
                    break;
                case Target::Kind::Note:
                    builder.link(source, target.ref);
                    break;
                case Target::Kind::Other:
                    if (options.attachments) {
                        builder.link(source,
                                     builder.other(target.ref, file_name(names_[target.ref]),
                                                   NodeKind::Attachment));
                    }
                    break;
            }
        }
        if (options.tags) {
            for (const std::uint32_t tag : links.tags) {
                builder.tag(source, builder.other(tag, names_[tag], NodeKind::Tag));
            }
        }
    }
    return network;
}

const std::vector<std::string_view>& Memo::lowered_ids() {
    if (lowered_ready_ || !network_) return lowered_;
    if (lowered_notes_.size() != notes_.size()) {
        lowered_notes_.clear();
        for (const std::string& path : notes_) {
            lowered_notes_.push_back(platform::unicode::to_lower(path));
        }
    }
    // Only names added since the last call are lowered. The table covers all names, even those
    // without a node under the present options, so that a name's number indexes it directly.
    while (lowered_names_.size() < names_.size()) {
        lowered_names_.push_back(platform::unicode::to_lower(names_[lowered_names_.size()]));
    }
    // Notes first, then the other nodes in the order they were added, so that entry i belongs to
    // node i of the network.
    lowered_.assign(lowered_notes_.begin(), lowered_notes_.end());
    for (const std::uint32_t name : network_->names) lowered_.push_back(lowered_names_[name]);
    lowered_ready_ = true;
    return lowered_;
}

std::optional<std::size_t> Memo::note_index(std::string_view path) const {
    return index_in(notes_, path);
}

// ---- Selection

namespace {

// Adds the neighbours of the selection, in either direction, `steps` times over; stops early
// once a step adds nothing, as every later one would add nothing too.
void widen(std::vector<char>& selected, const std::vector<Edge>& edges, unsigned steps) {
    std::vector<char> before;
    for (unsigned step = 0; step < steps; ++step) {
        // Each step reads from a copy so that it spreads by one link only. With edges 0-1 and 1-2,
        // one step from 0 selects 1; reading the live array would reach 2 as well.
        before = selected;
        for (const Edge& edge : edges) {
            if (before[edge.source]) selected[edge.target] = 1;
            if (before[edge.target]) selected[edge.source] = 1;
        }
        if (selected == before) return;
    }
}

std::vector<char> select(const Memo::Network& network, Memo& memo,
                         const std::optional<std::string>& centre, const Options& options) {
    const std::size_t count = network.ids.size();
    // A local graph starts from nothing, so a centre that is not a known note gives an empty
    // graph.
    std::vector<char> selected(count, centre ? 0 : 1);
    if (centre) {
        if (const auto note = memo.note_index(*centre)) {
            selected[*note] = 1;
            // A depth of 0 is treated as 1.
            widen(selected, network.edges, std::max(options.depth, 1u));
        }
    }
    std::vector<std::uint32_t> edges_within(count, 0);
    for (const Edge& edge : network.edges) {
        if (selected[edge.source] && selected[edge.target]) {
            ++edges_within[edge.source];
            ++edges_within[edge.target];
        }
    }
    // Runs before the filter, so a node whose neighbours are all filtered away still shows,
    // although orphans are hidden.
    if (!centre && !options.orphans) {
        for (std::size_t i = 0; i < count; ++i) {
            if (edges_within[i] == 0) selected[i] = 0;
        }
    }
    const std::string filter = platform::unicode::to_lower(platform::unicode::trim(options.filter));
    if (!filter.empty()) {
        const std::vector<std::string_view>& lowered = memo.lowered_ids();
        for (std::size_t i = 0; i < count; ++i) {
            // The match is against the id, so a folder name in a note's path matches too. In a
            // local graph this can remove the centre itself.
            if (lowered[i].find(filter) == std::string_view::npos) selected[i] = 0;
        }
    }
    return selected;
}

}  // namespace

Built build(const vault::Vault& vault, const std::optional<std::string>& centre,
            const Options& options, Memo& memo) {
    const Memo::Network& network = memo.network(vault, options);
    const std::vector<char> selected = select(network, memo, centre, options);

    constexpr std::size_t LEFT_OUT = SIZE_MAX;
    // Maps network indices to those of the build: if only nodes 0 and 3 are selected, they become
    // 0 and 1.
    std::vector<std::size_t> new_index(network.ids.size(), LEFT_OUT);
    Built built;
    std::size_t selected_count = 0;
    for (std::size_t i = 0; i < network.ids.size(); ++i) {
        if (!selected[i]) continue;
        ++selected_count;
        // Counting goes on past the limit, so exactly MAX_NODES selected nodes are not reported as
        // truncated, but one more is.
        if (built.nodes.size() == MAX_NODES) continue;
        new_index[i] = built.nodes.size();
        built.nodes.push_back(Node{.id = std::string(network.ids[i]),
                                   .label = std::string(network.labels[i]),
                                   .kind = network.kinds[i]});
    }
    built.truncated = selected_count > MAX_NODES;

    std::unordered_set<std::uint64_t> neighbours;
    for (const Edge& edge : network.edges) {
        const std::size_t source = new_index[edge.source];
        const std::size_t target = new_index[edge.target];
        if (source == LEFT_OUT || target == LEFT_OUT) continue;
        built.edges.push_back({source, target});
        ++built.nodes[source].link_count;
        ++built.nodes[target].link_count;
        // Notes that link each other have two edges: each gets a link count of 2 but a degree of
        // 1.
        if (neighbours.insert(pair_key(source, target)).second) {
            ++built.nodes[source].degree;
            ++built.nodes[target].degree;
        }
    }
    return built;
}

// ---- Refresh

namespace {

constexpr float REHEAT = 0.3f;

// The sunflower spiral: evenly spread, and the same for the same index every time.
Vec2 spiral(std::size_t index) {
    const float angle = static_cast<float>(index) * 2.399963f;
    // Adding 1 puts the first node 30 units from the origin instead of on it; index 3 lies at 60.
    const float radius = 30.0f * std::sqrt(static_cast<float>(index + 1));
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

}  // namespace

// The map's keys view the ids in `nodes`, so this must run before `nodes` is replaced. Nodes are
// matched by id because a rebuild can shift their indices.
void GraphState::place(std::vector<Node>& fresh, bool centre_changed) const {
    std::unordered_map<std::string_view, Vec2> kept;
    if (!centre_changed) {
        for (const Node& node : nodes) kept.emplace(node.id, node.pos);
    }
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const auto found = kept.find(fresh[i].id);
        fresh[i].pos = found != kept.end() ? found->second : spiral(i);
    }
}

void GraphState::reheat() {
    // Raises the temperature but never lowers it: 0.1 becomes 0.3, and 0.8 stays.
    alpha = std::max(alpha, REHEAT);
    alpha_target = 0;
}

void GraphState::refresh(const vault::Vault& vault, const std::optional<std::string>& centre) {
    BuildKey fresh{.version = vault.version(), .centre = centre, .options = options};
    if (key && *key == fresh) return;
    const bool first = !key;
    // False on the first build, which is why `first` is tested beside it below.
    const bool centre_changed = key && key->centre != centre;

    // Only how the graph is drawn or pushed changed: the nodes and edges would come out the
    // same, so the state becomes what a rebuild leaves without building anything.
    if (key && !centre_changed && key->version == fresh.version &&
        same_selection(key->options, options)) {
        for (Node& node : nodes) node.vel = {};
        // Without storing the new key, this branch would run again at every call and keep the
        // layout from cooling.
        key = std::move(fresh);
        drag.reset();
        reheat();
        return;
    }

    Built built = build(vault, centre, options, memo);
    place(built.nodes, centre_changed);
    nodes = std::move(built.nodes);
    edges = std::move(built.edges);
    truncated = built.truncated;
    key = std::move(fresh);
    // The dragged node is held by index, which may name another node after a rebuild.
    drag.reset();

    if (first || centre_changed) {
        alpha = 1;
        alpha_target = 0;
        fit_pending = true;
        pan = {};
        // 299 nodes get 160 steps and 300 get 30; all of them run within this call.
        const int warm_up = nodes.size() < LARGE_GRAPH ? WARM_UP : LARGE_WARM_UP;
        for (int i = 0; i < warm_up; ++i) step();
    } else {
        reheat();
    }
}

}  // namespace graph
