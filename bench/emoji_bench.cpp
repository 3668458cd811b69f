// The picker searches the emoji table on every keystroke, folding each entry's text anew.
#include <benchmark/benchmark.h>

#include "emoji.h"

namespace {

void BM_SearchEmojiTable(benchmark::State& state, const char* query) {
    for (auto _ : state) benchmark::DoNotOptimize(emoji::buscar(query));
}
BENCHMARK_CAPTURE(BM_SearchEmojiTable, empty, "");
BENCHMARK_CAPTURE(BM_SearchEmojiTable, one_word, "coração");
BENCHMARK_CAPTURE(BM_SearchEmojiTable, two_words, "sol nuvem");

}  // namespace
