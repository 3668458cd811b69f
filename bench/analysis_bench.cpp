// Analysis runs on every edit of a note, up to the 4 MiB load limit. Reports MB/s for typical
// notes of growing size and for dense single-line stress cases at the limit.
#include <benchmark/benchmark.h>

#include <string>

#include "vault.h"

namespace {

constexpr std::size_t note_limit = 4 * 1024 * 1024;

std::string repeated_to(std::size_t size, std::string_view piece) {
    std::string text;
    text.reserve(size + piece.size());
    while (text.size() + piece.size() <= size) text.append(piece);
    return text;
}

std::string repeated_to_limit(std::string_view piece) {
    return repeated_to(note_limit, piece);
}

// Prose with the markup a real note carries: headings, links of each kind, tags, code spans
// and fenced code.
std::string typical_note(std::size_t size) {
    const std::string front =
        "---\ntitle: Diário\ntags: [projeto, leitura]\nrelacionada: \"[[Índice]]\"\n---\n";
    const std::string section =
        "## Reunião de segunda #trabalho\n"
        "Conversamos sobre [[Planejamento#Metas|as metas]] e o documento "
        "[rascunho](Rascunhos/Proposta%20final.md#resumo), com a figura ![[gráfico.png]].\n"
        "Ver também https://exemplo.com/pagina e o trecho `[[não é link]]` no código.\n"
        "- [ ] revisar a lista de #tarefas/pendentes e falar com a equipe\n"
        "- [x] enviar o resumo para [Ana](mailto:ana@exemplo.com)\n"
        "\n"
        "```python\n"
        "print('# não é título nem #tag')\n"
        "```\n"
        "Texto corrido sem marcação nenhuma, apenas palavras acentuadas: ação, informação, "
        "coração, pão e café, para que a linha tenha um tamanho de parágrafo comum.\n"
        "\n";
    return front + repeated_to(size - front.size(), section);
}

// Callouts holding fenced code and tables of links with the alias bar escaped.
std::string note_of_callouts_and_tables(std::size_t size) {
    const std::string section =
        "> [!example] Estilo do cartão #exemplo\n"
        "> ```css\n"
        "> .cartao { color: #ff0000; } /* [[não é link]] */\n"
        "> ```\n"
        "> Veja [[Permalinks\\|os links]] e `[[código]]`.\n"
        "\n"
        "| Página | Ligação |\n"
        "| --- | --- |\n"
        "| Links | [[Permalinks\\|links]] |\n"
        "| Figura | ![[Diagrama.png\\|300]] |\n"
        "| Sync | [[Ajustes#Sync\\|sync]] |\n"
        "\n";
    return repeated_to(size, section);
}

void run(benchmark::State& state, const std::string& note) {
    for (auto _ : state) benchmark::DoNotOptimize(vault::analyse(note));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * note.size()));
}

// The same MB/s at every size shows the cost growing linearly with the note.
void BM_AnalyseTypicalNote(benchmark::State& state) {
    run(state, typical_note(static_cast<std::size_t>(state.range(0))));
}

void BM_AnalyseCalloutsAndTables(benchmark::State& state) {
    run(state, note_of_callouts_and_tables(1024 * 1024));
}

void BM_AnalyseOneLineOfQuoteMarkers(benchmark::State& state) {
    run(state, repeated_to_limit(">"));
}

void BM_AnalyseOneLineOfWikilinks(benchmark::State& state) {
    run(state, repeated_to_limit("[[Nota#Seção|apelido]] "));
}

void BM_AnalyseOneLineOfOpenBrackets(benchmark::State& state) {
    run(state, repeated_to_limit("[[x]( #"));
}

void BM_AnalyseOneLineOfTags(benchmark::State& state) {
    run(state, repeated_to_limit("#tag/sub "));
}

void BM_AnalyseOneLineOfBackquotes(benchmark::State& state) {
    run(state, repeated_to_limit("`ação` [[a]] "));
}

}  // namespace

BENCHMARK(BM_AnalyseTypicalNote)
    ->RangeMultiplier(4)
    ->Range(64 * 1024, note_limit)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseCalloutsAndTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseOneLineOfQuoteMarkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseOneLineOfWikilinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseOneLineOfOpenBrackets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseOneLineOfTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseOneLineOfBackquotes)->Unit(benchmark::kMillisecond);
