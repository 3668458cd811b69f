// Throughput of the Markdown reader and the code colouring on the largest inputs a note can hold
// (4 MiB), on a table row of 100,000 columns, and on a 1 MiB note read the way the editor and
// the reading view do (its blocks, then the inline spans of every line from the end of the
// line's prefix). Each figure is bytes of input per second.
#include <benchmark/benchmark.h>

#include <string>

#include "codigo.h"
#include "markdown.h"
#include "mixed_note.h"

namespace {

constexpr std::size_t note_limit = 4 * 1024 * 1024;

// Built on the first call and shared by every benchmark that asks for it, so the text is generated
// once. The callers only read it.
const std::string& largest_mixed_note() {
    static const std::string note = mixed_note(note_limit);
    return note;
}

// Call it after the timed loop, when state.iterations() holds the final count. `bytes` is the
// input of one iteration; the library divides the total by the time.
void report_bytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_BlocksOfMixedNote(benchmark::State& state) {
    const std::string& note = largest_mixed_note();
    for (auto _ : state) benchmark::DoNotOptimize(markdown::blocks(note));
    report_bytes(state, note.size());
}
BENCHMARK(BM_BlocksOfMixedNote)->Unit(benchmark::kMillisecond);

// Each repeated piece holds one real table of three columns, and also a paragraph line with a bar
// that no delimiter row follows.
void BM_TablesOfMixedNote(benchmark::State& state) {
    const std::string& note = largest_mixed_note();
    for (auto _ : state) benchmark::DoNotOptimize(markdown::tables(note));
    report_bytes(state, note.size());
}
BENCHMARK(BM_TablesOfMixedNote)->Unit(benchmark::kMillisecond);

// The text has no line break, so all of it is a single line with some 419,000 bars and no
// delimiter row beneath it that could make it a table.
void BM_OneLongParagraphLine(benchmark::State& state) {
    const std::string line = repeated("palavra | ", note_limit);
    for (auto _ : state) benchmark::DoNotOptimize(markdown::blocks(line));
    report_bytes(state, line.size());
}
BENCHMARK(BM_OneLongParagraphLine)->Unit(benchmark::kMillisecond);

void BM_TableOf100000Columns(benchmark::State& state) {
    // A cell takes four bytes, so 400,000 bytes give exactly 100,000 columns. The delimiter row
    // uses pieces of the same length and so has as many, which a table needs to be recognised.
    const std::string row = "|" + repeated(" x |", 4 * 100'000);
    const std::string text = row + "\n" + "|" + repeated("---|", 4 * 100'000) + "\n" + row + "\n";
    for (auto _ : state) {
        const auto found = markdown::tables(text);
        // The text ends in " x |" and a newline, so size() - 3 is the space before the closing
        // bar: the lookup asks for the last column of the last row. front() relies on the table
        // having been found.
        benchmark::DoNotOptimize(found.front().cell_at(text.size() - 3));
    }
    report_bytes(state, text.size());
}
BENCHMARK(BM_TableOf100000Columns)->Unit(benchmark::kMillisecond);

// A run of "- " reads as a horizontal rule until the closing "x" rules that out, so the deciding
// byte is the very last one.
void BM_PrefixOfLongRuleLikeLine(benchmark::State& state) {
    const std::string line = repeated("- ", note_limit) + "x";
    for (auto _ : state) benchmark::DoNotOptimize(markdown::prefix(line));
    report_bytes(state, line.size());
}
BENCHMARK(BM_PrefixOfLongRuleLikeLine)->Unit(benchmark::kMillisecond);

void BM_WordCount(benchmark::State& state) {
    const std::string& note = largest_mixed_note();
    for (auto _ : state) benchmark::DoNotOptimize(markdown::word_count(note));
    report_bytes(state, note.size());
}
BENCHMARK(BM_WordCount)->Unit(benchmark::kMillisecond);

// The language and the piece come from the BENCHMARK_CAPTURE lines below. The pieces hold no line
// break, so the colouring gets one line of 4 MiB.
void BM_TokensOfLongLine(benchmark::State& state, const char* lang, const char* piece) {
    const std::string line = repeated(piece, note_limit);
    for (auto _ : state) benchmark::DoNotOptimize(codigo::trechos(lang, line));
    report_bytes(state, line.size());
}
BENCHMARK_CAPTURE(BM_TokensOfLongLine, python, "py", "x = f(1, 'a', None) ")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TokensOfLongLine, bash, "bash", "echo $HOME | ls -la; ")
    ->Unit(benchmark::kMillisecond);
// One-letter words with a space between them: about two million words in the line, far more than
// the other pieces give.
BENCHMARK_CAPTURE(BM_TokensOfLongLine, words, "sql", "a ")->Unit(benchmark::kMillisecond);

// Asks about the position one past the last byte, which has every fence of the note before it.
// Each piece closes the fence it opens, so that position lies outside any block.
void BM_LineInBlockAtTheEnd(benchmark::State& state) {
    const std::string& note = largest_mixed_note();
    for (auto _ : state) benchmark::DoNotOptimize(codigo::linha_em_bloco(note, note.size()));
    report_bytes(state, note.size());
}
BENCHMARK(BM_LineInBlockAtTheEnd)->Unit(benchmark::kMillisecond);

constexpr std::size_t mebibyte = 1024 * 1024;

// A note of the usual mix: headings, prose in Portuguese with emphasis and links, lists and
// tasks, a callout, a table and fenced code.
std::string one_mebibyte_note() {
    // The section closes its own fence and ends with a blank line, so every copy starts in the
    // same state and reads the same as the first.
    const std::string section =
        "## Reunião de planejamento\n"
        "\n"
        "Na reunião de **terça-feira** discutimos o *cronograma* da próxima versão, as "
        "[[Notas de design|notas de design]] e o documento [especificação](docs/Plano%20geral.md). "
        "O relatório completo está em https://exemplo.com.br/relatorios/2026 e segue a tag "
        "#projeto/vellumark.\n"
        "Os pontos ~~adiados~~ ficaram para ==depois==, com o código `render()` revisado.\n"
        "\n"
        "- [ ] Revisar a seção de ações e anotações\n"
        "- [x] Enviar o resumo para a equipe ^resumo-1\n"
        "1. Primeiro passo com _ênfase_ simples\n"
        "2. Segundo passo, sem marcação alguma neste item da lista numerada\n"
        "\n"
        "> [!note] Observação\n"
        "> Um lembrete dentro de um callout, com **negrito** e %%comentário oculto%%.\n"
        "\n"
        "| Tarefa | Responsável | Prazo |\n"
        "|:-------|:-----------:|------:|\n"
        "| Design | Ana | 12/01 |\n"
        "| Código | João | 20/01 |\n"
        "\n"
        "```python\n"
        "def soma(a, b):\n"
        "    return a + b  # comentário\n"
        "```\n"
        "\n"
        "Um parágrafo longo de texto corrido, sem marcação, como a maior parte das notas: "
        "palavras, vírgulas, pontos e acentuação em português brasileiro, linha após linha, "
        "até o fim da seção.\n"
        "\n";
    // The size is tested before a section is added, so the note holds whole sections only and
    // never exceeds the limit, unlike repeated(), which stops at or past it.
    std::string note;
    while (note.size() + section.size() <= mebibyte) note += section;
    return note;
}

// Takes every line alike, those inside fenced code included. The summed count gives the callers a
// result to keep, so the work cannot be optimised away.
std::size_t spans_of_every_line(const std::string& note) {
    std::size_t count = 0;
    for (const markdown::Line& line : markdown::split_lines(note)) {
        // Held to the line's length, so the spans never start past its end.
        const std::size_t from =
            std::min(markdown::prefix(line.text).content_start, line.text.size());
        count += markdown::inline_spans(line.text, from).size();
    }
    return count;
}

// Every iteration goes over the note twice, once for blocks and once for spans, but its bytes
// count once. BM_SpansOfEveryLine times the second part alone on the same text, so the difference
// is the cost of the blocks.
void BM_BlocksAndSpansOfNote(benchmark::State& state) {
    const std::string note = one_mebibyte_note();
    for (auto _ : state) {
        benchmark::DoNotOptimize(markdown::blocks(note));
        benchmark::DoNotOptimize(spans_of_every_line(note));
    }
    report_bytes(state, note.size());
}
BENCHMARK(BM_BlocksAndSpansOfNote)->Unit(benchmark::kMillisecond);

void BM_SpansOfEveryLine(benchmark::State& state) {
    const std::string note = one_mebibyte_note();
    for (auto _ : state) benchmark::DoNotOptimize(spans_of_every_line(note));
    report_bytes(state, note.size());
}
BENCHMARK(BM_SpansOfEveryLine)->Unit(benchmark::kMillisecond);

// Each 20-byte piece opens emphasis, a wiki link, a link target, bold and strikethrough, and no
// "]]" or ")" ever comes. With over 52,000 pieces on one line, a reader that searched to the end
// of the line for each closing mark would take quadratic time.
void BM_SpansOfHostileLine(benchmark::State& state) {
    std::string line;
    while (line.size() < mebibyte) line += "*a [[b [c]( **d ~~e ";
    for (auto _ : state) benchmark::DoNotOptimize(markdown::inline_spans(line));
    report_bytes(state, line.size());
}
BENCHMARK(BM_SpansOfHostileLine)->Unit(benchmark::kMillisecond);

}  // namespace
