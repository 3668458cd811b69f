// Decoding and encoding a note at the 4 MiB load limit, the largest text the vault reads.
#include <benchmark/benchmark.h>

#include <string>

#include "docstore.h"

namespace {

// Notes filled with one accented task line, up to 4 MiB, are decoded with each line ending, and
// the decoded CRLF text is encoded again. Each input is ready before its loop, so only the
// conversion is timed.
std::string large_note(bool crlf) {
    const std::string line =
        std::string("- [ ] Revisar a seção de ações e anotações ") + (crlf ? "\r\n" : "\n");
    std::string bytes = "\xEF\xBB\xBF";
    while (bytes.size() + line.size() <= 4 * 1024 * 1024) bytes += line;
    // The byte order mark counts towards the limit, and the note ends on a whole line, less than
    // one line short of it.
    return bytes;
}

void BM_DecodeCrlfNote(benchmark::State& state) {
    const std::string bytes = large_note(true);
    for (auto _ : state) benchmark::DoNotOptimize(docstore::decodificar(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeCrlfNote)->Unit(benchmark::kMillisecond);

void BM_DecodeLfNote(benchmark::State& state) {
    const std::string bytes = large_note(false);
    for (auto _ : state) benchmark::DoNotOptimize(docstore::decodificar(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeLfNote)->Unit(benchmark::kMillisecond);

void BM_EncodeCrlfNote(benchmark::State& state) {
    const std::string text = docstore::decodificar(large_note(true)).text;
    for (auto _ : state) benchmark::DoNotOptimize(docstore::codificar(text, true, true));
    // The rate counts the decoded text given to the encoder, not the bytes it produces.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EncodeCrlfNote)->Unit(benchmark::kMillisecond);

}  // namespace
