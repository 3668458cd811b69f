// The keystroke frame of the whole window: one `App::frame` with one character typed into a long
// note (or the one typed before erased), in live mode with the editor focused and the caret in a
// paragraph in the middle of the note, the window 1200 x 800 over the generated vault of 10,000
// notes; and the frame after it, with nothing typed. The note is 1 or 4 MiB, of every kind of
// block, with a pipe table every 17 lines or none (a "|" still in its paragraphs) or with lines in
// many scripts (shaped, some right to left, drawn in the system's faces), and the window
// shows one of four panel set-ups: the file tree alone; the status bar and the backlinks; the
// status bar (which counts the note's backlinks), the search panel with results and the outline;
// the same with the tag tree in place of the outline.
//
// Each figure is the frame's own time (the input is given outside it); besides the mean the
// counters give the least and the median frame in milliseconds.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "app_note_body.h"
#include "app_search_panel.h"
#include "editor.h"
#include "generated_vault.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/text_edit_state.h"
#include "mixed_note.h"
#include "ui_note.h"

namespace {

constexpr std::size_t MIB = 1024 * 1024;
constexpr std::uint64_t TAB = 3;

enum Paineis : int { Arvore, StatusBacklinks, BuscaSumario, BuscaEtiquetas, PAINEIS };
constexpr const char* NOMES[PAINEIS] = {"arvore", "status+backlinks", "status+busca+sumario",
                                        "status+busca+etiquetas"};

enum Conteudo : int { SemTabelas, ComTabelas, Escritas, CONTEUDOS };
constexpr const char* SUFIXOS[CONTEUDOS] = {"", " com tabelas", " em escritas"};
constexpr const char* ROTULOS[CONTEUDOS] = {"without tables", "with tables", "in many scripts"};

// Pieces of 17 lines like `mixed_note`'s, the table's three lines made a paragraph's.
std::string sem_tabelas(std::size_t size) {
    return repeated(
        "# Título da seção\n"
        "Um parágrafo com palavras, números como 3.14 e 1,000, e acentuação.\n"
        "uma segunda linha do parágrafo | com barra\n"
        "- item de lista\n"
        "  - [x] tarefa feita\n"
        "1. numerado\n"
        "> [!NOTE]- Atenção\n"
        "> corpo da nota\n"
        "Mais um parágrafo, em três linhas\n"
        "que seguem a primeira\n"
        "e terminam aqui.\n"
        "```python\n"
        "def f(x): return 'a' # c\n"
        "```\n"
        "![[imagem.png]]\n"
        "---\n\n",
        size);
}

// Pieces like `sem_tabelas`'s whose lines hold Japanese, Chinese, Korean, Hindi, Arabic, Hebrew,
// Thai, Greek and Cyrillic, combining accents and emoji.
std::string em_escritas(std::size_t size) {
    return repeated(
        "# Título da seção 日本語\n"
        "Um parágrafo com palavras: 日本語のテキストです。 Chinês: 你好，世界！\n"
        "Coreano: 안녕하세요, 세계. Hindi: नमस्ते दुनिया, क्षत्रिय और हिन्दी.\n"
        "- item de lista: مرحبا بالعالم في النص\n"
        "  - [x] tarefa feita: שלום עולם\n"
        "1. numerado: สวัสดีชาวโลก\n"
        "> [!NOTE]- Atenção: Καλημέρα κόσμε\n"
        "> corpo da nota: Привет, мир\n"
        "Mais um parágrafo, com acentos: cafe\u0301, nai\u0308ve, ma\u0303o\n"
        "que seguem a primeira com emoji 🎉 👍🏽\n"
        "e terminam aqui com **negrito** e `código`.\n"
        "```python\n"
        "def f(x): return 'a' # c\n"
        "```\n"
        "![[imagem.png]]\n"
        "---\n\n",
        size);
}

// Front matter with properties and tags, links to notes of the vault, then the blocks.
std::string nota(std::size_t bytes, Conteudo conteudo) {
    std::string text =
        "---\ntitle: Longa\ntags: [projeto, longa/nota]\nstatus: aberta\nprioridade: 2\n---\n";
    for (std::size_t i = 0; i < 40; ++i) {
        text += fmt::format("Ver [[{}]] e #tema/{}.\n", GeneratedVault::note_name(i), i % 7);
    }
    // Under the size limit of the notes the vault loads.
    const std::size_t rest = bytes - text.size() - 1024;
    if (conteudo == ComTabelas) return text + mixed_note(rest);
    if (conteudo == Escritas) return text + em_escritas(rest);
    return text + sem_tabelas(rest);
}

// The generated vault, written once for every window, and the preferences apart.
struct Cofre {
    Cofre() : gerado("keystroke"), preferencias("keystroke") {}
    GeneratedVault gerado;
    BenchPreferences preferencias;
};

Cofre& cofre() {
    static Cofre feito;
    return feito;
}

// The window over the vault with the long note of one size and kind written at its root under a
// name of its own, its only tab; the caret in the middle of the note.
struct Janela {
    Janela(std::size_t bytes, Conteudo conteudo)
        : nome(fmt::format("Longa {} MiB{}.md", bytes / MIB, SUFIXOS[conteudo])),
          app(context, escrito(nome, nota(bytes, conteudo))) {
        app.splash.done = true;
        app.tabs = {app::Tab{.view = app::FileView{nome}, .id = TAB}};
        app.active = 0;
        app.session->note->editor.focus_editor = true;
        for (int warm_up = 0; warm_up < 3; ++warm_up) quadro();
        por_o_cursor();
    }

    static app::Partida escrito(const std::string& nome, const std::string& texto) {
        std::ofstream(cofre().gerado.root() / nome, std::ios::binary) << texto;
        return {.vault = cofre().gerado.root()};
    }

    // In a paragraph line a little past the middle of the body.
    void por_o_cursor() {
        const std::string& buffer = app.session->note->editor.buffer();
        const std::size_t byte = buffer.find("Um parágrafo com", buffer.size() / 2) + 3;
        const gui::Id id = ui_note::body_id(TAB, nome, app.session->note->editor.rebuilds);
        gui::TextEditState state =
            gui::TextEditState::load(context, id).value_or(gui::TextEditState{});
        state.cursor = gui::CursorRange::caret(editor::chars_to(buffer, byte));
        state.store(context, id);
        for (int warm_up = 0; warm_up < 3; ++warm_up) quadro();
    }

    void arrumar(Paineis paineis) {
        app.config.settings.show_status_bar = paineis != Arvore;
        app.left_open = true;
        const bool busca = paineis == BuscaSumario || paineis == BuscaEtiquetas;
        app.left_view = busca ? app::LeftPanel::Search : app::LeftPanel::Files;
        app.session->search->search_query = busca ? "equipe" : "";
        app.right_open = paineis != Arvore;
        app.right_view = paineis == BuscaSumario     ? app::RightPanel::Outline
                         : paineis == BuscaEtiquetas ? app::RightPanel::Tags
                                                     : app::RightPanel::Backlinks;
        for (int warm_up = 0; warm_up < 4; ++warm_up) quadro();
        // A character typed and erased before the timed ones: the first edit of a note loaded
        // from disk analyses it whole once, which is not what a keystroke costs.
        for (int warm_up = 0; warm_up < 2; ++warm_up) {
            tecla();
            quadro();
            depois();
            quadro();
        }
    }

    // A character typed, or the one typed before erased, a tenth of a second after the last.
    void tecla() {
        tempo += 0.1;
        shell.set_time(tempo);
        if (digitar) {
            shell.push(gui::event::Text{"x"});
        } else {
            shell.push(gui::event::Key{gui::Key::Backspace, true, false, {}});
            shell.push(gui::event::Key{gui::Key::Backspace, false, false, {}});
        }
        digitar = !digitar;
    }
    // The frame a sixtieth of a second later.
    void depois() { shell.set_time(tempo + 1.0 / 60); }

    void quadro() {
        runner.frame([this](gui::Context& ctx) { app.frame(ctx); });
    }

    std::string nome;
    gui::FakeShell shell{{1200, 800}};
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    app::App app;
    double tempo = 0;
    bool digitar = true;
};

Janela& janela(std::size_t bytes, Conteudo conteudo) {
    static std::map<std::pair<std::size_t, Conteudo>, std::unique_ptr<Janela>> feitas;
    auto& feita = feitas[{bytes, conteudo}];
    if (!feita) feita = std::make_unique<Janela>(bytes, conteudo);
    return *feita;
}

// The timed frame, apart so that a profiler can be told to look at it alone
// (`valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*quadro_medido*'`).
[[gnu::noinline]] void quadro_medido(Janela& j) {
    j.quadro();
}

// Times a frame after `before` in every iteration, and gives the least and the median frame.
template <class Before>
void medir(benchmark::State& state, Janela& j, Before&& before) {
    std::vector<double> vezes;
    for (auto _ : state) {
        before();
        const auto inicio = std::chrono::steady_clock::now();
        quadro_medido(j);
        const std::chrono::duration<double> passou = std::chrono::steady_clock::now() - inicio;
        state.SetIterationTime(passou.count());
        vezes.push_back(passou.count() * 1e3);
    }
    std::ranges::sort(vezes);
    state.counters["min_ms"] = vezes.front();
    state.counters["median_ms"] = vezes[vezes.size() / 2];
}

Janela& montar(benchmark::State& state) {
    const auto paineis = static_cast<Paineis>(state.range(0));
    const auto bytes = static_cast<std::size_t>(state.range(1)) * MIB;
    const auto conteudo = static_cast<Conteudo>(state.range(2));
    Janela& j = janela(bytes, conteudo);
    j.arrumar(paineis);
    state.SetLabel(
        fmt::format("{}, note {} MiB {}", NOMES[paineis], state.range(1), ROTULOS[conteudo]));
    return j;
}

void BM_KeystrokeFrame(benchmark::State& state) {
    Janela& j = montar(state);
    medir(state, j, [&] { j.tecla(); });
}

void BM_FrameAfterKeystroke(benchmark::State& state) {
    Janela& j = montar(state);
    medir(state, j, [&] {
        j.tecla();
        j.quadro();
        j.depois();
    });
}

void casos(benchmark::internal::Benchmark* b) {
    for (int paineis = 0; paineis < PAINEIS; ++paineis) {
        for (const long mib : {1, 4}) {
            for (int conteudo = 0; conteudo < CONTEUDOS; ++conteudo) {
                b->Args({paineis, mib, conteudo});
            }
        }
    }
}
BENCHMARK(BM_KeystrokeFrame)->Apply(casos)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterKeystroke)->Apply(casos)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
