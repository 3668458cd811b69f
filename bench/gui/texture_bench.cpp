// What making a texture costs before it reaches the driver: the bleeding of transparent texels
// (for a page of the font atlas, mostly empty at start, and for a logo-sized picture with a
// transparent surround) and the mipmap levels made from an image.
#include <benchmark/benchmark.h>

#include <random>

#include "gui/core/texture.h"

namespace {

using gui::Image;

// A fresh atlas page: white glyph coverage in a band of rows along the top, the rest empty.
Image atlas_page() {
    Image page = Image::filled(1024, 1024, 0, 0, 0, 0);
    std::mt19937 random(7);
    for (int y = 1; y < 60; ++y) {
        for (int x = 1; x < 1023; ++x) {
            if (random() % 3 == 0) std::fill_n(page.pixel(x, y), 4, std::uint8_t(255));
        }
    }
    return page;
}

// A picture the size of the logo: an opaque disc on a transparent ground.
Image logo() {
    Image image = Image::filled(512, 354, 0, 0, 0, 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int dx = x - 256, dy = y - 177;
            if (dx * dx + dy * dy < 160 * 160) {
                std::uint8_t* p = image.pixel(x, y);
                p[0] = std::uint8_t(x / 2);
                p[1] = std::uint8_t(y / 2);
                p[2] = 180;
                p[3] = 255;
            }
        }
    }
    return image;
}

void BM_BleedAtlasPage(benchmark::State& state) {
    const Image page = atlas_page();
    for (auto _ : state) {
        Image copy = page;
        gui::bleed_into_transparent(copy);
        benchmark::DoNotOptimize(copy.rgba.data());
    }
}
BENCHMARK(BM_BleedAtlasPage)->Unit(benchmark::kMillisecond);

void BM_BleedLogo(benchmark::State& state) {
    const Image picture = logo();
    for (auto _ : state) {
        Image copy = picture;
        gui::bleed_into_transparent(copy);
        benchmark::DoNotOptimize(copy.rgba.data());
    }
}
BENCHMARK(BM_BleedLogo)->Unit(benchmark::kMillisecond);

void BM_MipmapLevelsOfTheLogo(benchmark::State& state) {
    const Image picture = logo();
    for (auto _ : state) {
        Image level = picture;
        while (level.width > 1 || level.height > 1) level = gui::half_size(level);
        benchmark::DoNotOptimize(level.rgba.data());
    }
}
BENCHMARK(BM_MipmapLevelsOfTheLogo)->Unit(benchmark::kMillisecond);

}  // namespace
