// The file menu of the view header and the formatting toolbar of a note's header and of the
// stand-alone window's tool row.
//
// Index
//   [SECTION] File menu entries     the groups by kind of file
//   [SECTION] Toolbar buttons       the fourteen buttons, their enabling and their menu rows
#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app.h"
#include "app_note_body.h"
#include "gui/widgets/menu.h"
#include "gui/widgets/popup.h"
#include "ui_chrome.h"

namespace ui_chrome {

// ---------------------------------------------------------------------------------------------
// [SECTION] File menu entries

namespace {

using app::Cmd;
using icons::Icon;

// These three heights feed altura_do_menu_arquivo, which sizes the file menu before it is drawn,
// so they have to agree with what the menu column really draws. The frame's 8 points equal
// MARGEM_DO_MENU_ARQUIVO twice, above and below the lines.
constexpr float ALTURA_DA_LINHA = 28;
constexpr float ALTURA_DO_SEPARADOR = 9;
constexpr float MOLDURA_DO_MENU = 8;

// An entry and whether only notes have it.
struct Entrada {
    // Index of the group in the result of grupos_do_menu_arquivo before empty groups are dropped.
    // It must stay below GRUPOS.
    std::size_t grupo;
    ItemArquivo item;
    bool so_notas;
};

constexpr std::string_view OCULTAR_BARRA = "Ocultar barra de ferramentas";
constexpr std::string_view MOSTRAR_BARRA = "Mostrar barra de ferramentas";

// Entries of one group appear in the order written here, and the groups in the order of their
// numbers. The toolbar entry's label is only a starting value, since grupos_do_menu_arquivo
// replaces it.
constexpr Entrada ENTRADAS[] = {
    {0, {"Abrir ou fechar ao lado", Icon::SidebarRight, Cmd::ToggleSideNote}, true},
    {0, {"Alternar modo código-fonte", Icon::Code, Cmd::ToggleSource}, true},
    {0, {OCULTAR_BARRA, Icon::Lines, Cmd::ToggleToolbar}, true},
    {0, {"Abrir grafo local", Icon::Fork, Cmd::LocalGraph}, true},
    {1, {"Renomear...", Icon::Pencil, Cmd::RenameFile}, false},
    {1, {"Mover arquivo para...", Icon::FolderMove, Cmd::MoveFile}, false},
    {1, {"Duplicar", Icon::Strip, Cmd::DuplicateFile}, false},
    {1, {"Favoritar ou desfavoritar", Icon::Bookmark, Cmd::BookmarkFile}, false},
    {1, {"Adicionar propriedade", Icon::Archive, Cmd::AddProperty}, true},
    {1, {"Inserir modelo", Icon::Copy, Cmd::InsertTemplate}, true},
    {2, {"Procurar no arquivo...", Icon::Search, Cmd::Find}, true},
    {2, {"Substituir no arquivo...", Icon::Swap, Cmd::FindReplace}, true},
    {3, {"Copiar caminho", Icon::Link, Cmd::CopyPath}, false},
    {4, {"Mostrar na árvore", Icon::Folder, Cmd::RevealInTree}, false},
    {4, {"Mostrar no gerenciador de arquivos", Icon::FileSearch, Cmd::ShowInFileManager}, false},
    {5, {"Excluir arquivo", Icon::Trash, Cmd::DeleteFile, true}, false},
};
// One more than the highest group number above. An entry with a larger number would index past the
// end of the vector built from this size.
constexpr std::size_t GRUPOS = 6;

}  // namespace

// Sorts the table's entries into their groups, leaving out the note-only ones when the file is no
// note. A note gets 16 entries in six groups; another file gets 8 in four, because groups 0 and 2
// hold note entries only.
std::vector<GrupoArquivo> grupos_do_menu_arquivo(bool nota, bool barra) {
    std::vector<GrupoArquivo> grupos(GRUPOS);
    for (const Entrada& entrada : ENTRADAS) {
        if (entrada.so_notas && !nota) continue;
        ItemArquivo item = entrada.item;
        // The command is the same toggle either way; only the label follows whether the toolbar is
        // showing now.
        if (item.cmd == Cmd::ToggleToolbar) item.rotulo = barra ? OCULTAR_BARRA : MOSTRAR_BARRA;
        grupos[entrada.grupo].push_back(item);
    }
    // Callers put a separator between neighbouring groups, so an empty group left here would show
    // as a doubled or stray separator.
    std::erase_if(grupos, [](const GrupoArquivo& g) { return g.empty(); });
    return grupos;
}

// Adds up lines, separators between groups and frame. The full note menu gives 16 * 28 + 5 * 9 + 8
// = 501, and the menu of another file 8 * 28 + 3 * 9 + 8 = 259.
float altura_do_menu_arquivo(std::span<const GrupoArquivo> grupos) {
    std::size_t linhas = 0;
    for (const GrupoArquivo& g : grupos) linhas += g.size();
    // The size is unsigned, so without the test for empty the subtraction would wrap round to a
    // huge count.
    const std::size_t separadores = grupos.empty() ? 0 : grupos.size() - 1;
    return ALTURA_DA_LINHA * float(linhas) + ALTURA_DO_SEPARADOR * float(separadores) +
           MOLDURA_DO_MENU;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Toolbar buttons

namespace {

using Op = editor_ops::Op;
using editor_menu::Dialogo;

// Makes the table below store the Op alternative of Gesto, the one status and acao_do_gesto look
// for first.
Gesto operacao(Op op) {
    return op;
}

// Shared by the headings menu, which builds levels 1 to 6, and by representante, which takes level
// 1 for the whole button.
Op titulo(std::uint8_t nivel) {
    return Op::SetBlock{.kind = editor_ops::BlockKind::Heading, .level = nivel};
}

// The operation a dialog's button or the headings' button is enabled by.
Op representante(const Gesto& gesto) {
    // Level 1 answers for the button alone. The rows of its menu are each checked with their own
    // level in itens_do_botao.
    if (std::holds_alternative<gestos::Titulos>(gesto)) return titulo(1);
    // The gesture must hold a dialog here: std::get throws on an Op, which is why status handles
    // operations before calling this function.
    switch (std::get<Dialogo>(gesto)) {
        case Dialogo::Link:
            return Op::Link{};
        case Dialogo::LinkExterno:
            return Op::ExternalLink{};
        case Dialogo::Imagem:
            return Op::Image{};
        case Dialogo::Tabela:
            // The size only serves the question of whether a table may be inserted. The action
            // sent for this button is the dialog, which carries no size from here.
            return Op::InsertTable{.rows = 2, .cols = 2};
        case Dialogo::Emoji:
            break;
    }
    // Emoji arrives here through its break. A dialog added to the enum without a case of its own
    // would also be judged as an emoji insertion.
    return Op::InsertEmoji{};
}

}  // namespace

// Each row gives gesture, menu label, tooltip and icon. The order matters twice: the last buttons
// are the first to move into the overflow menu, and the headings entry, at index 3, must stay
// where BOTAO_DOS_TITULOS points.
std::array<Botao, BOTOES_DA_BARRA> botoes_da_barra() {
    return {{
        {operacao(Op::Bold{}), "Negrito", "Negrito (Ctrl+B)", Icon::Bold},
        {operacao(Op::Italic{}), "Itálico", "Itálico (Ctrl+I)", Icon::Italic},
        {operacao(Op::Strike{}), "Tachado", "Tachado", Icon::Strike},
        {gestos::Titulos{}, "Títulos", "Títulos", Icon::Heading},
        {operacao(Op::BulletList{}), "Lista", "Lista", Icon::BulletList},
        {operacao(Op::OrderedList{}), "Lista numerada", "Lista numerada", Icon::NumberedList},
        {operacao(Op::TaskList{}), "Lista de tarefas", "Lista de tarefas (Ctrl+L)",
         Icon::CheckSquare},
        {operacao(Op::SetBlock{.kind = editor_ops::BlockKind::Quote}), "Citação", "Citação",
         Icon::Quote},
        {Dialogo::Link, "Link", "Link (Ctrl+K)", Icon::Link},
        {Dialogo::Imagem, "Imagem", "Imagem", Icon::Image},
        {operacao(Op::SetBlock{.kind = editor_ops::BlockKind::CodeBlock}), "Bloco de código",
         "Bloco de código", Icon::CodeBlock},
        {Dialogo::Tabela, "Tabela", "Tabela", Icon::Table},
        {operacao(Op::Rule{}), "Linha horizontal", "Linha horizontal", Icon::Rule},
        {Dialogo::Emoji, "Emoji", "Emoji", Icon::Smiley},
    }};
}

// Returns the reason an operation is refused, or nothing when it is allowed. Button colours,
// tooltips and menu rows all read the result this way round.
std::optional<std::string_view> habilitado(const editor_ops::Op& op,
                                           const EstadoDosBotoes& estado) {
    // A state that holds a text refuses every operation with that text, whatever the operation is.
    // Only a state with a context is asked about the operation itself.
    if (const auto* recusa = std::get_if<std::string_view>(&estado)) return *recusa;
    return editor_ops::enabled(op, std::get<editor_ops::Context>(estado));
}

// Gives a button's refusal reason. A dialog or the headings button has no operation of its own, so
// a representative one is checked in its place.
std::optional<std::string_view> status(const Botao& botao, const EstadoDosBotoes& estado) {
    if (const auto* op = std::get_if<Op>(&botao.gesto)) return habilitado(*op, estado);
    return habilitado(representante(botao.gesto), estado);
}

// Turns a gesture into the action to send. The headings gesture yields nothing because its button
// only opens a menu; callers have to treat it apart.
std::optional<editor_menu::Acao> acao_do_gesto(const Gesto& gesto) {
    if (const auto* op = std::get_if<Op>(&gesto)) return editor_menu::Acao(*op);
    if (const auto* dialogo = std::get_if<Dialogo>(&gesto)) {
        return editor_menu::Acao(editor_menu::Acao::Dialogo{*dialogo});
    }
    return std::nullopt;
}

// Gives the menu rows that stand for one button: six for the headings button, one for any other.
std::vector<ItemBarra> itens_do_botao(const Botao& botao, const EstadoDosBotoes& estado) {
    std::vector<ItemBarra> itens;
    if (std::holds_alternative<gestos::Titulos>(botao.gesto)) {
        for (std::uint8_t nivel = 1; nivel <= 6; ++nivel) {
            Op op = titulo(nivel);
            // The reason has to be worked out before the row is pushed, since the push moves the
            // operation away.
            const std::optional<std::string_view> motivo = habilitado(op, estado);
            itens.push_back(
                {fmt::format("Título {}", nivel), motivo, std::move(op), Icon::Heading});
        }
        return itens;
    }
    // The dereference relies on the headings case having returned above, as that is the only
    // gesture without an action.
    itens.push_back({std::string(botao.rotulo), status(botao, estado), *acao_do_gesto(botao.gesto),
                     botao.icon});
    return itens;
}

// Builds the rows of the open menu. The headings menu needs a span that reaches BOTAO_DOS_TITULOS;
// the overflow menu takes the buttons from index visiveis to the end. With 14 buttons and 9
// visible, buttons 9 to 13 give five rows.
std::vector<ItemBarra> itens_do_menu(std::span<const Botao> botoes, MenuDaBarra menu,
                                     std::size_t visiveis, const EstadoDosBotoes& estado) {
    if (menu == MenuDaBarra::Titulos) return itens_do_botao(botoes[BOTAO_DOS_TITULOS], estado);
    std::vector<ItemBarra> itens;
    if (menu == MenuDaBarra::Nenhum) return itens;
    for (std::size_t k = visiveis; k < botoes.size(); ++k) {
        // A hidden headings button spreads into its six levels here. With 3 visible of 14, eleven
        // buttons are hidden and give 10 + 6 = 16 rows.
        std::ranges::move(itens_do_botao(botoes[k], estado), std::back_inserter(itens));
    }
    return itens;
}

// Splits the slots between buttons and the overflow button, which takes the last slot when not
// everything fits. 14 buttons in 14 slots give {14, false}, in 10 slots {9, true}, and in a single
// slot {0, true}, where only the overflow button is left.
VagasDaBarra dividir_vagas(std::size_t vagas, std::size_t n) {
    if (vagas == 0 || n == 0) return {};
    if (n > vagas) return {vagas - 1, true};
    return {n, false};
}

}  // namespace ui_chrome

namespace ui_chrome {

// The reason is joined to the tooltip, so a disabled button explains itself on hover.
std::string dica_do_botao(const Botao& botao, std::optional<std::string_view> motivo) {
    if (!motivo) return std::string(botao.dica);
    return fmt::format("{} · {}", botao.dica, *motivo);
}

}  // namespace ui_chrome

namespace app {

// ---------------------------------------------------------------------------------------------
// [SECTION] The toolbar in a header

namespace {

using ui_chrome::MenuDaBarra;

// Distance between the left edges of neighbouring buttons. The box is 26 wide, which leaves a gap
// of 2 points.
constexpr float VAGA = 28;
constexpr gui::Vec2 CAIXA_DO_BOTAO{26, 24};
constexpr float TAMANHO_DO_ICONE = 17;
constexpr gui::Id ID_MAIS_FORMATACOES = gui::Id::make("barra-formatacao-mais");
constexpr gui::Id ID_MENU_DA_BARRA = gui::Id::make("barra-formatacao-menu");
constexpr float LARGURA_DO_MENU = 252;
constexpr float MARGEM_DO_MENU = 4;
constexpr float RAIO_DO_MENU = 6;

constexpr float LARGURA_DO_MENU_ARQUIVO = 300;
constexpr float MARGEM_DO_MENU_ARQUIVO = 4;
constexpr float RAIO_DO_MENU_ARQUIVO = 4;
constexpr float DESCIDA_DO_MENU_ARQUIVO = 4;

// Both menus: 28-point lines, a disabled line in the faint colour; the icons are painted by
// their callers.
gui::MenuLook aparencia_de_menu(const theme::Palette& cores, float largura, float margem,
                                float raio) {
    gui::MenuLook look;
    look.width = largura;
    look.margin = margem;
    look.rounding = raio;
    look.fill = cores.window_bg;
    look.border = cores.border;
    look.hover = cores.hover_tint;
    look.strong = cores.hover_tint;
    look.text = cores.text;
    look.secondary = cores.text_faint;
    look.faint = cores.text_faint;
    return look;
}

// Works out what the toolbar may do at the current selection. It runs whenever a toolbar asks for
// its state, so the result is cached and the blocks are read again only when the text or the mode
// has changed.
ui_chrome::EstadoDosBotoes contexto_do_texto(App& app, gui::Context& ctx, std::uint64_t tab,
                                             std::string_view path, bool source) {
    const vault::Doc* doc = app.vault ? app.vault->doc(path) : nullptr;
    // A missing or non-UTF-8 document is answered from an empty text, before the buffer or the
    // cache is consulted.
    if (!doc || doc->not_utf8) return editor_ops::context("", 0, 0, true, source);
    // The session has one editor buffer. Note, mode and tab must all match, or the selection and
    // the stamp below would describe another text; until they do, the toolbar reports that it is
    // loading.
    const bool do_buffer =
        app.session->note->editor.note && app.session->note->editor.note->path == path &&
        app.session->note->editor.note->whole == source && app.session->note->editor.tab == tab;
    if (!do_buffer) return ui_chrome::BARRA_CARREGANDO;
    const auto [inicio, fim] =
        app.sel_do_editor(app.session->note->editor.rebuilds, ctx, tab, path);
    // The stamp is the one the buffer keeps: a long note is never hashed here.
    const std::uint64_t stamp = app.session->note->editor.buffer_hash();
    // There is one cache entry under this id, not one per tab, so two toolbars asking in turn
    // would replace each other's result.
    ui_chrome::CacheCtx& cache = ctx.memory<ui_chrome::CacheCtx>(ui_chrome::ID_CACHE_CTX);
    // The count above zero keeps a fresh, never filled entry from being taken for a match.
    // Everything the context depends on must be compared here and stored again at the end.
    const bool guardado = cache.calculos > 0 && cache.nota == path && cache.aba == tab &&
                          cache.stamp == stamp && cache.inicio == inicio && cache.fim == fim &&
                          cache.source == source;
    if (guardado) return cache.contexto;
    // The blocks read again around the buffer's change since they were read, when it is known;
    // the context from the lines the selection touches.
    const std::pair<std::uint64_t, bool> de{stamp, source};
    // When only the selection moved, stamp and mode still match and the blocks are kept; just the
    // context is worked out anew.
    if (cache.blocos_de != de) {
        // A change is only asked for when the blocks were read in the same mode. The first call
        // and a switch of mode both end in a full read.
        const std::optional<platform::TextChange> change =
            cache.blocos_de && cache.blocos_de->second == source
                ? app.session->note->editor.change_since(cache.blocos_de->first)
                : std::nullopt;
        if (change) {
            cache.blocos.read_again(app.session->note->editor.buffer(), *change);
        } else {
            cache.blocos.read(app.session->note->editor.buffer(), source);
        }
        // Set only after the reading, because change_since needs the stamp of the earlier read.
        cache.blocos_de = de;
    }
    // The selection's bytes from the laid-out lines while the buffer is the text laid out last.
    const std::string& buffer = app.session->note->editor.buffer();
    const editor::BodyLayouter& corpo = app.session->note->corpo_layout;
    const std::optional<std::size_t> de_inicio = corpo.laid_out_byte(stamp, inicio);
    const std::optional<std::size_t> de_fim = corpo.laid_out_byte(stamp, fim);
    // Both ends come from the same source: if the layout lacks either one, both are worked out
    // from the buffer.
    const auto [a, b] = de_inicio && de_fim ? std::pair{*de_inicio, *de_fim}
                                            : editor_ops::sel_bytes(buffer, inicio, fim);
    cache.contexto = cache.blocos.context_of_bytes(buffer, *app.tabelas_da_nota(), a, b, false);
    cache.nota = path;
    cache.aba = tab;
    cache.stamp = stamp;
    cache.inicio = inicio;
    cache.fim = fim;
    cache.source = source;
    // Also marks the entry as filled, which the test for a cached result depends on.
    ++cache.calculos;
    return cache.contexto;
}

// The open toolbar menu, and whether a press outside or a chosen row closes it.
ui_chrome::DesfechoDoMenu menu_da_barra(const theme::Palette& paleta, gui::Ui& ui,
                                        std::span<const ui_chrome::Botao> botoes,
                                        ui_chrome::VagasDaBarra vagas, float x0, float meio,
                                        MenuDaBarra menu, const ui_chrome::EstadoDosBotoes& estado,
                                        bool abrindo) {
    gui::Context& ctx = ui.ctx();
    // In the frame that opens the menu, abrindo is true, so the press on the toolbar button can be
    // told from one that should close the menu.
    if (gui::take_press_outside_menu(ctx, ID_MENU_DA_BARRA, abrindo)) return {.fechado = true};
    const std::vector<ui_chrome::ItemBarra> itens =
        ui_chrome::itens_do_menu(botoes, menu, vagas.botoes, estado);
    std::vector<gui::MenuLine> linhas;
    linhas.reserve(itens.size());
    for (const ui_chrome::ItemBarra& item : itens) {
        // One line per row and no separators, so the callbacks below can use a line's index
        // directly in itens.
        linhas.push_back({.label = item.rotulo,
                          .reason = item.motivo.value_or(std::string_view()),
                          .enabled = !item.motivo});
    }
    const gui::MenuLook visual =
        aparencia_de_menu(paleta, LARGURA_DO_MENU, MARGEM_DO_MENU, RAIO_DO_MENU);
    const gui::Rect tela = ctx.screen();
    const gui::Vec2 tamanho = gui::cap_menu_size(tela, gui::menu_size(visual, linhas));
    // The headings menu starts at the left edge of its button; the overflow menu ends at the right
    // edge of its own. With x0 = 100 and 9 buttons, the overflow button spans 352 to 378, so the
    // menu starts at 378 - 252 = 126.
    const float ancora_x =
        menu == MenuDaBarra::Titulos
            ? x0 + VAGA * float(ui_chrome::BOTAO_DOS_TITULOS)
            : x0 + VAGA * float(vagas.botoes) + CAIXA_DO_BOTAO.x - LARGURA_DO_MENU;
    // A button reaches 12 points below meio, so 16 leaves 4 points between button and menu.
    const gui::Vec2 canto = gui::place_menu(tela, {ancora_x, meio + 16}, tamanho);

    const gui::Id camada = ID_MENU_DA_BARRA.with("camada");
    // The layer comes before the popup, which is then placed above it by the same id.
    gui::menu_catch_layer(ui, camada);
    ui_chrome::DesfechoDoMenu fim;
    gui::menu_popup(ui, ID_MENU_DA_BARRA, gui::Rect::from_size(canto, tamanho), visual,
                    {.above = camada, .scroll = true}, [&](gui::Ui& dentro) {
                        gui::menu_column(
                            dentro, visual, linhas, {},
                            [&](const gui::Painter& painter, const gui::MenuIcon& icone) {
                                const gui::Color cor = itens[icone.line].motivo ? paleta.text_faint
                                                                                : paleta.text_muted;
                                icons::paint(painter, icone.center.x, icone.center.y, icone.size,
                                             itens[icone.line].icon, cor);
                            },
                            [&](const gui::MenuLineResponse& r) {
                                if (r.clicked) fim = {.fechado = true, .acao = itens[r.line].acao};
                            });
                    });
    return fim;
}

// Queues the chosen action for the editable note. When there is none, its error is shown as a
// toast and nothing is queued.
void escolher_na_barra(App& app, gui::Context& ctx, editor_menu::Acao acao) {
    std::expected<editor::Alvo, std::string> alvo = app.alvo_editavel();
    if (!alvo) {
        app.toast(std::move(alvo.error()));
        return;
    }
    // Read before the request is built, since that moves the target away and its tab and note are
    // needed here.
    const std::pair<std::size_t, std::size_t> sel =
        app.sel_do_editor(app.session->note->editor.rebuilds, ctx, alvo->tab, alvo->note);
    app.actions.push_back(acoes::Editor{
        editor::Pedido{.selection = sel, .alvo = std::move(*alvo), .acao = std::move(acao)}});
    // The click took place on the toolbar, so the focus is asked back for typing to go on in the
    // text.
    app.session->note->editor.focus_editor = true;
}

}  // namespace

// Picks one state for the whole toolbar. An open dialog comes first, then reading mode, then an
// open editor menu; only without these does the text's own state count.
ui_chrome::EstadoDosBotoes App::contexto_barra(gui::Context& ctx, std::uint64_t tab,
                                               std::string_view path, bool source) {
    // Runs even when a refusal below replaces its answer, so the cached context goes on following
    // the text meanwhile.
    const ui_chrome::EstadoDosBotoes texto = contexto_do_texto(*this, ctx, tab, path, source);
    if (modal) return ui_chrome::BARRA_COM_DIALOGO;
    // The index is checked first because active may lie outside the list of tabs.
    if (active < tabs.size() && tabs[active].reading) return ui_chrome::BARRA_LENDO;
    if (editor_menu_aberto()) return ui_chrome::BARRA_COM_MENU;
    return texto;
}

void App::ui_barra_formatacao(gui::Ui& ui, std::span<const ui_chrome::Botao> botoes,
                              ui_chrome::VagasDaBarra vagas, float x0, float meio,
                              std::uint64_t tab, std::string_view path, bool source) {
    // Each frame the remembered menu is loaded, adjusted by Escape and clicks, drawn and stored
    // again. The chosen action is held back until the end.
    gui::Context& ctx = ui.ctx();
    ui_chrome::EstadoBarra& guardado =
        ctx.memory<ui_chrome::EstadoBarra>(ui_chrome::ID_ESTADO_BARRA);
    // The memory is shared by the toolbars, so a menu left open for another note or tab counts as
    // closed here.
    MenuDaBarra menu =
        guardado.nota == path && guardado.aba == tab ? guardado.menu : MenuDaBarra::Nenhum;
    // A hidden headings button has no menu; nor has a toolbar that no longer overflows.
    if (menu == MenuDaBarra::Titulos && vagas.botoes <= ui_chrome::BOTAO_DOS_TITULOS) {
        menu = MenuDaBarra::Nenhum;
    }
    if (menu == MenuDaBarra::Mais && !vagas.transborda) menu = MenuDaBarra::Nenhum;
    // The menu test stands first so that Escape is consumed only while a toolbar menu is open and
    // otherwise stays for others.
    if (menu != MenuDaBarra::Nenhum && ctx.input().events.consume_key({}, gui::Key::Escape)) {
        menu = MenuDaBarra::Nenhum;
        session->note->editor.focus_editor = true;
    }
    std::uint64_t aberto_no_quadro = guardado.aberto_no_quadro;
    // The frame number is kept so that menu_da_barra can tell the frame of opening from later
    // ones.
    auto abrir = [&](MenuDaBarra qual) {
        menu = qual;
        aberto_no_quadro = ctx.frame_number();
    };
    auto fechar = [&] {
        menu = MenuDaBarra::Nenhum;
        session->note->editor.focus_editor = true;
    };

    // Worked out once, so the buttons and the menu rows of a frame agree on what is allowed.
    const ui_chrome::EstadoDosBotoes estado = contexto_barra(ctx, tab, path, source);
    const gui::Painter painter = ui.painter();
    std::optional<editor_menu::Acao> escolhida;
    for (std::size_t k = 0; k < vagas.botoes && k < botoes.size(); ++k) {
        const ui_chrome::Botao& botao = botoes[k];
        const gui::Rect caixa = gui::Rect::from_size(
            {x0 + VAGA * float(k), meio - CAIXA_DO_BOTAO.y / 2}, CAIXA_DO_BOTAO);
        const gui::Response r =
            ui.interact(caixa, gui::Id::make("barra-formatacao", k), gui::Sense::clickable());
        const std::optional<std::string_view> motivo = ui_chrome::status(botao, estado);
        const bool titulos = std::holds_alternative<ui_chrome::gestos::Titulos>(botao.gesto);
        const bool aberto = titulos && menu == MenuDaBarra::Titulos;
        gui::Color cor = palette.text_muted;
        // A refused button gets no hover tint, but the headings button keeps its tint while its
        // menu is open.
        if (aberto || (!motivo && r.hovered)) {
            painter.rect_filled(caixa, gui::Rounding::same(5), palette.hover_tint);
            cor = palette.text;
        }
        // Comes after the highlight so that a refused button stays faint even when its menu is
        // open.
        if (motivo) cor = palette.text_faint;
        const gui::Vec2 centro = caixa.center();
        icons::paint(painter, centro.x, centro.y, TAMANHO_DO_ICONE, botao.icon, cor);
        if (r.hovered) gui::tooltip_on_hover(ui, r, ui_chrome::dica_do_botao(botao, motivo));
        if (!r.clicked) continue;
        // The headings button opens its menu even when refused; the rows then show their own
        // reasons.
        if (titulos) {
            if (aberto) {
                fechar();
            } else {
                abrir(MenuDaBarra::Titulos);
            }
            continue;
        }
        // A click on any other button closes an open menu and returns the focus, even when the
        // button is refused and sends nothing.
        fechar();
        if (!motivo) escolhida = ui_chrome::acao_do_gesto(botao.gesto);
    }
    if (vagas.transborda) {
        // Sits in the slot after the last visible button, the one dividir_vagas set aside. With x0
        // = 100 and 9 buttons its centre is 100 + 252 + 13 = 365.
        const gui::Rect caixa = gui::Rect::from_center(
            {x0 + VAGA * float(vagas.botoes) + CAIXA_DO_BOTAO.x / 2, meio}, CAIXA_DO_BOTAO);
        const gui::Response r = ui.interact(caixa, ID_MAIS_FORMATACOES, gui::Sense::clickable());
        const bool aberto = menu == MenuDaBarra::Mais;
        if (aberto || r.hovered) {
            painter.rect_filled(caixa, gui::Rounding::same(5), palette.hover_tint);
        }
        icons::paint(painter, caixa.center().x, caixa.center().y, TAMANHO_DO_ICONE,
                     icons::Icon::DotsHorizontal,
                     aberto || r.hovered ? palette.text : palette.text_muted);
        if (r.hovered) gui::tooltip_on_hover(ui, r, "Mais formatações");
        if (r.clicked) {
            if (aberto) {
                fechar();
            } else {
                abrir(MenuDaBarra::Mais);
            }
        }
    }

    // Tested after the buttons, so a menu opened by a click above is drawn in the same frame.
    if (menu != MenuDaBarra::Nenhum) {
        const bool abrindo = aberto_no_quadro == ctx.frame_number();
        ui_chrome::DesfechoDoMenu desfecho =
            menu_da_barra(palette, ui, botoes, vagas, x0, meio, menu, estado, abrindo);
        // Covers both a press outside and a chosen row; only the latter also carries an action.
        if (desfecho.fechado) fechar();
        if (desfecho.acao) escolhida = std::move(desfecho.acao);
    }

    // All changes above were made on local copies, so without this the menu would be forgotten or
    // stay open in the next frame.
    guardado.nota = path;
    guardado.aba = tab;
    guardado.menu = menu;
    guardado.aberto_no_quadro = aberto_no_quadro;
    if (escolhida) escolher_na_barra(*this, ctx, std::move(*escolhida));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The file menu

void App::menu_do_arquivo(gui::Ui& ui, std::string_view path, bool nota, gui::Rect botao,
                          const theme::Palette& paleta) {
    gui::Context& ctx = ui.ctx();
    const gui::Id id = ui_chrome::ID_MENU_DO_ARQUIVO;
    // A press outside closes the menu at once, before anything is drawn. The frame in which the
    // popup opened is passed on so that the opening press can be told apart.
    if (gui::take_press_outside_menu(ctx, id, gui::popup_opened_now(ctx, id))) {
        gui::close_popup(ctx);
        return;
    }
    const std::vector<ui_chrome::GrupoArquivo> grupos =
        ui_chrome::grupos_do_menu_arquivo(nota, config.settings.show_toolbar);
    std::vector<gui::MenuLine> linhas;
    std::vector<const ui_chrome::ItemArquivo*> itens;  // by line; none for a separator
    for (const ui_chrome::GrupoArquivo& grupo : grupos) {
        // A separator goes before each group but the first. The null pushed with it keeps itens
        // and linhas at the same indices.
        if (!linhas.empty()) {
            linhas.push_back(gui::MenuLine::separator_line());
            itens.push_back(nullptr);
        }
        for (const ui_chrome::ItemArquivo& item : grupo) {
            linhas.push_back({.label = item.rotulo,
                              .color = item.perigo ? std::optional(paleta.danger) : std::nullopt});
            // Points into grupos, which must therefore stay unchanged until the choice has been
            // handled at the end.
            itens.push_back(&item);
        }
    }
    const gui::MenuLook visual = aparencia_de_menu(paleta, LARGURA_DO_MENU_ARQUIVO,
                                                   MARGEM_DO_MENU_ARQUIVO, RAIO_DO_MENU_ARQUIVO);
    const gui::Rect tela = ctx.screen();
    // The height comes from the groups rather than from the lines. It fits because both count one
    // separator fewer than there are groups.
    const gui::Vec2 tamanho = gui::cap_menu_size(
        tela, {LARGURA_DO_MENU_ARQUIVO, ui_chrome::altura_do_menu_arquivo(grupos)});
    const gui::Vec2 canto =
        gui::place_menu(tela, {botao.max.x, botao.max.y + DESCIDA_DO_MENU_ARQUIVO}, tamanho);

    const gui::Id camada = id.with("camada");
    gui::menu_catch_layer(ui, camada);
    const ui_chrome::ItemArquivo* escolhido = nullptr;
    gui::menu_popup(ui, id, gui::Rect::from_size(canto, tamanho), visual,
                    {.above = camada, .scroll = true}, [&](gui::Ui& dentro) {
                        gui::menu_column(
                            dentro, visual, linhas, {},
                            [&](const gui::Painter& painter, const gui::MenuIcon& icone) {
                                // Separators have a null entry, so this expects to be called for
                                // lines with an item only.
                                const ui_chrome::ItemArquivo& item = *itens[icone.line];
                                icons::paint(painter, icone.center.x, icone.center.y, icone.size,
                                             item.icon,
                                             item.perigo ? paleta.danger : paleta.text_muted);
                            },
                            [&](const gui::MenuLineResponse& r) {
                                if (r.clicked) escolhido = itens[r.line];
                            });
                    });
    if (escolhido) {
        gui::close_popup(ctx);
        // Renaming needs the path and has its own action, with a copy of the path because the
        // action outlives this call's view. The other commands are queued without a path.
        if (escolhido->cmd == Cmd::RenameFile) {
            actions.push_back(acoes::StartRename{std::string(path)});
        } else {
            actions.push_back(acoes::Command{escolhido->cmd});
        }
    } else if (ctx.input().events.consume_key({}, gui::Key::Escape)) {
        // Escape is looked at only when no row was chosen in this frame, so a choice wins over it.
        gui::close_popup(ctx);
    }
}

}  // namespace app
