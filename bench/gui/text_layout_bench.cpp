// Laying out a 1 MiB note: from nothing, again unchanged, and again after one keystroke; and a
// 1 MiB note in many scripts from nothing. From nothing, the font system still keeps the words
// it shaped before; the first layout of a font system shapes each of the note's words once.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "gui/text/text_cache.h"

namespace {

using gui::FontFamily;
using gui::FontId;
using gui::LayoutJob;
using gui::TextFormat;

TextFormat format(float size, FontFamily family, bool hidden = false) {
    TextFormat f = TextFormat::simple(FontId{size, std::move(family)});
    f.line_height = 21.0f;
    if (hidden) f.color = gui::Color::transparent();
    return f;
}

// Lines like a live editor's job: hidden markers at size 0.1, bold words, inline code, headings.
LayoutJob note_of(std::size_t bytes, std::size_t typed_line = SIZE_MAX) {
    LayoutJob job;
    job.wrap.max_width = 700.0f;
    const TextFormat body = format(14, FontFamily::proportional());
    const TextFormat bold = format(14, FontFamily::named("bold"));
    const TextFormat code = format(12.25f, FontFamily::monospace());
    const TextFormat marker = format(0.1f, FontFamily::proportional(), true);
    const TextFormat heading = format(22, FontFamily::named("bold"));
    for (std::size_t line = 0; job.text.size() < bytes; ++line) {
        if (line % 20 == 0) {
            job.append("## ", 0.0f, marker);
            job.append("Seção " + std::to_string(line / 20) + "\n", 0.0f, heading);
            continue;
        }
        job.append("Parágrafo " + std::to_string(line) + " com texto comum, ", 0.0f, body);
        job.append("**", 0.0f, marker);
        job.append("negrito", 0.0f, bold);
        job.append("**", 0.0f, marker);
        job.append(" e ", 0.0f, body);
        job.append("código()", 0.0f, code);
        job.append(line == typed_line ? " que segue até quebrar a linha, de novo x.\n"
                                      : " que segue até quebrar a linha, de novo.\n",
                   0.0f, body);
    }
    return job;
}

constexpr std::size_t one_mib = 1 << 20;

void BM_LayoutNoteCold(benchmark::State& state) {
    gui::Fonts fonts;
    const LayoutJob job = note_of(one_mib);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gui::layout(fonts, job, 1.0f));
    }
    state.SetBytesProcessed(state.iterations() * job.text.size());
}
BENCHMARK(BM_LayoutNoteCold)->Unit(benchmark::kMillisecond);

// Lines of Portuguese with Japanese, Chinese, Korean, Hindi, Arabic, Hebrew, Thai, Greek and
// Cyrillic in them, combining accents and emoji, the faces for them found through the system.
LayoutJob mixed_note_of(std::size_t bytes) {
    LayoutJob job;
    job.wrap.max_width = 700.0f;
    const TextFormat body = format(14, FontFamily::proportional());
    const TextFormat marker = format(0.1f, FontFamily::proportional(), true);
    const TextFormat bold = format(14, FontFamily::named("bold"));
    const char* const lines[] = {
        "Japonês: 日本語のテキストです。 Chinês: 你好，世界！ ",
        "Coreano: 안녕하세요, 세계. Hindi: नमस्ते दुनिया, क्षत्रिय और हिन्दी. ",
        "Árabe: مرحبا بالعالم في النص. Hebraico: שלום עולם ",
        "Tailandês: สวัสดีชาวโลก Grego: Καλημέρα κόσμε Cirílico: Привет, мир ",
        "acentos: cafe\u0301, nai\u0308ve, ma\u0303o; emoji: 🎉 👍🏽 ",
    };
    for (std::size_t line = 0; job.text.size() < bytes; ++line) {
        job.append(lines[line % 5], 0.0f, body);
        job.append("**", 0.0f, marker);
        job.append("negrito", 0.0f, bold);
        job.append("**", 0.0f, marker);
        job.append(" e texto comum que segue.\n", 0.0f, body);
    }
    return job;
}

void BM_LayoutMixedScriptNoteCold(benchmark::State& state) {
    gui::Fonts fonts;
    const LayoutJob job = mixed_note_of(one_mib);
    gui::layout(fonts, job, 1.0f);  // the system's faces found and loaded once
    for (auto _ : state) {
        benchmark::DoNotOptimize(gui::layout(fonts, job, 1.0f));
    }
    state.SetBytesProcessed(state.iterations() * job.text.size());
}
BENCHMARK(BM_LayoutMixedScriptNoteCold)->Unit(benchmark::kMillisecond);

// The first layout a font system makes: no word shaped before.
void BM_LayoutNoteFirstTime(benchmark::State& state) {
    const LayoutJob job = state.range(0) == 0 ? note_of(one_mib) : mixed_note_of(one_mib);
    std::optional<gui::Fonts> fonts;
    if (state.range(0) != 0) gui::layout(fonts.emplace(), job, 1.0f);  // the system's faces found
    for (auto _ : state) {
        state.PauseTiming();
        fonts.emplace();
        gui::layout(*fonts, LayoutJob::single_section("a", format(14, FontFamily::proportional())),
                    1.0f);
        state.ResumeTiming();
        benchmark::DoNotOptimize(gui::layout(*fonts, job, 1.0f));
    }
    state.SetLabel(state.range(0) == 0 ? "Portuguese" : "mixed scripts");
}
BENCHMARK(BM_LayoutNoteFirstTime)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LayoutNoteUnchanged(benchmark::State& state) {
    gui::Fonts fonts;
    gui::LayoutCache cache;
    const LayoutJob job = note_of(one_mib);
    cache.layout(fonts, job, 1.0f);
    for (auto _ : state) {
        state.PauseTiming();
        LayoutJob copy = job;
        state.ResumeTiming();
        benchmark::DoNotOptimize(cache.layout(fonts, std::move(copy), 1.0f));
        cache.end_frame();
    }
}
BENCHMARK(BM_LayoutNoteUnchanged)->Unit(benchmark::kMillisecond);

// Alternates between the note and the note with one more character in a middle line, so that
// every layout finds exactly one paragraph changed.
void BM_RelayoutAfterKeystroke(benchmark::State& state) {
    gui::Fonts fonts;
    gui::LayoutCache cache;
    const LayoutJob jobs[2] = {note_of(one_mib), note_of(one_mib, 5001)};
    cache.layout(fonts, jobs[0], 1.0f);
    cache.end_frame();
    const std::size_t laid_out_before = cache.counts().paragraphs_laid_out;
    std::size_t frame = 1;
    for (auto _ : state) {
        state.PauseTiming();
        LayoutJob copy = jobs[frame++ % 2];
        state.ResumeTiming();
        benchmark::DoNotOptimize(cache.layout(fonts, std::move(copy), 1.0f));
        cache.end_frame();
    }
    state.counters["relaid_paragraphs"] =
        static_cast<double>(cache.counts().paragraphs_laid_out - laid_out_before) / (frame - 1);
}
BENCHMARK(BM_RelayoutAfterKeystroke)->Unit(benchmark::kMillisecond);

// A frame of a busy window: five hundred short labels, each a job of its own, all cached.
void BM_FrameOfLabels(benchmark::State& state) {
    gui::Fonts fonts;
    gui::LayoutCache cache;
    std::vector<LayoutJob> labels;
    for (int i = 0; i < 500; ++i) {
        labels.push_back(LayoutJob::single_section("Nota número " + std::to_string(i) + ".md",
                                                   format(13.5f, FontFamily::proportional())));
    }
    for (auto _ : state) {
        for (const LayoutJob& label : labels) {
            benchmark::DoNotOptimize(cache.layout(fonts, label, 1.0f));
        }
        cache.end_frame();
    }
}
BENCHMARK(BM_FrameOfLabels)->Unit(benchmark::kMicrosecond);

// The same frame as the widgets lay their texts out: found by text and format, no job built.
void BM_FrameOfLabelTexts(benchmark::State& state) {
    gui::Fonts fonts;
    gui::LayoutCache cache;
    const gui::TextFormat label_format = format(13.5f, FontFamily::proportional());
    std::vector<std::string> labels;
    for (int i = 0; i < 500; ++i) labels.push_back("Nota número " + std::to_string(i) + ".md");
    for (auto _ : state) {
        for (const std::string& label : labels) {
            benchmark::DoNotOptimize(cache.layout_text(fonts, label, label_format, {}, 1.0f));
        }
        cache.end_frame();
    }
}
BENCHMARK(BM_FrameOfLabelTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
