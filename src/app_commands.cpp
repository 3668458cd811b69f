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

bool casa(Modifiers mods, Key key, const gui::event::Key& press) {
    if (!press.pressed || press.key != key) return false;
    if (press.modifiers.ctrl != mods.ctrl) return false;
    return (!mods.alt || press.modifiers.alt) && (!mods.shift || press.modifiers.shift);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Modal and current file

void App::set_modal(Modal novo) {
    modal = std::move(novo);
    modal_aberto = true;
}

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

bool roda_sem_cofre(Cmd cmd) {
    return cmd == Cmd::OpenSettings || cmd == Cmd::OpenHelp || cmd == Cmd::ToggleTheme ||
           cmd == Cmd::OpenOtherVault || cmd == Cmd::CloseWindow;
}

}  // namespace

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
    executar_cmd(ctx, cmd);
}

void App::executar_cmd(gui::Context& ctx, Cmd cmd) {
    Tab* tab = active < tabs.size() ? &tabs[active] : nullptr;
    const std::optional<std::string> file = current_file();
    const std::optional<std::string> note = current_note();
    switch (cmd) {
        case Cmd::CreateNote:
            create_and_open(new_note_dir(), "md", "", true);
            break;
        case Cmd::CreateFolder:
            actions.push_back(acoes::NewFolder{});
            break;
        case Cmd::CreateCanvas:
            actions.push_back(acoes::NewCanvas{});
            break;
        case Cmd::CreateBase:
            actions.push_back(acoes::NewBase{});
            break;
        case Cmd::QuickSwitcher:
            set_modal(modais::Switcher{});
            break;
        case Cmd::CommandPalette:
            set_modal(modais::CommandPicker{});
            break;
        case Cmd::SearchAll:
            pesquisar_selecao();
            break;
        case Cmd::Find:
            if (note) session->note->editor.open_find(editor::FindBar::Find);
            break;
        case Cmd::FindNext:
            if (note) session->note->editor.find_step(+1);
            break;
        case Cmd::FindPrevious:
            if (note) session->note->editor.find_step(-1);
            break;
        case Cmd::FindReplace:
            if (note) {
                session->note->editor.open_find(editor::FindBar::Replace);
                if (tab) tab->reading = false;
            }
            break;
        case Cmd::GraphView:
            open_view(Graph{}, true);
            break;
        case Cmd::LocalGraph:
            if (note) {
                open_view(Graph{*note}, true);
            } else {
                toast("Abra uma nota para ver o grafo local.");
            }
            break;
        case Cmd::DailyNote:
            daily_note();
            break;
        case Cmd::InsertTemplate:
            if (templates().empty()) {
                toast("Nenhum modelo. Crie notas na pasta de modelos (veja Configurações).");
            } else {
                set_modal(modais::TemplatePicker{});
            }
            break;
        case Cmd::InsertDate:
            enfileira_op(Op::InsertText{format_date(config.settings.date_format, relogio)});
            break;
        case Cmd::InsertTime:
            enfileira_op(Op::InsertText{format_date(config.settings.time_format, relogio)});
            break;
        case Cmd::ToggleReading:
            if (tab) tab->reading = !tab->reading;
            break;
        case Cmd::ToggleSource:
            if (tab) {
                tab->source = tab->reading || !tab->source;
                tab->reading = false;
            }
            break;
        case Cmd::ToggleToolbar:
            config.settings.show_toolbar = !config.settings.show_toolbar;
            break;
        case Cmd::NewTab:
            push_tab(NewTabPage{});
            break;
        case Cmd::ReopenClosedTab:
            if (!closed_tabs.empty()) {
                View view = std::move(closed_tabs.back());
                closed_tabs.pop_back();
                push_tab(std::move(view));
            }
            break;
        case Cmd::Back:
            history(true);
            break;
        case Cmd::Forward:
            history(false);
            break;
        case Cmd::ToggleCollapseAll:
            toggle_collapse_all();
            break;
        case Cmd::CloseActiveTab:
            if (tab && tab->pinned) {
                tab->pinned = false;
            } else if (tab) {
                close_tab(active);
            }
            break;
        case Cmd::NextTab:
            if (!tabs.empty()) active = (active + 1) % tabs.size();
            break;
        case Cmd::PreviousTab:
            if (!tabs.empty()) active = (active + tabs.size() - 1) % tabs.size();
            break;
        case Cmd::TogglePin:
            if (tab) tab->pinned = !tab->pinned;
            break;
        case Cmd::ToggleSideNote:
            session->side_note = session->side_note ? std::nullopt : note;
            break;
        case Cmd::ToggleLeftPanel:
            left_open = !left_open;
            break;
        case Cmd::ToggleRightPanel:
            right_open = !right_open;
            break;
        case Cmd::RenameFile: {
            const bool selecao_existe = session->tree->tree_selection && vault &&
                                        vault->entries().contains(*session->tree->tree_selection);
            if (selecao_existe) {
                actions.push_back(acoes::StartRename{*session->tree->tree_selection});
            } else if (file) {
                actions.push_back(acoes::StartRename{*file});
            }
            break;
        }
        case Cmd::MoveFile:
            if (file) actions.push_back(acoes::Move{*file});
            break;
        case Cmd::DuplicateFile:
            if (file) actions.push_back(acoes::Duplicate{*file});
            break;
        case Cmd::DeleteFile:
            if (file) actions.push_back(acoes::Delete{*file});
            break;
        case Cmd::BookmarkFile:
            if (file) toggle_bookmark(*file);
            break;
        case Cmd::RevealInTree:
            if (file) {
                left_open = true;
                left_view = LeftPanel::Files;
                reveal_in_tree(*file);
            }
            break;
        case Cmd::AddProperty:
            if (note) {
                session->note->editor.new_property = std::string();
                session->note->editor.focus_new_property = true;
                if (tab) tab->reading = false;
            }
            break;
        case Cmd::RandomNote:
            if (const auto sorteada = nota_aleatoria()) open(*sorteada, false);
            break;
        case Cmd::ShowBacklinks:
            mostrar_direita(RightPanel::Backlinks);
            break;
        case Cmd::ShowOutgoingLinks:
            mostrar_direita(RightPanel::OutgoingLinks);
            break;
        case Cmd::ShowTags:
            mostrar_direita(RightPanel::Tags);
            break;
        case Cmd::ShowProperties:
            mostrar_direita(RightPanel::Properties);
            break;
        case Cmd::ShowOutline:
            mostrar_direita(RightPanel::Outline);
            break;
        case Cmd::ShowFavourites:
            left_open = true;
            left_view = LeftPanel::Favourites;
            break;
        case Cmd::ToggleTheme:
            config.settings.dark = !config.settings.dark;
            break;
        case Cmd::OpenOtherVault:
            set_modal(modais::Vaults{});
            break;
        case Cmd::CopyPath:
            if (file) actions.push_back(acoes::CopyText{*file});
            break;
        case Cmd::ShowInFileManager:
            if (file) actions.push_back(acoes::RevealInSystem{*file});
            break;
        case Cmd::FormatBold:
            enfileira_op(Op::Bold{});
            break;
        case Cmd::FormatItalic:
            enfileira_op(Op::Italic{});
            break;
        case Cmd::FormatStrike:
            enfileira_op(Op::Strike{});
            break;
        case Cmd::FormatHighlight:
            enfileira_op(Op::Highlight{});
            break;
        case Cmd::FormatCode:
            enfileira_op(Op::InlineCode{});
            break;
        case Cmd::InsertLink:
            if (auto alvo = alvo_editavel(); !alvo) {
                toast(std::move(alvo.error()));
            } else {
                const auto [a, b] =
                    sel_do_editor(session->note->editor.rebuilds, ctx, alvo->tab, alvo->note);
                abrir_dialogo(editor_menu::Dialogo::Link, std::move(*alvo), a, b);
            }
            break;
        case Cmd::InsertWikiLink:
            enfileira_op(Op::Wikilink{});
            break;
        case Cmd::ToggleTask:
            enfileira_op(Op::TaskList{});
            break;
        case Cmd::ToggleComment:
            enfileira_op(Op::Comment{});
            break;
        case Cmd::DeleteParagraph:
            enfileira_op(Op::DeleteLine{});
            break;
        case Cmd::OpenSettings:
            set_modal(modais::SettingsWindow{0});
            break;
        case Cmd::OpenHelp:
            set_modal(modais::Help{});
            break;
        case Cmd::CloseWindow:
            fechar_janela(ctx);
            break;
        case Cmd::ToggleTerminal:
            alternar_terminal(ctx);
            break;
    }
}

void App::pesquisar_selecao() {
    left_open = true;
    left_view = LeftPanel::Search;
    session->search->search_focus_request = true;
    if (const std::optional<std::string> selected = session->note->editor.selected_text()) {
        session->search->search_query =
            selected->find(' ') == std::string::npos ? *selected : "\"" + *selected + "\"";
    }
}

void App::mostrar_direita(RightPanel view) {
    right_open = true;
    right_view = view;
}

std::optional<std::string> App::nota_aleatoria() const {
    if (!vault) return std::nullopt;
    const std::vector<std::string> notes = vault->markdown_files();
    if (notes.empty()) return std::nullopt;
    const std::uint64_t nanos = relogio_subsegundo();
    return notes[(nanos / 100) % notes.size()];
}

void App::fechar_janela(gui::Context& ctx) {
    if (avulso) {
        const bool aberto = std::holds_alternative<ui_avulso::Aberto>(*avulso);
        if (aberto && vault && vault->has_pending()) {
            dialogo_fechar = true;
        } else {
            ctx.send(gui::command::Close{});
        }
        return;
    }
    if (terminal_em_uso()) {
        set_modal(
            modais::TerminalRunning{std::make_unique<Action>(acoes::Command{Cmd::CloseWindow})});
        return;
    }
    tentar_fechar(ctx);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Shortcuts

void App::shortcuts(gui::Context& ctx) {
    const bool bloqueado = modal.has_value() || editor_menu_aberto() ||
                           cor_personalizada_aberta() || renomeando_aba() ||
                           seletor_da_janela->aberto();
    if (bloqueado) {
        terminal.focado = false;
        return;
    }
    gui::Events& events = ctx.input().events;
    std::vector<Cmd> lidos;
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
        ler(CTRL, Key::J, Cmd::ToggleTerminal);
        for (Cmd cmd : lidos) run_cmd(ctx, cmd);
        lidos.clear();
    }
    if (!avulso && terminal.visivel && terminal.focado && terminal_mostrado()) {
        ler(CTRL_SHIFT, Key::Tab, Cmd::PreviousTab);
        ler(CTRL, Key::Tab, Cmd::NextTab);
        for (Cmd cmd : lidos) run_cmd(ctx, cmd);
        return;
    }
    // A name or query being typed keeps the chords that would edit the note behind it or start
    // renaming a file; those that go elsewhere (a tab, a panel, a modal) run as anywhere.
    const bool campo_de_linha = ctx.one_line_field_wants_keyboard();
    for (const Atalho& atalho : ATALHOS) {
        if (!campo_de_linha || !edita_a_nota(atalho.cmd)) ler(atalho.mods, atalho.key, atalho.cmd);
    }
    ler_digitos(events);
    if (!renomeando_arvore() && !campo_de_linha) ler(NONE, Key::F2, Cmd::RenameFile);
    if (avulso) {
        for (Cmd cmd : lidos) {
            if (cmd == Cmd::CloseActiveTab) cmd = Cmd::CloseWindow;
            // Others are dropped here without a message.
            if (roda_no_avulso(cmd)) run_cmd(ctx, cmd);
        }
        return;
    }
    excluir_selecao(ctx, events);
    for (Cmd cmd : lidos) run_cmd(ctx, cmd);
}

// Ctrl and a digit of the main row: tabs 1 to 8, or the last when there are fewer; 9 the last.
void App::ler_digitos(gui::Events& events) {
    events.for_each([&](gui::EventRef ref, const gui::Event& event) {
        const auto* press = std::get_if<gui::event::Key>(&event);
        if (!press || press->keypad || tabs.empty()) return;
        const int digito = static_cast<int>(press->key) - static_cast<int>(Key::Num0);
        if (digito < 1 || digito > 9 || !casa(CTRL, press->key, *press)) return;
        events.consume(ref);
        const std::size_t ultimo = tabs.size() - 1;
        active = digito == 9 ? ultimo : std::min<std::size_t>(digito - 1, ultimo);
    });
}

// Delete on the file tree's selection asks to delete it, unless a text field wants the keys or
// a canvas in front uses Delete itself.
void App::excluir_selecao(gui::Context& ctx, gui::Events& events) {
    if (!session->tree->tree_selection || ctx.wants_keyboard_input() || !canvas_has_no_selection())
        return;
    bool apertado = false;
    events.for_each([&](gui::EventRef ref, const gui::Event& event) {
        const auto* press = std::get_if<gui::event::Key>(&event);
        if (!press || !press->pressed || press->key != Key::Delete) return;
        events.consume(ref);
        apertado = true;
    });
    if (apertado) set_modal(modais::ConfirmDelete{*session->tree->tree_selection});
}

bool App::canvas_has_no_selection() const {
    const std::optional<std::string> file = current_file();
    return !file || !file->ends_with(".canvas");
}

bool App::editor_menu_aberto() const {
    return session->note->editor.menu.has_value();
}
bool App::cor_personalizada_aberta() const {
    return session->colours->cor_dialogo.has_value();
}
bool App::renomeando_aba() const {
    return rename_aba.has_value();
}
bool App::renomeando_arvore() const {
    return session->tree->rename.has_value();
}

}  // namespace app
