/*
 * Turns what the properties panel collects, typed text and clicks, into changes of a note's parsed
 * front matter and writes them to the vault. `PropCache` gives each frame its list and rows,
 * reparsing only when the note or its block differs. Typed input passes through `item_to_add` or
 * `new_prop`, waits in a queue and reaches the vault through `apply_queue`, which parses, edits,
 * composes and stores once per edit. Clicks arrive as an already edited list and go through
 * `write_direct`. `take_base` must run when a field gains the focus, or `apply_queue` cannot tell
 * that the note changed during typing.
 */
#include "ui_note_props.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

#include "search.h"

namespace ui_note {

namespace {

constexpr std::string_view BLANKS = " \t\r\n\v\f";

// The result is a view into `text`, so it lives only as long as the caller's buffer.
std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(BLANKS);
    // Without this return, `substr` would be called with `npos` and throw.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

// Folds only `text`, and only ASCII letters, so `lower` must already be in lower case. Lengths
// must match too: "info" is not "inf".
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    return std::ranges::equal(text, lower, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_tag_key(std::string_view key) {
    return key == "tags" || key == "tag";
}

bool has_key(const std::vector<frontmatter::Prop>& props, std::string_view key) {
    return std::ranges::any_of(props, [&](const frontmatter::Prop& p) { return p.key == key; });
}

// The pointer goes into the vector and is invalid once the vector grows or loses an element before
// it.
frontmatter::Prop* first_with_key(std::vector<frontmatter::Prop>& props, std::string_view key) {
    const auto found =
        std::ranges::find_if(props, [&](const frontmatter::Prop& p) { return p.key == key; });
    return found == props.end() ? nullptr : &*found;
}

// A fixed-width run of digits as a number, or nothing.
std::optional<int> digits(std::string_view text) {
    // Checked first because `from_chars` accepts a leading minus and stops quietly at a stray
    // character: "-1" or "1x" would pass as numbers.
    if (text.empty() || !std::ranges::all_of(text, is_digit)) return std::nullopt;
    int value = 0;
    // The result needs no check: the callers pass two or four digits, which fit an `int`.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

std::string edit_key(std::string_view note, std::string_view key) {
    return fmt::format("{}\x01{}", note, key);
}

std::string new_prop_key(std::string_view note) {
    // The literal is in two pieces because "a" and "d" are hex digits, which `\x02` would
    // otherwise take into its escape.
    return fmt::format(
        "{}\x02"
        "add",
        note);
}

// Keys "a", "", "b", "a" give three rows with the indexes 0, 2 and 3, the last one repeated. A
// row's position can therefore differ from its `index`, and only `index` may be used on `props`.
std::vector<PropRow> prop_rows(std::string_view note, const std::vector<frontmatter::Prop>& props) {
    std::vector<PropRow> rows;
    rows.reserve(props.size());
    // Holds views of the keys in `props`, which stays unchanged while the rows are built.
    std::unordered_set<std::string_view> seen;
    seen.reserve(props.size());
    for (std::size_t i = 0; i < props.size(); ++i) {
        const std::string& key = props[i].key;
        if (key.empty()) continue;
        const bool repeated = !seen.insert(key).second;
        rows.push_back({.index = i,
                        .repeated = repeated,
                        .id = repeated ? fmt::format("{}\x03{}", edit_key(note, key), i)
                                       : edit_key(note, key)});
    }
    return rows;
}

bool reads_as_number(std::string_view text) {
    std::string_view rest = text;
    // `from_chars` refuses a leading "+", so one sign is taken off here.
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
    if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity") ||
        equals_ignoring_case(rest, "nan")) {
        return true;
    }
    // `from_chars` alone would also take "nan(...)" and a second sign: only a digit or a point
    // may begin the decimal form.
    if (rest.empty() || !(is_digit(rest.front()) || rest.front() == '.')) return false;
    double value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // The whole text must be consumed, so "5 kg" fails at its space. "1e999" is too large for a
    // double but still written as a number, hence the range error counts as a match.
    return end == rest.data() + rest.size() &&
           (error == std::errc() || error == std::errc::result_out_of_range);
}

bool reads_as_date(std::string_view text) {
    // The length test comes first, so that the indexing and the `substr` calls below stay in
    // range.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const auto year = digits(text.substr(0, 4));
    const auto month = digits(text.substr(5, 2));
    const auto day = digits(text.substr(8, 2));
    if (!year || !month || !day) return false;
    // `ok` knows month lengths and leap years: "2024-02-29" passes, "2023-02-29" and "2024-13-01"
    // do not.
    return std::chrono::year_month_day(std::chrono::year(*year),
                                       std::chrono::month(unsigned(*month)),
                                       std::chrono::day(unsigned(*day)))
        .ok();
}

// The key is tested before the kind of value, so "tags" keeps its tag icon even when it holds
// plain text.
icons::Icon prop_icon(std::string_view key, const frontmatter::Value& value) {
    if (is_tag_key(key)) return icons::Icon::Tag;
    if (std::holds_alternative<frontmatter::List>(value)) return icons::Icon::BulletList;
    if (std::holds_alternative<frontmatter::Bool>(value)) return icons::Icon::CheckSquare;
    if (std::holds_alternative<frontmatter::Opaque>(value)) return icons::Icon::Lines;
    // `std::get` throws for any other kind, so the other kinds must have returned above.
    const std::string& text = std::get<frontmatter::Text>(value).text;
    if (!text.empty() && reads_as_number(text)) return icons::Icon::Hash;
    if (reads_as_date(text)) return icons::Icon::Calendar;
    return icons::Icon::Lines;
}

void apply_deferred(std::vector<frontmatter::Prop>& props, const Deferred& edit) {
    if (const auto* set = std::get_if<SetValue>(&edit)) {
        frontmatter::Prop* prop = first_with_key(props, set->key);
        if (!prop) return;
        auto* text = std::get_if<frontmatter::Text>(&prop->value);
        if (!text) return;
        text->text = set->text;
        prop->modified = true;
    } else if (const auto* add = std::get_if<AddItem>(&edit)) {
        frontmatter::Prop* prop = first_with_key(props, add->key);
        if (!prop) return;
        auto* list = std::get_if<frontmatter::List>(&prop->value);
        // Returning before `modified` is set leaves the property marked as it was when nothing is
        // added.
        if (!list || std::ranges::find(list->items, add->item) != list->items.end()) return;
        list->items.push_back(add->item);
        prop->modified = true;
    } else {
        const frontmatter::Prop& prop = std::get<NewProp>(edit).prop;
        // Tested again although `new_prop` did so, because this list may come from another text
        // than the one drawn.
        if (!has_key(props, prop.key)) props.push_back(prop);
    }
}

PropBase take_base(const vault::Vault& vault, std::string_view note) {
    // The text is copied, so the snapshot stays as it is when the vault's text changes. A note
    // without text gives an empty one.
    return {.gen = vault.gen(note), .text = std::string(vault.text(note).value_or(""))};
}

std::vector<std::string> apply_queue(vault::Vault* vault, std::string_view note,
                                     std::span<const QueuedEdit> queue, PropBases& bases) {
    std::vector<std::string> refusals;
    for (const QueuedEdit& queued : queue) {
        std::optional<PropBase> base;
        // The base is taken out before anything can skip the edit, so it cannot be reused by a
        // later one. A second edit queued under the same key finds no base and runs against the
        // current text.
        if (const auto found = bases.find(queued.edit_key); found != bases.end()) {
            base = std::move(found->second);
            bases.erase(found);
        }
        if (!vault) continue;
        // Read anew for each edit, so that a later one starts from what the vault holds after the
        // earlier ones.
        const std::uint64_t current = vault->gen(note);
        // With a base at generation 3 and the vault now at 4, the edit is made on the base's text
        // and handed over with 3. With both at 3, the current text is used, which keeps changes
        // made in the editor since the focus.
        const bool changed_meanwhile = base && base->gen != current;
        const std::string text =
            changed_meanwhile ? base->text : std::string(vault->text(note).value_or(""));
        // Must be the generation of the text chosen above, since the vault is told which state the
        // edit was built on.
        const std::uint64_t against = changed_meanwhile ? base->gen : current;
        const frontmatter::Split split = frontmatter::split(text);
        std::vector<frontmatter::Prop> props =
            split.front ? frontmatter::parse(*split.front) : std::vector<frontmatter::Prop>{};
        apply_deferred(props, queued.edit);
        auto composed = frontmatter::compose(props, split.body);
        if (!composed) {
            // Only this edit is given up; the rest of the queue still runs.
            refusals.push_back(std::move(composed.error()));
            continue;
        }
        if (auto refused = vault->set_text_based(note, std::move(*composed), against)) {
            refusals.push_back(std::move(*refused));
        }
    }
    return refusals;
}

// The front matter is composed from `props` alone, so `props` must be the full list, not just the
// changed properties. No base is compared here.
vault::Outcome write_direct(vault::Vault& vault, std::string_view note,
                            const std::vector<frontmatter::Prop>& props) {
    const std::string text(vault.text(note).value_or(""));
    auto composed = frontmatter::compose(props, frontmatter::split(text).body);
    if (!composed) return composed.error();
    return vault.set_text(note, std::move(*composed));
}

std::optional<std::string> item_to_add(std::string_view key, std::string_view typed) {
    std::string_view item = trim(typed);
    // Other lists keep "#" and inner spaces as typed. For a tag, " ##my tag " becomes "my-tag",
    // and "#" alone gives nothing.
    if (!is_tag_key(key)) return item.empty() ? std::nullopt : std::optional(std::string(item));
    while (!item.empty() && item.front() == '#') item.remove_prefix(1);
    std::string tag(item);
    std::ranges::replace(tag, ' ', '-');
    if (tag.empty()) return std::nullopt;
    return tag;
}

std::optional<frontmatter::Prop> new_prop(std::string_view name,
                                          const std::vector<frontmatter::Prop>& props) {
    const std::string_view key = trim(name);
    if (key.empty() || key.find_first_of(":#") != std::string_view::npos) return std::nullopt;
    // `front` needs a key that is not empty, which the test above ensures.
    if (std::string_view("[{\"-").find(key.front()) != std::string_view::npos) {
        return std::nullopt;
    }
    // The comparison is exact, so "Tags" can be added beside "tags".
    if (has_key(props, key)) return std::nullopt;
    const bool list = key == "tags" || key == "aliases" || key == "cssclasses";
    return frontmatter::Prop{.key = std::string(key),
                             .lines = {},
                             .value = list ? frontmatter::Value(frontmatter::List{})
                                           : frontmatter::Value(frontmatter::Text{}),
                             .modified = true};
}

std::vector<std::string> prop_suggestions(
    const std::map<std::string, std::size_t, std::less<>>& all_keys,
    const std::vector<frontmatter::Prop>& props, std::string_view typed) {
    const std::string_view query = trim(typed);
    std::vector<std::string> found;
    for (const auto& [key, count] : all_keys) {
        // The map is walked in key order, so the limit keeps the first matches alphabetically, not
        // the closest or the most used.
        if (found.size() == MAX_PROP_SUGGESTIONS) break;
        if (has_key(props, key)) continue;
        if (query.empty() || search::fuzzy(query, key)) found.push_back(key);
    }
    return found;
}

ChipClick chip_click(std::string_view key, std::string_view item, bool on_remove_mark) {
    // Comes first so that a chip holding a link can be removed rather than followed.
    if (on_remove_mark) return RemoveItem{};
    if (item.size() >= 4 && item.starts_with("[[") && item.ends_with("]]")) {
        // "[[Plan|next week]]" gives "Plan". Without a "|", `find` returns `npos` and the whole
        // inner text is the target.
        const std::string_view inner = item.substr(2, item.size() - 4);
        return FollowLink{std::string(inner.substr(0, inner.find('|')))};
    }
    // Reached only by items that are not links, so a link listed under "tags" is followed; "work"
    // gives the query "tag:#work".
    if (is_tag_key(key)) return SearchTag{fmt::format("tag:#{}", item)};
    return std::monostate{};
}

// Returns a reference to the cached list, whose contents hold until a call with another note or
// block. Changes belong on a copy, or the cache would no longer match its block.
const std::vector<frontmatter::Prop>& PropCache::props(std::string_view note,
                                                       std::optional<std::uint64_t> stamp,
                                                       std::string_view text) {
    if (stamp && props_note_ == note && props_stamp_ == stamp) return props_;
    const frontmatter::Split split = frontmatter::split(text);
    // Stored even when the list is kept below, so that the next call with this stamp returns
    // without splitting the text.
    props_stamp_ = stamp;
    // No block and an empty block count as different, which keeps `has_block` right.
    const bool same_block = split.front ? block_ && *block_ == *split.front : !block_;
    // The note is compared too, because the row ids contain its path.
    if (props_note_ == note && same_block) return props_;
    props_note_ = note;
    block_ = split.front ? std::optional<std::string>(*split.front) : std::nullopt;
    props_ = split.front ? frontmatter::parse(*split.front) : std::vector<frontmatter::Prop>{};
    rows_ = prop_rows(note, props_);
    // Tells the panel to drop the row heights it measured for the former list.
    ++generation_;
    return props_;
}

const std::vector<std::string>& PropCache::suggestions(const KeyCounts& all_keys,
                                                       std::uint64_t version, std::string_view note,
                                                       const std::vector<frontmatter::Prop>& props,
                                                       std::string_view typed) {
    // `props` is not compared: a change to it moves the version. On the first call
    // `suggested_version_` is empty and so differs from any version.
    if (suggested_version_ != version || suggested_note_ != note || suggested_for_ != typed) {
        suggestions_ = prop_suggestions(all_keys, props, typed);
        suggested_version_ = version;
        suggested_note_ = note;
        suggested_for_ = typed;
    }
    return suggestions_;
}

}  // namespace ui_note
