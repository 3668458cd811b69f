// Vault images as pixels: formats by content, each format decoded (a GIF's first frame), the
// declared size refused before decoding, the allocation budget, and the shrinking to fit.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <string>
#include <utility>

#include "image_fixtures.h"
#include "reading_images.h"

namespace reading {
namespace {

using Tipo = FalhaDeImagem::Tipo;
namespace fx = image_fixtures;

// Encodes small pictures in memory, damages or relabels some of them, and checks what the image
// functions make of the bytes. decode() yields either an image or a failure, so the tests
// establish which one it holds before reading it. The spans made here only point into the string
// they are given, which has to outlive their use. The shrinking tests skip the decoder and work on
// sizes and pixels directly.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Without an extension the content alone has to identify the format; without a budget the decoder
// gets the reader's own default.
std::variant<gui::Image, FalhaDeImagem> decode(const std::string& s, std::string_view ext = "",
                                               std::size_t budget = ORCAMENTO_DE_DECODIFICACAO) {
    return decodifica(bytes_of(s), ext, budget);
}

TEST(ImageFormats, TheContentDecidesAndTheExtensionOnlyWhenItTellsNothing) {
    const gui::Image pixel = fx::solid(1, 1, 1, 2, 3);
    struct Case {
        std::string bytes;
        const char* extension;
        std::optional<Formato> expected;
    };
    // The signed files mostly carry the extension of another format, so a lookup that trusted the
    // name first would fail here. The unsigned ones show that the extension is matched whatever
    // its case.
    const Case cases[] = {
        {fx::png(pixel), "jpg", Formato::Png},
        {fx::jpeg(pixel), "png", Formato::Jpeg},
        {fx::animated_gif({{1, 2, 3}}), "bmp", Formato::Gif},
        {fx::bmp(pixel), "", Formato::Bmp},
        {fx::webp(pixel), "gif", Formato::Webp},
        {"RIFF0000WAVE", "txt", std::nullopt},  // a RIFF file of another kind
        {"no signature", "JPEG", Formato::Jpeg},
        {"no signature", "WebP", Formato::Webp},
        {"no signature", "tga", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 12));
        EXPECT_EQ(formato_de(bytes_of(c.bytes), c.extension), c.expected);
    }
}

TEST(ImageDecoding, EveryFormatGivesItsPixelsAsStraightRgba) {
    // Half-transparent on purpose: premultiplied pixels would hold about 100 for the red of 200
    // (200 × 128 / 255), and the exact comparison below would fail.
    const gui::Image source = fx::solid(3, 2, 200, 40, 10, 128);
    for (const std::string& file : {fx::png(source), fx::bmp(source), fx::webp(source)}) {
        auto decoded = decode(file);
        ASSERT_TRUE(std::holds_alternative<gui::Image>(decoded));
        const gui::Image& image = std::get<gui::Image>(decoded);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.rgba, source.rgba);
    }
    // JPEG is lossy and opaque.
    auto jpeg = decode(fx::jpeg(fx::solid(8, 8, 200, 40, 10)));
    ASSERT_TRUE(std::holds_alternative<gui::Image>(jpeg));
    const std::uint8_t* p = std::get<gui::Image>(jpeg).pixel(4, 4);
    EXPECT_NEAR(p[0], 200, 6);
    EXPECT_NEAR(p[1], 40, 6);
    EXPECT_EQ(p[3], 255);
}

TEST(ImageDecoding, AnAnimatedGifGivesItsFirstFrame) {
    const std::string gif = fx::animated_gif({{255, 0, 0}, {0, 0, 255}});
    {
        // The file holds both frames, the second blue.
        int* delays = nullptr;
        int width = 0, height = 0, frames = 0, channels = 0;
        stbi_uc* all = stbi_load_gif_from_memory(bytes_of(gif).data(), int(gif.size()), &delays,
                                                 &width, &height, &frames, &channels, 4);
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(frames, 2);
        // The frames lie one after the other at 2 × 2 × 4 = 16 bytes each, so byte 18 is the blue
        // of the second frame's first pixel.
        EXPECT_EQ(all[2 * 2 * 4 + 2], 255);
        stbi_image_free(all);
        stbi_image_free(delays);
    }
    auto decoded = decode(gif);
    ASSERT_TRUE(std::holds_alternative<gui::Image>(decoded));
    const gui::Image& image = std::get<gui::Image>(decoded);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}),
                      (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
        }
    }
}

// A one-pixel BMP whose header claims another size.
std::string bmp_declaring(std::uint32_t width, std::uint32_t height) {
    std::string bytes = fx::bmp(fx::solid(1, 1, 0, 0, 0));
    // A BMP header holds its width at byte 18 and its height at byte 22, each in four bytes with
    // the lowest first: 70,000 is 0x11170 and becomes 70 11 01 00. The pixel data stays that of
    // one pixel.
    for (const auto& [at, side] : {std::pair{18, width}, std::pair{22, height}}) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = char((side >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A JPEG whose first Huffman table claims 16 × 255 symbols, where at most 256 fit.
std::string jpeg_with_huge_huffman_table() {
    std::string bytes = fx::jpeg(fx::solid(8, 8, 1, 2, 3));
    const std::size_t table = bytes.find("\xFF\xC4");
    EXPECT_NE(table, std::string::npos);
    // The two marker bytes, two of length and one naming the table come before the 16 counts,
    // hence the offset of 5. Each count becomes 255, 4080 symbols in total.
    for (std::size_t i = 0; i < 16; ++i) bytes[table + 5 + i] = char(0xFF);
    return bytes;
}

// A GIF whose screen is 2 wide and 0 high.
std::string gif_of_no_height() {
    std::string bytes = fx::animated_gif({{1, 2, 3}});
    // The screen height of a GIF is the 16-bit number at bytes 8 and 9, after the six-byte
    // signature and the width.
    bytes[8] = bytes[9] = '\0';
    return bytes;
}

TEST(ImageDecoding, FailuresSayWhy) {
    const std::string png = fx::png(fx::solid(16, 16, 9, 9, 9));
    struct Case {
        const char* name;
        std::string bytes;
        std::string_view extension;
        FalhaDeImagem expected;
    };
    // The declared size is reported when it is the reason for the refusal; the other failures
    // carry zeros. "plain text" is of unknown format under "txt" but damaged under "png", since
    // there the extension names a format whose decoding then fails. The PNGs made of a header
    // alone must be refused for their size before their missing pixels are noticed.
    const Case cases[] = {
        {"unknown", "plain text", "txt", {Tipo::FormatoDesconhecido, 0, 0}},
        {"named png, not one", "plain text", "png", {Tipo::Danificada, 0, 0}},
        {"cut short", png.substr(0, png.size() / 2), "png", {Tipo::Danificada, 0, 0}},
        {"damaged webp",
         fx::webp(fx::solid(4, 4, 1, 1, 1)).substr(0, 20),
         "",
         {Tipo::Danificada, 0, 0}},
        {"20000 x 20000",
         fx::png_header_only(20000, 20000),
         "",
         {Tipo::GrandeDemais, 20000, 20000}},
        {"just over", fx::png_header_only(8193, 8192), "", {Tipo::GrandeDemais, 8193, 8192}},
        {"huge huffman table", jpeg_with_huge_huffman_table(), "", {Tipo::Danificada, 0, 0}},
        {"gif of no height", gif_of_no_height(), "", {Tipo::Danificada, 0, 0}},
        {"wide bmp", bmp_declaring(70'000, 70'000), "", {Tipo::GrandeDemais, 70'000, 70'000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decode(c.bytes, c.extension);
        ASSERT_TRUE(std::holds_alternative<FalhaDeImagem>(decoded));
        EXPECT_EQ(std::get<FalhaDeImagem>(decoded), c.expected);
    }
}

TEST(ImageDecoding, TheDecoderGetsNoMoreThanTheBudget) {
    const std::string png = fx::png(fx::solid(64, 64, 9, 9, 9));
    // The pixels alone take 16 KiB; the decoder needs more than that besides.
    const auto refused = decode(png, "", 64 * 64 * 4);
    ASSERT_TRUE(std::holds_alternative<FalhaDeImagem>(refused));
    EXPECT_EQ(std::get<FalhaDeImagem>(refused).tipo, Tipo::SemOrcamento);
    EXPECT_TRUE(std::holds_alternative<gui::Image>(decode(png, "", 1 << 20)));
    // A refusal leaves nothing counted behind: the next decode has the whole budget again.
    EXPECT_TRUE(std::holds_alternative<gui::Image>(decode(png)));
}

TEST(ImageShrinking, LargeImagesFitWithinTheSideKeepingTheirShape) {
    struct Case {
        Tamanho from, to;
    };
    // The longer side comes down to 2048 and the other follows: 4000 × 1000 is scaled by 0.512 to
    // 2048 × 512. Smaller images are not enlarged, and a side never reaches zero: 3 × 2048 /
    // 100000 is about 0.06 and becomes 1.
    const Case cases[] = {
        {{4000, 1000}, {2048, 512}},  {{1000, 4000}, {512, 2048}}, {{300, 200}, {300, 200}},
        {{2048, 2048}, {2048, 2048}}, {{2049, 1}, {2048, 1}},      {{100000, 3}, {2048, 1}},
        {{3000, 3000}, {2048, 2048}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.largura);
        EXPECT_EQ(cabe_em(c.from), c.to);
    }
}

TEST(ImageShrinking, TransparentPixelsLendNoColour) {
    // Columns alternate opaque red and fully transparent green: halved, only red remains.
    gui::Image image = fx::solid(8, 2, 0, 255, 0, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 8; x += 2) {
            std::uint8_t* p = image.pixel(x, y);
            p[0] = 255, p[1] = 0, p[3] = 255;
        }
    }
    // Each result pixel covers a 2 × 2 block, two opaque red pixels and two clear green ones. A
    // plain average would give red and green near 128; weighting the colours by alpha keeps pure
    // red, while alpha itself averages to about 128.
    const gui::Image small = reduz(image, 4);
    ASSERT_EQ(small.width, 4);
    ASSERT_EQ(small.height, 1);
    for (int x = 0; x < 4; ++x) {
        const std::uint8_t* p = small.pixel(x, 0);
        EXPECT_GT(p[0], 250);
        EXPECT_LT(p[1], 5);
        EXPECT_NEAR(p[3], 128, 2);
    }
    // An image already within the side comes back with its pixels untouched.
    EXPECT_EQ(reduz(fx::solid(3, 3, 1, 2, 3), 4).rgba, fx::solid(3, 3, 1, 2, 3).rgba);
}

}  // namespace
}  // namespace reading
