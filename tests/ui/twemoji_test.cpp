/*
 * Follows colour emoji from the embedded images to the screen. An index maps keys made of code
 * points to slices of one block of image data, and the scan uses those keys to find which byte
 * ranges of a text have an image. Marking then makes these ranges transparent in a layout job, so
 * the glyphs keep their room, and records their character positions. Painting looks up those
 * positions in the finished layout and draws a texture there, decoded once per context. The
 * cutting tests cover names too long for their width, where an emoji must stay whole or go.
 */
#include "twemoji.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "emoji.h"
#include "gui/harness.h"
#include "gui/widgets/widgets_text.h"

namespace twemoji {
namespace {

using Ranges = std::vector<gui::ByteRange>;

// Counts code points, not bytes or visible characters: a family of three joined people counts 5,
// three people and two joiners. The limits in the cutting tests are in this unit.
std::size_t chars_in(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += gui::decode_utf8(text, at).length) ++count;
    return count;
}

// Three keys survive. Skipped are the negative, non-numeric, short and empty lines, and the one
// whose number is beyond 64 bits. A plus sign, spaces around a number, an extra field, a CRLF
// ending and a last line without a newline are accepted.
TEST(TwemojiIndex, ReadsLinesAndSkipsMalformedOnes) {
    const std::string text =
        "a\t1\t2\r\n"
        "b\t+3\t4\n"
        "minus\t-1\t4\n"
        "word\tx\t1\n"
        "short\t1\n"
        "\n"
        "c\t 5 \t 6 \textra\n"
        "huge\t99999999999999999999\t1\n"
        "b\t7\t8";
    const Indice index = le_indice(text);
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(index.at("a"), (Entrada{1, 2}));
    EXPECT_EQ(index.at("b"), (Entrada{7, 8}));  // the last entry of a repeated key
    EXPECT_EQ(index.at("c"), (Entrada{5, 6}));
    EXPECT_TRUE(le_indice("").empty());
}

TEST(TwemojiIndex, EmbeddedImagesLieBackToBackInKeyOrder) {
    const Indice& index = indice::lido();
    ASSERT_FALSE(index.empty());
    // The entries are copied into a vector to be sorted by key, so that the walk below does not
    // depend on the order in which the index yields them.
    std::vector<std::pair<std::string_view, Entrada>> entries(index.begin(), index.end());
    std::ranges::sort(entries, {}, [](const auto& e) { return e.first; });
    EXPECT_EQ(entries.front().first, "1f004");
    EXPECT_EQ(entries.front().second.offset, 0u);
    std::uint64_t end = 0;
    for (const auto& [key, entry] : entries) {
        // Each image must begin where the previous one ended, so a gap or an overlap anywhere
        // fails at the key that follows it. Together with the check of the final end, this
        // accounts for the whole block.
        EXPECT_EQ(entry.offset, end) << key;
        end = entry.offset + entry.length;
        // No key is longer than what the sequence scan gathers.
        EXPECT_LE(std::ranges::count(key, '-'), 15) << key;
    }
    EXPECT_EQ(end, indice::bloco().size());
    // One key for each kind of sequence: single emoji, keycaps, a flag, a skin tone, a joined
    // family, and joined sequences with and without the selector.
    for (const char* key : {"1f600", "a9", "23-20e3", "31-20e3", "2764", "1f1e7-1f1f7",
                            "1f44d-1f3fd", "1f468-200d-1f469-200d-1f467", "1f3c3-200d-2640-fe0f",
                            "2764-fe0f-200d-1f525", "1f441-200d-1f5e8"}) {
        EXPECT_TRUE(index.contains(key)) << key;
    }
}

TEST(TwemojiScan, RangesOfEmojiWithImages) {
    // Ranges are in bytes, with the end excluded: a keycap is 1 + 3 + 3 = 7. Some symbols need
    // U+FE0F to count as emoji: the bare U+2764 and U+2600 stay text, while the watch U+231A is
    // matched without it. Digits and # count only with U+20E3 after them.
    const std::pair<const char*, Ranges> cases[] = {
        {"abc", {}},
        {"123", {}},
        {"# * 1", {}},
        {"1\uFE0F\u20E3", {{0, 7}}},
        {"texto longo antes 9\uFE0F\u20E3 e 1\u00E9", {{18, 25}}},
        {"#\u20E3", {{0, 4}}},
        {"\u2764", {}},
        {"\u2764\uFE0F", {{0, 6}}},
        {"\u00A9 \u00A9\uFE0F", {{3, 8}}},
        {"\U0001F1E7\U0001F1F7\U0001F1F5\U0001F1F9", {{0, 8}, {8, 16}}},
        {"\U0001F1E7x", {{0, 4}}},  // a lone regional indicator has an image of its own
        {"\U0001F44D\U0001F3FD", {{0, 8}}},
        {"\U0001F44Da", {{0, 4}}},
        {"x\U0001F600\u200D", {{1, 5}}},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467!", {{0, 18}}},
        // A joined sequence without an image falls back to its longest prefix with one.
        {"\U0001F468\u200D\U0001F996", {{0, 4}, {7, 11}}},
        {"\U0001F3C3\u200D\u2640\uFE0F", {{0, 13}}},
        {"\u231A\u2600\u2600\uFE0F", {{0, 3}, {6, 12}}},
        {"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", {{0, 28}}},
        {"\xF0\x9F\x98", {}},  // a cut emoji is no emoji
        {"\U0001F600\u200D\u200D\u200D\u200D\u200D\u200D\u200D\u200D\u200D\u200D\u200D\u200D",
         {{0, 4}}},
    };
    for (const auto& [text, ranges] : cases) EXPECT_EQ(trechos(text), ranges) << text;

    // casa looks at the start of the text alone and gives the length in bytes of the emoji there,
    // so the letters after it do not matter. tem_imagem asks whether the whole text is a single
    // emoji, and the same kind of text with a letter after it fails.
    EXPECT_EQ(casa("\U0001F600abc"), 4u);
    EXPECT_EQ(casa(""), std::nullopt);
    EXPECT_TRUE(tem_imagem("\U0001F600"));
    EXPECT_TRUE(tem_imagem("\u2764\uFE0F"));
    EXPECT_FALSE(tem_imagem("\U0001F600a"));
    EXPECT_FALSE(tem_imagem("\u2764"));
    EXPECT_FALSE(tem_imagem(""));
}

TEST(TwemojiScan, EveryEmojiOfThePickerHasAnImage) {
    // Ties two tables together: an emoji added to the picker without an image in the set fails
    // here, named in the message.
    for (const emoji::Emoji& entry : emoji::EMOJIS) {
        EXPECT_TRUE(tem_imagem(entry.emoji)) << entry.emoji << " " << entry.nome;
    }
}

TEST(TwemojiScan, LongRunsOfSelectorsCostLittle) {
    // Only the first selectors join the emoji; the rest stay text, looked at once each.
    std::string text = "\U0001F600";
    for (int i = 0; i < 200000; ++i) text += "\uFE0F";
    // The scan gathers at most 16 code points: the emoji of 4 bytes and 15 selectors of 3 bytes
    // each, so the range ends at 49 however long the run is.
    EXPECT_EQ(trechos(text), (Ranges{{0, 4 + 15 * 3}}));
}

TEST(TwemojiScan, KeysKeepTheSelectorOnlyWhereTheSetDoes) {
    // Keys are lowercase hexadecimal code points joined by hyphens. No single rule covers the
    // selector in joined sequences: the running woman and the burning heart keep it, the eye in a
    // speech bubble loses it.
    const std::pair<std::u32string, const char*> cases[] = {
        {U"\U0001F600", "1f600"},
        {U"\u2764\uFE0F", "2764"},
        {U"1\uFE0F\u20E3", "31-20e3"},
        {U"\u00A9\uFE0F", "a9"},
        {U"\U0001F3C3\u200D\u2640\uFE0F", "1f3c3-200d-2640-fe0f"},
        {U"\u2764\uFE0F\u200D\U0001F525", "2764-fe0f-200d-1f525"},
        {U"\U0001F441\uFE0F\u200D\U0001F5E8\uFE0F", "1f441-200d-1f5e8"},
    };
    for (const auto& [chars, key] : cases) EXPECT_EQ(nome_de(chars), key);
}

// Fixed font and free colour, so that the sections in these tests differ only in what a test sets.
gui::TextFormat format(gui::Color color) {
    return gui::TextFormat::simple({14, gui::FontFamily::proportional()}, color);
}

TEST(TwemojiMarks, EmojiBecomeTransparentPiecesOfTheirSections) {
    const gui::Color ink = gui::Color::rgb(10, 20, 30);
    gui::LayoutJob job;
    job.append("a\U0001F600b", 3, format(ink));
    // Marks count characters while sections count bytes: the emoji is character 1 to 2 but bytes 1
    // to 5. Painting asks the layout for caret positions, which are given by character.
    EXPECT_EQ(marca_job(job), (std::vector<Marca>{{"\U0001F600", 1, 2}}));
    ASSERT_EQ(job.sections.size(), 3u);
    EXPECT_EQ(job.sections[0].byte_range, (gui::ByteRange{0, 1}));
    EXPECT_EQ(job.sections[0].leading_space, 3);
    EXPECT_EQ(job.sections[1].byte_range, (gui::ByteRange{1, 5}));
    EXPECT_EQ(job.sections[1].format.color, gui::Color::transparent());
    // The leading space stays on the first piece. Repeating it on the others would push the emoji
    // and the rest of the text apart.
    EXPECT_EQ(job.sections[1].leading_space, 0);
    EXPECT_EQ(job.sections[2].byte_range, (gui::ByteRange{5, 6}));
    EXPECT_EQ(job.sections[2].format.color, ink);

    // A sequence across two sections: one transparent piece in each, the rest kept.
    gui::LayoutJob split;
    gui::TextFormat bold = format(ink);
    bold.font.size = 20;
    split.append("\u00E9\U0001F44D", 1, format(ink));
    split.append("\U0001F3FD!", 2, bold);
    // The thumb and its skin tone lie in different sections, yet they are one emoji with one mark,
    // from character 1 to 3. Finding it requires scanning the text of the whole job, not section
    // by section.
    EXPECT_EQ(marca_job(split), (std::vector<Marca>{{"\U0001F44D\U0001F3FD", 1, 3}}));
    ASSERT_EQ(split.sections.size(), 4u);
    EXPECT_EQ(split.sections[1].byte_range, (gui::ByteRange{2, 6}));
    EXPECT_EQ(split.sections[2].byte_range, (gui::ByteRange{6, 10}));
    EXPECT_EQ(split.sections[2].format.font.size, 20);
    EXPECT_EQ(split.sections[2].format.color, gui::Color::transparent());
    // The second section begins with the skin tone, so that piece carries its leading space of 2
    // and the "!" after it has none.
    EXPECT_EQ(split.sections[2].leading_space, 2);
    EXPECT_EQ(split.sections[3].leading_space, 0);

    gui::LayoutJob plain;
    plain.append("sem emoji: \u2764 \u00A9", 0, format(ink));
    const gui::LayoutJob before = plain;
    EXPECT_TRUE(marca_job(plain).empty());
    // Without marks the job stays equal to what it was, so plain text keeps its sections and its
    // layout.
    EXPECT_EQ(plain, before);
}

TEST(TwemojiMarks, TextTheJobHidesGetsNoImage) {
    // A wikilink on a closed line: its target hidden, its alias shown.
    const gui::Color ink = gui::Color::rgb(200, 200, 200);
    gui::LayoutJob job;
    job.append("[[\U0001F680 Plano|", 0, format(gui::Color::transparent()));
    job.append("plano \U0001F600", 0, format(ink));
    job.append("]]", 0, format(gui::Color::transparent()));
    const std::vector<Marca> marks = marca_job(job);
    // Hidden characters still count towards positions: the first section has 10 and "plano " has
    // 6, so the visible emoji starts at 16.
    EXPECT_EQ(marks, (std::vector<Marca>{{"\U0001F600", 16, 17}}));
    ASSERT_EQ(job.sections.size(), 4u);
    // The hidden section is not split although it contains a rocket: it stays one piece of 2 + 4 +
    // 7 = 13 bytes.
    EXPECT_EQ(job.sections[0].byte_range, (gui::ByteRange{0, 13}));
    EXPECT_EQ(job.sections[1].byte_range, (gui::ByteRange{13, 19}));

    // An absent colour is the painter's to choose, not hidden.
    gui::LayoutJob fallback;
    fallback.append("\U0001F680", 0, gui::TextFormat::simple({14, {}}));
    EXPECT_EQ(marca_job(fallback).size(), 1u);
}

// Fits when the text has at most `limit` characters.
std::function<bool(std::string_view)> at_most(std::size_t limit) {
    // The limit is captured by value, since the returned function is used after this call has
    // ended. Counting characters in place of measuring widths keeps the expected cuts independent
    // of fonts.
    return [limit](std::string_view text) { return chars_in(text) <= limit; };
}

// The ellipsis counts towards the limit. "ab", the family of 5 and "…" make 8, so at limit 8 the
// family stays, and at 7 it goes as a whole, leaving "ab…". Combining accents and selectors stay
// with their base in the same way. When nothing fits, even at limit 0, the result is still "…".
TEST(TwemojiCut, NamesAreCutOnlyBetweenWholeCharacters) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const struct {
        std::string text;
        std::size_t limit;
        std::string cut;
    } cases[] = {
        {"curto", 5, "curto"},
        {"abcdef", 4, "abc…"},
        {"ab" + family + "cd", 7, "ab…"},
        {"ab" + family + "cd", 8, "ab" + family + "…"},
        {"a\u0301bc", 2, "…"},
        {"a\u0301bc", 3, "a\u0301…"},
        {"\u2764\uFE0Fx", 2, "…"},
        {"\U0001F1E7\U0001F1F7xy", 2, "…"},
        {"\U0001F1E7\U0001F1F7xy", 3, "\U0001F1E7\U0001F1F7…"},
        {"\U0001F1E7\U0001F1F7\U0001F1F5\U0001F1F9", 3, "…"},  // not even between two flags
        {"abc", 0, "…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(corta_com_reticencias(c.text, at_most(c.limit)), c.cut) << c.text;
    }
}

// Each test gets a new harness, so its context begins with no emoji textures and no remembered
// failures. in_frame is for the tests that need a running frame.
class TwemojiPainting : public ::testing::Test {
protected:
    gui::testing::Harness h;
    void in_frame(const std::function<void(gui::Context&)>& run) { h.frame(run); }
    std::size_t textures() const { return h.textures.entries().size(); }
};

TEST_F(TwemojiPainting, EachImageIsDecodedOncePerContext) {
    // Counted first because the checks are about growth, whatever textures the harness already
    // holds.
    const std::size_t before = textures();
    const auto first = textura(h.context, "\U0001F600");
    ASSERT_TRUE(first);
    const auto& entry = h.textures.entries().at(*first);
    EXPECT_EQ(entry.image.width, 72);
    EXPECT_EQ(entry.image.height, 72);
    EXPECT_EQ(entry.options, (gui::TextureOptions{.filter = gui::TextureFilter::Linear,
                                                  .mipmaps = true,
                                                  .wrap = gui::TextureWrap::Clamp}));
    // Asked again, even through images that no longer hold it: the same texture, not decoded.
    const Indice none;
    // An empty index and an empty block can supply nothing, so this returns the first texture only
    // if the context's own record is consulted before the images.
    EXPECT_EQ(textura(h.context, "\U0001F600", none, {}), first);
    EXPECT_EQ(textura(h.context, "\u2764\uFE0F"), textura(h.context, "\u2764\uFE0F"));
    // Two distinct emoji were asked for, several times each, so exactly two textures were added.
    EXPECT_EQ(textures(), before + 2);

    // A key the images lack is looked up once: the failure is kept, even once an image for it
    // could be had.
    EXPECT_EQ(textura(h.context, "x"), std::nullopt);
    const Entrada smile = indice::lido().at("1f603");
    // The key of "x" is 78, its code point in hexadecimal. This index gives it a valid image, so
    // only the remembered failure explains why there is still no texture.
    const std::string for_x =
        "78\t" + std::to_string(smile.offset) + "\t" + std::to_string(smile.length) + "\n";
    EXPECT_EQ(textura(h.context, "x", le_indice(for_x), indice::bloco()), std::nullopt);
    EXPECT_EQ(textures(), before + 2);

    // Textures belong to a context, so another one has to make its own.
    gui::testing::Harness other;
    EXPECT_TRUE(textura(other.context, "\U0001F600"));
}

// Three ways to fail against a block of 100 bytes. The first slice fits but holds no PNG; the
// second ends at 50 + 51 = 101, one byte too far. In the third, offset plus length wraps around 64
// bits to 1, which a plain comparison of the sum with the block size would accept.
TEST_F(TwemojiPainting, ImagesOutsideTheBlockOrUndecodableGiveNoTexture) {
    const std::string text =
        "1f600\t0\t100\n"
        "1f601\t50\t51\n"
        "1f602\t18446744073709551615\t2\n";
    const Indice index = le_indice(text);
    const std::vector<std::uint8_t> block(100, 0x42);
    EXPECT_EQ(textura(h.context, "\U0001F600", index, block), std::nullopt);  // not a PNG
    EXPECT_EQ(textura(h.context, "\U0001F601", index, block), std::nullopt);
    EXPECT_EQ(textura(h.context, "\U0001F602", index, block), std::nullopt);
    const auto png = indice::lido().at("1f603");
    const auto bytes = indice::bloco().subspan(png.offset, png.length);
    const std::string one = "1f603\t0\t" + std::to_string(png.length) + "\n";
    const Indice real = le_indice(one);
    // The counterpart of the failures: a real image cut out of the embedded block and indexed from
    // 0 does give a texture, so a custom index and block work in themselves.
    EXPECT_TRUE(textura(h.context, "\U0001F603", real, {bytes.begin(), bytes.end()}));
}

// The image quads of a draw list: texture and rectangle.
std::vector<std::pair<ImTextureID, gui::Rect>> images_in(const ImDrawList& list,
                                                         ImTextureID font_atlas) {
    // One rectangle per draw command. Quads that share a texture can end up merged in one command,
    // so the callers paint emoji with different images when they count the results.
    std::vector<std::pair<ImTextureID, gui::Rect>> found;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.ElemCount == 0 || cmd.TextureId == font_atlas) continue;
        // Starts from the empty rectangle, so the first vertex sets the bounds and the others
        // extend them.
        gui::Rect r = gui::Rect::nothing();
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
            const ImDrawVert& v = list.VtxBuffer[list.IdxBuffer[cmd.IdxOffset + i]];
            r = r.union_with({{v.pos.x, v.pos.y}, {v.pos.x, v.pos.y}});
        }
        found.push_back({cmd.TextureId, r});
    }
    return found;
}

TEST_F(TwemojiPainting, ImagesAreCentredOnTheRoomOfTheirCharacters) {
    in_frame([&](gui::Context& ctx) {
        const gui::FontId font{20, gui::FontFamily::proportional()};
        const Nome name = nome(ctx, "Oi \U0001F44D\U0001F3FD e \U0001F1E7\U0001F1F7 \u2764", font,
                               gui::Color::white(), std::nullopt);
        // A fatal check, since marks are indexed below; inside the lambda it ends the lambda, not
        // the test function.
        ASSERT_EQ(name.marcas.size(), 2u);  // the heart without U+FE0F stays text
        EXPECT_EQ(name.marcas[1], (Marca{"\U0001F1E7\U0001F1F7", 8, 10}));

        gui::DrawShared shared;
        gui::DrawList list(shared);
        list.reset({{0, 0}, {800, 600}});
        const gui::Painter painter(&list.list(), {{0, 0}, {800, 600}});
        // The origin of 100, 50 differs on each axis, so a missing or swapped offset shows in the
        // centres below.
        pinta_marcas(painter, ctx, *name.galley, 100, 50, name.marcas, 20);
        const ImTextureID white = shared.white_texture();
        const auto images = images_in(list.list(), white);
        ASSERT_EQ(images.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const Marca& mark = name.marcas[i];
            const gui::Rect start = name.galley->caret_rect(mark.inicio);
            const gui::Rect end = name.galley->caret_rect(mark.fim);
            EXPECT_EQ(images[i].first, gui::to_im(*textura(ctx, mark.emoji)));
            const gui::Rect quad = images[i].second;
            // The side is the font size times 1.15: 20 gives 23.
            EXPECT_NEAR(quad.width(), 23, 1e-3);
            EXPECT_NEAR(quad.height(), 23, 1e-3);
            // An emoji of several characters has several positions, so its centre is halfway
            // between the carets before its first character and after its last.
            EXPECT_NEAR(quad.center().x, 100 + (start.min.x + end.min.x) / 2, 1e-3);
            EXPECT_NEAR(quad.center().y, 50 + start.center().y, 1e-3);
            EXPECT_GT(end.min.x - start.min.x, 5);  // the glyphs kept their room
        }
    });
}

// A text the layout cut with "…" paints the images of the emoji before the cut, none of those
// the cut reached or passed.
TEST_F(TwemojiPainting, ATextCutWithAnEllipsisPaintsOnlyTheEmojiBeforeIt) {
    in_frame([&](gui::Context& ctx) {
        const gui::FontId font{20, gui::FontFamily::proportional()};
        // Three different images, so that each is a draw command of its own.
        const std::string text = "a \U0001F600 b \U0001F603 c \U0001F604 d";
        const Montado whole = monta(text, font, gui::Color::white());
        const float full = gui::text_engine(ctx).layout(whole.job)->rect().width();
        for (const std::size_t shown : {0uz, 1uz, 2uz, 3uz}) {
            // Built anew for each width, because the job is moved into the layout further down.
            // The marks are copied out first, since they are needed after that.
            Montado made = monta(text, font, gui::Color::white());
            const std::vector<Marca> marks = made.marcas;
            ASSERT_EQ(marks.size(), 3u);
            // This layout is uncut and serves for measuring: its caret positions tell how much
            // room the wanted number of emoji takes.
            const gui::GalleyRef laid = gui::text_engine(ctx).layout(made.job);
            // Room for everything up to the end of emoji `shown`, the "…" and a little.
            float room = full + 100;
            if (shown < 3) {
                // For no emoji at all the room is measured up to character 1, just after the "a".
                // Otherwise it is the end of the last emoji that should remain. The extra 30
                // leaves space for the "…" but not for the next emoji.
                const std::uint64_t end = shown == 0 ? 1 : marks[shown - 1].fim;
                room = laid->caret_rect(end).min.x + 30;
            }
            made.job.wrap = {.max_width = room, .max_rows = 1, .break_anywhere = true};
            const gui::GalleyRef cut = gui::text_engine(ctx).layout(std::move(made.job));
            EXPECT_EQ(cut->elided(), shown < 3) << shown;
            gui::DrawShared shared;
            gui::DrawList list(shared);
            list.reset({{0, 0}, {2000, 600}});
            const gui::Painter painter(&list.list(), {{0, 0}, {2000, 600}});
            // All three marks are passed each time, including those whose characters the layout
            // dropped; leaving these out is the painter's task.
            pinta_marcas(painter, ctx, *cut, 0, 0, marks, 20);
            EXPECT_EQ(images_in(list.list(), shared.white_texture()).size(), shown) << shown;
        }
    });
}

TEST_F(TwemojiPainting, NamesAreMarkedOnlyWhenNotAscii) {
    const gui::FontId font{14, gui::FontFamily::proportional()};
    // Digits, * and # can begin a keycap, but pure ASCII text cannot contain a whole one, so it
    // stays a single section without marks.
    const Montado ascii = monta("1 * 2 # 3", font, gui::Color::white());
    EXPECT_TRUE(ascii.marcas.empty());
    EXPECT_EQ(ascii.job.sections.size(), 1u);
    const Montado emoji = monta("Notas \U0001F4DD", font, gui::Color::white());
    EXPECT_EQ(emoji.marcas, (std::vector<Marca>{{"\U0001F4DD", 6, 7}}));
    EXPECT_EQ(emoji.job.sections.size(), 2u);
}

TEST_F(TwemojiPainting, LongNamesAreCutToTheirWidth) {
    in_frame([&](gui::Context& ctx) {
        const gui::FontId font{14, gui::FontFamily::proportional()};
        const std::string long_name = "Viagem \U0001F1E7\U0001F1F7 de f\u00E9rias \U0001F3D6 longa";
        const Nome whole = nome(ctx, long_name, font, gui::Color::white(), 1000.0f);
        EXPECT_EQ(whole.galley->text(), long_name);
        EXPECT_EQ(whole.marcas.size(), 2u);

        const Nome cut = nome(ctx, long_name, font, gui::Color::white(), 80.0f);
        // The width is measured on the finished layout, so the "…" is included in the 80.
        EXPECT_LE(cut.galley->rect().width(), 80);
        EXPECT_TRUE(cut.galley->text().ends_with("…"));
        // The ellipsis takes 3 bytes in UTF-8. What remains without them must be a prefix of the
        // name: cutting removes text from the end and changes nothing before it.
        EXPECT_TRUE(
            long_name.starts_with(cut.galley->text().substr(0, cut.galley->text().size() - 3)));
        // The last character is the "…", so each remaining mark has to end before it. A mark
        // reaching further would belong to an emoji that was cut away.
        for (const Marca& mark : cut.marcas) EXPECT_LT(mark.fim, cut.galley->char_count());
    });
}

}  // namespace
}  // namespace twemoji
