// Reading a 1 MiB note the way the editor and the reading view do: its blocks, then the inline
// spans of every line from the end of the line's prefix. Also the spans alone, and the worst
// kind of line: one 1 MiB line of openers that never close.
#include <benchmark/benchmark.h>

#include <string>

#include "markdown.h"

namespace {

constexpr std::size_t mebibyte = 1024 * 1024;

// A note of the usual mix: headings, prose in Portuguese with emphasis and links, lists and
// tasks, a callout, a table and fenced code.
std::string one_mebibyte_note() {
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
    std::string note;
    while (note.size() + section.size() <= mebibyte) note += section;
    return note;
}

std::size_t spans_of_every_line(const std::string& note) {
    std::size_t count = 0;
    for (const markdown::Line& line : markdown::split_lines(note)) {
        const std::size_t from =
            std::min(markdown::prefix(line.text).content_start, line.text.size());
        count += markdown::inline_spans(line.text, from).size();
    }
    return count;
}

void BM_BlocksAndSpansOfNote(benchmark::State& state) {
    const std::string note = one_mebibyte_note();
    for (auto _ : state) {
        benchmark::DoNotOptimize(markdown::blocks(note));
        benchmark::DoNotOptimize(spans_of_every_line(note));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(note.size()));
}
BENCHMARK(BM_BlocksAndSpansOfNote)->Unit(benchmark::kMillisecond);

void BM_BlocksOfNote(benchmark::State& state) {
    const std::string note = one_mebibyte_note();
    for (auto _ : state) benchmark::DoNotOptimize(markdown::blocks(note));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(note.size()));
}
BENCHMARK(BM_BlocksOfNote)->Unit(benchmark::kMillisecond);

void BM_SpansOfEveryLine(benchmark::State& state) {
    const std::string note = one_mebibyte_note();
    for (auto _ : state) benchmark::DoNotOptimize(spans_of_every_line(note));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(note.size()));
}
BENCHMARK(BM_SpansOfEveryLine)->Unit(benchmark::kMillisecond);

void BM_SpansOfHostileLine(benchmark::State& state) {
    std::string line;
    while (line.size() < mebibyte) line += "*a [[b [c]( **d ~~e ";
    for (auto _ : state) benchmark::DoNotOptimize(markdown::inline_spans(line));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_SpansOfHostileLine)->Unit(benchmark::kMillisecond);

}  // namespace
