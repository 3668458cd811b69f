// The application's commands: the command table, the shortcuts and their matching, the filters
// that hold a command back, and each command's effect; the one modal dialog's opening.
#include <algorithm>
#include <chrono>

#include "app.h"
#include "app_dates.h"
#include "app_folder_colour_panel.h"
#include "app_note_body.h"
#include "app_search_panel.h"
#include "app_tree_panel.h"
#include "gui/core/context.h"

namespace app {

using gui::Key;
using gui::Modifiers;
using Op = editor_ops::Op;

// ---------------------------------------------------------------------------------------------
// [SECTION] Tables

const std::array<ComandoInfo, CMD_COUNT> COMANDOS = {{
    {"Criar nova nota", Cmd::CreateNote, "Ctrl+N"},
    {"Arquivos: criar nova pasta", Cmd::CreateFolder, ""},
    {"Canvas: criar novo canvas", Cmd::CreateCanvas, ""},
    {"Bases: criar nova base", Cmd::CreateBase, ""},
    {"Alternador rápido: abrir arquivo", Cmd::QuickSwitcher, "Ctrl+O"},
    {"Paleta de comandos: abrir", Cmd::CommandPalette, "Ctrl+P"},
    {"Busca: pesquisar em todos os arquivos", Cmd::SearchAll, "Ctrl+Shift+F"},
    {"Procurar no arquivo atual", Cmd::Find, "Ctrl+F"},
    {"Procurar próximo no arquivo atual", Cmd::FindNext, "F3"},
    {"Procurar anterior no arquivo atual", Cmd::FindPrevious, "Shift+F3"},
    {"Procurar e substituir no arquivo atual", Cmd::FindReplace, "Ctrl+H"},
    {"Grafo: abrir visão em grafo", Cmd::GraphView, "Ctrl+G"},
    {"Grafo: abrir grafo local", Cmd::LocalGraph, ""},
    {"Notas diárias: abrir a nota de hoje", Cmd::DailyNote, ""},
    {"Modelos: inserir modelo", Cmd::InsertTemplate, ""},
    {"Modelos: inserir data atual", Cmd::InsertDate, ""},
    {"Modelos: inserir hora atual", Cmd::InsertTime, ""},
    {"Alternar entre leitura e edição", Cmd::ToggleReading, "Ctrl+E"},
    {"Alternar modo código-fonte", Cmd::ToggleSource, ""},
    {"Mostrar ou ocultar a barra de ferramentas", Cmd::ToggleToolbar, ""},
    {"Nova aba", Cmd::NewTab, "Ctrl+T"},
    {"Fechar a aba atual", Cmd::CloseActiveTab, "Ctrl+W"},
    {"Reabrir aba fechada", Cmd::ReopenClosedTab, "Ctrl+Shift+T"},
    {"Ir para a próxima aba", Cmd::NextTab, "Ctrl+Tab"},
    {"Ir para a aba anterior", Cmd::PreviousTab, "Ctrl+Shift+Tab"},
    {"Fixar ou soltar a aba", Cmd::TogglePin, ""},
    {"Abrir ou fechar a nota ao lado", Cmd::ToggleSideNote, ""},
    {"Voltar", Cmd::Back, "Ctrl+Alt+←"},
    {"Avançar", Cmd::Forward, "Ctrl+Alt+→"},
    {"Mostrar ou esconder a barra esquerda", Cmd::ToggleLeftPanel, ""},
    {"Mostrar ou esconder a barra direita", Cmd::ToggleRightPanel, ""},
    {"Renomear arquivo", Cmd::RenameFile, "F2"},
    {"Mover arquivo para outra pasta", Cmd::MoveFile, ""},
    {"Duplicar arquivo atual", Cmd::DuplicateFile, ""},
    {"Excluir arquivo atual", Cmd::DeleteFile, ""},
    {"Favoritos: marcar ou desmarcar arquivo atual", Cmd::BookmarkFile, ""},
    {"Arquivos: mostrar arquivo atual na árvore", Cmd::RevealInTree, ""},
    {"Adicionar propriedade ao arquivo", Cmd::AddProperty, "Ctrl+;"},
    {"Nota aleatória: abrir", Cmd::RandomNote, ""},
    {"Arquivos: recolher ou expandir tudo", Cmd::ToggleCollapseAll, ""},
    {"Links inversos: mostrar painel", Cmd::ShowBacklinks, ""},
    {"Links de saída: mostrar painel", Cmd::ShowOutgoingLinks, ""},
    {"Etiquetas: mostrar painel", Cmd::ShowTags, ""},
    {"Propriedades: mostrar todas", Cmd::ShowProperties, ""},
    {"Estrutura: mostrar painel", Cmd::ShowOutline, ""},
    {"Favoritos: mostrar painel", Cmd::ShowFavourites, ""},
    {"Alternar tema claro e escuro", Cmd::ToggleTheme, ""},
    {"Abrir outro cofre", Cmd::OpenOtherVault, ""},
    {"Copiar caminho do arquivo", Cmd::CopyPath, ""},
    {"Mostrar no gerenciador de arquivos", Cmd::ShowInFileManager, ""},
    {"Editor: negrito", Cmd::FormatBold, "Ctrl+B"},
    {"Editor: itálico", Cmd::FormatItalic, "Ctrl+I"},
    {"Editor: riscado", Cmd::FormatStrike, ""},
    {"Editor: destaque", Cmd::FormatHighlight, ""},
    {"Editor: código", Cmd::FormatCode, ""},
    {"Editor: inserir link", Cmd::InsertLink, "Ctrl+K"},
    {"Editor: inserir link interno", Cmd::InsertWikiLink, ""},
    {"Editor: alternar caixa de tarefa", Cmd::ToggleTask, "Ctrl+L"},
    {"Editor: alternar comentário", Cmd::ToggleComment, "Ctrl+/"},
    {"Editor: excluir parágrafo", Cmd::DeleteParagraph, "Ctrl+D"},
    {"Abrir configurações", Cmd::OpenSettings, "Ctrl+,"},
    {"Abrir ajuda", Cmd::OpenHelp, "F1"},
    {"Fechar a janela", Cmd::CloseWindow, "Ctrl+Shift+W"},
    {"Terminal: mostrar, focar ou esconder", Cmd::ToggleTerminal, "Ctrl+J"},
}};

namespace {

// A chord's modifiers are the ones that must be held. Since `casa` is strict about Ctrl only, NONE
// also accepts a press with Shift or Alt.
constexpr Modifiers NONE{};
constexpr Modifiers CTRL = gui::CTRL_KEY;
constexpr Modifiers SHIFT = gui::SHIFT_KEY;
constexpr Modifiers CTRL_SHIFT = gui::CTRL_SHIFT_KEY;
constexpr Modifiers CTRL_ALT{.ctrl = true, .alt = true};

}  // namespace

// The chords with Shift come before the same chords without it: a matched press is consumed.
const std::array<Atalho, 27> ATALHOS = {{
    {SHIFT, Key::F3, Cmd::FindPrevious},
    {NONE, Key::F3, Cmd::FindNext},
    {CTRL_SHIFT, Key::F, Cmd::SearchAll},
    {CTRL_SHIFT, Key::T, Cmd::ReopenClosedTab},
    {CTRL_SHIFT, Key::W, Cmd::CloseWindow},
    {CTRL_SHIFT, Key::Tab, Cmd::PreviousTab},
    {CTRL, Key::Tab, Cmd::NextTab},
    {CTRL_ALT, Key::ArrowLeft, Cmd::Back},
    {CTRL_ALT, Key::ArrowRight, Cmd::Forward},
    {CTRL, Key::N, Cmd::CreateNote},
    {CTRL, Key::O, Cmd::QuickSwitcher},
    {CTRL, Key::P, Cmd::CommandPalette},
    {CTRL, Key::T, Cmd::NewTab},
    {CTRL, Key::W, Cmd::CloseActiveTab},
    {CTRL, Key::G, Cmd::GraphView},
    {CTRL, Key::E, Cmd::ToggleReading},
    {CTRL, Key::F, Cmd::Find},
    {CTRL, Key::H, Cmd::FindReplace},
    {CTRL, Key::Comma, Cmd::OpenSettings},
    {CTRL, Key::Semicolon, Cmd::AddProperty},
    {CTRL, Key::B, Cmd::FormatBold},
    {CTRL, Key::I, Cmd::FormatItalic},
    {CTRL, Key::K, Cmd::InsertLink},
    {CTRL, Key::L, Cmd::ToggleTask},
    {CTRL, Key::Slash, Cmd::ToggleComment},
    {CTRL, Key::D, Cmd::DeleteParagraph},
    {NONE, Key::F1, Cmd::OpenHelp},
}};

// The id under which a command's feature can be switched off in the settings, which `run_cmd`
// hands to `plugin_on`. A command without one gives nullopt and is not held back by that filter,
// so a new command of a switchable feature has to be added here.
std::optional<std::string_view> recurso_de(Cmd cmd) {
    switch (cmd) {
        case Cmd::CreateCanvas:
            return "canvas";
        case Cmd::CreateBase:
            return "bases";
        case Cmd::QuickSwitcher:
            return "switcher";
        case Cmd::CommandPalette:
            return "palette";
        case Cmd::GraphView:
        case Cmd::LocalGraph:
            return "graph";
        case Cmd::DailyNote:
            return "daily";
        case Cmd::InsertTemplate:
        case Cmd::InsertDate:
        case Cmd::InsertTime:
            return "templates";
        case Cmd::RandomNote:
            return "random";
        default:
            return std::nullopt;
    }
}

// Ctrl must be exactly as asked, while Shift and Alt are checked only when the chord asks for
// them. So Ctrl+Shift+F satisfies both {CTRL_SHIFT, F} and {CTRL, F}, and whichever is tried first
// takes the press; Ctrl+F3 satisfies neither F3 chord, because NONE demands that Ctrl is up.
bool casa(Modifiers mods, Key key, const gui::event::Key& press) {
    // The release of a key arrives as an event too and must not run the command a second time.
    if (!press.pressed || press.key != key) return false;
    if (press.modifiers.ctrl != mods.ctrl) return false;
    return (!mods.alt || press.modifiers.alt) && (!mods.shift || press.modifiers.shift);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Modal and current file

void App::set_modal(Modal novo) {
    // One slot holds the dialog, so opening another drops the one that was there. `modal_aberto`
    // is raised at each opening, also when one dialog takes the place of another.
    modal = std::move(novo);
    modal_aberto = true;
}

// The settings list what is off, so an id they do not mention counts as on.
bool App::plugin_on(std::string_view id) const {
    const std::vector<std::string>& off = config.settings.plugins_off;
    return std::find(off.begin(), off.end(), id) == off.end();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Running a command

namespace {

constexpr std::string_view SO_ESTE_ARQUIVO =
    "Esta janela edita só este arquivo: a ação não está disponível aqui.";
constexpr std::string_view RECURSO_DESLIGADO =
    "Esse recurso está desligado em Configurações → Plugins nativos.";

// The editor's commands, which act on the active note's text and selection.
bool edita_a_nota(Cmd cmd) {
    // Two callers rely on this list: `roda_no_avulso` lets these commands run in the stand-alone
    // window, and `shortcuts` leaves their chords alone while a one-line field is being typed in.
    // A command added here gets both.
    switch (cmd) {
        case Cmd::FormatBold:
        case Cmd::FormatItalic:
        case Cmd::FormatStrike:
        case Cmd::FormatHighlight:
        case Cmd::FormatCode:
        case Cmd::InsertLink:
        case Cmd::InsertWikiLink:
        case Cmd::ToggleTask:
        case Cmd::ToggleComment:
        case Cmd::DeleteParagraph:
            return true;
        default:
            return false;
    }
}

// The commands of the stand-alone window: find, dates, modes, the path and the editor.
bool roda_no_avulso(Cmd cmd) {
    if (edita_a_nota(cmd)) return true;
    switch (cmd) {
        case Cmd::Find:
        case Cmd::FindNext:
        case Cmd::FindPrevious:
        case Cmd::FindReplace:
        case Cmd::InsertDate:
        case Cmd::InsertTime:
        case Cmd::ToggleReading:
        case Cmd::ToggleSource:
        case Cmd::CopyPath:
        case Cmd::CloseWindow:
            return true;
        default:
            return false;
    }
}

// What still makes sense with no vault open. `run_cmd` asks this only outside the stand-alone
// window and drops the rest without a message.
bool roda_sem_cofre(Cmd cmd) {
    return cmd == Cmd::OpenSettings || cmd == Cmd::OpenHelp || cmd == Cmd::ToggleTheme ||
           cmd == Cmd::OpenOtherVault || cmd == Cmd::CloseWindow;
}

// Opens the search panel, asks for its focus and takes the editor's selection as the query.
// Without a selection the query typed before stays.
void pesquisar_selecao(App& app) {
    app.left_open = true;
    app.left_view = LeftPanel::Search;
    app.session->search->search_focus_request = true;
    // A selection with a space is put in quotes, so that it stays one phrase: `plano` goes in as
    // it is, `plano novo` becomes `"plano novo"`.
    if (const std::optional<std::string> selected = app.session->note->editor.selected_text()) {
        app.session->search->search_query =
            selected->find(' ') == std::string::npos ? *selected : "\"" + *selected + "\"";
    }
}

// Shows the panel and does not toggle it: running the same command twice leaves it open.
void mostrar_direita(App& app, RightPanel view) {
    app.right_open = true;
    app.right_view = view;
}

// Closing takes one of three ways: the stand-alone window closes at once unless its open file has
// writes pending, a vault window with a terminal in use asks first, and any other goes through
// `tentar_fechar`.
void fechar_janela(App& app, gui::Context& ctx) {
    if (app.avulso) {
        const bool aberto = std::holds_alternative<ui_avulso::Aberto>(*app.avulso);
        if (aberto && app.vault && app.vault->has_pending()) {
            // Only the flag is raised and the window stays. While it is up, `shortcuts` reads no
            // chords in the stand-alone window.
            app.dialogo_fechar = true;
        } else {
            ctx.send(gui::command::Close{});
        }
        return;
    }
    // The dialog carries this same command as its action, and the return keeps the window open
    // while it is shown.
    if (app.terminal_em_uso()) {
        app.set_modal(
            modais::TerminalRunning{std::make_unique<Action>(acoes::Command{Cmd::CloseWindow})});
        return;
    }
    app.tentar_fechar(ctx);
}

// Carries out a command with no check of whether it may run: the filters are in `run_cmd`, so
// callers go through that. Many cases do not act here but push onto `app.actions` or queue an
// editor operation with `enfileira_op`.
void executar_cmd(App& app, gui::Context& ctx, Cmd cmd) {
    // Null when no tab is in front, so each use tests it. It points into `app.tabs`, so a case
    // that adds or closes a tab must not use it afterwards.
    Tab* tab = app.active < app.tabs.size() ? &app.tabs.edit(app.active) : nullptr;
    // `file` is whatever file is in front, `note` only a note. Commands on a path ask for the
    // first, those that need the editor's text for the second, and without it most do nothing.
    // Both are held by value here, so they outlast a change of tabs.
    const std::optional<std::string> file = app.current_file();
    const std::optional<std::string> note = app.current_note();
    switch (cmd) {
        case Cmd::CreateNote:
            app.create_and_open(app.new_note_dir(), "md", "", true);
            break;
        case Cmd::CreateFolder:
            app.actions.push_back(acoes::NewFolder{});
            break;
        case Cmd::CreateCanvas:
            app.actions.push_back(acoes::NewCanvas{});
            break;
        case Cmd::CreateBase:
            app.actions.push_back(acoes::NewBase{});
            break;
        case Cmd::QuickSwitcher:
            app.set_modal(modais::Switcher{});
            break;
        case Cmd::CommandPalette:
            app.set_modal(modais::CommandPicker{});
            break;
        case Cmd::SearchAll:
            pesquisar_selecao(app);
            break;
        case Cmd::Find:
            if (note) app.session->note->editor.open_find(editor::FindBar::Find);
            break;
        case Cmd::FindNext:
            if (note) app.session->note->editor.find_step(+1);
            break;
        case Cmd::FindPrevious:
            if (note) app.session->note->editor.find_step(-1);
            break;
        case Cmd::FindReplace:
            // Replacing needs an editable text, so the tab also leaves reading mode; a plain find
            // keeps the mode it is in.
            if (note) {
                app.session->note->editor.open_find(editor::FindBar::Replace);
                if (tab) tab->reading = false;
            }
            break;
        case Cmd::GraphView:
            app.open_view(Graph{}, true);
            break;
        case Cmd::LocalGraph:
            // The same view as the whole graph, but given the note it is drawn around; without a
            // note there is nothing to centre on, hence the message.
            if (note) {
                app.open_view(Graph{*note}, true);
            } else {
                app.toast("Abra uma nota para ver o grafo local.");
            }
            break;
        case Cmd::DailyNote:
            app.daily_note();
            break;
        case Cmd::InsertTemplate:
            // Checked before opening, so that the picker never comes up with an empty list.
            if (app.templates().empty()) {
                app.toast("Nenhum modelo. Crie notas na pasta de modelos (veja Configurações).");
            } else {
                app.set_modal(modais::TemplatePicker{});
            }
            break;
        case Cmd::InsertDate:
            app.enfileira_op(
                Op::InsertText{format_date(app.config.settings.date_format, app.relogio)});
            break;
        case Cmd::InsertTime:
            app.enfileira_op(
                Op::InsertText{format_date(app.config.settings.time_format, app.relogio)});
            break;
        case Cmd::ToggleReading:
            if (tab) tab->reading = !tab->reading;
            break;
        case Cmd::ToggleSource:
            // From reading, this goes to source mode whatever `source` held; from editing it
            // flips. With reading and source both true, source stays true and reading ends; with
            // only source true, it becomes false. `source` must be worked out first, as it depends
            // on `reading` before that is cleared.
            if (tab) {
                tab->source = tab->reading || !tab->source;
                tab->reading = false;
            }
            break;
        case Cmd::ToggleToolbar:
            app.config.settings.show_toolbar = !app.config.settings.show_toolbar;
            break;
        case Cmd::NewTab:
            app.push_tab(NewTabPage{});
            break;
        case Cmd::ReopenClosedTab:
            // The closed tabs are a stack, the last one closed coming back first. The view is
            // moved out before `pop_back` destroys its place, and it alone returns: the new tab
            // does not get the old one's pin or mode from here.
            if (!app.closed_tabs.empty()) {
                View view = std::move(app.closed_tabs.back());
                app.closed_tabs.pop_back();
                app.push_tab(std::move(view));
            }
            break;
        case Cmd::Back:
            // True steps back, false steps forward.
            app.history(true);
            break;
        case Cmd::Forward:
            app.history(false);
            break;
        case Cmd::ToggleCollapseAll:
            app.toggle_collapse_all();
            break;
        case Cmd::CloseActiveTab:
            // On a pinned tab the command only takes the pin off; a second one closes it.
            if (tab && tab->pinned) {
                tab->pinned = false;
            } else if (tab) {
                app.close_tab(app.active);
            }
            break;
        case Cmd::NextTab:
            // Wraps round: with 3 tabs, from index 2 it goes to (2 + 1) % 3 = 0. The test for no
            // tabs also keeps the remainder from dividing by zero.
            if (!app.tabs.empty()) app.active = (app.active + 1) % app.tabs.size();
            break;
        case Cmd::PreviousTab:
            // The size is added before 1 is taken away because the index is unsigned: with 3 tabs,
            // index 0 gives (0 + 3 - 1) % 3 = 2, where 0 - 1 would wrap to a huge number.
            if (!app.tabs.empty())
                app.active = (app.active + app.tabs.size() - 1) % app.tabs.size();
            break;
        case Cmd::TogglePin:
            if (tab) tab->pinned = !tab->pinned;
            break;
        case Cmd::ToggleSideNote:
            // Closes the side note when there is one, otherwise shows the current note there. With
            // no note in front, `note` is empty and the side stays closed.
            app.session->side_note = app.session->side_note ? std::nullopt : note;
            break;
        case Cmd::ToggleLeftPanel:
            app.left_open = !app.left_open;
            break;
        case Cmd::ToggleRightPanel:
            app.right_open = !app.right_open;
            break;
        case Cmd::RenameFile: {
            // The tree's selection wins over the file in front, but only while the vault still has
            // an entry by that path. A selection that outlived its file falls through to the
            // current file.
            const bool selecao_existe =
                app.session->tree->tree_selection && app.vault &&
                app.vault->entries().contains(*app.session->tree->tree_selection);
            if (selecao_existe) {
                app.actions.push_back(acoes::StartRename{*app.session->tree->tree_selection});
            } else if (file) {
                app.actions.push_back(acoes::StartRename{*file});
            }
            break;
        }
        case Cmd::MoveFile:
            if (file) app.actions.push_back(acoes::Move{*file});
            break;
        case Cmd::DuplicateFile:
            if (file) app.actions.push_back(acoes::Duplicate{*file});
            break;
        case Cmd::DeleteFile:
            if (file) app.actions.push_back(acoes::Delete{*file});
            break;
        case Cmd::BookmarkFile:
            if (file) app.toggle_bookmark(*file);
            break;
        case Cmd::RevealInTree:
            if (file) {
                // The panel is opened on the files first, because the revealed entry would
                // otherwise sit in a hidden tree.
                app.left_open = true;
                app.left_view = LeftPanel::Files;
                app.reveal_in_tree(*file);
            }
            break;
        case Cmd::AddProperty:
            if (note) {
                // Starts a property with an empty name in place of any half-typed one, asks for
                // the focus on it, and leaves reading mode so that it can be typed.
                app.session->note->editor.new_property = std::string();
                app.session->note->editor.focus_new_property = true;
                if (tab) tab->reading = false;
            }
            break;
        case Cmd::RandomNote:
            // With no notes in the vault nothing is drawn and the command does nothing.
            if (const auto sorteada = app.nota_aleatoria()) app.open(*sorteada, false);
            break;
        case Cmd::ShowBacklinks:
            mostrar_direita(app, RightPanel::Backlinks);
            break;
        case Cmd::ShowOutgoingLinks:
            mostrar_direita(app, RightPanel::OutgoingLinks);
            break;
        case Cmd::ShowTags:
            mostrar_direita(app, RightPanel::Tags);
            break;
        case Cmd::ShowProperties:
            mostrar_direita(app, RightPanel::Properties);
            break;
        case Cmd::ShowOutline:
            mostrar_direita(app, RightPanel::Outline);
            break;
        case Cmd::ShowFavourites:
            app.left_open = true;
            app.left_view = LeftPanel::Favourites;
            break;
        case Cmd::ToggleTheme:
            app.config.settings.dark = !app.config.settings.dark;
            break;
        case Cmd::OpenOtherVault:
            app.set_modal(modais::Vaults{});
            break;
        case Cmd::CopyPath:
            if (file) app.actions.push_back(acoes::CopyText{*file});
            break;
        case Cmd::ShowInFileManager:
            if (file) app.actions.push_back(acoes::RevealInSystem{*file});
            break;
        case Cmd::FormatBold:
            app.enfileira_op(Op::Bold{});
            break;
        case Cmd::FormatItalic:
            app.enfileira_op(Op::Italic{});
            break;
        case Cmd::FormatStrike:
            app.enfileira_op(Op::Strike{});
            break;
        case Cmd::FormatHighlight:
            app.enfileira_op(Op::Highlight{});
            break;
        case Cmd::FormatCode:
            app.enfileira_op(Op::InlineCode{});
            break;
        case Cmd::InsertLink:
            // The target is settled before anything opens: when there is none to edit, its error
            // is the toast and no dialog appears.
            if (auto alvo = app.alvo_editavel(); !alvo) {
                app.toast(std::move(alvo.error()));
            } else {
                // The selection is read before the dialog is opened, and has to be: it needs the
                // target's tab and note, and the next statement moves the target away.
                const auto [a, b] = app.sel_do_editor(app.session->note->editor.rebuilds, ctx,
                                                      alvo->tab, alvo->note);
                app.abrir_dialogo(editor_menu::Dialogo::Link, std::move(*alvo), a, b);
            }
            break;
        case Cmd::InsertWikiLink:
            app.enfileira_op(Op::Wikilink{});
            break;
        case Cmd::ToggleTask:
            app.enfileira_op(Op::TaskList{});
            break;
        case Cmd::ToggleComment:
            app.enfileira_op(Op::Comment{});
            break;
        case Cmd::DeleteParagraph:
            app.enfileira_op(Op::DeleteLine{});
            break;
        case Cmd::OpenSettings:
            app.set_modal(modais::SettingsWindow{0});
            break;
        case Cmd::OpenHelp:
            app.set_modal(modais::Help{});
            break;
        case Cmd::CloseWindow:
            fechar_janela(app, ctx);
            break;
        case Cmd::ToggleTerminal:
            app.alternar_terminal(ctx);
            break;
    }
}

// Ctrl and a digit of the main row: tabs 1 to 8, or the last when there are fewer; 9 the last.
void ler_digitos(App& app, gui::Events& events) {
    events.for_each([&](gui::EventRef ref, const gui::Event& event) {
        const auto* press = std::get_if<gui::event::Key>(&event);
        // Digits of the keypad are left alone, and with no tabs the press is not consumed; that
        // also keeps `size() - 1` below from wrapping.
        if (!press || press->keypad || app.tabs.empty()) return;
        // The digit is the key's distance from Num0, which relies on the enumerators Num0 to Num9
        // following one another: Num3 gives 3. Other keys fall outside 1 to 9 and are turned away
        // below, as is 0.
        const int digito = static_cast<int>(press->key) - static_cast<int>(Key::Num0);
        // `casa` is given the press's own key, so it only tests that the key went down with Ctrl
        // held; Shift or Alt do not prevent a match.
        if (digito < 1 || digito > 9 || !casa(CTRL, press->key, *press)) return;
        events.consume(ref);
        const std::size_t ultimo = app.tabs.size() - 1;
        // With 3 tabs, Ctrl+2 gives index 1, Ctrl+5 gives min(4, 2) = 2, and Ctrl+9 gives 2.
        app.active = digito == 9 ? ultimo : std::min<std::size_t>(digito - 1, ultimo);
    });
}

// Delete on the file tree's selection asks to delete it, unless a text field wants the keys or
// a canvas in front uses Delete itself.
void excluir_selecao(App& app, gui::Context& ctx, gui::Events& events) {
    if (!app.session->tree->tree_selection || ctx.wants_keyboard_input() ||
        !app.canvas_has_no_selection())
        return;
    // The presses are only noted while the events are walked, so several in one frame consume each
    // event but open a single dialog.
    bool apertado = false;
    events.for_each([&](gui::EventRef ref, const gui::Event& event) {
        const auto* press = std::get_if<gui::event::Key>(&event);
        if (!press || !press->pressed || press->key != Key::Delete) return;
        events.consume(ref);
        apertado = true;
    });
    if (apertado) app.set_modal(modais::ConfirmDelete{*app.session->tree->tree_selection});
}

bool cor_personalizada_aberta(const FolderColourPanel& cores) {
    return cores.cor_dialogo.has_value();
}

bool renomeando_aba(const App& app) {
    return app.rename_aba.has_value();
}

bool renomeando_arvore(const TreePanel& arvore) {
    return arvore.rename.has_value();
}

}  // namespace

// The one way in for a command, from a shortcut or elsewhere: first whether this kind of window
// runs it, then whether its feature is on. The second test holds in the stand-alone window too, so
// inserting a date there still needs "templates" switched on.
void App::run_cmd(gui::Context& ctx, Cmd cmd) {
    if (avulso) {
        if (!roda_no_avulso(cmd)) {
            toast(std::string(SO_ESTE_ARQUIVO));
            return;
        }
    } else if (!vault && !roda_sem_cofre(cmd)) {
        return;
    }
    if (const auto recurso = recurso_de(cmd); recurso && !plugin_on(*recurso)) {
        toast(std::string(RECURSO_DESLIGADO));
        return;
    }
    executar_cmd(*this, ctx, cmd);
}

// Picks by the clock rather than a random generator. With a reading of 12345600 and 7 notes, the
// index is 123456 % 7 = 4. The test for an empty list must come first, as the remainder would
// divide by zero.
std::optional<std::string> App::nota_aleatoria() const {
    if (!vault) return std::nullopt;
    const std::vector<std::string> notes = vault->markdown_files();
    if (notes.empty()) return std::nullopt;
    const std::uint64_t nanos = relogio_subsegundo();
    return notes[(nanos / 100) % notes.size()];
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Shortcuts

void App::shortcuts(gui::Context& ctx) {
    // While a dialog, the editor's menu, the custom colour, a tab's renaming or the window's
    // picker is open, no chord is read or consumed here: the presses stay for whatever is open.
    // The terminal gives up its focus as well.
    const bool bloqueado = modal.has_value() || editor_menu_aberto() ||
                           cor_personalizada_aberta(*session->colours) || renomeando_aba(*this) ||
                           seletor_da_janela->aberto();
    if (bloqueado) {
        terminal.focado = false;
        return;
    }
    gui::Events& events = ctx.input().events;
    // Commands are gathered first and run afterwards, so none changes tabs or dialogs while the
    // events are still being walked.
    std::vector<Cmd> lidos;
    // Adds the command once for each matching press, so two presses of Ctrl+T within a frame open
    // two tabs. Consuming the press keeps a later chord from taking it as well.
    const auto ler = [&](Modifiers mods, Key key, Cmd cmd) {
        events.for_each([&](gui::EventRef ref, const gui::Event& event) {
            const auto* press = std::get_if<gui::event::Key>(&event);
            if (!press || !casa(mods, key, *press)) return;
            events.consume(ref);
            lidos.push_back(cmd);
        });
    };
    if (avulso) {
        if (dialogo_fechar) {
            terminal.focado = false;
            return;
        }
    } else {
        // Ctrl+J is read and run ahead of everything else, so it works with the terminal focused
        // too, and the test of the terminal's focus below sees the state it leaves behind.
        ler(CTRL, Key::J, Cmd::ToggleTerminal);
        for (Cmd cmd : lidos) run_cmd(ctx, cmd);
        // Without this the loops below would run the toggle again and undo it.
        lidos.clear();
    }
    // A focused terminal gets the keyboard: besides Ctrl+J only the two tab chords are taken from
    // it, and the rest, Ctrl+W and Ctrl+D among them, stay unconsumed. As in the table, the chord
    // with Shift is read first, since plain Ctrl+Tab would match it too.
    if (!avulso && terminal.visivel && terminal.focado && terminal_mostrado()) {
        ler(CTRL_SHIFT, Key::Tab, Cmd::PreviousTab);
        ler(CTRL, Key::Tab, Cmd::NextTab);
        for (Cmd cmd : lidos) run_cmd(ctx, cmd);
        return;
    }
    // A name or query being typed keeps the chords that would edit the note behind it or start
    // renaming a file; those that go elsewhere (a tab, a panel, a modal) run as anywhere.
    const bool campo_de_linha = ctx.one_line_field_wants_keyboard();
    // The commands end up in the table's order, not that of the presses: Ctrl+W and Ctrl+T in one
    // frame open the new tab first and then close it, unless the window is stand-alone.
    for (const Atalho& atalho : ATALHOS) {
        if (!campo_de_linha || !edita_a_nota(atalho.cmd)) ler(atalho.mods, atalho.key, atalho.cmd);
    }
    // A digit switches the tab at once, before the gathered commands run, so a Ctrl+W in the same
    // frame acts on the tab just brought to the front.
    ler_digitos(*this, events);
    // F2 is kept out of the table because it has conditions of its own: it must not start a
    // renaming over one already under way in the tree, nor while a one-line field is being typed
    // in.
    if (!renomeando_arvore(*session->tree) && !campo_de_linha) ler(NONE, Key::F2, Cmd::RenameFile);
    if (avulso) {
        for (Cmd cmd : lidos) {
            // The stand-alone window closes as a whole on Ctrl+W. The exchange has to precede the
            // filter, which does not let `CloseActiveTab` through. Filtering here rather than in
            // `run_cmd` is what keeps a chord such as Ctrl+N from raising that function's message.
            if (cmd == Cmd::CloseActiveTab) cmd = Cmd::CloseWindow;
            // Others are dropped here without a message.
            if (roda_no_avulso(cmd)) run_cmd(ctx, cmd);
        }
        return;
    }
    // Comes before the gathered commands, so one of them that opens a dialog in the same frame
    // takes the place of the question about deleting.
    excluir_selecao(*this, ctx, events);
    for (Cmd cmd : lidos) run_cmd(ctx, cmd);
}

// Goes by the file's ending alone and does not look at what is selected: it is false whenever a
// .canvas file is in front, and true for any other file or none.
bool App::canvas_has_no_selection() const {
    const std::optional<std::string> file = current_file();
    return !file || !file->ends_with(".canvas");
}

bool App::editor_menu_aberto() const {
    return session->note->editor.menu.has_value();
}

}  // namespace app
