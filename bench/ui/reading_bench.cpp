// The reading view's text and images: every block of a long note laid out as rich text in one
// frame (at a new width, as after a resize, and again unchanged, as in an idle frame), a long
// table measured, and the first showing of a large photograph (decode and shrink to 2048).
#include <benchmark/benchmark.h>

#include <stb_image_write.h>

#include <string>
#include <vector>

#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "reading.h"
#include "reading_images.h"

namespace {

// Kept for the whole run and shared by the benchmarks below, so building the palette falls outside
// the timed loops.
const theme::Palette palette = theme::palette(true, 210);
const gui::FontId body{16, gui::FontFamily::proportional()};

// The texts of a note's running-text blocks, about 400 KB in 2,000 paragraphs with every inline
// style, links, tags and an emoji now and then.
std::vector<std::string> long_note_blocks() {
    std::vector<std::string> blocks;
    for (int i = 0; i < 2000; ++i) {
        std::string text = "Parágrafo " + std::to_string(i) +
                           ": um texto comum com **negrito**, *itálico*, `código` e ==destaque==, "
                           "um link para [[Projetos/Plano#Metas]] e outro [externo](https://"
                           "exemplo.com), a etiqueta #trabalho/cliente e ~~um trecho riscado~~ "
                           "que vai longe o bastante para quebrar em várias linhas na largura da "
                           "coluna de leitura, com acentuação: ação, coração, pão.";
        // The two conditions are independent, so paragraph 30 meets both: its first line ends in
        // ^bloco30 and a second line follows, while paragraph 10 gets only the emoji, comment and
        // block id.
        if (i % 10 == 0) text += " \U0001F680 %%um comentário%% ^bloco" + std::to_string(i);
        if (i % 3 == 0) text += "\nE uma segunda linha no mesmo parágrafo.";
        blocks.push_back(std::move(text));
    }
    return blocks;
}

// Members are constructed in the order declared: ctx takes textures, and runner takes shell and
// ctx, so those must stay above what uses them. The constructor installs the fonts before a frame
// can be run.
struct Window {
    gui::RecordingTextures textures;
    gui::FakeShell shell{{1200, 900}};
    gui::Context ctx{textures};
    gui::Runner runner{shell, ctx};

    Window() { theme::install_fonts(ctx); }
    template <class Paint>
    void frame(Paint&& paint) {
        runner.frame([&](gui::Context& c) { paint(c); });
        // The fake clock moves only here, by 0.1 after each frame, so successive frames see
        // different times even when their content is the same.
        shell.set_time(shell.now() + 0.1);
    }
};

// Lays out each block within the caller's frame and adds up the rows. Reading the row count from
// each galley means that every layout's result is used.
std::size_t lay_out_all(gui::Context& ctx, const std::vector<std::string>& blocks, float width) {
    std::size_t rows = 0;
    for (const std::string& text : blocks) {
        rows += reading::layout(ctx, palette, text, body, palette.text, width).galley->row_count();
    }
    return rows;
}

void BM_LayoutOfALongNoteAtANewWidth(benchmark::State& state) {
    const std::vector<std::string> blocks = long_note_blocks();
    Window window;
    float width = 700;
    std::size_t rows = 0;
    // The frame at 700 runs before timing, so the first timed frame, at 701, already differs in
    // width from the one before it.
    window.frame([&](gui::Context& ctx) { rows = lay_out_all(ctx, blocks, width); });
    for (auto _ : state) {
        // Widths run 701, 700, 701 and so on, one apart to keep the work alike. Both are exact as
        // floats, so the equality test is reliable.
        width = width == 700 ? 701 : 700;
        window.frame([&](gui::Context& ctx) { rows = lay_out_all(ctx, blocks, width); });
    }
    state.counters["blocks"] = double(blocks.size());
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_LayoutOfALongNoteAtANewWidth)->Unit(benchmark::kMillisecond);

void BM_LayoutOfALongNoteUnchanged(benchmark::State& state) {
    const std::vector<std::string> blocks = long_note_blocks();
    Window window;
    // Two untimed frames with the same blocks and width come first, so the timed ones repeat a
    // layout already done.
    for (int i = 0; i < 2; ++i)
        window.frame([&](gui::Context& ctx) { lay_out_all(ctx, blocks, 700); });
    for (auto _ : state) {
        window.frame([&](gui::Context& ctx) { lay_out_all(ctx, blocks, 700); });
    }
    state.counters["blocks"] = double(blocks.size());
}
BENCHMARK(BM_LayoutOfALongNoteUnchanged)->Unit(benchmark::kMillisecond);

void BM_MeasureATableOf500Rows(benchmark::State& state) {
    std::string text = "| Nome | Dono | Estado | Horas | Notas |\n|---|:-:|---|--:|---|\n";
    for (int i = 0; i < 500; ++i) {
        text += "| Tarefa " + std::to_string(i) + " | Ana | `feito` | " + std::to_string(i * 3) +
                " | ver [[Plano]] |\n";
    }
    // The rows follow one another with no blank line, so the text holds a single table. Parsing
    // stays outside the timing, and at(0) throws if no table was found.
    const markdown::Table table = markdown::tables(text).at(0);
    Window window;
    for (int i = 0; i < 2; ++i) {
        window.frame([&](gui::Context& ctx) { reading::mede_tabela(ctx, palette, table, 16); });
    }
    for (auto _ : state) {
        window.frame([&](gui::Context& ctx) {
            benchmark::DoNotOptimize(reading::mede_tabela(ctx, palette, table, 16).celulas.data());
        });
    }
}
BENCHMARK(BM_MeasureATableOf500Rows)->Unit(benchmark::kMillisecond);

// The write callback given to stb: context is the string passed as &out. The encoder may deliver
// its output in several pieces, so each is appended.
void append_to(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
}

// A 4000 × 3000 photograph-like picture (smooth gradients with noise) as JPEG or PNG.
std::string photograph(bool jpeg) {
    const int width = 4000, height = 3000;
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same picture on
            // every run. The shifts below keep the top bits: 0 to 15 for red, 0 to 7 for blue.
            noise = noise * 1664525 + 1013904223;
            std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
            p[0] = std::uint8_t(x * 255 / width + (noise >> 28));
            p[1] = std::uint8_t(y * 255 / height);
            p[2] = std::uint8_t(128 + (noise >> 29));
        }
    }
    std::string out;
    if (jpeg) {
        stbi_write_jpg_to_func(append_to, &out, width, height, 3, rgb.data(), 90);
    } else {
        // Unlike the JPEG call, whose last argument is the quality, PNG takes the bytes from one
        // row to the next: 4000 * 3 = 12000, as the rows are packed.
        stbi_write_png_to_func(append_to, &out, width, height, 3, rgb.data(), width * 3);
    }
    return out;
}

void BM_DecodeAndShrinkAPhotograph(benchmark::State& state) {
    const bool jpeg = state.range(0) == 1;
    const std::string file = photograph(jpeg);
    // A view into file, which must outlive it. Encoding is done before the loop and is not timed.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()),
                                              file.size());
    for (auto _ : state) {
        auto decoded = reading::decodifica(bytes, "");
        // std::get throws if the decoder returned something other than an image. The variant is
        // made anew in each iteration, so moving out of it is harmless.
        const gui::Image small = reading::reduz(std::get<gui::Image>(std::move(decoded)));
        benchmark::DoNotOptimize(small.rgba.data());
    }
    state.SetLabel(jpeg ? "JPEG 4000 x 3000" : "PNG 4000 x 3000");
    state.counters["file_MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_DecodeAndShrinkAPhotograph)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Times the shrink without the decoding, on 48,000,000 bytes of uniform RGBA. The image is not
// moved from, so each iteration starts at full size.
void BM_ShrinkA4000x3000Image(benchmark::State& state) {
    gui::Image image{4000, 3000, std::vector<std::uint8_t>(std::size_t(4000) * 3000 * 4, 200)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(reading::reduz(image).rgba.data());
    }
}
BENCHMARK(BM_ShrinkA4000x3000Image)->Unit(benchmark::kMillisecond);

}  // namespace
