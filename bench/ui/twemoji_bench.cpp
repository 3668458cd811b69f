// Marking the emoji of a 1 MiB note's layout job: a few hundred emoji among text with accents,
// dashes and arrows (which make the scan look for a sequence), in a live editor's sections.
#include <benchmark/benchmark.h>

#include <string>

#include "twemoji.h"

namespace {

using gui::FontFamily;
using gui::FontId;
using gui::LayoutJob;
using gui::TextFormat;

TextFormat format(float size, bool hidden = false) {
    TextFormat f = TextFormat::simple(FontId{size, FontFamily::proportional()});
    if (hidden) f.color = gui::Color::transparent();
    return f;
}

// These range from single code points to sequences: a flag of two regional indicators, a skin
// tone, people joined by U+200D, and a keycap that starts with a plain digit.
const char* const emoji[] = {
    "\U0001F600",
    "\U0001F1E7\U0001F1F7",
    "\U0001F44D\U0001F3FD",
    "\U0001F468\u200D\U0001F469\u200D\U0001F467",
    "\u2764\uFE0F",
    "1\uFE0F\u20E3",
    "\U0001F3C3\u200D\u2640\uFE0F",
    "\U0001F680",
};

LayoutJob note_with_emoji(std::size_t bytes, std::size_t emoji_every_lines) {
    LayoutJob job;
    job.wrap.max_width = 700.0f;
    // Markers stay in the text but are tiny and transparent, as in a live editor. A body line is
    // appended in five pieces, or six with an emoji, so the format changes often within it.
    const TextFormat body = format(14), marker = format(0.1f, true), heading = format(22);
    std::size_t placed = 0;
    // The size is tested before each line, so the text ends with a whole line and may slightly
    // exceed the bytes asked for.
    for (std::size_t line = 0; job.text.size() < bytes; ++line) {
        if (line % 20 == 0) {
            job.append("## ", 0.0f, marker);
            job.append("Seção " + std::to_string(line / 20) + "\n", 0.0f, heading);
            continue;
        }
        job.append("Parágrafo " + std::to_string(line) + " — texto comum → com acentuação, ", 0.0f,
                   body);
        job.append("**", 0.0f, marker);
        job.append("negrito", 0.0f, body);
        job.append("**", 0.0f, marker);
        if (emoji_every_lines != 0 && line % emoji_every_lines == 7) {
            job.append(std::string(" ") + emoji[placed++ % std::size(emoji)], 0.0f, body);
        }
        job.append(" e o fim da linha.\n", 0.0f, body);
    }
    return job;
}

void BM_MarcaJob(benchmark::State& state) {
    const LayoutJob note = note_with_emoji(1 << 20, static_cast<std::size_t>(state.range(0)));
    std::size_t marks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration marks a fresh copy of the note, made while the clock is stopped, so
        // copying a megabyte of text is not counted.
        LayoutJob job = note;
        state.ResumeTiming();
        marks = twemoji::marca_job(job).size();
        benchmark::DoNotOptimize(job.sections.data());
    }
    state.counters["emoji"] = static_cast<double>(marks);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * note.text.size()));
}
// An emoji every 40 lines (324 in the note), and none at all.
BENCHMARK(BM_MarcaJob)->Arg(40)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_MarcaJobOfAsciiText(benchmark::State& state) {
    LayoutJob note;
    // Each line is 33 bytes, so the loop stops after 31,776 of them, at 1,048,608 bytes. Digits, #
    // and * can begin a keycap sequence, but none is completed here.
    while (note.text.size() < (1 << 20)) {
        note.append("plain words of a note, 1 2 3 # *\n", 0, format(14));
    }
    for (auto _ : state) {
        state.PauseTiming();
        LayoutJob job = note;
        state.ResumeTiming();
        benchmark::DoNotOptimize(twemoji::marca_job(job).size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * note.text.size()));
}
BENCHMARK(BM_MarcaJobOfAsciiText)->Unit(benchmark::kMillisecond);

}  // namespace
