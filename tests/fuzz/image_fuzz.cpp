// libFuzzer target over the step from a vault image's bytes to its pixels: the format told from
// the bytes, the declared size checked, the decode under a budget, the shrinking. Whatever the
// bytes (with each extension the program shows): nothing crashes, an image comes out whole and
// within the budget, and once shrunk it fits. The run's malloc limit (see scripts/run-tests)
// catches any single allocation that escapes the budget.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <variant>

#include "reading_images.h"

namespace {

// Smaller than the program's, so that an input declaring a large image costs little to try.
constexpr std::size_t budget = 4u << 20;
constexpr int side = 64;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the extension, as a file's name would.
    constexpr std::string_view extensions[] = {"", "png", "jpg", "gif", "bmp", "webp"};
    const std::string_view extension = extensions[data[0] % std::size(extensions)];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);

    auto decoded = reading::decodifica(bytes, extension, budget);
    if (const auto* failure = std::get_if<reading::FalhaDeImagem>(&decoded)) {
        if (failure->tipo == reading::FalhaDeImagem::Tipo::GrandeDemais) {
            check(std::uint64_t(failure->largura) * failure->altura * 4 > budget,
                  "a refused size passes the budget");
        }
        return 0;
    }
    gui::Image& image = std::get<gui::Image>(decoded);
    check(image.width > 0 && image.height > 0, "an image has pixels");
    check(image.rgba.size() == std::size_t(image.width) * image.height * 4, "an image is whole");
    check(image.rgba.size() <= budget, "an image fits the budget");
    const gui::Image small = reading::reduz(std::move(image), side);
    check(small.width <= side && small.height <= side, "a shrunk image fits");
    check(small.rgba.size() == std::size_t(small.width) * small.height * 4,
          "a shrunk image is whole");
    return 0;
}
