// The live layout in the text-edit widget, in a real window under X (Xvfb in CI): the bodies of
// the sample vault's "Inicio.md" and "Projetos/Plano.md" and a note of headings 1 to 6, emoji in
// a heading and in a link, tasks, a quote, a callout and fenced code, each with the caret on one
// line and then on another, on the dark and the light palette ("editor-vivo-escuro.png" and
// "editor-vivo-claro.png" under VELLUMARK_KEEP_CAPTURE). The decorations are the note view's to
// paint; the text and its emoji images are painted here.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "capture.h"
#include "demo.h"
#include "editor_live.h"
#include "frontmatter.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets_text.h"
#include "theme.h"
#include "twemoji.h"

namespace {

using ui_testing::count_pixels;

// A note of the sample vault, as the program writes it.
std::string_view sample(std::string_view path) {
    for (const demo::Arquivo& arquivo : demo::arquivos()) {
        if (arquivo.caminho == path) return arquivo.conteudo;
    }
    return {};
}

constexpr std::string_view mostra =
    "# Título 1 😀\n"
    "## Título 2\n"
    "### Título 3\n"
    "#### Título 4\n"
    "##### Título 5\n"
    "###### Título 6\n"
    "\n"
    "Um [link com 🎉](https://exemplo.org) e **negrito**, *itálico*, `código`.\n"
    "\n"
    "- [ ] tarefa aberta\n"
    "- [x] tarefa feita\n"
    "\n"
    "> uma citação\n"
    "\n"
    "> [!warning] Atenção\n"
    "> corpo do aviso\n"
    "\n"
    "```python\n"
    "def f(x):\n"
    "    return x + 1  # soma\n"
    "```";

struct Note {
    std::string_view text;
    std::string_view carets[2];  // the caret stands before these
};
// The plan's body, after its front matter.
const std::array<Note, 3> notes = {{
    {sample("Inicio.md"), {"Criar", "Aperte"}},
    {frontmatter::split(sample("Projetos/Plano.md")).body, {"Plano", "Volta"}},
    {mostra, {"Título 1", "return"}},
}};

constexpr gui::Vec2 panel{470, 600};
constexpr float size = 16;

struct Panel {
    std::string text;
    std::size_t caret = 0;
    gui::Vec2 origin;
    editor::BodyLayouter layouter;
    realce::Cache colouring;
    gui::Id id;
    gui::TextEditOutput out;
};

std::vector<std::unique_ptr<Panel>> panels() {
    std::vector<std::unique_ptr<Panel>> out;
    for (std::size_t n = 0; n < notes.size(); ++n) {
        for (std::size_t c = 0; c < 2; ++c) {
            auto p = std::make_unique<Panel>();
            p->text = std::string(notes[n].text);
            p->caret = editor::chars_to(p->text, p->text.find(notes[n].carets[c]));
            p->origin = {n * panel.x, c * panel.y};
            p->id = gui::Id::make("corpo").with(static_cast<std::uint64_t>(n * 2 + c));
            out.push_back(std::move(p));
        }
    }
    return out;
}

void draw(gui::Context& ctx, const theme::Palette& palette, Panel& p) {
    ctx.painter().rect_filled(gui::Rect::from_size(p.origin, panel), {}, palette.bg);
    gui::TextEditState state = gui::TextEditState::load(ctx, p.id).value_or(gui::TextEditState{});
    state.cursor = gui::CursorRange::caret(p.caret);
    state.store(ctx, p.id);
    p.layouter.prepare(palette, size, false, editor::Selection{p.caret, p.caret}, {}, 0,
                       p.colouring);
    gui::TextEditOptions options;
    options.multiline = true;
    options.frame = false;
    options.desired_width = panel.x - 32;
    options.layouter = p.layouter.for_widget(ctx);
    gui::show_area(ctx, p.id.with("area"),
                   {.position = p.origin + gui::Vec2{16, 12}, .size = panel - gui::Vec2{32, 24}},
                   [&](gui::Ui& ui) { p.out = gui::text_edit(ui, p.id, p.text, options); });
    twemoji::pinta_marcas(ctx.painter(), ctx, *p.out.galley, p.out.galley_pos.x, p.out.galley_pos.y,
                          p.layouter.marks(), size);
}

bool near(const std::uint8_t* pixel, gui::Color color, int tolerance) {
    return ui_testing::channel_distance(pixel, color) <= tolerance;
}

bool coloured(const std::uint8_t* p) {
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 80;
}

void capture(bool dark, const char* name) {
    const theme::Palette palette = theme::palette(dark, 210);
    const auto window = ui_testing::open_window({3 * panel.x, 2 * panel.y}, true);
    ASSERT_TRUE(window);
    theme::apply_style(window->context(), palette);
    std::vector<std::unique_ptr<Panel>> all = panels();
    const auto picture = ui_testing::capture(*window, [&](gui::Context& ctx) {
        for (auto& p : all) draw(ctx, palette, *p);
    });
    ASSERT_TRUE(picture);
    ui_testing::keep(*picture, name);

    const realce::Color h1 = palette.titulos.h1;
    for (const auto& p : all) {
        const gui::Rect area = gui::Rect::from_size(p->origin, panel);
        SCOPED_TRACE(p->text.substr(0, 12));
        // Headings in their colour, closed markup gone: no faint "#" left of the first title.
        EXPECT_GT(count_pixels(*picture, area,
                               [&](const std::uint8_t* px) {
                                   return near(px, gui::Color::rgb(h1.r, h1.g, h1.b), 24);
                               }),
                  40);
        const bool emoji = p->text.find("😀") != std::string::npos;
        if (emoji) {
            EXPECT_EQ(p->layouter.marks().size(), 2u);
            EXPECT_GT(count_pixels(*picture, area, coloured), 200);
        }
    }
}

TEST(EditorLiveCapture, TheBodiesInTheDarkPalette) {
    capture(true, "editor-vivo-escuro.png");
}

TEST(EditorLiveCapture, TheBodiesInTheLightPalette) {
    capture(false, "editor-vivo-claro.png");
}

}  // namespace
