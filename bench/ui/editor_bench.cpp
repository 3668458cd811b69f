// The editor engine on long notes: the version stamp and find over 4 MiB, the job builder with
// 2,000 matches over 1 MiB, and source mode in the text-edit widget on a 1 MiB note (a frame
// with nothing new, and one keystroke's whole frame).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "editor.h"
#include "editor_format.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets_text.h"
#include "realce_layout.h"

namespace {

// A note of every kind of line the colouring tells apart, `bytes` long or a little more.
std::string note_of(std::size_t bytes) {
    // The front matter goes in once, ahead of the loop, because it only counts as such at the very
    // start of a note.
    std::string note = "---\ntitulo: Plano\ntags: [a, b]\n---\n";
    // `line` counts pieces rather than text lines, since cases 9 and 13 add several at once. The
    // size is tested before each piece, so the note overshoots `bytes` by less than one piece.
    for (std::size_t line = 0; note.size() < bytes; ++line) {
        switch (line % 20) {
            case 0:
                // One heading per 20 pieces, numbered from 0: piece 2000 gives "Seção 100", which
                // the find benchmark looks for.
                note += "## Seção " + std::to_string(line / 20) + "\n";
                break;
            case 5:
                note += "- [ ] tarefa com [[Nota " + std::to_string(line) + "]] e #tag\n";
                break;
            case 9:
                // The `%%` here sits inside a fence, unlike the pair around "nota" in the default
                // line, so the colouring has to tell the two apart.
                note += "```cpp\nint x = 1; // %% não é comentário\n```\n";
                break;
            case 13:
                note += "> [!nota] Aviso\n> citação com *itálico*\n";
                break;
            default:
                note += "Parágrafo " + std::to_string(line) +
                        " com texto comum, **negrito** e `código()` %%nota%% que segue até "
                        "quebrar a linha, de novo.\n";
        }
    }
    return note;
}

void BM_HashDeOver4MiB(benchmark::State& state) {
    const std::string text = note_of(4 << 20);
    for (auto _ : state) benchmark::DoNotOptimize(editor::hash_de(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HashDeOver4MiB)->Unit(benchmark::kMillisecond);

// A few headings, sought in capitals so that case folding counts: the whole text is searched.
void BM_FindAllOver4MiB(benchmark::State& state) {
    const std::string text = note_of(4 << 20);
    std::size_t found = 0;
    for (auto _ : state) {
        // But for case, the text holds this eleven times: in heading 100 and in headings 1000 to
        // 1009, which begin with the same digits. Ç and Ã make the folding go beyond ASCII.
        const auto matches = editor::find_all(text, "SEÇÃO 100");
        // The matches die with each pass, so their count is carried out of the loop for the
        // counter.
        found = matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindAllOver4MiB)->Unit(benchmark::kMillisecond);

// Sections of the source colouring's sizes over 1 MiB, with 2,000 matches spread over it.
void BM_ComposerWith2000MatchesOver1MiB(benchmark::State& state) {
    const std::string text = note_of(1 << 20);
    // The runs and matches are prepared before the loop, so that only composing is timed.
    const std::vector<realce::Trecho> runs = realce::trechos(text);
    std::vector<editor::Match> matches;
    for (std::size_t i = 0; i < 2000; ++i) {
        // The stride is 524 bytes (a little over 1,048,576 / 2000), and each match is the first
        // space at or after its multiple; the first is {11, 12}, after "titulo:". Spaces lie far
        // closer together than the stride, so matches come out ascending and distinct, and the
        // last search still finds one.
        const std::size_t at = text.find(' ', i * (text.size() / 2000));
        matches.push_back({at, at + 1});
    }
    const gui::TextFormat format = gui::TextFormat::simple({14, gui::FontFamily::monospace()});
    for (auto _ : state) {
        // A new composer each pass, so that every pass starts from an empty job instead of adding
        // to the last one.
        editor::Composer composer = editor::Composer::novo(text, matches, 7);
        for (const realce::Trecho& run : runs) composer.push(run.start, run.end, format, 0);
        benchmark::DoNotOptimize(composer.job().sections.data());
    }
    // Counts the runs pushed, not the sections the job ends up with.
    state.counters["sections_in"] = static_cast<double>(runs.size());
}
BENCHMARK(BM_ComposerWith2000MatchesOver1MiB)->Unit(benchmark::kMillisecond);

void BM_SourceColouringOf1MiBWithoutLayout(benchmark::State& state) {
    const std::string text = note_of(1 << 20);
    const realce::Cores cores = realce::Cores::padrao(true);
    for (auto _ : state) benchmark::DoNotOptimize(realce::constroi(text, cores, 14, {}, 0));
}
BENCHMARK(BM_SourceColouringOf1MiBWithoutLayout)->Unit(benchmark::kMillisecond);

// The multi-line text-edit widget in source mode, laid out through the colouring's cache.
class SourceMode {
public:
    SourceMode() : runner_(shell_, ctx_), text_(note_of(1 << 20)) {
        options_.multiline = true;
        options_.frame = false;
        options_.margin = gui::Margin{};
        // The layouter captures `this` and reads the cache, context and palette through it, so a
        // copied or moved object would still point at the old one.
        options_.layouter = [this](std::string_view t, float wrap) {
            return realce::galley(cache_, ctx_, palette_, t, 14, {}, 0, wrap);
        };
        frame();
        // Falls back to a default state if the widget has stored none under this id.
        gui::TextEditState edit =
            gui::TextEditState::load(ctx_, id_).value_or(gui::TextEditState{});
        // The caret is counted in characters, not bytes; with the accented letters in the note,
        // half of `text_.size()` would land past the middle.
        edit.cursor = gui::CursorRange::caret(gui::char_count(text_) / 2);
        edit.store(ctx_, id_);
        ctx_.request_focus(id_);
        // Frames with the focus and caret in place, run here so that their one-off work stays out
        // of the timed loops.
        for (int i = 0; i < 3; ++i) frame();
    }

    void frame() {
        runner_.frame([&](gui::Context& c) {
            gui::show_area(c, gui::Id::make("bench-area"),
                           {.position = {0, 0}, .size = gui::Vec2{1000, 800}}, [&](gui::Ui& ui) {
                               gui::ScrollArea{}.salt("body").show(ui, [&](gui::Ui& inner) {
                                   gui::text_edit(inner, id_, text_, options_);
                               });
                           });
        });
    }
    gui::FakeShell& shell() { return shell_; }
    std::size_t bytes() const { return text_.size(); }

private:
    // Members are built in this order: `ctx_` needs `textures_`, and `runner_` needs both `shell_`
    // and `ctx_`, so they must stay above it.
    gui::FakeShell shell_{{1000, 800}};
    gui::RecordingTextures textures_;
    gui::Context ctx_{textures_};
    gui::Runner runner_;
    std::string text_;
    // The constructor stores the caret and asks for focus under this id, and `frame` draws the
    // widget with it; they must agree for the keystrokes to reach the text.
    const gui::Id id_ = gui::Id::make("bench-source");
    gui::TextEditOptions options_;
    // Lives as long as the object, so that one frame can reuse what an earlier one laid out.
    realce::Cache cache_;
    theme::Palette palette_ = theme::palette(true, 210);
};

void BM_SourceModeUnchangedFrameOn1MiB(benchmark::State& state) {
    SourceMode source;
    for (auto _ : state) {
        state.PauseTiming();
        // The clock moves on by 0.1 while timing is paused, leaving the frame as the only work
        // measured.
        source.shell().set_time(source.shell().now() + 0.1);
        state.ResumeTiming();
        source.frame();
    }
    state.counters["note_bytes"] = static_cast<double>(source.bytes());
}
BENCHMARK(BM_SourceModeUnchangedFrameOn1MiB)->Unit(benchmark::kMillisecond);

void BM_SourceModeKeystrokeOn1MiB(benchmark::State& state) {
    SourceMode source;
    // Typing and erasing alternate, so the note never grows by more than one byte however many
    // iterations run.
    bool type = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (type) {
            // The event is queued before the frame that handles it, so the timed part covers the
            // edit and the layout it causes.
            source.shell().push(gui::event::Text{"x"});
        } else {
            source.shell().push(gui::event::Key{gui::Key::Backspace});
        }
        source.shell().set_time(source.shell().now() + 0.1);
        type = !type;
        state.ResumeTiming();
        source.frame();
    }
    // Read after the loop, so an odd number of keystrokes leaves the last "x" in the count.
    state.counters["note_bytes"] = static_cast<double>(source.bytes());
}
BENCHMARK(BM_SourceModeKeystrokeOn1MiB)->Unit(benchmark::kMillisecond);

}  // namespace
