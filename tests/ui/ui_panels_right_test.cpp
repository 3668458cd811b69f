// The right panel's bodies in a rectangle of their own over a real vault folder: the backlinks
// with their context lines, filter and toolbar, the unlinked mentions and the linking of the
// first one, the outgoing links and every property key of the vault.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_side_panels.h"
#include "demo.h"
#include "gui/core/context.h"
#include "ui_panels.h"

namespace {

using Linha = ui_panels::Cache::LinhaInversa;

// At the origin, so panel and window coordinates agree. Being 300 wide, its middle is x = 150,
// where the rows are clicked and from which the toolbar's buttons are measured.
constexpr gui::Rect PANEL{{0, 0}, {300, 560}};

// Draws the panel without the rest of the window and reads what it left in the session's cache. A
// test calls open(), sets flags in the cache, then draw(); view() and the helpers built on it
// describe the last frame drawn with the backlinks showing.
class RightPanel : public AppFixture {
protected:
    // Writes the files before the vault starts, so that its first scan finds them. Without
    // `current` the panel is drawn as if no note were open.
    void open(const std::vector<std::pair<std::string, std::string>>& files,
              std::optional<std::string> current = std::nullopt) {
        for (const auto& [path, text] : files) put(path, text);
        start_in_vault();
        note = std::move(current);
    }
    // Asked for anew each time, because the top moves down from 44 to 76 when the filter field
    // opens.
    gui::Rect body() const { return {{PANEL.min.x, app->right_body_top()}, PANEL.max}; }
    // Runs one frame. The toolbar belongs to the backlinks alone, so the other views get the body
    // without it.
    void draw() {
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("painel"),
                           {.position = PANEL.min, .size = PANEL.size()}, [&](gui::Ui& ui) {
                               if (app->right_view == app::RightPanel::Backlinks) {
                                   app->backlinks_toolbar(ui, PANEL);
                               }
                               app->ui_right_sidebar(ui, body(), note);
                           });
        });
    }
    // The move comes first so that the press lands on what lies under `p`; press and release then
    // reach the same frame. That frame is drawn before returning, so the caller can read the
    // effects at once.
    void click(gui::Vec2 p) {
        shell.push(gui::event::PointerMoved{p});
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}});
        draw();
    }
    // The optional is dereferenced unchecked: a frame with the backlinks must have been drawn
    // before this or a helper that uses it.
    const ui_panels::Cache::VistaInversa& view() const {
        return *app->session->panels->panel_cache.vista_inversa;
    }
    std::vector<Linha::Tipo> kinds() const {
        std::vector<Linha::Tipo> found;
        for (const Linha& l : view().linhas) found.push_back(l.tipo);
        return found;
    }
    // The middle of backlinks row `i`, as laid out.
    gui::Vec2 row(std::size_t i) const {
        // `topos` holds offsets from the body's top, and the next row's offset serves as this
        // row's bottom, so it needs one entry more than there are rows. With tops 30 and 56, the
        // click goes 43 below the body's top. Scrolling is not taken into account.
        return {150, body().min.y + (view().topos[i] + view().topos[i + 1]) / 2};
    }
    // Gives the number of rows when no row has this kind. Tests use that to state absence, but it
    // must not be passed to row(), which would read past the last offset.
    std::size_t first(Linha::Tipo tipo) const {
        const auto k = kinds();
        return static_cast<std::size_t>(std::find(k.begin(), k.end(), tipo) - k.begin());
    }
    // Rows carry indexes, not text: `entrada` leads to the backlink, its path to the cached lines
    // of that source, and `item` to the line. Both kinds of context row are read, so this serves
    // the short and the full view.
    std::vector<std::string> context_lines() const {
        std::vector<std::string> found;
        for (const Linha& l : view().linhas) {
            if (l.tipo != Linha::Contexto && l.tipo != Linha::ContextoPleno) continue;
            const auto& b = view().entrada(l.entrada);
            found.push_back(*app->session->panels->panel_cache.contextos.at(b.path).linhas[l.item]);
        }
        return found;
    }
    // Indexes run over the kept entries, so the paths come out as the panel shows them, after the
    // filter and the reversal.
    std::vector<std::string> kept() const {
        std::vector<std::string> paths;
        for (std::size_t e = 0; e < view().kept.size(); ++e)
            paths.push_back(view().entrada(e).path);
        return paths;
    }
    // Handed to the panel in each draw(); a test may change it between frames.
    std::optional<std::string> note;
};

// ---- Where a mention may become a link

TEST(PrimeiraMencao, OnlyPlainTextStandingAloneCounts) {
    struct Case {
        std::string corpo;
        std::optional<std::string> achado;  // the matched bytes
    };
    // Each case puts the name inside something that rules it out: a longer word, a link, code, a
    // fence's opening line, a tag, an address or a block id. In "éplano plano" the letter before
    // the first hit takes two bytes, so the match must be bytes 8 to 13, not 2 to 7.
    const Case cases[] = {
        {"o plano e [[Plano]]", "plano"},
        {"Planos e plano2", std::nullopt},
        {"[texto plano](x.md)", std::nullopt},
        {"Plano", "Plano"},
        {"fim: plano", "plano"},
        {"`plano` e depois plano", "plano"},
        {"```\nplano\n```\nplano", "plano"},
        {"~~~ plano\n", std::nullopt},
        {"#plano e plano", "plano"},
        {"https://x.org/plano e plano", "plano"},
        {"texto ^ref-plano\nplano", "plano"},
        {"[[Outro|plano]] plano", "plano"},
        {"", std::nullopt},
        {"éplano plano", "plano"},
    };
    for (const Case& c : cases) {
        const auto m = ui_panels::primeira_mencao(c.corpo, "Plano");
        // Checked before the bytes are compared, since `achado` may only be dereferenced when the
        // case expects a match.
        ASSERT_EQ(m.has_value(), c.achado.has_value()) << c.corpo;
        if (!m) continue;
        // `inicio` and `fim` are byte offsets with the end left out: in "o plano e [[Plano]]" they
        // are 2 and 7. Comparing the bytes also shows that the text's own capitals were found,
        // though the name asked for was "Plano".
        EXPECT_EQ(c.corpo.substr(m->inicio, m->fim - m->inicio), *c.achado) << c.corpo;
        // The surviving one is always the last occurrence in these cases but the first plain.
        if (c.corpo.starts_with("`") || c.corpo.starts_with("```") || c.corpo.starts_with("#") ||
            c.corpo.starts_with("https") || c.corpo.starts_with("texto") ||
            c.corpo.starts_with("[[") || c.corpo.starts_with("é")) {
            // The comparison above cannot tell two equal occurrences apart. Ending at the body's
            // end proves that the earlier one, which does not count, was passed over.
            EXPECT_EQ(m->fim, c.corpo.size()) << c.corpo;
        }
    }
}

TEST(LinhaDoCorpo, LinesByNumberTrimmedNoneAfterTheLast) {
    struct Case {
        std::string corpo;
        std::size_t numero;
        std::optional<std::string> linha;
    };
    const Case cases[] = {
        {"a\n  b  \r\nc", 1, "b"}, {"a\nb\n", 1, "b"}, {"a\nb\n", 2, std::nullopt},
        {"", 0, std::nullopt},     {"a", 0, "a"},      {"a\n\nc", 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui_panels::linha_do_corpo(c.corpo, c.numero), c.linha) << c.numero;
    }
}

// ---- Linking the first mention

TEST_F(RightPanel, LinkMentionWritesTheFirstPlainMention) {
    struct Case {
        std::string texto;
        std::string depois;  // the same text when nothing may be linked
    };
    // The text keeps its look: "plano" differs from the note's name in its capital and becomes
    // [[Plano|plano]], while "Plano" needs no alias. A key named "plano" in the front matter is
    // passed over.
    const Case cases[] = {
        {"o plano e [[Plano]]", "o [[Plano|plano]] e [[Plano]]"},
        {"Plano no início", "[[Plano]] no início"},
        {"no fim Plano", "no fim [[Plano]]"},
        {"---\nplano: x\n---\nPlano aqui", "---\nplano: x\n---\n[[Plano]] aqui"},
        {"`plano` #plano https://x.org/plano ^plano\n```\nplano\n```\no plano",
         "`plano` #plano https://x.org/plano ^plano\n```\nplano\n```\no [[Plano|plano]]"},
        {"Planos, plano2, [texto plano](x.md)", "Planos, plano2, [texto plano](x.md)"},
    };
    open({{"Plano.md", "nota"}, {"M.md", ""}});
    for (const Case& c : cases) {
        // Toasts of the previous case would otherwise answer for this one.
        app->toasts.clear();
        // set_text gives back something that tests true when it refuses, so false means the text
        // was taken.
        ASSERT_FALSE(app->vault->set_text("M.md", c.texto));
        app->link_mention("M.md", "Plano.md");
        EXPECT_EQ(app->vault->text("M.md"), c.depois) << c.texto;
        // The notice must appear exactly when the text stayed as it was, so a silent failure and a
        // needless notice both fail here.
        EXPECT_EQ(has_toast(ui_panels::NENHUMA_MENCAO_VINCULAVEL), c.texto == c.depois) << c.texto;
    }
}

TEST_F(RightPanel, LinkMentionWritesAPathWhenTheNameLeadsElsewhere) {
    open({{"Projetos/Plano.md", "a"}, {"Outros/Plano.md", "b"}, {"Outros/M.md", "o plano"}});
    // Two notes are called "Plano", and the bare name would not lead from "Outros/M.md" to the one
    // in "Projetos". The link therefore carries the path, with the original word as its alias.
    app->link_mention("Outros/M.md", "Projetos/Plano.md");
    EXPECT_EQ(app->vault->text("Outros/M.md"), "o [[Projetos/Plano|plano]]");
    EXPECT_EQ(app->vault->resolve("Projetos/Plano", "Outros/M.md"), "Projetos/Plano.md");
    // The target is the other note now, but both occurrences of the name left in the text lie
    // inside the link just written, so there is nothing to turn into a link.
    app->link_mention("Outros/M.md", "Outros/Plano.md");
    EXPECT_TRUE(has_toast(ui_panels::NENHUMA_MENCAO_VINCULAVEL)) << "no plain mention is left";
}

TEST_F(RightPanel, LinkMentionShowsTheVaultsRefusal) {
    open({{"Plano.md", "a"}, {"M.md", "o plano"}});
    put("Grande.md", std::string(vault::MAX_DOC_BYTES + 1, 'x'));
    app->link_mention("Grande.md", "Plano.md");
    EXPECT_TRUE(has_toast(ui_panels::NENHUMA_MENCAO_VINCULAVEL)) << "an unloaded note is empty";
    // A note read with invalid bytes is read-only: the vault refuses the new text.
    put("Lossy.md", "o plano \xff");
    // Makes the vault read the file just put in the folder, invalid byte included, before the
    // linking is tried.
    app->vault->rescan();
    // Drops the notice from the first half, so that the single toast counted next is the refusal.
    app->toasts.clear();
    app->link_mention("Lossy.md", "Plano.md");
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_NE(toasts()[0].find("UTF-8"), std::string::npos) << toasts()[0];
    // The refusal must leave the vault's own text without a link, not just show a message.
    EXPECT_EQ(app->vault->text("Lossy.md")->find("[["), std::string::npos);
}

TEST_F(RightPanel, TheSampleVaultsLooseNoteLinksItsPlano) {
    // The sample has to be in the folder before the vault starts over it.
    ASSERT_TRUE(demo::create(vault_dir()));
    start_in_vault();
    const auto mencoes = app->vault->unlinked_mentions("Projetos/Plano.md");
    ASSERT_FALSE(mencoes.empty());
    app->link_mention("Nota solta.md", "Projetos/Plano.md");
    EXPECT_NE(app->vault->text("Nota solta.md")->find("menciona o [[Plano]] sem"),
              std::string::npos);
    // A linking that works says nothing.
    EXPECT_TRUE(app->toasts.empty());
}

// ---- Backlinks

TEST_F(RightPanel, WithoutANoteTheBacklinksAreEmptyAndTheMentionsShowNothing) {
    open({{"a.md", "[[b]]"}, {"b.md", ""}});
    draw();
    EXPECT_EQ(kinds(),
              (std::vector{Linha::Rotulo, Linha::SemLinks, Linha::Espaco, Linha::Cabecalho}));
    // Row 3 is the header of the mentions, the last of the four rows listed above.
    click(row(3));
    EXPECT_TRUE(app->session->panels->panel_cache.mentions_open);
    EXPECT_EQ(kinds().size(), 4u) << "unfolded without a note: nothing under the header";
    EXPECT_FALSE(app->session->panels->panel_cache.mentions_memo);
}

TEST_F(RightPanel, TheFilterKeepsPathsHoldingItAndTheCountIsOfTheKept) {
    open({{"projetos/a.md", "[[Alvo]] e Alvo"}, {"b.md", "[[Alvo]]\nAlvo"}, {"Alvo.md", ""}},
         "Alvo.md");
    app->session->panels->panel_cache.mentions_open = true;
    // In capitals on purpose: "PROJ" has to match "projetos/a.md". The filter acts on the path, so
    // "b.md" drops out of both lists although its text links and mentions the note too.
    app->session->panels->panel_cache.backlinks_filter = "PROJ";
    draw();
    EXPECT_EQ(kept(), std::vector<std::string>{"projetos/a.md"});
    std::vector<std::string> mentioning;
    for (const Linha& l : view().linhas) {
        // For a mention row `entrada` indexes the list of mentions itself, whereas backlink rows
        // go through entrada(), which counts the kept ones.
        if (l.tipo == Linha::Mencionante)
            mentioning.push_back((*view().chave.mentions)[l.entrada].path);
    }
    EXPECT_EQ(mentioning, std::vector<std::string>{"projetos/a.md"});
}

TEST_F(RightPanel, ABacklinkShowsAllItsLinksCountedAndAtMostSixLines) {
    // Nine links on nine lines, three more than a backlink shows.
    std::string nove;
    for (int i = 0; i < 9; ++i) nove += fmt::format("linha {} [[Alvo]]\n", i);
    open({{"a.md", nove},
          {"b.md", "  duas [[Alvo]] [[Alvo]]  \n"},
          {"c.md", "---\nx: [[Alvo]]\n---\n"},
          {"Alvo.md", ""}},
         "Alvo.md");
    draw();
    const auto bl = app->cached_backlinks("Alvo.md");
    ASSERT_EQ(bl->size(), 3u);
    // The limit belongs to the rows; the list itself still holds all nine lines.
    EXPECT_EQ((*bl)[0].lines.size(), 9u);
    // Six lines of "a.md" and two of "b.md". The latter has two links on one line, which therefore
    // appears twice, trimmed of its outer spaces.
    const std::vector<std::string> expected = {
        "linha 0 [[Alvo]]", "linha 1 [[Alvo]]", "linha 2 [[Alvo]]",       "linha 3 [[Alvo]]",
        "linha 4 [[Alvo]]", "linha 5 [[Alvo]]", "duas [[Alvo]] [[Alvo]]", "duas [[Alvo]] [[Alvo]]"};
    EXPECT_EQ(context_lines(), expected) << "c.md's line 0 lies past its empty body";
    app->session->panels->panel_cache.backlinks_collapsed = true;
    draw();
    EXPECT_TRUE(context_lines().empty());
    // The index equals the number of rows, which is how first() says that no context row is left.
    EXPECT_EQ(first(Linha::Contexto), kinds().size());
}

TEST_F(RightPanel, ContextRowsOpenTheSourceAtTheirLineUnlessTheFullContextShows) {
    open({{"a.md", "---\nt: 1\n---\nzero\num [[Alvo]]\n"}, {"Alvo.md", ""}}, "Alvo.md");
    draw();
    click(row(first(Linha::Contexto)));
    const auto abertos = queued<app::acoes::OpenAtLine>();
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_EQ(abertos[0].path, "a.md");
    EXPECT_EQ(abertos[0].line, 1u);
    // The source's own row queues a plain Open, without a line. The queue still holds the earlier
    // OpenAtLine, which is of another type and does not disturb the count.
    click(row(first(Linha::Fonte)));
    ASSERT_EQ(queued<app::acoes::Open>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::Open>()[0].path, "a.md");
    // Emptied so that the last check sees just what the click on the paragraph adds.
    app->actions.clear();
    app->session->panels->panel_cache.backlinks_full_context = true;
    draw();
    EXPECT_EQ(context_lines(), std::vector<std::string>{"um [[Alvo]]"});
    click(row(first(Linha::ContextoPleno)));
    EXPECT_TRUE(app->actions.empty()) << "a paragraph is not clickable";
}

TEST_F(RightPanel, ReversingTurnsTheBacklinksAroundButNotTheMentions) {
    // Each source both links and names the note, so it appears among the backlinks and among the
    // mentions, and the two orders can be compared.
    open({{"a.md", "[[Alvo]] Alvo"}, {"b.md", "[[Alvo]] Alvo"}, {"Alvo.md", ""}}, "Alvo.md");
    app->session->panels->panel_cache.mentions_open = true;
    app->session->panels->panel_cache.backlinks_reversed = true;
    draw();
    EXPECT_EQ(kept(), (std::vector<std::string>{"b.md", "a.md"}));
    std::vector<std::string> mentioning;
    for (const Linha& l : view().linhas) {
        if (l.tipo == Linha::Mencionante)
            mentioning.push_back((*view().chave.mentions)[l.entrada].path);
    }
    EXPECT_EQ(mentioning, (std::vector<std::string>{"a.md", "b.md"}));
}

TEST_F(RightPanel, TheToolbarTogglesAndTheFilterButtonEmptiesTheFilter) {
    open({{"Alvo.md", ""}}, "Alvo.md");
    draw();
    EXPECT_EQ(app->right_body_top(), 44);
    // Offsets from the panel's middle: the buttons stand 30 apart, so the clicks fall at x = 105,
    // 135, 165 and 195. The filter's button comes last because opening its field is what makes the
    // body start 32 lower, at 76.
    const struct {
        float dx;
        bool ui_panels::Cache::*flag;
    } buttons[] = {{-45, &ui_panels::Cache::backlinks_collapsed},
                   {-15, &ui_panels::Cache::backlinks_full_context},
                   {15, &ui_panels::Cache::backlinks_reversed},
                   {45, &ui_panels::Cache::backlinks_filter_open}};
    for (const auto& b : buttons) {
        click({150 + b.dx, 21});
        EXPECT_TRUE(app->session->panels->panel_cache.*b.flag) << b.dx;
    }
    EXPECT_EQ(app->right_body_top(), 76);
    app->session->panels->panel_cache.backlinks_filter = "x";
    // The field is open at this point, so the same button closes it.
    click({150 + 45, 21});
    EXPECT_FALSE(app->session->panels->panel_cache.backlinks_filter_open);
    EXPECT_EQ(app->session->panels->panel_cache.backlinks_filter, "") << "emptied when closing";
    EXPECT_EQ(app->right_body_top(), 44);
    // Put there while the field is closed, to show that opening it starts from an empty filter as
    // well.
    app->session->panels->panel_cache.backlinks_filter = "y";
    click({150 + 45, 21});
    EXPECT_EQ(app->session->panels->panel_cache.backlinks_filter, "") << "and when opening";
}

TEST_F(RightPanel, MentionsAreScannedOnlyWhileUnfoldedAndOncePerVersion) {
    open({{"a.md", "nada"}, {"Alvo.md", ""}}, "Alvo.md");
    draw();
    EXPECT_FALSE(app->session->panels->panel_cache.mentions_memo) << "folded: no scan";
    click(row(first(Linha::Cabecalho)));
    // One more frame, wholly drawn with the section unfolded, so the scan and its row do not
    // depend on when the click's frame changed the flag.
    draw();
    EXPECT_EQ(first(Linha::SemMencoes), first(Linha::Cabecalho) + 1);
    // Kept to compare the list's identity, not its content: a second scan with the same empty
    // answer would give another list.
    const auto lista = app->session->panels->panel_cache.mentions_memo->list;
    draw();
    EXPECT_EQ(app->session->panels->panel_cache.mentions_memo->list, lista)
        << "unchanged: the same list";
    // The new text names the note without linking it, so the memo has to be renewed and the row
    // that links appears.
    ASSERT_FALSE(app->vault->set_text("a.md", "o alvo"));
    draw();
    ASSERT_EQ(app->session->panels->panel_cache.mentions_memo->list->size(), 1u);
    click(row(first(Linha::Vincular)));
    EXPECT_EQ(app->vault->text("a.md"), "o [[Alvo|alvo]]");
}

// Typing elsewhere keeps the rows; typing in a source on its link's line shows the new line.
TEST_F(RightPanel, ContextLinesFollowTheSourceWhileTheListsStayTheSame) {
    open({{"a.md", "[[Alvo]] um"}, {"Alvo.md", ""}, {"c.md", "nada"}}, "Alvo.md");
    app->session->panels->panel_cache.mentions_open = true;
    draw();
    EXPECT_EQ(context_lines(), std::vector<std::string>{"[[Alvo]] um"});
    // The address of the rows stands for their identity: rows laid out again in a new vector would
    // normally lie elsewhere. It is compared, never read through.
    const auto* linhas = view().linhas.data();
    ASSERT_FALSE(app->vault->set_text("c.md", "nada mais"));
    draw();
    EXPECT_EQ(view().linhas.data(), linhas) << "nothing built again";
    // The link stays on its line, so the backlinks are equal and just the line's text differs. A
    // cache that looked at the lists alone would go on showing "um".
    ASSERT_FALSE(app->vault->set_text("a.md", "[[Alvo]] dois"));
    draw();
    EXPECT_EQ(context_lines(), std::vector<std::string>{"[[Alvo]] dois"});
    // The paragraphs of the full context must follow the source too, so the same edit is made
    // again in that view.
    app->session->panels->panel_cache.backlinks_full_context = true;
    draw();
    ASSERT_FALSE(app->vault->set_text("a.md", "[[Alvo]] tres"));
    draw();
    EXPECT_EQ(context_lines(), std::vector<std::string>{"[[Alvo]] tres"});
}

// What a backlinks view shows, row by row: kind, height, the note it names and its text.
struct Retrato {
    // The rows hold indexes, so two views could have equal rows and still name other notes;
    // `notas` and `textos` hold what those indexes lead to.
    std::vector<Linha> linhas;
    std::vector<float> topos;
    std::vector<std::string> notas;
    std::vector<std::string> textos;
    std::size_t contagem = 0;
    bool operator==(const Retrato&) const = default;
};
// GoogleTest finds this by its name and argument and uses it to print a view when a comparison
// fails.
void PrintTo(const Retrato& r, std::ostream* os) {
    *os << r.contagem << " kept;";
    for (std::size_t i = 0; i < r.linhas.size(); ++i)
        *os << ' ' << r.linhas[i].tipo << '@' << r.topos[i];
    for (const std::string& nota : r.notas) *os << " " << nota;
    for (const std::string& texto : r.textos) *os << " | " << texto;
}

// The view kept across a table of edits equals, after each, one built from nothing, with each
// state of the toolbar; typing in a source without moving its rows lays nothing else out.
TEST_F(RightPanel, TheKeptViewEqualsOneBuiltAfreshAfterEachEdit) {
    // Two links share the last line, and the front matter makes body lines differ from file lines.
    const std::string b = "---\ntags: [x]\n---\nlinha\nveja [[Mapa]]\n[[Mapa]] e [[Mapa|mapa]]\n";
    open({{"Mapa.md", "# Mapa\n"},
          {"a.md", "intro\n[[Mapa]] um\nfim\n"},
          {"projetos/b.md", b},
          {"projetos/f.md", "[[Mapa]]\n"},
          {"c.md", "nada aqui\n"},
          {"d.md", "o mapa sem link\n"},
          {"g.md", "---\nx: [[Mapa]]\n---\n"}},
         "Mapa.md");
    app->session->panels->panel_cache.mentions_open = true;
    // Far wider than the panel, so the line wraps where wrapping is done. The plain view must
    // still keep its rows in place.
    const std::string longa(400, 'w');
    struct Edicao {
        std::string_view nome;
        std::string path, texto;  // an empty path: the source "projetos/b.md" renamed to and fro
        bool no_lugar = false;    // the plain view keeps its rows where they are
    };
    // The edits build on one another, so their order matters. By the end "a.md", "c.md", "d.md"
    // and "g.md" are back to their first texts, ready for the next toolbar state; the renamed
    // source keeps its new path and its added line.
    const Edicao edicoes[] = {
        {"typed away from the link", "a.md", "intro x\n[[Mapa]] um\nfim\n", true},
        {"typed on the link's line", "a.md", "intro x\n[[Mapa]] um dois\nfim\n", true},
        {"the link's line wraps", "a.md", "intro x\n[[Mapa]] " + longa + "\nfim\n", true},
        {"a line above the link", "a.md", "intro x\nnova\n[[Mapa]] um dois\nfim\n"},
        {"a second link", "a.md", "intro x\nnova\n[[Mapa]] um dois\n[[Mapa]] outra\n"},
        {"the link taken away", "a.md", "intro sem link\n"},
        {"an unrelated note", "c.md", "nada aqui mesmo\n", true},
        {"a note gains a link", "c.md", "agora [[Mapa]]\n"},
        {"the link put back", "a.md", "intro\n[[Mapa]] um\nfim\n"},
        {"the other link taken away", "c.md", "nada aqui\n"},
        {"a mention edited", "d.md", "o mapa e outro mapa\n"},
        {"a mention made a link", "d.md", "o [[Mapa]] agora\n"},
        {"the mention back", "d.md", "o mapa sem link\n"},
        {"a body under a link of the front matter", "g.md", "---\nx: [[Mapa]]\n---\ncorpo\n"},
        {"that body emptied", "g.md", "---\nx: [[Mapa]]\n---\n"},
        {"a source renamed", "", ""},
        {"a line of the renamed source", "", "x"},
    };
    struct Estado {
        std::string_view nome;
        bool full_context = false, reversed = false, collapsed = false;
        std::string filtro;
    };
    const Estado estados[] = {
        {"plain"},
        {"full context", true},
        {"filtered", false, false, false, "PROJ"},
        {"reversed", false, true},
        {"collapsed", false, false, true},
    };
    ui_panels::Cache& c = app->session->panels->panel_cache;
    // Draws with whatever the cache holds and copies the result out, since the next frame may
    // replace the view. The texts are read through the cache, so a stale line shows up as a
    // difference.
    const auto retrato = [&] {
        draw();
        Retrato r{.topos = view().topos, .contagem = view().kept.size()};
        for (const Linha& l : view().linhas) {
            r.linhas.push_back(l);
            if (l.tipo == Linha::Fonte || l.tipo == Linha::Contexto ||
                l.tipo == Linha::ContextoPleno) {
                const std::string& path = view().entrada(l.entrada).path;
                r.notas.push_back(path);
                if (l.tipo != Linha::Fonte)
                    r.textos.push_back(*c.contextos.at(path).linhas[l.item]);
            } else if (l.tipo == Linha::Mencionante || l.tipo == Linha::Mencao) {
                const vault::Mention& m = (*view().chave.mentions)[l.entrada];
                r.notas.push_back(m.path);
                if (l.tipo == Linha::Mencao) r.textos.push_back(m.lines[l.item]);
            }
        }
        return r;
    };
    // Sets aside the cached pieces of backlinks and mentions, takes a picture of a view built
    // without them, and puts them back. Without the return, the next edit would meet a fresh view
    // and the test would no longer exercise the kept one.
    const auto do_nada = [&] {
        auto vista = std::exchange(c.vista_inversa, std::nullopt);
        auto contextos = std::exchange(c.contextos, {});
        auto minusculos = std::exchange(c.minusculos, {});
        auto alturas = std::exchange(c.alturas_de_mencoes, {});
        auto backlinks = std::exchange(c.backlinks_memo, std::nullopt);
        auto mentions = std::exchange(c.mentions_memo, std::nullopt);
        Retrato r = retrato();
        // Moved, not copied: a moved vector keeps its buffer, so the rows' address taken before an
        // edit can still be compared after this has run.
        c.vista_inversa = std::move(vista);
        c.contextos = std::move(contextos);
        c.minusculos = std::move(minusculos);
        c.alturas_de_mencoes = std::move(alturas);
        c.backlinks_memo = std::move(backlinks);
        c.mentions_memo = std::move(mentions);
        return r;
    };
    // Where the source lies now. Each toolbar state renames it once, so it starts the next state
    // under the other name; both names hold "proj" and stay within the filter.
    std::string renomeada = "projetos/b.md";
    for (const Estado& estado : estados) {
        c.backlinks_full_context = estado.full_context;
        c.backlinks_reversed = estado.reversed;
        c.backlinks_collapsed = estado.collapsed;
        c.backlinks_filter_open = !estado.filtro.empty();
        c.backlinks_filter = estado.filtro;
        // Changing the toolbar alone, with no edit, must also leave the kept view equal to a fresh
        // one.
        EXPECT_EQ(retrato(), do_nada()) << estado.nome;
        for (const Edicao& e : edicoes) {
            const auto* linhas = view().linhas.data();
            if (!e.path.empty()) {
                ASSERT_FALSE(app->vault->set_text(e.path, e.texto)) << e.nome;
            } else if (e.texto.empty()) {
                const std::string outra =
                    renomeada == "projetos/b.md" ? "projetos/e.md" : "projetos/b.md";
                ASSERT_TRUE(app->vault->rename(renomeada, outra, true)) << e.nome;
                renomeada = outra;
            } else {
                // The added line comes before the opening "---", so the former front matter
                // becomes part of the body and the links move down.
                ASSERT_FALSE(app->vault->set_text(renomeada, "nova\n" + b)) << e.nome;
            }
            // Taken before do_nada() is called, so that it is the view carried over from the
            // previous step which meets the edit.
            const Retrato kept = retrato();
            EXPECT_EQ(kept, do_nada()) << estado.nome << ": " << e.nome;
            // The flag speaks of the plain view. With the full context a longer line may change
            // its row's height, and the rows are then rightly laid out again.
            if (e.no_lugar && estado.nome == "plain") {
                EXPECT_EQ(view().linhas.data(), linhas) << e.nome << ": no rows laid out again";
            }
        }
    }
}

TEST_F(RightPanel, CachedBacklinksScanOncePerNoteAndVersion) {
    open({{"a.md", "[[b]]"}, {"b.md", ""}, {"c.md", "[[b]]"}});
    const auto first_list = app->cached_backlinks("b.md");
    EXPECT_EQ(app->cached_backlinks("b.md"), first_list);
    EXPECT_EQ(first_list->size(), 2u);
    // The vault has changed, but who links to "b.md" has not. Keeping the same list lets what was
    // built on it stand.
    ASSERT_FALSE(app->vault->set_text("b.md", "digitado"));
    EXPECT_EQ(app->cached_backlinks("b.md"), first_list) << "an equal answer keeps its list";
    ASSERT_FALSE(app->vault->set_text("c.md", "sem link"));
    EXPECT_EQ(app->cached_backlinks("b.md")->size(), 1u);
    EXPECT_TRUE(app->cached_backlinks("a.md")->empty());
    // Without a vault the answer is still a list that can be asked for its size, not a null one.
    app->vault.reset();
    EXPECT_TRUE(app->cached_backlinks("b.md")->empty());
}

// ---- Outgoing links

TEST_F(RightPanel, OutgoingLinksOncePerTargetResolvedOrToCreate) {
    open({{"a.md", "[[Plano]] [[Plano#Resumo]] [[#Resumo]] [[plano]] [[Nova]] [x](Plano.md)"},
          {"Plano.md", ""}},
         "a.md");
    app->right_view = app::RightPanel::OutgoingLinks;
    draw();
    const auto& links = app->session->panels->panel_cache.saidas->links;
    using Par = std::pair<std::string, std::optional<std::string>>;
    // Targets are told apart as written, with the heading left out: [[Plano#Resumo]] joins
    // "Plano", while "plano" and "Plano.md" keep rows of their own though they lead to the same
    // note. A link to a heading of the note itself gives no row.
    EXPECT_EQ(links, (std::vector<Par>{{"Plano", "Plano.md"},
                                       {"plano", "Plano.md"},
                                       {"Nova", std::nullopt},
                                       {"Plano.md", "Plano.md"}}));
    // 38 points come before the rows, which are 26 high, so y = 103 is the middle of the third
    // one, "Nova", the target that has no note yet.
    click({150, 8 + 30 + 26 * 2 + 13});
    const auto seguidos = queued<app::acoes::OpenLink>();
    ASSERT_EQ(seguidos.size(), 1u);
    EXPECT_EQ(seguidos[0].target, "Nova");
    EXPECT_EQ(seguidos[0].from, "a.md");
    EXPECT_FALSE(seguidos[0].new_tab);
}

TEST_F(RightPanel, NoOutgoingLinksWithoutALoadedNote) {
    open({{"a.md", "[[b]]"}});
    app->right_view = app::RightPanel::OutgoingLinks;
    // No note at all, and a path that the vault does not hold.
    for (std::optional<std::string> n :
         {std::optional<std::string>(), std::optional<std::string>("x.md")}) {
        note = n;
        draw();
        EXPECT_FALSE(app->session->panels->panel_cache.saidas)
            << "nothing taken, so the list is empty";
    }
}

// ---- All properties

TEST_F(RightPanel, PropertiesInByteOrderCountedAndSearchedByLine) {
    open({{"a.md", "---\nstatus: a\nZeta: 1\n---\n"},
          {"b.md", "---\nstatus: b\n---\n"},
          {"c.md", "---\nstatus: c\nalfa: 2\n---\n"}});
    app->right_view = app::RightPanel::Properties;
    draw();
    const auto& counts = app->session->panels->panel_cache.propriedades.counts();
    // Each number is the count of notes with the key: "status" is in all three.
    EXPECT_EQ(counts, (std::map<std::string, std::size_t, std::less<>>{
                          {"Zeta", 1}, {"alfa", 1}, {"status", 3}}));
    EXPECT_EQ(counts.begin()->first, "Zeta") << "capitals first";
    // The same sum as for the outgoing links: y = 103 is the third row, which is "status" in this
    // order.
    click({150, 8 + 30 + 26 * 2 + 13});
    const auto buscas = queued<app::acoes::ShowSearch>();
    ASSERT_EQ(buscas.size(), 1u);
    EXPECT_EQ(buscas[0].query, "line:(status:)");
}

TEST_F(RightPanel, ThePropertiesMemoFollowsEditsAdditionsAndDeletions) {
    open({{"a.md", "---\ns: 1\n---\n"}, {"b.md", "---\ns: 2\nt: 3\n---\n"}, {"c.md", "x"}});
    app->right_view = app::RightPanel::Properties;
    // Compares the counts the panel keeps from frame to frame with those the vault works out when
    // asked, so a note counted twice or not taken away shows up at the step that caused it.
    const auto check = [&](std::string_view passo) {
        draw();
        EXPECT_EQ(app->session->panels->panel_cache.propriedades.counts(),
                  app->vault->all_properties())
            << passo;
    };
    check("first");
    ASSERT_FALSE(app->vault->set_text("b.md", "---\nu: 1\n---\n"));
    check("an edit");
    put("d.md", "---\ns: 4\nv: 1\n---\n");
    // The file was written behind the vault's back, so it has to look at the folder again; the
    // deletion below needs the same.
    app->vault->rescan();
    check("a note added");
    std::filesystem::remove(vault_dir() / "a.md");
    app->vault->rescan();
    check("a note deleted");
    ASSERT_FALSE(app->vault->set_text("c.md", "---\nw: 1\n---\n"));
    check("front matter added");
    // This is the map's own count, 0 or 1: the key "s" survives through "d.md" alone, since "a.md"
    // is gone and "b.md" lost it.
    EXPECT_EQ(app->session->panels->panel_cache.propriedades.counts().count("s"), 1u);
}

TEST_F(RightPanel, NoFrontMatterAnywhereShowsNoKey) {
    open({{"a.md", "x"}});
    app->right_view = app::RightPanel::Properties;
    draw();
    EXPECT_TRUE(app->session->panels->panel_cache.propriedades.counts().empty());
}

}  // namespace
