// The note's properties: what the properties panel does to a front matter, free of the window.
// Clicks (a checkbox, a removed item or property) are written at once; typed edits (a value, a
// list item, a new property) are queued while the panel draws and applied after it, each one
// against the note as it was when the user began typing, so that a note replaced from disk in
// the meantime is kept and the typed edit goes to a conflict copy instead of overwriting it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "frontmatter.h"
#include "icons.h"
#include "vault.h"

namespace ui_note {

// [SECTION] Keys of the fields

// The note path, U+0001 and the property key: names a property's typed text, its base snapshot
// and the widget id of its text field or its list's add field.
std::string edit_key(std::string_view note, std::string_view key);
// The note path, U+0002 and "add": names the new property being added.
std::string new_prop_key(std::string_view note);

// One row of the panel. A key that an earlier property already has gets a read-only row keyed
// by its index: edits find a property by its key, so they could only ever reach the first one.
struct PropRow {
    std::size_t index = 0;  // into the parsed list
    bool repeated = false;  // an earlier property has the same key
    std::string id;         // the widget id's text: the edit key, or the index form when repeated
    bool operator==(const PropRow&) const = default;
};

// The rows of `props` in file order; a property with an empty key has none. Linear in the
// number of properties.
std::vector<PropRow> prop_rows(std::string_view note, const std::vector<frontmatter::Prop>& props);

// [SECTION] Kind icon

// The text reads whole as a decimal floating-point number: sign, digits, point, exponent, or
// "inf", "infinity" and "nan" in any case; nothing around it.
bool reads_as_number(std::string_view text);
// The text reads whole as a valid calendar date written "YYYY-MM-DD".
bool reads_as_date(std::string_view text);

icons::Icon prop_icon(std::string_view key, const frontmatter::Value& value);

// [SECTION] Deferred edits

struct SetValue {
    std::string key;
    std::string text;
    bool operator==(const SetValue&) const = default;
};
struct AddItem {
    std::string key;
    std::string item;
    bool operator==(const AddItem&) const = default;
};
struct NewProp {
    frontmatter::Prop prop;
};
using Deferred = std::variant<SetValue, AddItem, NewProp>;

// Applies one edit to the first property with its key; an edit that does not fit (another kind
// of value, an item already listed, a key already present) changes nothing.
void apply_deferred(std::vector<frontmatter::Prop>& props, const Deferred& edit);

// The note as it was when a field gained the focus: the document's generation, which only a
// load from disk moves, and its full text.
struct PropBase {
    std::uint64_t gen = 0;
    std::string text;
};
using PropBases = std::map<std::string, PropBase, std::less<>>;

PropBase take_base(const vault::Vault& vault, std::string_view note);

// How long the refusal of a typed edit shows; a click's refusal shows as long as any other.
inline constexpr double TYPED_REFUSAL_SECONDS = 8;

struct QueuedEdit {
    std::string edit_key;
    Deferred edit;
};

// Applies the queue in order, each edit against its base snapshot when the document changed
// since (the snapshot is used up either way); the refusals' messages, in order. Without a vault
// the edits are dropped.
std::vector<std::string> apply_queue(vault::Vault* vault, std::string_view note,
                                     std::span<const QueuedEdit> queue, PropBases& bases);

// Writes the edited list over the body of the note as the vault holds it now.
vault::Outcome write_direct(vault::Vault& vault, std::string_view note,
                            const std::vector<frontmatter::Prop>& props);

// [SECTION] Typed input

// What an add field's text adds to the list `key`: trimmed; for "tags" and "tag" without its
// leading "#" and with "-" for every space. Nothing when that leaves nothing.
std::optional<std::string> item_to_add(std::string_view key, std::string_view typed);

// The property a committed name adds: trimmed; an empty list for "tags", "aliases" and
// "cssclasses", else an empty text. Nothing for an empty name, one holding ":" or "#", one
// beginning with "[", "{", a double quote or "-", or one the note already has.
std::optional<frontmatter::Prop> new_prop(std::string_view name,
                                          const std::vector<frontmatter::Prop>& props);

inline constexpr std::size_t MAX_PROP_SUGGESTIONS = 8;

// The vault's keys the note lacks that the typed name matches (every key for a blank name), in
// ascending order, at most eight.
std::vector<std::string> prop_suggestions(
    const std::map<std::string, std::size_t, std::less<>>& all_keys,
    const std::vector<frontmatter::Prop>& props, std::string_view typed);

// [SECTION] Chips

// What a click on a list's chip does: the item removed (a click on its remove mark), a wiki
// link followed, the tag searched, or nothing.
struct RemoveItem {
    bool operator==(const RemoveItem&) const = default;
};
struct FollowLink {
    std::string target;  // written before the alias
    bool operator==(const FollowLink&) const = default;
};
struct SearchTag {
    std::string query;
    bool operator==(const SearchTag&) const = default;
};
using ChipClick = std::variant<std::monostate, RemoveItem, FollowLink, SearchTag>;

ChipClick chip_click(std::string_view key, std::string_view item, bool on_remove_mark);

// [SECTION] Kept between frames

using KeyCounts = std::map<std::string, std::size_t, std::less<>>;

// What the panel derives from the note each frame, kept while what it is made from stays: the
// parsed list and its rows by the note and its document's stamp, and across stamps while the
// front-matter block stays the same (typing in the body leaves them alone); the suggestions by
// the typed name, the note and the vault's version (which every change of any note moves).
class PropCache {
public:
    // The properties of `text`, the note's text at `stamp`; without a stamp the block is
    // compared on every call.
    const std::vector<frontmatter::Prop>& props(std::string_view note,
                                                std::optional<std::uint64_t> stamp,
                                                std::string_view text);
    // Of the text last given to `props`: whether it has a front-matter block, and the rows of
    // its list.
    bool has_block() const { return block_.has_value(); }
    const std::vector<PropRow>& rows() const { return rows_; }
    // Moves whenever `props` gives another list than the call before.
    std::uint64_t generation() const { return generation_; }
    // `all_keys` is the vault's key map at `version`; `props` the note's list.
    const std::vector<std::string>& suggestions(const KeyCounts& all_keys, std::uint64_t version,
                                                std::string_view note,
                                                const std::vector<frontmatter::Prop>& props,
                                                std::string_view typed);

private:
    std::string props_note_;
    std::optional<std::uint64_t> props_stamp_;
    std::optional<std::string> block_;
    std::vector<frontmatter::Prop> props_;
    std::vector<PropRow> rows_;
    std::uint64_t generation_ = 0;

    std::string suggested_note_, suggested_for_;
    std::optional<std::uint64_t> suggested_version_;
    std::vector<std::string> suggestions_;
};

}  // namespace ui_note
