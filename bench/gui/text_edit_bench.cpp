// One keystroke in a 1 MiB note: a whole frame of the multi-line text-edit widget (input,
// layout through a layouter that styles every line, undo bookkeeping, painting what is in
// view), typing a character and deleting it again in turn, once the caches are warm. And a
// frame of the focused editor in which nothing happens, at 0.4 and 4 MiB, with and without the
// caller's stamp of the text.
#include <benchmark/benchmark.h>

#include <string>

#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets_text.h"

namespace {

using namespace gui;

TextFormat format(float size, FontFamily family, std::optional<Color> color = std::nullopt) {
    TextFormat f = TextFormat::simple(FontId{size, std::move(family)}, color);
    f.line_height = 21.0f;
    return f;
}

// Styles like a live Markdown layout: headings, "**" markers shrunk away, bold words and
// inline code, found by scanning every line of the text it is given. The job comes empty, with
// whatever room it already has.
LayoutJob style_every_line(std::string_view text, float wrap_width, LayoutJob job = {}) {
    // One finished section per style, copied and given its range: no format is built per line.
    static const LayoutSection body{0, {}, format(14, FontFamily::proportional())};
    static const LayoutSection strong{0, {}, format(14.5f, FontFamily::proportional())};
    static const LayoutSection code{0, {}, format(12.25f, FontFamily::monospace())};
    static const LayoutSection marker{0, {}, format(0.1f, FontFamily::proportional(), Color{})};
    static const LayoutSection heading{0, {}, format(22, FontFamily::proportional())};
    job.wrap.max_width = wrap_width;
    job.text.assign(text);
    job.sections.reserve(text.size() / 8);  // this note holds about one section in eleven bytes
    auto section = [&](std::size_t from, std::size_t to, const LayoutSection& style) {
        if (to <= from) return;
        job.sections.push_back(style);
        job.sections.back().byte_range = {from, to};
    };
    std::size_t line = 0;
    while (line <= text.size()) {
        std::size_t end = text.find('\n', line);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view row = text.substr(line, end - line);
        if (row.starts_with("## ")) {
            section(line, line + 3, marker);
            section(line + 3, end, heading);
        } else {
            std::size_t at = line;
            bool in_bold = false, in_code = false;
            for (std::size_t i = line; i < end; ++i) {
                const bool star = text[i] == '*' && i + 1 < end && text[i + 1] == '*';
                if (!star && text[i] != '`') continue;
                section(at, i, in_code ? code : in_bold ? strong : body);
                const std::size_t width = star ? 2 : 1;
                section(i, i + width, marker);
                (star ? in_bold : in_code) = !(star ? in_bold : in_code);
                at = i + width;
                i += width - 1;
            }
            section(at, end, body);
        }
        if (end == text.size()) break;
        line = end;
    }
    return job;
}

std::string note_of(std::size_t bytes) {
    std::string note;
    for (std::size_t line = 0; note.size() < bytes; ++line) {
        if (line % 20 == 0) {
            note += "## Seção " + std::to_string(line / 20) + "\n";
            continue;
        }
        note += "Parágrafo " + std::to_string(line) +
                " com texto comum, **negrito** e `código()` que segue até quebrar a linha, de "
                "novo.\n";
    }
    return note;
}

// The focused multi-line editor over `text` in a 1000x800 window, the caret in the middle of
// the note after a few warm frames; `layouter` lays the text out (the whole note styled line by
// line when none is given).
class FocusedEditor {
public:
    explicit FocusedEditor(std::string text) : text_(std::move(text)) {
        options.multiline = true;
        options.frame = false;
        options.margin = Margin{};
        options.layouter = [this](std::string_view t, float wrap) {
            TextEngine& engine = text_engine(ctx);
            return engine.layout(style_every_line(t, wrap, engine.recycled_job()));
        };
    }
    // The first frames, once the options are final.
    void start() {
        frame();
        TextEditState edit = TextEditState::load(ctx, ID).value_or(TextEditState{});
        edit.cursor = CursorRange::caret(char_count(text_) / 2);
        edit.store(ctx, ID);
        ctx.request_focus(ID);
        for (int i = 0; i < 3; ++i) frame();
    }
    void frame() {
        runner.frame([&](Context& c) {
            show_area(c, Id::make("bench-area"), {.position = {0, 0}, .size = Vec2{1000, 800}},
                      [&](Ui& ui) {
                          ScrollArea{}.salt("body").show(
                              ui, [&](Ui& inner) { text_edit(inner, ID, text_, options); });
                      });
        });
    }
    std::size_t text_size() const { return text_.size(); }

    static inline const Id ID = Id::make("bench-body");
    FakeShell shell{{1000, 800}};
    RecordingTextures textures;
    Context ctx{textures};
    Runner runner{shell, ctx};
    TextEditOptions options;

private:
    std::string text_;
};

void BM_KeystrokeInOneMiBNote(benchmark::State& state) {
    FocusedEditor editor(note_of(1 << 20));
    editor.start();
    bool type = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (type) {
            editor.shell.push(event::Text{"x"});
        } else {
            editor.shell.push(event::Key{Key::Backspace});
        }
        editor.shell.set_time(editor.shell.now() + 0.1);
        type = !type;
        state.ResumeTiming();
        editor.frame();
    }
    state.counters["note_bytes"] = static_cast<double>(editor.text_size());
}
BENCHMARK(BM_KeystrokeInOneMiBNote)->Unit(benchmark::kMillisecond);

// A frame of the focused multi-line editor over a note of `range(0)` KiB in which nothing
// happens, with (`range(1)` 1) or without the caller's stamp of the text. The layouter hands
// back the galley it made of the text, which never changes here, as a layouter that remembers
// it by the text's stamp does: what is left is the widget's own work, which with the stamp
// must not grow with the note.
void BM_IdleFrameOfFocusedEditor(benchmark::State& state) {
    FocusedEditor editor(note_of(static_cast<std::size_t>(state.range(0)) << 10));
    if (state.range(1) != 0) editor.options.text_stamp = 1;
    GalleyRef laid;
    editor.options.layouter = [&](std::string_view t, float wrap) {
        if (!laid) {
            TextEngine& engine = text_engine(editor.ctx);
            laid = engine.layout(style_every_line(t, wrap, engine.recycled_job()));
        }
        return laid;
    };
    editor.start();
    for (auto _ : state) {
        editor.shell.set_time(editor.shell.now() + 0.1);
        editor.frame();
    }
    state.counters["note_bytes"] = static_cast<double>(editor.text_size());
}
BENCHMARK(BM_IdleFrameOfFocusedEditor)
    ->ArgsProduct({{410, 4096}, {0, 1}})
    ->ArgNames({"KiB", "stamped"})
    ->Unit(benchmark::kMicrosecond);

// The layouter alone on the same note, typed into in turn the same way: what a frame costs
// before the widget does anything, so that the widget's own share is the difference.
void BM_LayouterAloneOnOneMiBNote(benchmark::State& state) {
    FakeShell shell({1000, 800});
    RecordingTextures textures;
    Context ctx(textures);
    Runner runner(shell, ctx);
    const std::string note = note_of(1 << 20);
    const std::string texts[2] = {note, std::string(note).insert(note.find('\n', 1 << 19), "x")};
    std::size_t frame = 0;
    auto lay_out = [&] {
        runner.frame([&](Context& c) {
            benchmark::DoNotOptimize(text_engine(c).layout(
                style_every_line(texts[frame++ % 2], 1000, text_engine(c).recycled_job())));
        });
    };
    for (int i = 0; i < 3; ++i) lay_out();
    for (auto _ : state) lay_out();
}
BENCHMARK(BM_LayouterAloneOnOneMiBNote)->Unit(benchmark::kMillisecond);

// The layouter's own styling alone, without laying out: the share of a frame that is the
// caller's, whatever the engine does.
void BM_StylingOneMiBNoteWithoutLayout(benchmark::State& state) {
    const std::string note = note_of(1 << 20);
    for (auto _ : state) benchmark::DoNotOptimize(style_every_line(note, 1000));
}
BENCHMARK(BM_StylingOneMiBNoteWithoutLayout)->Unit(benchmark::kMillisecond);

}  // namespace
