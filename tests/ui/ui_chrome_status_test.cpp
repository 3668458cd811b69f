// The status bar: its counts, texts and geometry without a window; the memo that keeps an
// unchanged frame from counting again; and in the vault window the items of a note, the
// selection as the editor of that note left it (and not of another note), the clicks, the box
// that takes the pointer from what lies under it, and the save state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_note_body.h"
#include "frontmatter.h"
#include "gui/widgets/text_edit.h"
#include "ui_chrome.h"
#include "ui_note.h"

namespace {

using gui::Rect;
using gui::Vec2;
using ui_chrome::ItemDaBarra;
using ui_chrome::ItensDaBarra;
using ui_chrome::TipoDoItem;

// ---- Pure pieces

TEST(StatusCounts, TheBodyOrAOneLineSelectionTrimmed) {
    struct Caso {
        std::string corpo, selecao;
        std::size_t caracteres, palavras;
    };
    // Characters are code points, not bytes: "ação é" is 6 in 9 bytes. The selection is trimmed
    // before it is searched for a line break, so "\ndois\n" counts as 4, while one that is blank
    // or still holds a break falls back to the body.
    const Caso casos[] = {
        {"a b", "", 3, 2},
        {"", "", 0, 0},
        {"ação é", "", 6, 2},
        {"um dois três", "  dois ", 4, 1},
        {"um dois\ntrês", "dois\ntrês", 12, 3},
        {"um dois", " \n ", 7, 2},
        {"um\ndois", "\ndois\n", 4, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.corpo + " | " + c.selecao);
        EXPECT_EQ(ui_chrome::contar(c.corpo, c.selecao),
                  (ui_chrome::Contagem{c.caracteres, c.palavras}));
    }
}

TEST(StatusTexts, OneAndOtherNumbers) {
    EXPECT_EQ(ui_chrome::texto_de_caracteres(3), "3 caracteres");
    EXPECT_EQ(ui_chrome::texto_de_palavras(2), "2 palavras");
    // Only 1 takes the singular; 0 goes with the plural.
    for (const auto& [n, propriedades, links] :
         std::vector<std::tuple<std::size_t, std::string, std::string>>{
             {0, "0 propriedades", "0 links inversos"},
             {1, "1 propriedade", "1 link inverso"},
             {12, "12 propriedades", "12 links inversos"}}) {
        EXPECT_EQ(ui_chrome::texto_de_propriedades(n), propriedades);
        EXPECT_EQ(ui_chrome::texto_de_links_inversos(n), links);
    }
    // The first flag, reading, wins over the second, source, so a tab with both set shows the
    // book.
    EXPECT_EQ(ui_chrome::icone_do_modo(true, true), icons::Icon::Book);
    EXPECT_EQ(ui_chrome::icone_do_modo(false, true), icons::Icon::Code);
    EXPECT_EQ(ui_chrome::icone_do_modo(false, false), icons::Icon::Pencil);
}

TEST(StatusGeometry, TheBoxIsAsWideAsItsItemsAndTheyStandFromTheRight) {
    const Rect janela{{0, 0}, {800, 600}};
    const std::vector<ItemDaBarra> itens = {
        {{}, icons::Icon::CheckCircle, TipoDoItem::Simples, 16},
        {"10 caracteres", std::nullopt, TipoDoItem::Simples, 70},
        {{}, icons::Icon::Pencil, TipoDoItem::Modo, 16},
    };
    // The widths add up to 16 + 70 + 16 = 102, with 16 between neighbours and 20 for the two ends
    // together: 154 wide, so from x 646. A single item has no gap, hence 16 + 20 = 36.
    EXPECT_EQ(ui_chrome::caixa_da_barra(janela, itens),
              (Rect{{800 - (102 + 16 * 2 + 20), 573}, {800, 600}}));
    EXPECT_EQ(ui_chrome::caixa_da_barra(janela, std::span(itens).first(1)),
              (Rect{{800 - 36, 573}, {800, 600}}));
    // Right edges, first item outermost: 12 in from the window's edge, then each one further left
    // by the previous item's width plus the gap of 16. The clickable area reaches 4 beyond the
    // item on both sides.
    const float direitas[] = {788, 788 - 32, 788 - 32 - 86};
    for (std::size_t i = 0; i < itens.size(); ++i) {
        const ui_chrome::LugarDoItem lugar = ui_chrome::lugar_do_item(janela, itens, i);
        EXPECT_EQ(lugar.direita, direitas[i]);
        EXPECT_EQ(lugar.area,
                  (Rect{{direitas[i] - itens[i].largura - 4, 573}, {direitas[i] + 4, 600}}));
    }
}

TEST(StatusGeometry, TheLastItemsGiveWayBeforeTheBoxReachesTheLeftPanel) {
    const Rect janela{{0, 0}, {800, 600}};
    const std::vector<ItemDaBarra> itens = {
        {{}, icons::Icon::CheckCircle, TipoDoItem::Simples, 16},
        {"812 caracteres", std::nullopt, TipoDoItem::Simples, 90},
        {"120 palavras", std::nullopt, TipoDoItem::Simples, 80},
        {{}, icons::Icon::Pencil, TipoDoItem::Modo, 16},
        {"2 propriedades", std::nullopt, TipoDoItem::Simples, 90},
        {"1 link inverso", std::nullopt, TipoDoItem::LinksInversos, 90},
    };
    // The whole box is 382 + 16 x 5 + 20 = 482 wide: from x 318.
    struct Case {
        float limite;
        std::size_t cabem;
    };
    // The left edges for one to six items are x 764, 658, 562, 530, 424 and 318. An edge equal to
    // the limit still fits, so 318 keeps all six and 319 drops the last. At 500 the fifth would
    // start at 424, so four stay.
    const Case cases[] = {
        {0, 6}, {318, 6}, {319, 5}, {500, 4}, {600, 2}, {700, 1}, {800, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limite);
        const std::size_t n = ui_chrome::itens_que_cabem(janela, itens, c.limite);
        EXPECT_EQ(n, c.cabem);
        // The first item stays even when it does not fit, as with the limit 800, so the edge is
        // only checked for longer runs.
        if (n > 1) {
            EXPECT_GE(ui_chrome::caixa_da_barra(janela, std::span(itens).first(n)).min.x, c.limite);
        }
    }
}

TEST(NewGroupName, TheFirstFreeNumberInAnyAsciiCase) {
    const auto grupos = [](std::vector<std::string> nomes) {
        std::vector<favoritos::Grupo> g;
        for (std::string& n : nomes) g.push_back({std::move(n), {}, false});
        return g;
    };
    struct Caso {
        std::vector<std::string> nomes;
        std::string esperado;
    };
    // Numbering starts at 2 and takes the first gap, not the number after the highest: with "NOVO
    // GRUPO" and "Novo grupo 3" taken, 2 is free. A lone "novo grupo 2" leaves the plain name
    // free.
    const Caso casos[] = {
        {{}, "Novo grupo"},
        {{"Trabalho"}, "Novo grupo"},
        {{"Novo grupo"}, "Novo grupo 2"},
        {{"Novo grupo", "novo grupo 2"}, "Novo grupo 3"},
        {{"NOVO GRUPO", "Novo grupo 3"}, "Novo grupo 2"},
        {{"novo grupo 2"}, "Novo grupo"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(ui_chrome::nome_do_grupo_novo(grupos(c.nomes)), c.esperado);
    }
}

// ---- The memo

class StatusMemo : public ::testing::Test {
protected:
    // Reduces the items to their texts, with "icon" for any item that has one, so these lists
    // check order and presence but not which icon is shown.
    std::vector<std::string> textos(const std::optional<ItensDaBarra::Nota>& nota) {
        std::vector<std::string> t;
        for (const ItemDaBarra& item : itens.itens(nota, 1, medir)) {
            t.push_back(item.icone ? "icon" : item.texto);
        }
        return t;
    }
    // The note points at the fixture's own text instead of copying it, so a test that edits
    // `texto` must also move `stamp` to tell the memo that it changed.
    ItensDaBarra::Nota nota() const {
        return {.caminho = "Nota.md",
                .texto = &texto,
                .stamp = 4,
                .gen = 1,
                .propriedades = 1,
                .links = 0};
    }
    std::string texto = "---\nx: 1\n---\num dois";
    int medidas = 0;
    // Counts its calls, so a test can tell a remembered width from a measured one. The width is
    // simply the number of bytes.
    std::function<float(std::string_view)> medir_ = [this](std::string_view t) {
        ++medidas;
        return float(t.size());
    };
    // Built from medir_, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    ItensDaBarra::Medida medir{medir_};
    ItensDaBarra itens;
};

TEST_F(StatusMemo, AnUnchangedFrameCountsAndMeasuresNothing) {
    EXPECT_EQ(textos(nota()),
              (std::vector<std::string>{"icon", "7 caracteres", "2 palavras", "icon",
                                        "1 propriedade", "0 links inversos"}));
    EXPECT_EQ(itens.contagens(), 1u);
    // The first frame has to measure, so the number is taken after it and the three later frames
    // must add nothing.
    const int medidas_antes = medidas;
    for (int i = 0; i < 3; ++i) textos(nota());
    EXPECT_EQ(itens.contagens(), 1u);
    EXPECT_EQ(medidas, medidas_antes);
}

TEST_F(StatusMemo, EachThingCountedIsPartOfTheKey) {
    textos(nota());
    // One field changes at a time and the others keep their values, so each new count can only
    // come from that field: stamp, selection, path, then the missing text and the emptied
    // selection, six counts with the first.
    ItensDaBarra::Nota outra = nota();
    outra.stamp = 5;
    textos(outra);
    EXPECT_EQ(itens.contagens(), 2u) << "the document changed";
    outra.selecao = "dois";
    EXPECT_EQ(textos(outra)[1], "4 caracteres");
    EXPECT_EQ(itens.contagens(), 3u);
    outra.caminho = "Outra.md";
    textos(outra);
    EXPECT_EQ(itens.contagens(), 4u);
    outra.texto = nullptr;
    EXPECT_EQ(textos(outra)[1], "4 caracteres") << "an unloaded note, the selection alone";
    outra.selecao = "";
    EXPECT_EQ(textos(outra)[1], "0 caracteres");
    EXPECT_EQ(itens.contagens(), 6u);
}

// A document that tells how its text changed is counted by the blocks the change touched; the
// counts are those of the whole body all the same.
TEST_F(StatusMemo, ABodyEditedByAKnownChangeCountsAsTheWholeBody) {
    texto = "---\nx: 1\n---\n";
    for (int i = 0; i < 2000; ++i) texto += "linha de 3.14 palavras\n";
    ItensDaBarra::Nota n = nota();
    textos(n);
    struct Edit {
        std::string_view nome;
        std::size_t start, removed;
        std::string_view inserted;
    };
    // The offsets are taken before any edit, and the edits run in this order on the same text. The
    // second lies before the first, so it has not moved. The third lengthens the front matter by
    // one, so the last, at 9, erases the line break and the three dashes after it, and no closing
    // line is left.
    const std::vector<Edit> edits = {
        {"a word typed in the body", texto.size() / 2, 0, " nova "},
        {"a line break erased", texto.find('\n', texto.size() / 3), 1, ""},
        {"the front matter edited", 4, 1, "yy"},
        {"the front matter's end erased", 9, 4, ""},
    };
    for (const Edit& edit : edits) {
        texto.replace(edit.start, edit.removed, edit.inserted);
        // `before` has to be the stamp of the text counted last and `after` the one the note now
        // carries, which ties the change to the remembered counts. The object lives for one pass
        // of the loop, so n.mudanca is set anew before each use.
        const platform::TextChange mudanca{.start = edit.start,
                                           .removed = edit.removed,
                                           .inserted = edit.inserted.size(),
                                           .before = n.stamp,
                                           .after = n.stamp + 1};
        n.stamp = mudanca.after;
        n.mudanca = &mudanca;
        // The expected value is counted from scratch on the freshly split body, with no memo
        // involved, so an error carried from one edit to the next would show.
        const ui_chrome::Contagem esperada = ui_chrome::contar(frontmatter::split(texto).body, "");
        EXPECT_EQ(textos(n)[1], ui_chrome::texto_de_caracteres(esperada.caracteres)) << edit.nome;
        EXPECT_EQ(textos(n)[2], ui_chrome::texto_de_palavras(esperada.palavras)) << edit.nome;
    }
}

TEST_F(StatusMemo, WithoutCountsOrPropertiesTheirItemsGoAndWithoutANoteOnlyTheSaveState) {
    ItensDaBarra::Nota n = nota();
    n.contar = false;
    n.propriedades = 0;
    n.links = 1;
    n.modo = icons::Icon::Book;
    EXPECT_EQ(textos(n), (std::vector<std::string>{"icon", "icon", "1 link inverso"}));
    // With the counts switched off the text is not counted at all, rather than counted and hidden.
    EXPECT_EQ(itens.contagens(), 0u);
    const auto so = itens.itens(std::nullopt, 1, medir);
    ASSERT_EQ(so.size(), 1u);
    EXPECT_EQ(so[0].icone, icons::Icon::CheckCircle);
    EXPECT_EQ(so[0].largura, 16);
}

// ---- In the vault window

class StatusBar : public AppFixture {
protected:
    // The tab's id, 5, is part of the body editor's id that select() and the click tests rebuild,
    // so the two must agree.
    void open(std::string_view path, bool reading = false) {
        app->tabs = {app::Tab{.view = app::FileView{std::string(path)}, .id = 5}};
        app->tabs.edit(0).reading = reading;
        app->active = 0;
        frame();
        frame();
    }
    std::vector<std::string> textos() {
        std::vector<std::string> t;
        for (const ItemDaBarra& item : shown()) t.push_back(item.icone ? "icon" : item.texto);
        return t;
    }
    // Asks the app's own memo, with the note as the app describes it at this moment, so a change
    // to the tab shows without a frame. The result is a copy that a test can keep across later
    // clicks.
    std::vector<ItemDaBarra> shown() {
        const auto nota = app->nota_da_barra(app->current_note());
        const auto itens = app->barra_de_status.itens(
            nota, 1, [](std::string_view t) { return 6 * float(t.size()); });
        return {itens.begin(), itens.end()};
    }
    // Writes the selection into the editor's stored state; the frame that follows lets the editor
    // carry it to selection_text. The state is read without a check, so the note must already have
    // been drawn in the editor of tab 5.
    void select(std::string_view path, std::size_t from, std::size_t to) {
        const gui::Id body = ui_note::body_id(5, path, app->session->note->editor.rebuilds);
        gui::TextEditState state = *gui::TextEditState::load(context, body);
        state.cursor = gui::CursorRange::select(from, to);
        state.store(context, body);
        frame();
    }
    // Here the move runs a full frame, and only the frame that takes the press and release is
    // limited to the body.
    void click(Vec2 p) {
        shell.push(gui::event::PointerMoved{p});
        frame();
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}});
        // The body alone, so that the queued actions stay queued.
        runner.frame([&](gui::Context& ctx) {
            app->clock = ctx.time();
            app->corpo(ctx);
        });
    }
    const Rect janela{{0, 0}, {800, 600}};
};

TEST_F(StatusBar, ANoteShowsItsCountsModePropertiesAndBacklinks) {
    put("Nota.md", "---\ntags: [a]\nx: 1\n---\na b");
    put("Outra.md", "[[Nota]]");
    start_in_vault();
    open("Nota.md");
    EXPECT_EQ(textos(), (std::vector<std::string>{"icon", "3 caracteres", "2 palavras", "icon",
                                                  "2 propriedades", "1 link inverso"}));
    EXPECT_EQ(shown()[3].icone, icons::Icon::Pencil);
    // The mode item is fourth, after the save state and the two counts. Source is left on when
    // reading is set, so the last check also shows that reading wins in the window.
    app->tabs.edit(0).source = true;
    EXPECT_EQ(shown()[3].icone, icons::Icon::Code);
    app->tabs.edit(0).reading = true;
    EXPECT_EQ(shown()[3].icone, icons::Icon::Book);
}

TEST_F(StatusBar, NoPropertiesNoBacklinksAndTheCountsSwitchedOff) {
    put("Nota.md", "a b");
    write_config(R"({"plugins_off": ["wordcount"]})");
    start_in_vault();
    open("Nota.md");
    // The two icons are the save state and the mode. Properties vanish at zero, whereas backlinks
    // stay and say so.
    EXPECT_EQ(textos(), (std::vector<std::string>{"icon", "icon", "0 links inversos"}));
}

TEST_F(StatusBar, WithoutACurrentNoteOnlyTheSaveState) {
    put("Mapa.canvas", "{}");
    start_in_vault();
    // The canvas is a file view like a note's, so having a file open is not enough to count as a
    // current note.
    for (const app::View& view :
         std::vector<app::View>{app::NewTabPage{}, app::FileView{"Mapa.canvas"}, app::Graph{}}) {
        app->tabs = {app::Tab{.view = view, .id = 5}};
        frame();
        EXPECT_FALSE(app->nota_da_barra(app->current_note()));
        EXPECT_EQ(textos(), std::vector<std::string>{"icon"});
    }
}

TEST_F(StatusBar, ASelectionOnOneLineCountsItselfAcrossLinesTheBody) {
    put("Nota.md", "um dois\ntrês");
    start_in_vault();
    open("Nota.md");
    select("Nota.md", 3, 7);
    ASSERT_EQ(app->session->note->editor.selection_text, "dois");
    EXPECT_EQ(textos()[1], "4 caracteres");
    EXPECT_EQ(textos()[2], "1 palavras");
    // From 3 to 10 is "dois", the line break and "tr", so the selection crosses lines and the
    // body's 12 characters and 3 words return.
    select("Nota.md", 3, 10);
    EXPECT_EQ(textos()[1], "12 caracteres");
    EXPECT_EQ(textos()[2], "3 palavras");
}

TEST_F(StatusBar, ReadingModeIgnoresALeftoverSelection) {
    put("Nota.md", "um dois\ntrês");
    start_in_vault();
    open("Nota.md");
    select("Nota.md", 3, 7);
    app->tabs.edit(0).reading = true;
    frame();
    // The old selection really is still there, which is what gives the next check its meaning: the
    // bar has to ignore it, not merely find it empty.
    EXPECT_EQ(app->session->note->editor.selection_text, "dois") << "kept while no editor is drawn";
    EXPECT_EQ(textos()[1], "12 caracteres");
}

// A note shown without the body editor keeps the editor's buffer, and its selection, of the
// note edited before: its counts are its own body's.
TEST_F(StatusBar, ANoteWithoutTheEditorIgnoresTheSelectionOfAnotherNote) {
    put("Nota.md", "um dois\ntrês");
    // A lone e9 byte followed by a space is not valid UTF-8, which keeps this note out of the body
    // editor. Read as one letter it gives 4 + 1 + 3 + 1 + 5 = 14 characters.
    put("Latin1.md", "caf\xe9 com leite");
    start_in_vault();
    open("Nota.md");
    select("Nota.md", 3, 7);
    ASSERT_TRUE(app->vault->doc("Latin1.md")->not_utf8);
    // The same tab turns to the other note, and nothing binds the editor anew, so its buffer still
    // holds "dois" from Nota.md.
    app->tabs.edit(0).view = app::FileView{"Latin1.md"};
    frame();
    ASSERT_EQ(app->session->note->editor.selection_text, "dois");
    EXPECT_EQ(textos()[1], "14 caracteres");
    EXPECT_EQ(textos()[2], "3 palavras");
}

// A note newly bound to the editor has no caret yet: the words selected in the note edited
// before are not its selection.
TEST_F(StatusBar, ANoteOpenedInTheEditorStartsWithoutTheSelectionOfTheNoteBefore) {
    put("Nota.md", "um dois\ntrês");
    put("Outra.md", "quatro cinco seis sete");
    start_in_vault();
    open("Nota.md");
    select("Nota.md", 3, 7);
    ASSERT_EQ(textos()[2], "1 palavras");
    app->tabs.push_back(app::Tab{.view = app::FileView{"Outra.md"}, .id = 6});
    app->active = 1;
    // Just one frame, so the counts are checked as soon as the new note is bound. A selection
    // carried over would give 4 characters and 1 word in place of 22 and 4.
    frame();
    EXPECT_EQ(textos()[1], "22 caracteres");
    EXPECT_EQ(textos()[2], "4 palavras");
}

TEST_F(StatusBar, TheButtonsQueueTheirCommandsAndTheBoxTakesTheRestOfTheClicks) {
    put("Nota.md", "---\nx: 1\n---\ncorpo");
    put("Outra.md", "[[Nota]]");
    start_in_vault();
    open("Nota.md");
    const std::vector<ItemDaBarra> itens = shown();
    ASSERT_EQ(itens.size(), 6u);
    // The mode, properties and backlinks items, by their place in the list. The click lands on the
    // centre of the same area the bar's geometry gives to each.
    for (const auto& [i, cmd] :
         std::vector<std::pair<std::size_t, app::Cmd>>{{3, app::Cmd::ToggleReading},
                                                       {4, app::Cmd::ShowProperties},
                                                       {5, app::Cmd::ShowBacklinks}}) {
        SCOPED_TRACE(i);
        app->actions.clear();
        click(ui_chrome::lugar_do_item(janela, itens, i).area.center());
        EXPECT_EQ(commands(), std::vector<app::Cmd>{cmd});
    }
    app->actions.clear();
    // The save state and the two counts only inform, so a click on them queues nothing.
    for (std::size_t i : {0u, 1u, 2u})
        click(ui_chrome::lugar_do_item(janela, itens, i).area.center());
    EXPECT_TRUE(app->actions.empty());
}

// The centre pane runs on under the box: a click on the box's edge, over the note's text, does
// not reach the editor, while one just above the box does.
TEST_F(StatusBar, AClickOnTheBoxNeverReachesTheEditorBeneath) {
    std::string longa;
    // Enough lines to fill the pane down past the box, so there is text beneath it that a click
    // could otherwise reach.
    for (int i = 0; i < 80; ++i) longa += "palavra palavra palavra palavra palavra palavra\n";
    put("Nota.md", longa);
    start_in_vault();
    open("Nota.md");
    const gui::Id body = ui_note::body_id(5, "Nota.md", app->session->note->editor.rebuilds);
    const Rect caixa = ui_chrome::caixa_da_barra(janela, shown());
    // Two points inside the left edge is on the box but on no item: the leftmost item's area
    // starts 4 points in. So it is the box itself that must take the click.
    click({caixa.min.x + 2, caixa.center().y});
    frame();
    EXPECT_FALSE(context.has_focus(body));
    // The same x, 6 points above the box, reaches the text. This shows that the first click failed
    // because of the box and not because of where the text lies.
    click({caixa.min.x + 2, caixa.min.y - 6});
    frame();
    EXPECT_TRUE(context.has_focus(body));
}

TEST_F(StatusBar, TheSaveStateTellsOfUnsavedChangesUntilTheAutosave) {
    put("Nota.md", "corpo");
    start_in_vault();
    open("Nota.md");
    EXPECT_EQ(ui_chrome::texto_do_salvamento(app->vault->has_pending()),
              "Tudo salvo neste computador");
    // The text changes in the vault directly, without typing. The frame at 10 finds it still
    // pending, and by 12.5, two and a half seconds later, the autosave has written it to disk.
    app->vault->set_text("Nota.md", "corpo novo");
    frame_at(10);
    EXPECT_EQ(ui_chrome::texto_do_salvamento(app->vault->has_pending()), "Salvando...");
    frame_at(12.5);
    EXPECT_EQ(read("Nota.md"), "corpo novo");
    EXPECT_EQ(ui_chrome::texto_do_salvamento(app->vault->has_pending()),
              "Tudo salvo neste computador");
    EXPECT_EQ(ui_chrome::texto_do_salvamento(false), "Tudo salvo neste computador");
}

}  // namespace
