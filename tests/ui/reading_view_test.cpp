// The reading view: its spacing, task ticks, the line a reveal brings into view, the colours of
// code, and the view drawn in an App over a vault (embeds, code buttons, reveals, the memory
// kept between frames and the blocks stepped over outside the clip).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "app_fixture.h"
#include "app_note_body.h"
#include "app_vault_images.h"
#include "codigo.h"
#include "editor_format.h"
#include "frontmatter.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/widgets_text.h"
#include "image_fixtures.h"
#include "markdown.h"
#include "reading.h"
#include "ui_terminal.h"

namespace {

// [SECTION] Spacing, ticks, reveals, languages and code colours

TEST(ReadingSpacing, AtFontSize14) {
    const reading::Espacos e = reading::espacos(14);
    const struct {
        const char* name;
        float got, want;
    } cases[] = {
        {"above a later heading", e.acima_do_titulo, 11.1875f},
        {"below a heading", e.abaixo_do_titulo, 4},
        {"after a paragraph", e.apos_paragrafo, 9.8125f},
        {"after a quote", e.apos_citacao, 8.40625f},
        {"before a table", e.antes_da_tabela, 5.59375f},
        {"after a table or code", e.apos_tabela, 9.8125f},
        {"after an embed", e.apos_embed, 8.40625f},
        {"a", e.a, 21},
        {"b", e.b, 14},
        {"c", e.c, 5},
        {"d", e.d, 9},
        {"e", e.e, 31.9375f},
        {"f", e.f, 35},
        {"g", e.g, 1},
        {"h", e.h, 4},
        {"before a callout", e.antes_do_callout, 1.9375f},
        {"callout margin with body", e.margem_com_corpo, 24},
        {"callout margin without body", e.margem_sem_corpo, 10},
        {"after a callout", e.apos_callout, 22},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(ReadingSpacing, ListIndentationCountsHalfTheColumns) {
    const reading::Espacos e = reading::espacos(14);
    const struct {
        const char* line;
        float want;
    } cases[] = {{"- a", 0},    {" - a", 0},      {"  - a", 21},
                 {"\t- a", 42}, {"    1. a", 42}, {"  - [ ] a", 21}};
    for (const auto& c : cases) {
        const auto blocks = markdown::blocks(c.line);
        ASSERT_EQ(blocks.size(), 1u) << c.line;
        EXPECT_EQ(reading::recuo(std::get<markdown::Block::ListItem>(blocks[0]), e), c.want)
            << c.line;
    }
}

TEST(ToggleTask, FlipsTheCharacterAfterTheFirstBracket) {
    const struct {
        std::string_view text;
        std::size_t line;
        std::optional<std::string> want;
    } cases[] = {
        {"- [ ] a", 0, "- [x] a"},
        {"- [x] a", 0, "- [ ] a"},
        {"- [X] a", 0, "- [ ] a"},
        {"- [é] a", 0, "- [ ] a"},  // one whole character of two bytes
        {"- [?] a", 0, "- [ ] a"},
        {"a\n- [ ] b\nc", 1, "a\n- [x] b\nc"},
        {"- a [ ] [x]", 0, "- a [x] [x]"},
        // Three lines of front matter: body line 0 is the note's fourth line.
        {"---\nk: v\n---\n- [ ] a\n", 0, "---\nk: v\n---\n- [x] a\n"},
        {"- [ ] a", 1, std::nullopt},  // the line no longer exists
        {"- [ ] a\n", 5, std::nullopt},
        {"sem caixa", 0, std::nullopt},
        {"termina em [", 0, std::nullopt},  // the "[" ends the line: its line feed stays
        {"termina em [\nx", 0, std::nullopt},
        {"", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reading::toggle_task(c.text, c.line), c.want) << c.text << " @" << c.line;
    }
}

TEST(RevealedBlock, CoveredLinesThenTheBlockBefore) {
    // Lines: 0 heading, 2-3 paragraph, 5-7 code, 9 item, 10-11 quote (covers 3), 13-14 callout
    // (covers 2), 16-18 table.
    const std::string_view body =
        "# A\n\np1\np2\n\n```\ncode\n```\n\n- item\n> q1\n> q2\n\n> [!tip] T\n> corpo\n\n"
        "| a |\n|---|\n| 1 |\n";
    const std::vector<markdown::Block> blocks = markdown::blocks(body);
    ASSERT_EQ(blocks.size(), 7u);
    const struct {
        std::size_t line, want;
    } cases[] = {{0, 0},  {1, 0},  {2, 1},  {3, 1},  {4, 1},  {6, 1},  {9, 3},
                 {10, 4}, {12, 4}, {13, 5}, {14, 5}, {15, 5}, {17, 5}, {99, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(reading::bloco_a_revelar(blocks, c.line), c.want) << "line " << c.line;
    }
    // Nothing before the line takes part: the first block.
    const std::vector<markdown::Block> code_first = markdown::blocks("```\nx\n```\n# H");
    EXPECT_EQ(reading::bloco_a_revelar(code_first, 1), 0u);
    EXPECT_EQ(reading::bloco_a_revelar({}, 0), std::nullopt);
}

TEST(SendableLanguages, ShellWordsInAnyCase) {
    for (std::string_view word :
         {"ps1", "cmd", "bat", "pwsh", "shell", "powershell", "PS1", "PowerShell", "Cmd"}) {
        EXPECT_TRUE(ui_terminal::linguagem_envia(word)) << word;
    }
    for (std::string_view word : {"", "bash", "sh", "python", "ps", "ps1 ", "powershell7"}) {
        EXPECT_FALSE(ui_terminal::linguagem_envia(word)) << word;
    }
}

// The colour of the section holding `piece` in a code job.
std::optional<gui::Color> colour_of(const gui::LayoutJob& job, std::string_view piece) {
    const std::size_t at = job.text.find(piece);
    for (const gui::LayoutSection& section : job.sections) {
        if (section.byte_range.start == at && section.byte_range.end == at + piece.size()) {
            return section.format.color;
        }
    }
    return std::nullopt;
}

TEST(CodeColours, TokensOfASmallBlockPerLanguageDarkAndLight) {
    const gui::FontId font{12, gui::FontFamily::monospace()};
    const struct {
        const char* lang;
        const char* code;
        const char* token;
        codigo::TokenKind kind;
    } cases[] = {
        {"python", "def f():\n    return 1  # um", "def", codigo::TokenKind::Keyword},
        {"python", "def f():\n    return 1  # um", "# um", codigo::TokenKind::Comment},
        {"rust", "fn main() {}", "fn", codigo::TokenKind::Keyword},
        {"js", "let s = \"oi\";", "\"oi\"", codigo::TokenKind::String},
        {"bash", "echo $HOME", "echo", codigo::TokenKind::Command},
        {"bash", "echo $HOME", "$HOME", codigo::TokenKind::Variable},
        {"ps1", "Get-Date 42", "42", codigo::TokenKind::Number},
    };
    for (bool dark : {true, false}) {
        const theme::Palette palette = theme::palette(dark, 210);
        const auto& table = editor::cores_de_codigo(palette);
        EXPECT_EQ(table[1],
                  dark ? gui::Color::rgb(0xc7, 0x92, 0xea) : gui::Color::rgb(0x7b, 0x2f, 0xa8));
        for (const auto& c : cases) {
            const gui::LayoutJob job =
                reading::job_do_codigo(palette, c.code, c.lang, font, gui::UNLIMITED_WIDTH);
            EXPECT_EQ(job.text, c.code);
            EXPECT_EQ(colour_of(job, c.token), table[static_cast<std::size_t>(c.kind)])
                << c.lang << " " << c.token << (dark ? " dark" : " light");
        }
        // Between tokens and at the line feeds, the text colour.
        const gui::LayoutJob plain =
            reading::job_do_codigo(palette, "a\nb", "", font, gui::UNLIMITED_WIDTH);
        for (const gui::LayoutSection& section : plain.sections) {
            EXPECT_EQ(section.format.color, palette.text);
        }
    }
}

// [SECTION] The view in an App

using app::acoes::CopyText;
using app::acoes::Open;
using app::acoes::SendBlock;

constexpr float WIDTH = 600;
// The column's top space, then the properties panel's gap for a note without front matter.
constexpr float BODY_TOP = 31 + 6;

class ReadingView : public AppFixture {
protected:
    // The note in a reading tab (id 5), drawn by the note tab; the body `BODY_TOP` below the
    // scroll area's top, without the inline title.
    void open(std::string_view path) {
        app->config.settings.inline_title = false;
        app->tabs = {app::Tab{.view = app::FileView{std::string(path)}, .id = 5, .reading = true}};
        app->active = 0;
        shown = std::string(path);
    }
    void draw_tab() {
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("tab"),
                           {.position = {0, 0}, .size = gui::Vec2{800, 600}}, [&](gui::Ui& ui) {
                               app->ui_note(ui, {{0, 0}, {800, 600}}, shown);
                           });
        });
        EXPECT_TRUE(context.duplicate_ids().empty());
    }
    // The note's body drawn alone from the area's top-left corner, `width` wide.
    void draw(std::string_view path, float width = WIDTH, std::optional<std::uint64_t> tab = {}) {
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("leitura"),
                           {.position = {0, 0}, .size = gui::Vec2{800, 600}}, [&](gui::Ui& ui) {
                               ui.style_mut().spacing.item_spacing.y = 0;
                               interact_height = ui.spacing().interact_size.y;
                               button_padding = ui.spacing().button_padding.x;
                               const std::string_view text = app->vault->text(path).value_or("");
                               app->render_markdown(ui, path, frontmatter::split(text).body, width,
                                                    0, tab);
                           });
        });
        EXPECT_TRUE(context.duplicate_ids().empty());
    }
    // The memory of the call places of a note at a depth, in key order.
    std::vector<const reading::Leitura*> places(std::string_view path, std::size_t depth) const {
        std::vector<const reading::Leitura*> found;
        for (const auto& [key, place] : app->session->images->leituras.lugares) {
            if (key.nota == path && key.profundidade == depth) found.push_back(&place);
        }
        return found;
    }
    const reading::Leitura& place(std::string_view path, std::size_t depth = 0) const {
        const auto found = places(path, depth);
        EXPECT_EQ(found.size(), 1u) << path << " at depth " << depth;
        return *found.front();
    }
    std::vector<float> heights(std::string_view path) const {
        std::vector<float> h;
        for (const reading::BlocoLido& lido : place(path).lidos) h.push_back(lido.altura);
        return h;
    }
    // Block `i`'s top, measured from the call's start, once its heights are known.
    float top(std::string_view path, std::size_t i) const {
        float y = 0;
        for (std::size_t k = 0; k < i; ++k) y += place(path).lidos[k].altura;
        return y;
    }
    void click(gui::Vec2 at) {
        shell.push(gui::event::PointerMoved{at});
        shell.push(gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}});
        shell.push(gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}});
    }
    std::string text_of(std::string_view path) const { return app->vault->doc(path)->text; }
    gui::Vec2 scroll_of_tab() {
        return gui::scroll_offset(context, gui::Id::make("gui.scroll")
                                               .with(gui::Id::make("tab"))
                                               .with(gui::Id::make("scroll").with(5).with(shown)));
    }

    std::string shown;
    float interact_height = 0;
    float button_padding = 0;
};

TEST_F(ReadingView, AClickedLinkIsFollowedFromItsNote) {
    put("L.md", "[[Outra]] no começo\n\n#etiqueta no começo\n");
    start_in_vault();
    draw("L.md");
    draw("L.md");
    click({12, 10});
    draw("L.md");
    ASSERT_EQ(queued<app::acoes::OpenLink>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::OpenLink>()[0].target, "Outra");
    EXPECT_EQ(queued<app::acoes::OpenLink>()[0].from, "L.md");
    click({12, top("L.md", 1) + 10});
    draw("L.md");
    ASSERT_EQ(queued<app::acoes::ShowSearch>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::ShowSearch>()[0].query, "tag:#etiqueta");
}

TEST_F(ReadingView, BlocksAreSpacedByTheirKind) {
    put("N.md", "# A\n\nTexto\n\n# B\n\n> citação\n\n> [!tip] Dica\n> corpo\n\n> [!note] Só\n");
    start_in_vault();
    app->config.settings.font_size = 14;
    draw("N.md");
    const reading::Leitura& memo = place("N.md");
    ASSERT_EQ(memo.lidos.size(), 6u);
    const auto text_height = [&](std::size_t i, std::size_t k = 0) {
        return memo.lidos[i].textos.at(k).size().y;
    };
    EXPECT_FLOAT_EQ(memo.lidos[0].altura, text_height(0) + 4) << "no space above a first heading";
    EXPECT_FLOAT_EQ(memo.lidos[1].altura, text_height(1) + 9.8125f);
    EXPECT_FLOAT_EQ(memo.lidos[2].altura, 11.1875f + text_height(2) + 4);
    EXPECT_FLOAT_EQ(memo.lidos[3].altura, 4 + 8 + text_height(3) + 8 + 8.40625f);
    // Callouts: 1.9375 before, d on top, a title row at least a high, then the body after
    // R(e - a) and a bottom margin of 24, or a margin of 10 alone; 22 after.
    const float row = std::max(21.0f, text_height(4, 0));
    EXPECT_FLOAT_EQ(memo.lidos[4].altura,
                    1.9375f + 9 + row + 10.9375f + text_height(4, 1) + 24 + 22);
    const float alone = std::max(21.0f, text_height(5, 0));
    EXPECT_FLOAT_EQ(memo.lidos[5].altura, 1.9375f + 9 + alone + 10 + 22);
}

// Items of a list touch; the list's last item keeps a paragraph's gap before the block after it,
// so a callout under a list starts as far below as under a paragraph; the note's last block
// keeps none.
TEST_F(ReadingView, AListEndsWithAParagraphsGapBeforeWhateverFollowsIt) {
    put("L.md", "- a\n- b\n\nTexto\n\n- [ ] c\n\n> [!note] N\n> corpo\n\nTexto\n\n- fim\n");
    start_in_vault();
    app->config.settings.font_size = 14;
    draw("L.md");
    const reading::Leitura& memo = place("L.md");
    ASSERT_EQ(memo.lidos.size(), 7u);
    const auto item = [&](std::size_t i) {
        return std::max(21.0f, memo.lidos[i].textos.at(0).size().y);
    };
    const float gap = 9.8125f;
    struct Case {
        std::size_t block;
        float height;
    };
    const Case cases[] = {{0, item(0)}, {1, item(1) + gap}, {3, item(3) + gap}, {6, item(6)}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(memo.lidos[c.block].altura, c.height) << "block " << c.block;
    }
}

TEST_F(ReadingView, ATableIsSpacedAboveAndBelow) {
    put("T.md", "| a | b |\n|---|---|\n| 1 | 2 |\n");
    start_in_vault();
    app->config.settings.font_size = 14;
    draw("T.md");
    const reading::Leitura& memo = place("T.md");
    ASSERT_EQ(memo.lidos.size(), 1u);
    ASSERT_TRUE(memo.lidos[0].medida);
    EXPECT_FLOAT_EQ(memo.lidos[0].altura, 5.59375f + memo.lidos[0].medida->grade().y + 9.8125f);
}

TEST_F(ReadingView, AClickedTaskBoxTicksItsBodyLine) {
    put("Tarefas.md", "---\na: 1\n---\n- [ ] um\n- [X] dois\n");
    start_in_vault();
    draw("Tarefas.md");
    draw("Tarefas.md");
    click({10, top("Tarefas.md", 0) + 10});
    draw("Tarefas.md");
    EXPECT_EQ(text_of("Tarefas.md"), "---\na: 1\n---\n- [x] um\n- [X] dois\n");
    click({10, top("Tarefas.md", 1) + 10});
    draw("Tarefas.md");
    EXPECT_EQ(text_of("Tarefas.md"), "---\na: 1\n---\n- [x] um\n- [ ] dois\n");
    // A click beside the box, on the item's text, ticks nothing.
    click({200, top("Tarefas.md", 0) + 10});
    draw("Tarefas.md");
    EXPECT_EQ(text_of("Tarefas.md"), "---\na: 1\n---\n- [x] um\n- [ ] dois\n");
}

TEST_F(ReadingView, ARefusedTickShowsTheVaultsMessage) {
    put("Latin.md", "- [ ] caf\xe9\n");  // not UTF-8: read-only
    start_in_vault();
    draw("Latin.md");
    draw("Latin.md");
    click({10, 10});
    draw("Latin.md");
    EXPECT_TRUE(
        has_toast("Latin.md não é texto UTF-8 (ou é grande demais) e não pode ser editado."));
    ASSERT_FALSE(app->toasts.empty());
    EXPECT_DOUBLE_EQ(app->toasts.back().expira - app->clock, 4.0);
}

TEST_F(ReadingView, ATaskOfAnEmbeddedNoteShowsTheHandAndChangesNothing) {
    put("A.md", "![[B]]\n");
    put("B.md", "- [ ] b\n");
    start_in_vault();
    draw("A.md");
    draw("A.md");
    // The embedded body starts under the frame's top margin and the header row.
    const gui::Vec2 box{14 + 10, 4 + std::max(interact_height, 20.0f) + 10};
    shell.push(gui::event::PointerMoved{box});
    draw("A.md");
    EXPECT_EQ(shell.cursor(), gui::CursorShape::PointingHand);
    click(box);
    draw("A.md");
    EXPECT_EQ(text_of("B.md"), "- [ ] b\n");
}

TEST_F(ReadingView, EmbedsShowTheNoteUnderItsStemOrTheirSourceAsALink) {
    put("A.md", "![[Nota|apelido]]\n\n![[Nota#Parte]]\n\n![[Falta|x]]\n\n![[A]]\n");
    put("Nota.md", "texto da nota\n");
    start_in_vault();
    draw("A.md");
    const reading::Leitura& memo = place("A.md");
    ASSERT_EQ(memo.lidos.size(), 4u);
    EXPECT_EQ(memo.lidos[0].embutido, "Nota.md");
    EXPECT_EQ(memo.lidos[1].embutido, "Nota.md");
    EXPECT_EQ(places("Nota.md", 1).size(), 2u) << "each embed draws the note in its own place";
    // Unresolved, and the note itself: the source form as a note link.
    for (std::size_t i : {2u, 3u}) {
        ASSERT_EQ(memo.lidos[i].textos.size(), 1u) << i;
        const reading::Texto& fallback = memo.lidos[i].textos[0];
        ASSERT_EQ(fallback.links.size(), 1u);
        EXPECT_TRUE(fallback.links[0].link.is<markdown::LinkKind::Note>());
    }
    EXPECT_EQ(memo.lidos[2].textos[0].links[0].link.target(), "Falta");
    EXPECT_TRUE(places("A.md", 1).empty());
    // A click on the stem opens the note in the same tab.
    const float stem_y = 4 + interact_height / 2;
    click({14 + 18 + 10, stem_y});
    draw("A.md");
    ASSERT_EQ(queued<Open>().size(), 1u);
    EXPECT_EQ(queued<Open>()[0].path, "Nota.md");
    EXPECT_FALSE(queued<Open>()[0].new_tab);
}

// An embedded note's name wider than the column is cut with "…" inside it, and still opens the
// note; a short one shows whole.
TEST_F(ReadingView, AnEmbedsNameWiderThanTheColumnIsCutInsideIt) {
    const std::string longo =
        "Um nome de nota comprido demais para a coluna estreita da leitura, que continua";
    put("A.md", "![[" + longo + "]]\n\n![[Curta]]\n");
    put(longo + ".md", "x\n");
    put("Curta.md", "y\n");
    start_in_vault();
    constexpr float COLUNA = 260;
    draw("A.md", COLUNA);
    float right = 0;
    for (const ImDrawList* list : runner.last_output().draw_lists) {
        for (const ImDrawVert& v : list->VtxBuffer) right = std::max(right, v.pos.x);
    }
    EXPECT_LE(right, COLUNA + 1) << "nothing drawn past the column";
    // The cut name reaches to the end of the room beside the icon.
    click({COLUNA - 24, 4 + interact_height / 2});
    draw("A.md", COLUNA);
    ASSERT_EQ(queued<Open>().size(), 1u);
    EXPECT_EQ(queued<Open>()[0].path, longo + ".md");
}

TEST_F(ReadingView, AEmbedsBEmbedsAShowsTwoLevelsThenText) {
    put("A.md", "a\n\n![[B]]\n");
    put("B.md", "b\n\n![[A]]\n");
    start_in_vault();
    draw("A.md");
    EXPECT_EQ(places("B.md", 1).size(), 1u);
    ASSERT_EQ(places("A.md", 2).size(), 1u);
    EXPECT_TRUE(places("B.md", 3).empty());
    // The innermost A shows its embed of B as text.
    const reading::Leitura& innermost = *places("A.md", 2).front();
    ASSERT_EQ(innermost.lidos.size(), 2u);
    ASSERT_EQ(innermost.lidos[1].textos.size(), 1u);
    EXPECT_EQ(innermost.lidos[1].textos[0].links.at(0).link.target(), "B");
}

TEST_F(ReadingView, AnImageEmbedShowsTheImage) {
    put("Anexos/foto.png", image_fixtures::png(image_fixtures::solid(40, 20, 200, 10, 10)));
    put("A.md", "![[foto.png]]\n");
    start_in_vault();
    app->config.settings.font_size = 14;
    draw("A.md");
    ASSERT_NE(app->session->images->texturas.procura("Anexos/foto.png"), nullptr);
    EXPECT_TRUE(app->session->images->texturas.procura("Anexos/foto.png")->has_value());
    EXPECT_FLOAT_EQ(place("A.md").lidos[0].altura, 20 + 8.40625f);
}

TEST_F(ReadingView, TwoEmbedsOfOneNoteWithATableScrollApart) {
    put("A.md", "![[B]]\n\n![[B]]\n");
    put("B.md", "| a | b |\n|---|---|\n| 1 | 2 |\n");
    start_in_vault();
    draw("A.md");  // a duplicate table id would fail the frame
    const auto both = places("B.md", 1);
    ASSERT_EQ(both.size(), 2u);
}

TEST_F(ReadingView, CodeBlocksCopyAndSendFromTheVaultWindow) {
    put("C.md", "```ps1\nGet-Date\n```\n");
    start_in_vault();
    draw("C.md");
    draw("C.md");
    // The copy button sits at the frame's inner right edge, the send button left of it.
    const std::string label = fmt::format("{} · Copiar", codigo::rotulo("ps1"));
    EXPECT_EQ(label, "PowerShell · Copiar");
    const gui::GalleyRef copy_text = gui::text_engine(context).layout_text(
        label, gui::TextFormat::simple({11, gui::FontFamily::proportional()}, {}), {});
    const float copy_width = gui::text_size(*copy_text).x + 2 * button_padding;
    click({WIDTH - 12 - 4, 12 + 6});
    draw("C.md");
    ASSERT_EQ(queued<CopyText>().size(), 1u);
    EXPECT_EQ(queued<CopyText>()[0].text, "Get-Date");
    app->actions.clear();
    click({WIDTH - 12 - copy_width - 11, 12 + 9});
    draw("C.md");
    ASSERT_EQ(queued<SendBlock>().size(), 1u);
    EXPECT_EQ(queued<SendBlock>()[0].code, "Get-Date");
    EXPECT_EQ(queued<SendBlock>()[0].language, "ps1");
    // The queued copy reaches the clipboard with its toast.
    app->actions = {CopyText{"Get-Date"}};
    app->run_actions(context);
    EXPECT_TRUE(has_toast("Copiado."));

    // In the stand-alone window only the copy button; a block without a language says "Copiar".
    app->avulso = ui_avulso::Avulso{};
    app->actions.clear();
    click({WIDTH - 12 - copy_width - 11, 12 + 9});
    draw("C.md");
    EXPECT_TRUE(queued<SendBlock>().empty());
}

TEST_F(ReadingView, AHeadingsLineIsBroughtToTheTopAndCleared) {
    std::string note;
    for (int i = 0; i < 60; ++i) note += "Parágrafo " + std::to_string(i) + "\n\n";
    note += "# Alvo\n\ntexto\n";  // the heading's line is 120
    for (int i = 0; i < 40; ++i) note += "Depois " + std::to_string(i) + "\n\n";
    put("Longa.md", note);
    start_in_vault();
    open("Longa.md");
    app->session->note->editor.jump_line =
        editor::JumpLine{.line = 120, .tab = 5, .note = "Longa.md"};
    draw_tab();
    EXPECT_FALSE(app->session->note->editor.jump_line);
    draw_tab();
    EXPECT_FLOAT_EQ(scroll_of_tab().y, BODY_TOP + top("Longa.md", 60));
}

TEST_F(ReadingView, ALineInsideCodeOpensAtTheBlockBeforeAndIsCleared) {
    std::string note;
    for (int i = 0; i < 60; ++i) note += "Parágrafo " + std::to_string(i) + "\n\n";
    note += "```\nx\ny\n```\n";  // lines 120 to 123
    for (int i = 0; i < 40; ++i) note += "\nDepois " + std::to_string(i) + "\n";
    put("Longa.md", note);
    start_in_vault();
    open("Longa.md");
    app->session->note->editor.jump_line =
        editor::JumpLine{.line = 122, .tab = 5, .note = "Longa.md"};
    draw_tab();
    EXPECT_FALSE(app->session->note->editor.jump_line);
    draw_tab();
    EXPECT_FLOAT_EQ(scroll_of_tab().y, BODY_TOP + top("Longa.md", 59));
}

TEST_F(ReadingView, ARequestForOneNoteMovesNoOtherNoteTabOrSidePane) {
    std::string note;
    for (int i = 0; i < 60; ++i) note += "Parágrafo " + std::to_string(i) + "\n\n";
    put("Longa.md", note);
    put("Outra.md", note);
    start_in_vault();
    open("Longa.md");
    app->tabs.push_back(app::Tab{.view = app::FileView{"Longa.md"}, .id = 6, .reading = true});
    // Another tab's request: kept for it, this tab stays.
    app->session->note->editor.jump_line =
        editor::JumpLine{.line = 100, .tab = 6, .note = "Longa.md"};
    draw_tab();
    draw_tab();
    EXPECT_TRUE(app->session->note->editor.jump_line);
    EXPECT_EQ(scroll_of_tab().y, 0);
    // The side pane (no tab) never takes it.
    draw("Longa.md");
    EXPECT_TRUE(app->session->note->editor.jump_line);
    // Another note's request in this tab: dropped, nothing moves.
    app->tabs.pop_back();
    app->session->note->editor.jump_line =
        editor::JumpLine{.line = 100, .tab = 5, .note = "Outra.md"};
    draw_tab();
    draw_tab();
    EXPECT_FALSE(app->session->note->editor.jump_line);
    EXPECT_EQ(scroll_of_tab().y, 0);
}

TEST_F(ReadingView, KeptBlocksEqualAFreshCallAfterATickAWidthAndTheLightPalette) {
    put("N.md",
        "# Título\n\n- [ ] tarefa com um texto longo o bastante para quebrar em linhas quando a "
        "largura diminui bastante\n\n> [!tip] Dica\n> corpo\n\n```py\nx = 1\n```\n\n| a | b "
        "|\n|---|---|\n| 1 | 2 |\n");
    start_in_vault();
    const auto fresh = [&](float width) {
        app->session->images->leituras.esquece();
        draw("N.md", width);
        draw("N.md", width);
        return heights("N.md");
    };
    draw("N.md");
    draw("N.md");
    click({10, top("N.md", 1) + 10});
    draw("N.md");
    ASSERT_EQ(text_of("N.md").substr(0, 16), "# Título\n\n- [x]");
    draw("N.md");
    const auto after_tick = heights("N.md");
    EXPECT_EQ(after_tick, fresh(WIDTH));
    draw("N.md", 260);
    draw("N.md", 260);
    const auto narrow = heights("N.md");
    EXPECT_NE(narrow, after_tick);
    EXPECT_EQ(narrow, fresh(260));
    app->config.settings.dark = false;
    runner.frame([&](gui::Context& ctx) { app->aplicar_aparencia(ctx); });
    draw("N.md", 260);
    draw("N.md", 260);
    EXPECT_EQ(place("N.md").palette, app->palette);
    EXPECT_EQ(heights("N.md"), fresh(260));
    // The box still ticks where it is drawn.
    click({10, top("N.md", 1) + 10});
    draw("N.md", 260);
    EXPECT_EQ(text_of("N.md").substr(0, 16), "# Título\n\n- [ ]");
}

// Idle frames skip the look at every block's key; a change of what a key depends on (here the
// text of a note embedded far below the view) is still seen, and the block measured again.
TEST_F(ReadingView, AnEmbedFarBelowTheViewIsMeasuredAgainWhenItsNoteChanges) {
    put("B.md", "b\n");
    std::string note;
    for (int i = 0; i < 200; ++i) note += "linha " + std::to_string(i) + "\n\n";
    put("A.md", note + "![[B]]\n");
    start_in_vault();
    for (int frame = 0; frame < 3; ++frame) draw("A.md");
    const std::vector<float> before = heights("A.md");
    ASSERT_TRUE(place("A.md").sabidas_em.has_value());
    ASSERT_GT(top("A.md", before.size() - 1), 600.0f) << "the embed lies below the view";
    ASSERT_FALSE(app->vault->set_text("B.md", "b\n\nmais\n\nlinhas\n\naqui\n"));
    draw("A.md");
    draw("A.md");
    const std::vector<float> after = heights("A.md");
    EXPECT_GT(after.back(), before.back());
    EXPECT_EQ(std::vector(after.begin(), after.end() - 1),
              std::vector(before.begin(), before.end() - 1));
    app->session->images->leituras.esquece();
    draw("A.md");
    draw("A.md");
    EXPECT_EQ(heights("A.md"), after);
}

TEST_F(ReadingView, ScrolledFarIntoALongNoteTheBoxUnderThePointerTicks) {
    std::string note;
    for (int i = 0; i < 400; ++i) note += "- [ ] tarefa " + std::to_string(i) + "\n";
    put("Longa.md", note);
    start_in_vault();
    open("Longa.md");
    draw_tab();
    draw_tab();
    // Item 300's top, on the screen, once the tab is scrolled to it.
    const float at = BODY_TOP + top("Longa.md", 300);
    gui::set_scroll_offset(context,
                           gui::Id::make("gui.scroll")
                               .with(gui::Id::make("tab"))
                               .with(gui::Id::make("scroll").with(5).with(shown)),
                           {0, at});
    draw_tab();
    draw_tab();
    const ui_note::Coluna c = ui_note::coluna(800, app->config.settings.readable_width, 0);
    click({c.left + 10, 10});
    draw_tab();
    EXPECT_NE(text_of("Longa.md").find("- [x] tarefa 300\n"), std::string::npos);
    EXPECT_EQ(std::ranges::count(text_of("Longa.md"), 'x'), 1);
}

// Code blocks below the view that show what a drawn one showed (its language and text) take its
// height without being laid out; others are drawn to be measured. Every height is the one the
// block gets drawn in view, at the top of a note of its own.
TEST_F(ReadingView, AlikeCodeBlocksBelowTheViewTakeTheHeightOfOneDrawn) {
    const std::string kinds[] = {"```\n```\n", "```sh\nls\n```\n", "```ps1\nGet-Date\n```\n",
                                 "```\nduas\nlinhas\n```\n"};
    std::string note = "# Título\n\n";
    for (int i = 0; i < 120; ++i) {
        note += i % 5 == 4 ? "```py\nx = " + std::to_string(i) + "\n```\n" : kinds[i % 4];
        note += "\n";
    }
    put("N.md", note + "fim\n");
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        put("K" + std::to_string(k) + ".md", kinds[k]);
    }
    put("P.md", "```py\nx = 119\n```\n");
    start_in_vault();
    std::vector<float> alone;
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        draw("K" + std::to_string(k) + ".md");
        alone.push_back(heights("K" + std::to_string(k) + ".md").at(0));
    }
    draw("P.md");
    const float last_alone = heights("P.md").at(0);

    draw("N.md");
    const std::vector<float> drawn = heights("N.md");
    ASSERT_EQ(drawn.size(), 122u);
    ASSERT_GT(top("N.md", 102), 600.0f) << "block 102 lies below the view";
    const reading::Leitura& memo = place("N.md");
    EXPECT_EQ(memo.lidos[102].codigo, nullptr) << "an alike block is not laid out";
    EXPECT_NE(memo.lidos[120].codigo, nullptr) << "a block unlike any drawn is";
    for (int i = 0; i < 120; ++i) {
        const float want = i % 5 == 4 ? (i == 119 ? last_alone : drawn[i + 1])
                                      : alone[static_cast<std::size_t>(i % 4)];
        EXPECT_FLOAT_EQ(drawn[static_cast<std::size_t>(i) + 1], want) << "block " << i + 1;
    }
    draw("N.md");
    ASSERT_TRUE(place("N.md").sabidas_em.has_value());
    EXPECT_EQ(heights("N.md"), drawn);
}

}  // namespace

// After an edit of the note, from the reading view or the other pane, the view reads again only
// the blocks about the change: what it then holds equals a fresh call's, and a block far from the
// change keeps its laid-out text.
TEST_F(ReadingView, AViewReadAgainAfterAnEditEqualsAFreshOne) {
    const std::string note =
        "---\ntags: [a]\n---\n# Título\n\nUm parágrafo\nde duas linhas.\n\n- [ ] tarefa\n- "
        "item\n\n```py\nx = 1\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nx | y\n\nFim.\n";
    const struct {
        const char* name;
        std::string_view find, with;
        bool keeps_the_last;
    } edits[] = {
        {"a task ticked", "- [ ]", "- [x]", true},
        {"a line typed", "- item\n", "- item\n- outro item\n", true},
        {"a paragraph split", "Um parágrafo\n", "Um parágrafo\n\n", true},
        {"a list joined to the paragraph above", "linhas.\n\n", "linhas.\n", true},
        {"a fence opened", "| a | b |", "```\n| a | b |", false},
        {"a fence closed early", "x = 1\n", "```\nx = 1\n", false},
        {"a table opened", "x | y\n", "x | y\n-|-\n", true},
        {"a table closed", "|---|---|\n", "", true},
        {"a property changed", "tags: [a]", "tags: [a, b]", true},
        {"a property added", "tags: [a]\n", "tags: [a]\nnome: x\n", true},
        {"the front matter taken away", "---\ntags: [a]\n---\n", "", true},
        {"the front matter's closing line deleted", "---\n# Título", "# Título", true},
    };
    put("N.md", note);
    start_in_vault();
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        ASSERT_FALSE(app->vault->set_text("N.md", note));
        draw("N.md");
        draw("N.md");
        const gui::Galley* last = place("N.md").lidos.back().textos.at(0).galley.get();
        std::string edited = note;
        edited.replace(note.find(edit.find), edit.find.size(), edit.with);
        ASSERT_FALSE(app->vault->set_text("N.md", edited));
        draw("N.md");
        draw("N.md");
        const std::string text = text_of("N.md");
        EXPECT_EQ(place("N.md").blocos.blocks(), markdown::blocks(frontmatter::split(text).body));
        const std::vector<float> kept = heights("N.md");
        if (edit.keeps_the_last) {
            EXPECT_EQ(place("N.md").lidos.back().textos.at(0).galley.get(), last);
        }
        app->session->images->leituras.esquece();
        draw("N.md");
        draw("N.md");
        EXPECT_EQ(kept, heights("N.md"));
    }
}
