/*
 * Checks the logic behind the properties panel without drawing it: the icon and row a property
 * gets, what typed text becomes, what a chip click means and how edits reach the vault. Lists
 * parsed from literal notes go through plain functions and are mostly judged by their values or by
 * the text composed back. The write tests follow an edit through a real vault: a base is taken
 * when a field gains the focus, the edit is queued under that field's key, and apply_queue uses
 * the base up to tell a change on disk from the panel's own writes.
 */
#include "ui_note_props.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "vault_fixture.h"

namespace {

using frontmatter::Prop;
using icons::Icon;
using ui_note::AddItem;
using ui_note::NewProp;
using ui_note::QueuedEdit;
using ui_note::SetValue;

// A note without a block and one with an empty block both give an empty list here.
// PropCache::has_block is what tells them apart.
std::vector<Prop> props_of(std::string_view note) {
    const frontmatter::Split split = frontmatter::split(note);
    return split.front ? frontmatter::parse(*split.front) : std::vector<Prop>{};
}

// The result may hold no text, and then value() throws and the test fails there.
std::string composed(const std::vector<Prop>& props, std::string_view body) {
    return frontmatter::compose(props, body).value();
}

// The key decides first, so "tags" gets the tag icon even with a plain text. Next comes the kind
// of value, and the content matters only for a text: a date, then a number, and lines for the
// rest.
TEST(PropIcon, FollowsTheKeyThenTheKindThenTheText) {
    // A date needs padded digits and a day that exists, so 2024-02-29 passes and 2023-02-29 does
    // not. A number goes by its form: "1e999" counts although it is too large for a double,
    // infinity and NaN count in any case, and a space at either end rules the text out.
    const struct {
        std::string_view key;
        frontmatter::Value value;
        Icon icon;
    } cases[] = {
        {"tags", frontmatter::Text{"x"}, Icon::Tag},
        {"tag", frontmatter::List{}, Icon::Tag},
        {"aliases", frontmatter::List{{"a"}}, Icon::BulletList},
        {"feito", frontmatter::Bool{true}, Icon::CheckSquare},
        {"bloco", frontmatter::Opaque{}, Icon::Lines},
        {"data", frontmatter::Text{"2024-01-31"}, Icon::Calendar},
        {"data", frontmatter::Text{"2024-02-29"}, Icon::Calendar},
        {"data", frontmatter::Text{"2023-02-29"}, Icon::Lines},
        {"data", frontmatter::Text{"2024-02-30"}, Icon::Lines},
        {"data", frontmatter::Text{"2024-1-31"}, Icon::Lines},
        {"data", frontmatter::Text{" 2024-01-31"}, Icon::Lines},
        {"n", frontmatter::Text{"3.5"}, Icon::Hash},
        {"n", frontmatter::Text{"-1e3"}, Icon::Hash},
        {"n", frontmatter::Text{"+.5"}, Icon::Hash},
        {"n", frontmatter::Text{"5."}, Icon::Hash},
        {"n", frontmatter::Text{"1e999"}, Icon::Hash},
        {"n", frontmatter::Text{"INF"}, Icon::Hash},
        {"n", frontmatter::Text{"-Infinity"}, Icon::Hash},
        {"n", frontmatter::Text{"NaN"}, Icon::Hash},
        {"n", frontmatter::Text{"nan(1)"}, Icon::Lines},
        {"n", frontmatter::Text{"0x10"}, Icon::Lines},
        {"n", frontmatter::Text{"--1"}, Icon::Lines},
        {"n", frontmatter::Text{" 3"}, Icon::Lines},
        {"n", frontmatter::Text{"3 "}, Icon::Lines},
        {"n", frontmatter::Text{"e5"}, Icon::Lines},
        {"n", frontmatter::Text{"abc"}, Icon::Lines},
        {"n", frontmatter::Text{""}, Icon::Lines},
    };
    for (const auto& c : cases) {
        // Needed for the failure message alone, as the other kinds have no text to print.
        const auto* text = std::get_if<frontmatter::Text>(&c.value);
        EXPECT_EQ(ui_note::prop_icon(c.key, c.value), c.icon)
            << c.key << " " << (text ? text->text : "");
    }
}

TEST(PropRows, ARepeatedKeyGetsAReadOnlyRowWithItsOwnId) {
    const auto props = props_of("---\n# nota\nstatus: a\nstatus: b\ntipo: x\n---\ncorpo\n");
    const auto rows = ui_note::prop_rows("a/b.md", props);
    ASSERT_EQ(rows.size(), 3u);  // the leading comment block has no row
    // An id is the note's path, the byte 1 and the key. With the path in it, equal keys in two
    // notes do not share a field's state.
    EXPECT_EQ(rows[0].id, std::string("a/b.md\x01status"));
    EXPECT_FALSE(rows[0].repeated);
    EXPECT_TRUE(rows[1].repeated);
    // The "2" is a separate literal because a hex escape takes in every hex digit after it:
    // "\x032" would be a single escape and not the byte 3 followed by a digit.
    EXPECT_EQ(rows[1].id, std::string("a/b.md\x01status\x03") + "2");
    EXPECT_FALSE(rows[2].repeated);
    EXPECT_NE(rows[0].id, rows[1].id);

    // An edit by key lands in the first "status" only.
    auto edited = props;
    // The list is changed in place, and the search by key stops at the first match, which is why
    // the later row has to be read-only.
    ui_note::apply_deferred(edited, SetValue{"status", "c"});
    EXPECT_EQ(composed(edited, "corpo\n"),
              "---\n# nota\nstatus: c\nstatus: b\ntipo: x\n---\ncorpo\n");
}

// The keys go k0, k1, k2 and round again, so rows 0 to 2 are the first of their key and each one
// from row 3 on is a repeat, whether the second or the hundredth.
TEST(PropRows, EveryLaterRepeatOfAKeyIsReadOnly) {
    std::string note = "---\n";
    for (int i = 0; i < 300; ++i) note += "k" + std::to_string(i % 3) + ": v\n";
    note += "---\n";
    const auto rows = ui_note::prop_rows("n.md", props_of(note));
    ASSERT_EQ(rows.size(), 300u);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].repeated, i >= 3) << i;
}

TEST(PropCache, KeepsTheListWhileTheBlockStays) {
    ui_note::PropCache cache;
    const std::string first = "---\nstatus: a\n---\ncorpo\n";
    EXPECT_EQ(cache.props("n.md", 1, first).size(), 1u);
    // The generation tells users of the cache whether the list changed, so it must move with the
    // block or the note and stay put otherwise.
    const std::uint64_t generation = cache.generation();
    EXPECT_TRUE(cache.has_block());
    ASSERT_EQ(cache.rows().size(), 1u);
    EXPECT_EQ(cache.rows()[0].id, ui_note::edit_key("n.md", "status"));

    // Typing in the body moves the stamp, not the block.
    cache.props("n.md", 2, "---\nstatus: a\n---\ncorpo mudado\n");
    EXPECT_EQ(cache.generation(), generation);
    // Without a stamp the text cannot be skipped unread, but the block found in it is the same, so
    // the generation still holds.
    cache.props("n.md", std::nullopt, first);
    EXPECT_EQ(cache.generation(), generation);

    struct Case {
        const char* what;
        std::string note;
        std::string text;
        std::size_t props;
        bool block;
    };
    // The order matters, as each case differs from the one before it. The second keeps the block
    // and changes the note, which must still count because the row ids carry the path. "No block"
    // and "an empty block" both have 0 properties and differ in has_block.
    const std::vector<Case> cases = {
        {"another value", "n.md", "---\nstatus: b\n---\ncorpo\n", 1, true},
        {"the same block in another note", "m.md", "---\nstatus: b\n---\ncorpo\n", 1, true},
        {"no block", "m.md", "corpo\n", 0, false},
        {"an empty block", "m.md", "---\n---\ncorpo\n", 0, true},
        {"a second property", "m.md", "---\nstatus: b\nfeito: true\n---\n", 2, true},
    };
    // Begins above the stamps used so far and grows with each case, so no call is answered from
    // the stamp alone.
    std::uint64_t stamp = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = cache.generation();
        EXPECT_EQ(cache.props(c.note, ++stamp, c.text).size(), c.props);
        EXPECT_EQ(cache.has_block(), c.block);
        EXPECT_GT(cache.generation(), before);
        // The rows must belong to the new list and note, exactly as if they had been built without
        // a cache.
        EXPECT_EQ(cache.rows(), ui_note::prop_rows(c.note, props_of(c.text)));
    }
}

TEST(ApplyDeferred, ChangesOnlyWhatFits) {
    const std::string note = "---\nstatus: a\ntags: [x]\nfeito: true\n---\n";
    // The edits that do not fit leave the text untouched: a value set on a list, a boolean or a
    // missing key, a key in another case, an item added to a text, to a missing key or a second
    // time, and a new property whose key exists. This matters because the note may have changed
    // between queueing and applying.
    const struct {
        ui_note::Deferred edit;
        std::string expected;
    } cases[] = {
        {SetValue{"status", "b"}, "---\nstatus: b\ntags: [x]\nfeito: true\n---\n"},
        {SetValue{"tags", "b"}, note},
        {SetValue{"feito", "b"}, note},
        {SetValue{"falta", "b"}, note},
        {SetValue{"Status", "b"}, note},
        {AddItem{"status", "y"}, note},
        {AddItem{"tags", "x"}, note},
        {AddItem{"falta", "x"}, note},
        {NewProp{
             Prop{.key = "status", .lines = {}, .value = frontmatter::Text{}, .modified = true}},
         note},
    };
    for (const auto& c : cases) {
        // Parsed again for each case, since apply_deferred changes the list it is given.
        auto props = props_of(note);
        ui_note::apply_deferred(props, c.edit);
        EXPECT_EQ(composed(props, ""), c.expected) << c.edit.index();
    }

    auto props = props_of(note);
    ui_note::apply_deferred(props, AddItem{"tags", "y"});
    // The flag has compose write this property from its value. "status" is left without it and
    // keeps its original line.
    EXPECT_TRUE(props[1].modified);
    EXPECT_EQ(std::get<frontmatter::List>(props[1].value).items,
              (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(props[0].lines, (std::vector<std::string>{"status: a"}));
}

// For "tags" and "tag" the ends are trimmed, the leading hashes dropped and the words joined, so "
// #a b " becomes "a-b". Other keys are only trimmed and keep "#a b". When nothing is left there is
// no item, rather than an empty one.
TEST(TypedInput, ItemsForTagsDropTheHashAndJoinWords) {
    const struct {
        std::string_view key, typed;
        std::optional<std::string> item;
    } cases[] = {
        {"tags", " #a b ", "a-b"},     {"tag", "##x", "x"},           {"tags", "###", std::nullopt},
        {"tags", "   ", std::nullopt}, {"aliases", " #a b ", "#a b"}, {"aliases", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui_note::item_to_add(c.key, c.typed), c.item) << c.key << " [" << c.typed << "]";
    }
}

TEST(TypedInput, ANewNameIsTrimmedAndChecked) {
    const auto props = props_of("---\nstatus: a\n---\n");
    // " status " is refused because the name is trimmed before it is compared with the note's
    // keys. Compared as typed, it would add a second "status".
    for (std::string_view refused :
         {"", "  ", "a:b", "#x", "-x", "[x", "{x", "\"x", "status", " status "}) {
        EXPECT_FALSE(ui_note::new_prop(refused, props)) << refused;
    }
    const auto text = ui_note::new_prop("  prazo ", props);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->key, "prazo");
    EXPECT_TRUE(text->modified);
    // There is no original line to keep, so `modified` has to be set for the property to be
    // written from its value.
    EXPECT_TRUE(text->lines.empty());
    EXPECT_EQ(text->value, frontmatter::Value(frontmatter::Text{}));
    for (std::string_view list : {"tags", "aliases", "cssclasses"}) {
        EXPECT_EQ(ui_note::new_prop(list, props)->value, frontmatter::Value(frontmatter::List{}));
    }
    EXPECT_EQ(ui_note::new_prop("x-y", props)->key, "x-y");  // "-" only refused at the start
}

TEST(TypedInput, SuggestionsAreVaultKeysTheNoteLacks) {
    // The note has "b" and "status", which leaves nine of the eleven keys. Eight are offered, so
    // "prazo" falls off the end. The order is by name and not by count, or "prazo" with its 2
    // would come first.
    const std::map<std::string, std::size_t, std::less<>> all = {
        {"a", 1}, {"b", 1}, {"c", 1}, {"d", 1},     {"e", 1},     {"f", 1},
        {"g", 1}, {"h", 1}, {"i", 1}, {"prazo", 2}, {"status", 3}};
    const auto props = props_of("---\nb: 1\nstatus: a\n---\n");
    EXPECT_EQ(ui_note::prop_suggestions(all, props, ""),
              (std::vector<std::string>{"a", "c", "d", "e", "f", "g", "h", "i"}));
    EXPECT_EQ(ui_note::prop_suggestions(all, props, "  "),
              ui_note::prop_suggestions(all, props, ""));
    // The letters need only appear in order, so "pz" finds "prazo". It was ninth above, so the
    // filter has to run before the cut to eight.
    EXPECT_EQ(ui_note::prop_suggestions(all, props, "pz"), (std::vector<std::string>{"prazo"}));
    // "stat" matches only "status", which the note already has.
    EXPECT_TRUE(ui_note::prop_suggestions(all, props, "stat").empty());
}

class PropWrites : public VaultFixture {
protected:
    static constexpr std::string_view NOTE = "n.md";

    // Takes the queue by value, so each call works on its own copy, while `bases` lives on from
    // one call to the next as it would between frames.
    std::vector<std::string> apply(vault::Vault& vault, std::vector<QueuedEdit> queue) {
        return ui_note::apply_queue(&vault, NOTE, queue, bases);
    }

    // The state of the document when each field gained the focus, under that field's edit key.
    // Applying an edit removes its entry.
    ui_note::PropBases bases;
};

TEST_F(PropWrites, ADirectEditKeepsOtherLinesAndTheBody) {
    put("n.md", "---\nstatus:   'a'   # kept\nfeito: false\nlista:\n  - x\n---\ncorpo\n");
    vault::Vault vault = open();
    auto props = props_of(*vault.text(NOTE));
    std::get<frontmatter::Bool>(props[1].value).value = true;
    props[1].modified = true;
    // A direct write needs no base, since the list was parsed from the vault's current text just
    // before. The body is kept from the document, as only properties are passed.
    EXPECT_FALSE(ui_note::write_direct(vault, NOTE, props));
    EXPECT_EQ(*vault.text(NOTE),
              "---\nstatus:   'a'   # kept\nfeito: true\nlista:\n  - x\n---\ncorpo\n");

    // An empty list removes the whole block, both "---" lines included.
    EXPECT_FALSE(ui_note::write_direct(vault, NOTE, {}));
    EXPECT_EQ(*vault.text(NOTE), "corpo\n");
}

TEST_F(PropWrites, ALineFeedIsRefusedAndNothingIsWritten) {
    put("n.md", "---\nstatus: a\n---\ncorpo\n");
    vault::Vault vault = open();
    auto props = props_of(*vault.text(NOTE));
    // Written as it stands, this value would spill over into a line "b: c" and be read back as
    // another property.
    std::get<frontmatter::Text>(props[0].value).text = "a\nb: c";
    props[0].modified = true;
    // The result is true when the write is refused. The same value is then tried through the
    // queue, so both ways into the vault are covered.
    EXPECT_TRUE(ui_note::write_direct(vault, NOTE, props));
    const auto refusals =
        apply(vault, {{ui_note::edit_key(NOTE, "status"), SetValue{"status", "a\nb"}}});
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(*vault.text(NOTE), "---\nstatus: a\n---\ncorpo\n");
    // The refusal has to come before the document is touched, or it would be marked for saving
    // with nothing changed.
    EXPECT_FALSE(vault.doc(NOTE)->dirty);
}

TEST_F(PropWrites, EditsInARowAllLandWithoutAConflict) {
    put("n.md", "---\nstatus: a\ntags: []\nfeito: false\n---\ncorpo\n");
    vault::Vault vault = open();
    const std::string status = ui_note::edit_key(NOTE, "status");
    const std::string tags = ui_note::edit_key(NOTE, "tags");

    // Field A focused, then field B focused before A's edit is applied.
    bases[status] = ui_note::take_base(vault, NOTE);
    // Both bases are taken from the same document, so by the time the tags edit is applied its
    // base is two writes old: A's edit and the checkbox. Both came from the panel, so they must be
    // kept and not reported.
    bases[tags] = ui_note::take_base(vault, NOTE);
    EXPECT_TRUE(apply(vault, {{status, SetValue{"status", "b"}}}).empty());
    // A checkbox clicked in between is a direct write.
    auto props = props_of(*vault.text(NOTE));
    std::get<frontmatter::Bool>(props[2].value).value = true;
    props[2].modified = true;
    ASSERT_FALSE(ui_note::write_direct(vault, NOTE, props));
    EXPECT_TRUE(apply(vault, {{tags, AddItem{"tags", "x"}}}).empty());
    bases[tags] = ui_note::take_base(vault, NOTE);
    // Two edits share one key and one base. The first must not make the second look like a
    // conflict.
    EXPECT_TRUE(apply(vault, {{tags, AddItem{"tags", "y"}}, {tags, AddItem{"tags", "z"}}}).empty());

    EXPECT_EQ(*vault.text(NOTE),
              "---\nstatus: b\ntags:\n  - x\n  - y\n  - z\nfeito: true\n---\ncorpo\n");
    // A base left behind would be compared with a much later document the next time the field is
    // used.
    EXPECT_TRUE(bases.empty());
    EXPECT_EQ(vault.entries().size(), 1u);  // no conflict copy
}

TEST_F(PropWrites, ANoteReloadedFromDiskIsKeptAndTheEditGoesToACopy) {
    put("n.md", "---\nstatus: a\n---\ncorpo\n");
    vault::Vault vault = open();
    const std::string status = ui_note::edit_key(NOTE, "status");
    bases[status] = ui_note::take_base(vault, NOTE);
    put("n.md", "---\nstatus: disco\n---\noutro\n");
    ASSERT_TRUE(vault.rescan());
    // Reloading from disk raises the note's generation above the one in the base, and this is what
    // marks the conflict.
    ASSERT_GT(vault.gen(NOTE), bases.at(status).gen);

    const auto refusals = apply(vault, {{status, SetValue{"status", "b"}}});
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_TRUE(refusals[0].starts_with(
        "Conflito em n.md: o arquivo mudou no disco desde que você começou a editar. O arquivo do "
        "disco foi mantido; seu texto foi salvo em \""));
    EXPECT_EQ(*vault.text(NOTE), "---\nstatus: disco\n---\noutro\n");
    // The message ends with the copy's name in quotes and a full stop. Skipping the 4 characters
    // of `em "` leaves `x.md".`, and dropping the last 2 gives `x.md`.
    const std::string copy = refusals[0].substr(refusals[0].rfind("em \"") + 4);
    // The copy is the base with the edit applied, so it has the old body "corpo" and not the
    // "outro" now on disk.
    EXPECT_EQ(read(copy.substr(0, copy.size() - 2)), "---\nstatus: b\n---\ncorpo\n");
}

// No base is taken for this key, and the edit is still applied to the current text. The block is
// created above a body that had none.
TEST_F(PropWrites, ANewPropertyOnANoteWithoutFrontMatter) {
    put("n.md", "corpo\n");
    vault::Vault vault = open();
    const auto prop = ui_note::new_prop("tags", {});
    ASSERT_TRUE(prop);
    EXPECT_TRUE(apply(vault, {{ui_note::new_prop_key(NOTE), NewProp{*prop}}}).empty());
    EXPECT_EQ(props_of(*vault.text(NOTE)).at(0).key, "tags");
    EXPECT_TRUE(vault.text(NOTE)->ends_with("---\ncorpo\n"));
}

TEST_F(PropWrites, WithoutAVaultOrADocumentNothingIsWritten) {
    put("n.md", "corpo\n");
    vault::Vault vault = open();
    const std::string key = ui_note::edit_key(NOTE, "s");
    bases[key] = ui_note::take_base(vault, NOTE);
    // The same queue serves both calls. Without a vault there is no refusal to show, while a note
    // that is not loaded gives one that names it.
    std::vector<QueuedEdit> queue = {{key, SetValue{"s", "x"}}};
    EXPECT_TRUE(ui_note::apply_queue(nullptr, NOTE, queue, bases).empty());
    EXPECT_TRUE(bases.empty());  // the snapshot is used up all the same
    EXPECT_EQ(
        ui_note::apply_queue(&vault, "falta.md", queue, bases),
        (std::vector<std::string>{"falta.md não está carregado no cofre e não pode ser editado."}));
}

}  // namespace

namespace {

class PropCaches : public VaultFixture {};

TEST_F(PropCaches, FollowTheDocumentAndTheVault) {
    put("n.md", "---\nstatus: a\n---\ncorpo\n");
    put("m.md", "---\nprazo: 1\nstatus: b\n---\n");
    vault::Vault vault = open();
    ui_note::PropCache cache;
    // The return type is spelled out so that the cache's own list comes back by reference. Plain
    // deduction would copy it.
    const auto props = [&](std::string_view note) -> const std::vector<frontmatter::Prop>& {
        const vault::Doc* doc = vault.doc(note);
        return cache.props(note, doc ? std::optional(doc->stamp) : std::nullopt,
                           doc ? std::string_view(doc->text) : std::string_view());
    };
    // The version goes along with the keys, so that a list worked out before a change to the vault
    // is not given again after it.
    const auto suggestions = [&](std::string_view note, std::string_view typed) {
        return cache.suggestions(vault.all_properties(), vault.version(), note, props(note), typed);
    };

    ASSERT_EQ(props("n.md").size(), 1u);
    const std::uint64_t stamp = vault.doc("n.md")->stamp;
    // The text passed differs, yet the old list comes back: an equal stamp means the text is not
    // looked at. A caller must therefore never pair a changed text with the stamp of the old one.
    EXPECT_EQ(cache.props("n.md", stamp, "---\nother: text\n---\n").at(0).key, "status")
        << "kept while the stamp stays";
    EXPECT_EQ(suggestions("n.md", ""), (std::vector<std::string>{"prazo"}));

    // Now "n.md" has each key in the vault, so nothing is left to suggest there, while "m.md"
    // gains "tipo" from it.
    ASSERT_FALSE(vault.set_text("n.md", "---\nstatus: a\nprazo: 2\ntipo: x\n---\ncorpo\n"));
    EXPECT_EQ(props("n.md").size(), 3u);
    EXPECT_TRUE(suggestions("n.md", "").empty());
    EXPECT_EQ(suggestions("m.md", "t"), (std::vector<std::string>{"tipo"}));

    // A note that is not loaded has neither stamp nor text and must not show the list of the note
    // asked for before it.
    EXPECT_TRUE(props("falta.md").empty());
    EXPECT_EQ(cache.props("x.md", std::nullopt, "---\na: 1\n---\n").size(), 1u)
        << "without a stamp, parsed on every call";
    EXPECT_EQ(cache.props("x.md", std::nullopt, "---\na: 1\nb: 2\n---\n").size(), 2u);
}

}  // namespace

namespace {

// The mark comes first, so a click on it removes the item whatever it holds. A link comes before a
// tag, so "[[Projeto]]" under "tags" is followed and not searched for.
TEST(ChipClick, RemoveMarkThenLinkThenTag) {
    using ui_note::ChipClick;
    // The target ends at the first "|", so "[[Plano#Etapas|x|y]]" gives "Plano#Etapas". Both pairs
    // of brackets must be complete: "[[]]" is a link with an empty target, while "[[]" and "[[x]"
    // are plain texts, for which monostate means that nothing happens.
    const struct {
        std::string_view key, item;
        bool on_mark;
        ChipClick want;
    } cases[] = {
        {"tags", "x", true, ui_note::RemoveItem{}},
        {"tags", "x", false, ui_note::SearchTag{"tag:#x"}},
        {"tag", "a/b", false, ui_note::SearchTag{"tag:#a/b"}},
        {"links", "[[Projeto|alias]]", false, ui_note::FollowLink{"Projeto"}},
        {"tags", "[[Projeto]]", false, ui_note::FollowLink{"Projeto"}},
        {"links", "[[Plano#Etapas|x|y]]", false, ui_note::FollowLink{"Plano#Etapas"}},
        {"links", "[[]]", false, ui_note::FollowLink{""}},
        {"links", "[[x]", false, std::monostate{}},
        {"links", "[[]", false, std::monostate{}},
        {"aliases", "Metadados", false, std::monostate{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(ui_note::chip_click(c.key, c.item, c.on_mark), c.want);
    }
}

}  // namespace
