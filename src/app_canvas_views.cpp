/*
 * Keeps a canvas board's laid-out texts, parsed document and card lists between frames, and writes
 * its edits back to the vault. `read` takes in the document, `current_lists` rebuilds the cards
 * when they are stale, and `hand_back` writes either one node's bytes or the whole board, as
 * `BoardChanges` allows. After a write `handed` records the new stamp, so the board does not parse
 * its own text again. `BoardTexts` works apart from this: `laid_out` serves the texts of a
 * painting, and `sweep` ends it.
 */
#include "app_canvas_views.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>

#include "gui/widgets/widgets_text.h"

namespace app {

std::size_t BoardTexts::Hash::of(std::string_view text, const gui::FontFamily& family) {
    std::size_t h = std::hash<std::string_view>{}(text);
    const auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    // The kind fills the upper 32 bits and the name id the lower ones, so neither overwrites the
    // other.
    mix(static_cast<std::size_t>(family.kind) << 32 | family.name_id);
    return h;
}

const gui::Galley& BoardTexts::laid_out(gui::Context& ctx, std::string_view text,
                                        const gui::FontId& font, float width) {
    gui::TextEngine& engine = gui::text_engine(ctx);
    const std::uint64_t generation = engine.glyphs_generation();
    const float pixels_per_point = ctx.input().pixels_per_point;
    // New glyphs or another scale make each kept galley wrong. The use counts go to zero with the
    // entries, because `sweep` compares them with what is held.
    if (generation != glyphs_generation_ || pixels_per_point != pixels_per_point_) {
        texts_.clear();
        sizes_ = 0;
        texts_used_ = sizes_used_ = last_texts_used_ = last_sizes_used_ = Uses{};
        glyphs_generation_ = generation;
        pixels_per_point_ = pixels_per_point;
    }
    auto found = texts_.find(Probe{text, font.family});
    if (found == texts_.end()) {
        found =
            texts_.emplace(Key{std::string(text), font.family}, Kept{.painting = painting_}).first;
        // Counted by hand: the new entry already bears this painting's number, so `use` would skip
        // it.
        ++texts_used_.now;
    } else {
        use(found->second.painting, texts_used_);
    }
    Kept& kept = found->second;
    bool lay_out = false;
    Sized& sized = sized_for(kept, font.size, width, lay_out);
    if (!lay_out) return sized.text.galley();
    job_.text.assign(text);
    job_.sections.resize(1);
    job_.sections[0] = {0.0f, {0, text.size()}, gui::TextFormat::simple(font)};
    job_.wrap = gui::TextWrapping{.max_width = width};
    return sized.text.layout(engine.fonts(), job_, pixels_per_point);
}

BoardTexts::Sized& BoardTexts::sized_for(Kept& kept, float size, float width, bool& lay_out) {
    Sized* spare = nullptr;
    for (const std::unique_ptr<Sized>& sized : kept.sized) {
        if (sized->size == size && sized->width == width) {
            use(sized->painting, sizes_used_);
            return *sized;
        }
        // A slot this painting has not used may be overwritten, so zooming reuses slots instead of
        // adding one per size. Slots already used stay, since their galleys may still be
        // referenced. The search goes on, as an exact match may follow.
        if (sized->painting != painting_ && spare == nullptr) spare = sized.get();
    }
    lay_out = true;
    if (spare == nullptr) {
        spare = kept.sized.emplace_back(std::make_unique<Sized>()).get();
        spare->painting = painting_;
        ++sizes_;
        ++sizes_used_.now;
    } else {
        use(spare->painting, sizes_used_);
    }
    spare->size = size;
    spare->width = width;
    return *spare;
}

// Counts an entry once per painting, however often it is drawn; `again` counts those the painting
// before used too.
void BoardTexts::use(std::uint64_t& painting, Uses& uses) const {
    if (painting == painting_) return;
    ++uses.now;
    if (painting + 1 == painting_) ++uses.again;
    painting = painting_;
}

void BoardTexts::sweep() {
    // Kept: what this painting used, and what the one before used that this one did not.
    const auto staying = [](Uses now, Uses last) { return now.now + last.now - now.again; };
    // With 10 entries used now, 9 last time and 7 of them in both, 12 may stay. If exactly 12 are
    // held there is nothing to drop, and the walk is skipped.
    if (texts_.size() != staying(texts_used_, last_texts_used_) ||
        sizes_ != staying(sizes_used_, last_sizes_used_)) {
        // What only the painting before used stays for one more: a wheel turned back and forth
        // shows again the cards the last notch hid.
        const auto gone = [&](std::uint64_t painting) { return painting + 1 < painting_; };
        for (auto entry = texts_.begin(); entry != texts_.end();) {
            Kept& kept = entry->second;
            if (gone(kept.painting)) {
                // Subtracted before the erase, which destroys the slots being counted.
                sizes_ -= kept.sized.size();
                entry = texts_.erase(entry);
                continue;
            }
            sizes_ -= std::erase_if(kept.sized, [&](const std::unique_ptr<Sized>& sized) {
                return gone(sized->painting);
            });
            ++entry;
        }
    }
    ++painting_;
    last_texts_used_ = std::exchange(texts_used_, Uses{});
    last_sizes_used_ = std::exchange(sizes_used_, Uses{});
}

void BoardChanges::one_node(std::string_view id, Reach reach) {
    if (reach_ == Reach::Nothing) {
        node_.assign(id);
        reach_ = reach;
    } else if (reach_ != Reach::Document) {
        // A second change to the same node keeps the larger reach; one to another node widens it
        // to the document, from which it never narrows.
        reach_ = node_ == id ? std::max(reach_, reach) : Reach::Document;
    }
}

void CanvasBoard::read(const vault::Doc& doc) {
    const Seen now{doc.gen, doc.stamp};
    if (!state.doc.is_null() && seen == now) return;
    // A new stamp over identical text keeps the parsed state, lists and spans; just `seen` moves.
    if (state.doc.is_null() || state.source != doc.text) {
        state.read(doc.text);
        lists_stale = true;
        node_spans.reset();
    }
    seen = now;
}

const canvas_view::Lists& CanvasBoard::current_lists() {
    if (lists_stale) {
        lists.refresh(state.doc);
        lists_stale = false;
        ++lists_version;
        ++content_version;
    }
    return lists;
}

std::uint64_t CanvasBoard::version_of_others(const vault::Vault& vault) const {
    // While the vault's version is still that of the board's last write, nothing else has changed,
    // so the version before that write is given.
    const std::uint64_t now = vault.version();
    return now == written_version ? others_version : now;
}

bool CanvasBoard::shows_file(std::string_view path) {
    if (!shows_file_ || shows_file_->content_version != content_version) {
        const bool shows = std::ranges::any_of(lists.cards, [&](const canvas_view::Card& card) {
            return card.kind == canvas_view::CardKind::File && card.payload == path;
        });
        shows_file_ = ShowsFile{content_version, shows};
    }
    return shows_file_->shows;
}

vault::Outcome CanvasBoard::hand_back(vault::Vault& vault, std::string_view path,
                                      const BoardChanges& changes) {
    if (const auto index = node_written_alone(changes)) {
        return hand_back_node(vault, path, *index, changes.reach());
    }
    return hand_back(vault, path);
}

std::optional<std::size_t> CanvasBoard::node_written_alone(const BoardChanges& changes) const {
    using Reach = BoardChanges::Reach;
    if (changes.reach() != Reach::NodeGeometry && changes.reach() != Reach::Node) return {};
    // Without spans there are no byte positions to replace, and stale lists may no longer match
    // the nodes by index.
    if (!node_spans || lists_stale || !state.doc.is_object()) return {};
    // The lists stand for the nodes as the frame began, one card per element, and the frame
    // changed members of one node only: its first card is the node it changed.
    const auto card = lists.first_card.find(changes.node_id());
    if (card == lists.first_card.end()) return {};
    const auto nodes = state.doc.find("nodes");
    if (nodes == state.doc.end() || !nodes->is_array()) return {};
    const std::size_t index = card->second;
    if (index >= nodes->size() || index >= node_spans->size() ||
        canvas::s((*nodes)[index], "id") != changes.node_id()) {
        return {};
    }
    return index;
}

vault::Outcome CanvasBoard::hand_back_node(vault::Vault& vault, std::string_view path,
                                           std::size_t index, BoardChanges::Reach reach) {
    const vault::Doc* doc = vault.doc(path);
    // The spans describe the text the board last saw; if the document has moved on, they could cut
    // into other bytes, so the whole board is written.
    if (doc == nullptr || !seen || seen->stamp != doc->stamp) return hand_back(vault, path);
    const canvas::Json& node = state.doc["nodes"][index];
    const std::string bytes = canvas::serialize_node(node);
    canvas::ByteSpan& span = (*node_spans)[index];
    const vault::Splice splice{
        .stamp = doc->stamp, .start = span.start, .removed = span.size, .inserted = bytes};
    // `source` receives the same replacement as the vault, so the spans stay true for the next
    // edit.
    state.source.replace(span.start, span.size, bytes);
    const std::size_t old_size = span.size;
    span.size = bytes.size();
    for (std::size_t after = index + 1; after < node_spans->size(); ++after) {
        canvas::ByteSpan& later = (*node_spans)[after];
        // A later node at 500, after one that grew from 80 to 95 bytes, moves to 515.
        later.start = later.start - old_size + bytes.size();
    }
    if (reach == BoardChanges::Reach::NodeGeometry) {
        // A moved card needs just its rectangle, so `content_version` stays and `shows_file` need
        // not scan again.
        lists.cards[index].rect = canvas::node_rect(node);
        ++lists_version;
    } else {
        lists_stale = true;
    }
    const std::uint64_t before = vault.version();
    return handed(vault, path, before, vault.set_text(path, splice));
}

vault::Outcome CanvasBoard::hand_back(vault::Vault& vault, std::string_view path) {
    canvas::Written written = canvas::serialize_with_nodes(state.doc);
    // Copied here because the text itself is moved into the vault below.
    state.source = written.text;
    node_spans = std::move(written.nodes);
    lists_stale = true;
    const std::uint64_t before = vault.version();
    return handed(vault, path, before, vault.set_text(path, std::move(written.text)));
}

vault::Outcome CanvasBoard::handed(vault::Vault& vault, std::string_view path, std::uint64_t before,
                                   vault::Outcome refused) {
    if (refused) {
        // The vault still holds the old text while the state holds the refused edit. Forgetting
        // `seen` makes the next `read` compare the texts, and parse the vault's again if they
        // differ.
        seen.reset();
        node_spans.reset();
        return refused;
    }
    // Runs of own writes keep the first starting point: from 10, writes to 11 and 12 leave
    // `others_version` at 10, and a foreign edit to 13 then shows as 13.
    if (before != written_version) others_version = before;
    written_version = vault.version();
    const vault::Doc* written = vault.doc(path);
    seen = Seen{written->gen, written->stamp};
    return std::nullopt;
}

}  // namespace app
