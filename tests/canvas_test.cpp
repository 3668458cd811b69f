/*
 * Tests the canvas code along the path a canvas takes: text is parsed into a JSON document,
 * members are read leniently from it, CanvasState changes it, and serialize turns it back into
 * text. Most cases sit in local tables walked by one loop, with the case's name or text printed on
 * failure. Documents are often compared with canvas::same, which tells integers from floats,
 * because the library's own == does not. The CanvasState tests build a state by reading text, then
 * look at its document, selection and undo history after each call.
 */
#include "canvas.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using canvas::CanvasState;
using canvas::Json;

// The brackets nest and hold nothing: depth 2 gives "[[]]". Wrapped in an object, the text is
// depth + 1 levels deep, which is how the tests reach either side of the nesting limit.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST(CanvasParse, TextsThatReadAsACanvas) {
    // Parsed from the constant itself, so the blank texts below are held to the same document that
    // a new file's text gives.
    const Json empty_canvas = Json::parse(canvas::EMPTY_CANVAS);
    struct Case {
        const char* name;
        std::string text;
        Json doc;
    };
    // Blank text counts as a new canvas, but "{}" is a document of its own and must not gain the
    // lists of the empty canvas. The last case is the deepest text accepted: 126 arrays inside one
    // object make 127 levels.
    const std::vector<Case> cases = {
        {"empty", "", empty_canvas},
        {"spaces", "   ", empty_canvas},
        {"a lone line feed", "\n", empty_canvas},
        {"a no-break space is white space", "\xC2\xA0 \t", empty_canvas},
        {"the new file's text", std::string(canvas::EMPTY_CANVAS), empty_canvas},
        {"an empty object stays without lists", "{}", Json::object()},
        {"white space after the object", "{\"a\": 1} \n\t", Json{{"a", 1}}},
        {"127 levels, the object counting as one", "{\"a\":" + nested_arrays(126) + "}",
         Json::parse("{\"a\":" + nested_arrays(126) + "}")},
    };
    for (const Case& c : cases) {
        const canvas::Parsed parsed = canvas::parse(c.text);
        EXPECT_FALSE(parsed.invalid) << c.name;
        // With == a parser that turned 1 into 1.0 would still pass; same makes the kind of number
        // count.
        EXPECT_TRUE(canvas::same(parsed.doc, c.doc)) << c.name << ": " << parsed.doc.dump();
    }
}

TEST(CanvasParse, TextsThatAreNotAnObjectAreInvalid) {
    // The text with a zero byte is built with an explicit length of 3. Made from the bare literal,
    // the string would end at that byte and become "{}", which is valid.
    const std::vector<std::string> texts = {
        "[]",
        "3",
        "null",
        "\"nodes\"",
        "{\"nodes\": [",
        "{} {}",
        "{} x",
        "{\"a\":" + nested_arrays(127) + "}",  // 128 levels
        std::string("{}\0", 3),
        "\xEF\xBB\xBF{}",  // the vault already took off the file's byte-order mark
    };
    for (const std::string& text : texts) {
        const canvas::Parsed parsed = canvas::parse(text);
        EXPECT_TRUE(parsed.invalid) << text;
        // An invalid text still gives a usable document: an empty object, without the lists that a
        // blank text receives.
        EXPECT_TRUE(canvas::same(parsed.doc, Json::object())) << text;
    }
}

TEST(CanvasParse, NumbersKeepTheirKindAndOutOfRangeOnesBecomeInfinities) {
    // The kind follows the spelling: 3 is an integer and 3.0 a float. 18446744073709551615 is 2^64
    // - 1, which fits only an unsigned 64-bit integer, and 1e999 is beyond the range of a double.
    const Json doc = canvas::parse(R"({"i": 3, "f": 3.0, "u": 18446744073709551615,
                                      "big": 1e999, "small": -1e999})")
                         .doc;
    EXPECT_TRUE(doc["i"].is_number_integer());
    EXPECT_TRUE(doc["f"].is_number_float());
    EXPECT_TRUE(doc["u"].is_number_unsigned());
    EXPECT_EQ(doc["big"].get<double>(), INFINITY);
    EXPECT_EQ(doc["small"].get<double>(), -INFINITY);
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(CanvasSerialize, GoldenBytes) {
    const Json doc = canvas::parse(R"({"nodes": [{"y": -0.0, "x": 300.0, "id": "a",
        "text": "aspas \" barra \\ tab \t linha \n sino \u0007 apagar \u007f / ação 😀"}],
        "edges": [], "extra": {}, "big": 1e999, "small": -1e999, "far": 1e39, "i": -7,
        "u": 18446744073709551615, "tenth": 0.1, "list": [1, [true, false, null], {"k": "v"}]})")
                         .doc;
    // Keys come sorted at each level, and empty containers stay on one line. Floats keep a mark of
    // their kind (300.0, -0.0), infinities return to 1e999, and U+0007 is escaped while U+007F and
    // the accented letters are written as they are.
    const std::string expected =
        "{\n"
        "  \"big\": 1e999,\n"
        "  \"edges\": [],\n"
        "  \"extra\": {},\n"
        "  \"far\": 1e+39,\n"
        "  \"i\": -7,\n"
        "  \"list\": [\n"
        "    1,\n"
        "    [\n"
        "      true,\n"
        "      false,\n"
        "      null\n"
        "    ],\n"
        "    {\n"
        "      \"k\": \"v\"\n"
        "    }\n"
        "  ],\n"
        "  \"nodes\": [\n"
        "    {\n"
        "      \"id\": \"a\",\n"
        "      \"text\": \"aspas \\\" barra \\\\ tab \\t linha \\n sino \\u0007 apagar \x7f / "
        "ação 😀\",\n"
        "      \"x\": 300.0,\n"
        "      \"y\": -0.0\n"
        "    }\n"
        "  ],\n"
        "  \"small\": -1e999,\n"
        "  \"tenth\": 0.1,\n"
        "  \"u\": 18446744073709551615\n"
        "}";
    EXPECT_EQ(canvas::serialize(doc), expected);
}

TEST(CanvasSerialize, ScalarsAndEmptyContainers) {
    struct Case {
        Json value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {Json::object(), "{}"},
        {Json::array(), "[]"},
        {Json(nullptr), "null"},
        {Json(100), "100"},
        {Json(100.0), "100.0"},
        {Json(1e21), "1e+21"},
        {Json(-2.5e-8), "-2.5e-08"},
        {Json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Json(std::nan("")), "0.0"},
        {Json("\x01\x1f"), "\"\\u0001\\u001f\""},
        {Json("\b\f\r"), "\"\\b\\f\\r\""},
        {Json{{"\"k\"", 1}}, "{\n  \"\\\"k\\\"\": 1\n}"},
    };
    for (const Case& c : cases) EXPECT_EQ(canvas::serialize(c.value), c.text) << c.text;
}

// Every float written reads back as the same double.
TEST(CanvasSerialize, FloatsAreShortestAndReadBackTheSame) {
    // The fixed seed gives the same engine sequence on each run, so a failure can be repeated.
    std::mt19937_64 random(75);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 20'000; ++i) {
        // Scaling by a power of ten from -30 to 30 spreads the values over many magnitudes, so
        // both plain and exponent spellings come up.
        const double value = mantissa(random) * std::pow(10.0, exponent(random));
        const std::string text = canvas::serialize(Json(value));
        // A bare number is no canvas and would be refused, hence the object around it.
        const Json back = canvas::parse("{\"v\": " + text + "}").doc["v"];
        // The kind is checked before the value: a 5.0 written as "5" would compare equal as a
        // double and yet have become an integer. ASSERT stops at the first failure instead of
        // reporting thousands.
        ASSERT_TRUE(back.is_number_float()) << text;
        ASSERT_EQ(back.get<double>(), value) << text;
    }
}

TEST(CanvasSerialize, UnknownMembersSurviveAChangeAndKeysComeSorted) {
    CanvasState state;
    state.read(R"({"zeta": {"deep": [1, 2]}, "nodes": [{"id": "a", "type": "text", "x": 0,
        "y": 0, "width": 100, "height": 60, "mine": "kept", "text": "oi"}],
        "edges": [{"id": "e", "fromNode": "a", "toNode": "a", "style": "dashed"}], "alpha": 1})");
    // The change goes through the state, so the test covers a document that was edited and not
    // merely copied. A text node is added at the end, which leaves node "a" at index 0 for the
    // checks below.
    state.add_node("text", {0, 0}, "text", "", {260, 100});
    const std::string written = canvas::serialize(state.doc);
    const Json back = canvas::parse(written).doc;
    EXPECT_EQ(back["zeta"], Json::parse(R"({"deep": [1, 2]})"));
    EXPECT_EQ(back["alpha"], 1);
    EXPECT_EQ(back["nodes"][0]["mine"], "kept");
    EXPECT_EQ(back["edges"][0]["style"], "dashed");
    // The first place where each quoted key occurs stands for its position; the names are chosen
    // so that none of them also occurs as a value or a nested key.
    EXPECT_LT(written.find("\"alpha\""), written.find("\"edges\""));
    EXPECT_LT(written.find("\"edges\""), written.find("\"nodes\""));
    EXPECT_LT(written.find("\"nodes\""), written.find("\"zeta\""));
    // Writing what was read back gives the same bytes, so saving a file again without a change
    // does not alter it.
    EXPECT_EQ(canvas::serialize(back), written);
}

// Each node's bytes, rewritten alone where they stand, give the text of the changed document:
// whatever the node's new length, whatever lies around it, non-objects and nested values
// included.
TEST(CanvasSerialize, ANodeRewrittenInPlaceGivesTheWholeText) {
    // The list mixes objects with a bare 7 and an empty object, and has members before and after
    // it, so a span that is off by a comma, a line or an indent shows up.
    const Json doc = Json::parse(R"({"a": [1, {"b": 2}], "edges": [{"id": "e"}],
        "nodes": [{"id": "n0", "x": 100, "y": -20.5, "tags": ["um", {"dois": []}]}, 7,
                  {"id": "n2", "text": "acentuação \"citada\"\n"}, {}, {"id": "n4", "x": 3}],
        "zz": {}})");
    const canvas::Written written = canvas::serialize_with_nodes(doc);
    EXPECT_EQ(written.text, canvas::serialize(doc));
    // One span for each element, non-objects included, so that index i means the same element in
    // both lists. The loops below index by it, hence ASSERT.
    ASSERT_EQ(written.nodes.size(), doc["nodes"].size());
    for (std::size_t i = 0; i < written.nodes.size(); ++i) {
        const canvas::ByteSpan span = written.nodes[i];
        // The lines inside a node carry the indentation they have within the whole document, so
        // serialize_node must write them that way too, not as a document of its own.
        EXPECT_EQ(written.text.substr(span.start, span.size),
                  canvas::serialize_node(doc["nodes"][i]))
            << i;
    }
    // Replacements both shorter and longer than what they replace, and nested ones that turn one
    // line into several.
    const std::vector<Json> changes = {Json(133),      Json(99.25),
                                       Json(-1e30),    Json("texto"),
                                       Json::object(), Json::parse(R"({"x": [1, [2, {}]]})")};
    for (std::size_t i = 0; i < written.nodes.size(); ++i) {
        for (const Json& change : changes) {
            // Each change starts from the original document and text. The spans were measured on
            // that text, and a replacement of another length would shift those that follow.
            Json changed = doc;
            Json& node = changed["nodes"][i];
            if (node.is_object()) {
                node["x"] = change;
            } else {
                // The bare 7 has no members to set, so the whole element is replaced.
                node = change;
            }
            std::string text = written.text;
            const canvas::ByteSpan span = written.nodes[i];
            text.replace(span.start, span.size, canvas::serialize_node(node));
            EXPECT_EQ(text, canvas::serialize(changed)) << i << " " << change.dump();
        }
    }
}

TEST(CanvasSerialize, NodesArePlacedOnlyInAnArrayOfNodes) {
    // None of these has elements in a list "nodes" at the top level: it is an object, empty,
    // absent, below an array, or nested under another key. The text must come out as usual, just
    // without spans.
    const std::vector<std::string> texts = {R"({"nodes": {"id": "a"}})", R"({"nodes": []})",
                                            R"({"edges": [{"id": "e"}]})", R"([{"id": "a"}])",
                                            R"({"x": {"nodes": [{"id": "a"}]}})"};
    for (const std::string& text : texts) {
        const Json doc = Json::parse(text);
        const canvas::Written written = canvas::serialize_with_nodes(doc);
        EXPECT_EQ(written.text, canvas::serialize(doc)) << text;
        EXPECT_TRUE(written.nodes.empty()) << text;
    }
}

// ---------------------------------------------------------------------------------------------
// Equality

TEST(CanvasSame, IntegersNeverEqualFloats) {
    struct Case {
        const char* name;
        Json a;
        Json b;
        bool same;
    };
    // Signed and unsigned integers compare by value, so 7 equals 7u. But -1 must not equal 2^64 -
    // 1, although a plain conversion to unsigned would make them the same. The nested case shows
    // that the rule on floats holds at depth too.
    const std::vector<Case> cases = {
        {"integer and float", Json(1), Json(1.0), false},
        {"signed and unsigned", Json(std::int64_t{7}), Json(std::uint64_t{7}), true},
        {"negative and huge unsigned", Json(std::int64_t{-1}),
         Json(std::numeric_limits<std::uint64_t>::max()), false},
        {"floats by ==", Json(0.0), Json(-0.0), true},
        {"infinities", Json(INFINITY), Json(INFINITY), true},
        {"nested integer against float", Json::parse(R"({"n": [{"x": 100}]})"),
         Json::parse(R"({"n": [{"x": 100.0}]})"), false},
        {"same members", Json::parse(R"({"a": "x", "b": [true, null]})"),
         Json::parse(R"({"b": [true, null], "a": "x"})"), true},
        {"a member more", Json::parse(R"({"a": 1})"), Json::parse(R"({"a": 1, "b": 1})"), false},
        {"another key", Json::parse(R"({"a": 1})"), Json::parse(R"({"b": 1})"), false},
        {"an element more", Json::parse("[1]"), Json::parse("[1, 1]"), false},
        {"texts", Json("a"), Json("b"), false},
        {"text and number", Json("1"), Json(1), false},
        {"null and empty object", Json(nullptr), Json::object(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canvas::same(c.a, c.b), c.same) << c.name;
        // Swapped as well, since a comparison that walks only the left side's members would miss
        // one that the right side has in addition.
        EXPECT_EQ(canvas::same(c.b, c.a), c.same) << c.name << " (swapped)";
    }
}

// ---------------------------------------------------------------------------------------------
// Members

TEST(CanvasMembers, TextsReadLeniently) {
    const Json node = Json::parse(R"({"t": "texto", "n": 3, "o": {}, "z": null})");
    EXPECT_EQ(canvas::s(node, "t"), "texto");
    // A value of another type reads like a missing one, as the empty text; 3 is not turned into
    // "3".
    for (const char* key : {"n", "o", "z", "missing"}) EXPECT_EQ(canvas::s(node, key), "") << key;
    // An array that contains "t" has no member "t", and a text is no object either: both read as
    // empty instead of throwing.
    EXPECT_EQ(canvas::s(Json::array({"t"}), "t"), "");
    EXPECT_EQ(canvas::s(Json("t"), "t"), "");
    EXPECT_FALSE(node.contains("missing"));
}

TEST(CanvasMembers, NumbersReadAsFiniteSingleFloats) {
    struct Case {
        const char* value;
        float expected;
    };
    // The value is narrowed to float, and what does not stay finite reads as 0. The limit lies
    // half a step above FLT_MAX, near 3.40282357e38: 3.40282356e38 still rounds down to FLT_MAX,
    // while 3.4028236e38 would round to infinity. Numbers in quotes are not converted.
    const std::vector<Case> cases = {
        {"12", 12},
        {"-12.25", -12.25f},
        {"18446744073709551615", 18446744073709551615.0f},
        {"0.1", 0.1f},
        {"3.4028235e38", FLT_MAX},
        {"3.40282356e38", FLT_MAX},  // still nearer to the largest float than to infinity
        {"3.4028236e38", 0},
        {"-3.4028236e38", 0},
        {"1e39", 0},
        {"1e999", 0},
        {"-1e999", 0},
        {"1e-50", 0},
        {"\"12\"", 0},
        {"true", 0},
        {"null", 0},
        {"[1]", 0},
    };
    for (const Case& c : cases) {
        // Read with canvas::parse because it turns 1e999 into an infinity, which num then has to
        // reject.
        const Json node = canvas::parse(std::string("{\"v\": ") + c.value + "}").doc;
        EXPECT_EQ(canvas::num(node, "v"), c.expected) << c.value;
    }
    EXPECT_EQ(canvas::num(Json::object(), "v"), 0);
    EXPECT_EQ(canvas::num(Json(5), "v"), 0);
}

TEST(CanvasMembers, NodeRectangles) {
    struct Case {
        const char* node;
        canvas::Rect rect;
    };
    // A rectangle holds left, top, right and bottom, and a node measures at least 60 by 40. In the
    // first case the width 30 is raised to 60 and the height 10 to 40, so the edges are 10 + 60 =
    // 70 and 20 + 40 = 60. Unusable members read as 0 first, then the minimum applies.
    const std::vector<Case> cases = {
        {R"({"x": 10, "y": 20, "width": 30, "height": 10})", {10, 20, 70, 60}},
        {R"({"x": -5, "y": 0.5, "width": 200, "height": 90})", {-5, 0.5f, 195, 90.5f}},
        {R"({"x": 1, "y": 2})", {1, 2, 61, 42}},
        {R"({"x": "1", "y": null, "width": "300", "height": -10})", {0, 0, 60, 40}},
        {R"({"x": 1e39, "y": 1e999, "width": 1e39, "height": 100})", {0, 0, 60, 100}},
        {R"({})", {0, 0, 60, 40}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canvas::node_rect(canvas::parse(c.node).doc), c.rect) << c.node;
    }
    // Two large finite halves still make an infinite edge; the view skips such a card.
    const canvas::Rect far = canvas::node_rect(canvas::parse(R"({"x": 3e38, "width": 3e38})").doc);
    // 3e38 fits a float, but the right edge would be 6e38, above the largest float of about
    // 3.4e38. The reading of each member cannot catch this, since both are finite.
    EXPECT_TRUE(std::isinf(far.right));
}

TEST(CanvasMembers, Colours) {
    struct Case {
        const char* text;
        std::optional<canvas::Rgb> colour;
    };
    // Accepted are "#" with exactly six hex digits of either case, or a single digit from 1 to 6.
    // "#-12345" has the right length but a sign among the digits, which a general number reader
    // might let through.
    const std::vector<Case> cases = {
        {"#a1B2c3", canvas::Rgb{0xA1, 0xB2, 0xC3}},
        {"#FFFFFF", canvas::Rgb{0xFF, 0xFF, 0xFF}},
        {"#000000", canvas::Rgb{0, 0, 0}},
        {"1", canvas::Rgb{0xFB, 0x46, 0x4C}},
        {"2", canvas::Rgb{0xE9, 0x97, 0x3F}},
        {"3", canvas::Rgb{0xE0, 0xDE, 0x71}},
        {"4", canvas::Rgb{0x44, 0xCF, 0x6E}},
        {"5", canvas::Rgb{0x53, 0xDF, 0xDD}},
        {"6", canvas::Rgb{0xA8, 0x82, 0xFF}},
        {"0", std::nullopt},
        {"7", std::nullopt},
        {"", std::nullopt},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"123456", std::nullopt},
        {"#12345G", std::nullopt},
        {"#-12345", std::nullopt},
        {" 1", std::nullopt},
        {"red", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(canvas::node_color(c.text), c.colour) << c.text;
}

TEST(CanvasMembers, FloatsToIntegers) {
    constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
    constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
    struct Case {
        double value;
        std::int64_t integer;
    };
    // Halves round away from zero, NaN gives 0, and values out of range stop at the nearest limit.
    // 2^63 itself is already out of range: MAX is 2^63 - 1, which no double can hold, so comparing
    // with MAX converted to double would really compare with 2^63. Doubles just below it are 1024
    // apart.
    const std::vector<Case> cases = {
        {0.5, 1},
        {-0.5, -1},
        {2.5, 3},
        {-2.5, -3},
        {1.4999999, 1},
        {-1.5000001, -2},
        {133.3, 133},
        {-0.0, 0},
        {std::nan(""), 0},
        {1e30, MAX},
        {-1e30, MIN},
        {INFINITY, MAX},
        {-INFINITY, MIN},
        {9223372036854775808.0, MAX},
        {-9223372036854775808.0, MIN},
        {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
    };
    for (const Case& c : cases) EXPECT_EQ(canvas::to_integer(c.value), c.integer) << c.value;
}

// ---------------------------------------------------------------------------------------------
// Ids and lists

TEST(CanvasIds, SixteenHexDigitsThatDifferWithinOneNanosecond) {
    // A fixed time makes the clock's part of the id known, so that two calls can differ only
    // through what new_id adds itself.
    const auto now = std::chrono::system_clock::time_point(std::chrono::nanoseconds(0x1234));
    const std::string first = canvas::new_id(now);
    const std::string second = canvas::new_id(now);
    for (const std::string& id : {first, second}) {
        ASSERT_EQ(id.size(), 16u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    }
    // Sixteen hex digits are 64 bits, which just fit the unsigned long long that stoull returns.
    const auto value = [](const std::string& id) { return std::stoull(id, nullptr, 16); };
    // The XOR keeps the bits in which the ids differ, and these must all lie in the top 16. The
    // low 48 bits hold the time in nanoseconds, here 0x1234 in both.
    EXPECT_EQ(value(first) ^ value(second), (value(first) ^ value(second)) & 0xFFFF'0000'0000'0000);
    EXPECT_NE(value(first) >> 48, value(second) >> 48);
    EXPECT_EQ(value(first) & 0xFFFF'FFFF'FFFF, 0x1234u);

    // Before the epoch the clock counts as 0: only the counter is left.
    const auto before = std::chrono::system_clock::time_point(std::chrono::seconds(-5));
    // A negative count would otherwise fill the upper bits with ones and spill into the counter's
    // part.
    EXPECT_EQ(value(canvas::new_id(before)) & 0xFFFF'FFFF'FFFF, 0u);
    EXPECT_NE(canvas::new_id(), canvas::new_id());
}

TEST(CanvasLists, TakenForChangeOrRefused) {
    Json doc = Json::parse(R"({"nodes": [1], "edges": "x"})");
    // The pointer leads into the document itself, so a change made through it changes doc.
    ASSERT_NE(canvas::list_mut(doc, "nodes"), nullptr);
    EXPECT_EQ(*canvas::list_mut(doc, "nodes"), Json::parse("[1]"));
    // A member of another type is refused, not replaced, so the user's "x" survives.
    EXPECT_EQ(canvas::list_mut(doc, "edges"), nullptr);
    EXPECT_EQ(doc["edges"], "x");

    Json bare = Json::object();
    // Asking for a missing list creates it empty, but only in an object; the array further down
    // stays as it was.
    ASSERT_NE(canvas::list_mut(bare, "edges"), nullptr);
    EXPECT_EQ(bare, Json::parse(R"({"edges": []})"));

    Json not_object = Json::array();
    EXPECT_EQ(canvas::list_mut(not_object, "nodes"), nullptr);
    EXPECT_EQ(not_object, Json::array());
}

// ---------------------------------------------------------------------------------------------
// CanvasState

CanvasState state_of(std::string_view text) {
    // The text goes through read, as the tests of the state expect, so that doc, source and the
    // invalid flag agree with each other.
    CanvasState state;
    state.read(text);
    return state;
}

TEST(CanvasState, AddingNodes) {
    CanvasState state = state_of(R"({"nodes": [{"id": "a"}]})");
    // The point is the node's centre. With a size of 260 by 100, the corner lies at 100 - 130 =
    // -30 and 50 - 50 = 0.
    const std::string id = state.add_node("text", {100, 50}, "text", "", {260, 100});
    ASSERT_EQ(state.doc["nodes"].size(), 2u);
    // This reference points into the array of nodes. Adding more nodes can move the elements, so
    // it must not be used after the next add_node.
    const Json& added = state.doc["nodes"][1];
    // same is needed here to show that position and size are stored as integers, although the
    // point is given in floats.
    EXPECT_TRUE(canvas::same(added, Json{{"id", id},
                                         {"type", "text"},
                                         {"x", -30},
                                         {"y", 0},
                                         {"width", 260},
                                         {"height", 100},
                                         {"text", ""}}))
        << added.dump();
    EXPECT_EQ(state.selected, id);
    EXPECT_EQ(state.undo.size(), 1u);

    // Halves go away from zero.
    state.add_node("file", {0.5f, -0.5f}, "file", "Notas/Plano.md", {260, 101});
    // 0.5 - 130 is -129.5, which rounds to -130. For y the half height is 50.5, so -0.5 - 50.5
    // gives -51 exactly.
    EXPECT_EQ(state.doc["nodes"][2]["x"], -130);
    EXPECT_EQ(state.doc["nodes"][2]["y"], -51);
    EXPECT_EQ(state.doc["nodes"][2]["file"], "Notas/Plano.md");

    const std::string group = state.add_node("group", {0, 0}, "label", "Grupo", {480, 320});
    // A group goes to the front of the list, the other kinds to its end, so the indices of all
    // nodes already there move up by one.
    EXPECT_EQ(state.doc["nodes"][0]["id"], group);
    EXPECT_EQ(state.doc["nodes"][0]["label"], "Grupo");
    EXPECT_EQ(state.doc["nodes"].size(), 4u);
}

TEST(CanvasState, AddingToAMissingOrUnusableList) {
    CanvasState missing = state_of("{}");
    missing.add_node("text", {0, 0}, "text", "", {260, 100});
    EXPECT_EQ(missing.doc["nodes"].size(), 1u);

    CanvasState unusable = state_of(R"({"nodes": {"id": "a"}})");
    // The object under "nodes" is left alone, so nothing is added, yet the new id is still
    // returned and selected. An id from add_node therefore does not prove that the node exists.
    const std::string id = unusable.add_node("text", {0, 0}, "text", "", {260, 100});
    EXPECT_EQ(unusable.doc["nodes"], Json::parse(R"({"id": "a"})"));
    EXPECT_EQ(unusable.selected, id);
}

TEST(CanvasState, FindingNodes) {
    CanvasState state =
        state_of(R"({"nodes": [7, {"id": "a", "n": 1}, {"id": "a", "n": 2}, {"id": 5}]})");
    ASSERT_NE(state.node_mut("a"), nullptr);
    // With a duplicate id the first node wins.
    EXPECT_EQ((*state.node_mut("a"))["n"], 1);
    EXPECT_EQ(state.node_mut("b"), nullptr);
    // The number has no id: it reads as the empty id, but is no object to change.
    EXPECT_EQ(state.node_mut(""), nullptr);

    CanvasState bare = state_of("{}");
    EXPECT_EQ(bare.node_mut("a"), nullptr);
    // Even a failed search leaves its trace: the missing list is created on the way, as list_mut
    // does.
    EXPECT_EQ(bare.doc, Json::parse(R"({"nodes": []})"));
    CanvasState unusable = state_of(R"({"nodes": "a"})");
    EXPECT_EQ(unusable.node_mut("a"), nullptr);
}

TEST(CanvasState, Snapshots) {
    CanvasState state = state_of(R"({"nodes": [{"id": "a", "x": 100.0}]})");
    state.snapshot();
    state.snapshot();
    // A snapshot equal to the latest one is not stored again.
    EXPECT_EQ(state.undo.size(), 1u);

    // 100.0 and 100 are the same to the library's `==`, not to the undo history.
    state.doc["nodes"][0]["x"] = 100;
    state.snapshot();
    EXPECT_EQ(state.undo.size(), 2u);

    // Each round stores a new value, so 103 snapshots are taken in all with the two before the
    // loop. The history drops the oldest: 100.0, 100 and 0 are gone, and 1 to 100 remain.
    for (int i = 0; i < 101; ++i) {
        state.doc["nodes"][0]["x"] = i;
        state.snapshot();
    }
    ASSERT_EQ(state.undo.size(), canvas::MAX_SNAPSHOTS);
    EXPECT_EQ(state.undo.front()["nodes"][0]["x"], 1);
    EXPECT_EQ(state.undo.back()["nodes"][0]["x"], 100);
}

TEST(CanvasState, DeletingANodeTakesItsArrows) {
    // The edges cover each direction between the three nodes and a loop on "a". Only 2 and 5,
    // which run between "b" and "c", do not touch "a".
    CanvasState state = state_of(R"({"nodes": [{"id": "a"}, {"id": "b"}, {"id": "c"}],
        "edges": [{"id": "1", "fromNode": "b", "toNode": "a"},
                  {"id": "2", "fromNode": "b", "toNode": "c"},
                  {"id": "3", "fromNode": "c", "toNode": "a"},
                  {"id": "4", "fromNode": "a", "toNode": "b"},
                  {"id": "5", "fromNode": "c", "toNode": "b"},
                  {"id": "6", "fromNode": "a", "toNode": "c"},
                  {"id": "7", "fromNode": "a", "toNode": "a"}]})");
    state.selected = "a";
    // The node being edited is not the one deleted; editing ends all the same.
    state.editing = "c";
    state.delete_selected();
    EXPECT_EQ(state.doc["nodes"], Json::parse(R"([{"id": "b"}, {"id": "c"}])"));
    std::vector<std::string> left;
    for (const Json& edge : state.doc["edges"]) left.emplace_back(canvas::s(edge, "id"));
    EXPECT_EQ(left, (std::vector<std::string>{"2", "5"}));
    EXPECT_FALSE(state.selected);
    EXPECT_FALSE(state.editing);
    // The node and its five arrows go in one step, so a single undo entry covers them.
    EXPECT_EQ(state.undo.size(), 1u);
}

TEST(CanvasState, DeletingAnArrowOrNothing) {
    CanvasState state = state_of(R"({"nodes": [{"id": "a"}, "loose"],
        "edges": [{"id": "1", "fromNode": "a", "toNode": "a"}, 3, {"id": "2"}]})");
    const Json before = state.doc;
    // With nothing selected the call must not even take a snapshot.
    state.delete_selected();
    EXPECT_TRUE(state.undo.empty());
    EXPECT_EQ(state.doc, before);

    state.selected = "1";
    state.delete_selected();
    EXPECT_EQ(state.doc["nodes"], before["nodes"]);
    // The edge "1" goes, while its node "a" and the neighbours without ends stay.
    EXPECT_EQ(state.doc["edges"], Json::parse(R"([3, {"id": "2"}])"));

    // Elements without an id, or an edge without its ends, go only with the empty id.
    state.selected = "";
    state.delete_selected();
    // "loose" and 3 read as having the empty id, and edge "2" goes because its missing ends read
    // as empty too.
    EXPECT_EQ(state.doc["nodes"], Json::parse(R"([{"id": "a"}])"));
    EXPECT_EQ(state.doc["edges"], Json::array());

    CanvasState unusable = state_of(R"({"nodes": "x"})");
    unusable.selected = "a";
    unusable.delete_selected();
    // The text under "nodes" is kept, while the missing list of edges is created by the deletion.
    EXPECT_EQ(unusable.doc, Json::parse(R"({"nodes": "x", "edges": []})"));
}

TEST(CanvasState, ReadingAgainKeepsTheViewAndForgetsTheHistory) {
    CanvasState state = state_of(R"({"nodes": []})");
    state.add_node("text", {0, 0}, "text", "", {260, 100});
    // Set so that the next read has something to clear; selected, in contrast, must survive it.
    state.editing = state.selected;
    state.pan = {10, -20};
    state.zoom = 2;
    state.read("[]");
    EXPECT_TRUE(state.invalid);
    EXPECT_TRUE(state.undo.empty());
    EXPECT_FALSE(state.editing);
    EXPECT_TRUE(state.selected);
    EXPECT_EQ(state.pan, (canvas::Point{10, -20}));
    EXPECT_EQ(state.zoom, 2);
    // The source keeps the text as it was given, even when it is invalid and doc cannot stand for
    // it.
    EXPECT_EQ(state.source, "[]");
    state.read("{}");
    // The flag belongs to the latest read, so a valid text clears it.
    EXPECT_FALSE(state.invalid);
}

}  // namespace
