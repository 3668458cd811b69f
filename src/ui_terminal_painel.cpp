// The terminal panel's part of the application: starting and ending the session, the panel's
// actions, the frame's upkeep and the drawing of the panel body around the emulator's view.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "app.h"
#include "editor_format.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/widgets.h"
#include "gui/widgets/widgets_text.h"
#include "realce.h"
#include "twemoji.h"
#include "ui_chrome.h"

namespace app {

namespace {

using ui_terminal::PosicaoTerminal;
namespace acao = ui_terminal::acoes;

// Ties the header to the body: the title and buttons are centred 18 points below the panel's top,
// and the dividing line and the body begin at 36.
constexpr float ALTURA_DO_CABECALHO = 36;
constexpr std::string_view TERMINOU =
    "O processo do terminal terminou. Use Reiniciar para abrir outro.";

// A text that parse_hex cannot read becomes a default-constructed colour, so one bad entry spoils
// one colour and the view is still drawn.
gui::Color cor_de(std::string_view hex) {
    return editor::opaca(realce::parse_hex(hex).value_or(realce::Color{}));
}

// Relies on the order of cores_do_terminal: the ANSI colours from index 0, the foreground at 16
// and the background at 17. Reordering that array would swap colours here without a compile error.
gui::term::Palette paleta_do_terminal(const theme::Palette& palette) {
    const std::array<std::string, 18> textos = ui_terminal::cores_do_terminal(palette);
    gui::term::Palette cores;
    for (std::size_t i = 0; i < cores.ansi.size(); ++i) cores.ansi[i] = cor_de(textos[i]);
    cores.foreground = cor_de(textos[16]);
    cores.background = cor_de(textos[17]);
    return cores;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The session

bool App::terminal_em_uso() const {
    // `usado` stays set when the shell exits by itself, so it is paired with terminal_roda(): a
    // shell that was typed into and has since ended is not in use.
    return terminal_roda() && terminal.usado;
}

// Stricter than testing `sessao`, because a session whose process has ended stays in the optional
// until it is restarted or closed. The panel body and enviar_bloco use that difference to point to
// a restart rather than start a session.
bool App::terminal_roda() const {
    const std::optional<terminal::Sessao>& s = terminal.sessao;
    return s && s->backend() != nullptr && s->ativo();
}

std::optional<shells::TipoShell> App::shell_da_sessao() const {
    if (!terminal.sessao || !terminal.sessao->shell()) return std::nullopt;
    return terminal.sessao->shell()->tipo;
}

// Empty without a session and also for a session that reports no shell. The wide title then reads
// "sem processo", and enviar_bloco skips its warning about shell families.
std::optional<std::string> App::nome_do_shell_da_sessao() const {
    if (!terminal.sessao || !terminal.sessao->shell()) return std::nullopt;
    return shells::nome(*terminal.sessao->shell(), ambiente_terminal.regras);
}

// Without a vault, whose root the session needs, nothing happens; a failed opening shows its error
// and leaves the state as it was. Neither is returned to the caller, so code that needs the
// session must test `terminal.sessao` afterwards, as enviar_bloco does.
void App::terminal_iniciar(gui::Context& ctx) {
    if (!vault) return;
    const shells::TipoShell preferido = shells::tipo_da_preferencia(config.settings.terminal_shell);
    std::expected<terminal::Sessao, std::string> aberta = terminal::Sessao::abrir(
        ctx.repaint_requests(), vault->root(), preferido, ambiente_terminal);
    if (!aberta) {
        toast(std::move(aberta.error()));
        return;
    }
    terminal.sessao = std::move(*aberta);
    terminal.usado = false;
    // terminal_vista sends a size when it differs from the last one sent, so this memory must go
    // with the old session. Otherwise a new shell drawn in an unchanged area would not be told its
    // size.
    terminal.tamanho_enviado.reset();
    // Keys captured for an earlier session must not be typed into this one.
    terminal.eventos.clear();
}

// Also drops the held paste and the waiting block, which were meant for this shell. The panel
// stays where it is, so its body goes on to offer "Iniciar".
void App::terminal_encerrar_sessao() {
    ui_terminal::Terminal& t = terminal;
    if (t.sessao) t.sessao->encerrar();
    t.sessao.reset();
    t.usado = false;
    t.colagem.reset();
    t.comando.reset();
    t.eventos.clear();
    t.tamanho_enviado.reset();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Actions

bool App::terminal_mostrado() const {
    // Below the centre pane the position alone decides; on the right the side panel must also be
    // open on this view. Whether the terminal is wanted at all is `visivel`, which
    // terminal_na_tela adds.
    return terminal.posicao == PosicaoTerminal::Embaixo ||
           (right_open && right_view == RightPanel::TerminalDock);
}

bool App::terminal_na_tela() const {
    return terminal.visivel && terminal_mostrado();
}

void App::tomar_painel_direito() {
    // Saved on the takeover, not on a repeated call: with the terminal already in the panel,
    // saving again would record TerminalDock as the view to go back to and lose the user's own.
    if (!(right_open && right_view == RightPanel::TerminalDock)) {
        terminal.painel_salvo = std::pair(right_open, right_view);
    }
    right_open = true;
    right_view = RightPanel::TerminalDock;
}

// Shows and focuses the terminal, only focuses it when it shows without the keyboard, and hides
// it when it has the keyboard.
void App::alternar_terminal(gui::Context& ctx) {
    ui_terminal::Terminal& t = terminal;
    if (terminal_na_tela() && t.focado) {
        // Uses the same action as the header's cross, so the right panel is given back in one
        // place.
        run_terminal(ctx, acao::Esconder{});
        return;
    }
    t.visivel = true;
    if (t.posicao == PosicaoTerminal::Direita) tomar_painel_direito();
    // If the start fails the panel stays visible without a session and shows the "Iniciar" button;
    // the focus request below waits until a view is drawn.
    if (!t.sessao) terminal_iniciar(ctx);
    t.pedir_foco = true;
}

namespace {

// With nothing saved the panel closes on Backlinks. The saved pair is used up, so a second call in
// a row would close a panel just restored; callers therefore check first that `right_view` is
// still TerminalDock.
void devolver_painel_direito(App& app) {
    const auto [aberto, vista] =
        app.terminal.painel_salvo.value_or(std::pair(false, RightPanel::Backlinks));
    app.right_open = aberto;
    app.right_view = vista;
    app.terminal.painel_salvo.reset();
}

// A press anywhere but on the view, its header included, gives the keyboard back.
void terminal_perde_foco_fora(ui_terminal::Terminal& t, gui::Context& ctx) {
    if (!t.focado) return;
    bool apertou = false;
    ctx.input().events.for_each([&](gui::EventRef, const gui::Event& e) {
        const auto* botao = std::get_if<gui::event::PointerButton>(&e);
        if (botao && botao->pressed) apertou = true;
    });
    if (!apertou) return;
    const std::optional<gui::Vec2> ponteiro = ctx.pointer().hover;
    // `area` excludes the paste bar, so pressing "Colar" takes the keyboard away, and the paste
    // actions ask for it back. With no area drawn yet or no pointer position, a press counts as
    // outside.
    if (!t.area || !ponteiro || !t.area->contains(*ponteiro)) t.focado = false;
}

// The held paste's question, its buttons and its text; gives the bar's top.
float barra_de_colagem(App& app, gui::Ui& ui, gui::Rect corpo) {
    // `colagem` must hold a text, since it is dereferenced below without a test; terminal_vista
    // calls this under that condition.
    const ui_terminal::Terminal& t = app.terminal;
    const float b = corpo.height();
    // Sixty percent of the body, kept between 150 and 260 points but no taller than the body: a
    // body of 400 gives 240, one of 200 gives 150, and one of 100 gives 100.
    const float altura = std::min(std::clamp(0.6f * b, 150.0f, 260.0f), b);
    const gui::Rect barra{{corpo.min.x, corpo.max.y - altura}, corpo.max};
    ui.painter().rect_filled(barra, {}, app.palette.bg_side);
    ui.painter().line_segment(barra.min, {barra.max.x, barra.min.y}, {1, app.palette.border});
    const gui::Rect dentro{{barra.min.x + 12, barra.min.y + 8},
                           {barra.max.x - 12, barra.max.y - 8}};
    // Even without room for the contents the top is returned, so the caller still keeps the view
    // clear of the bar.
    if (dentro.width() <= 0 || dentro.height() <= 0) return barra.min.y;
    gui::Ui conteudo = ui.child_at(dentro, gui::Layout::top_down());
    conteudo.set_clip_rect(dentro.intersect(ui.clip_rect()));
    const std::size_t linhas = ui_modals::linhas_do_envio(*t.colagem);
    const std::string pergunta =
        fmt::format("Colar {} {} no terminal? Cada quebra de linha vira Enter e executa o comando.",
                    linhas, linhas == 1 ? "linha" : "linhas");
    gui::label(conteudo, gui::WidgetText(pergunta).with_size(12.5f).with_color(app.palette.text),
               {.wrap = true});
    if (t.colagem_alterada) {
        gui::label(conteudo,
                   gui::WidgetText("Caracteres invisíveis ou de controle foram removidos e "
                                   "quebras especiais viraram quebra de linha. Confira o texto "
                                   "abaixo.")
                       .with_size(12)
                       .with_color(app.palette.danger),
                   {.wrap = true});
    }
    // The clicks are queued rather than applied, because the held text is still drawn further down
    // and must outlive this row. run_terminal empties it later.
    conteudo.horizontal([&](gui::Ui& linha) {
        if (gui::button(linha, "Colar").clicked) {
            app.actions.push_back(acoes::TerminalPanel{acao::ColarConfirmar{}});
        }
        if (gui::button(linha, "Cancelar").clicked) {
            app.actions.push_back(acoes::TerminalPanel{acao::ColarCancelar{}});
        }
    });
    conteudo.add_space(4);
    gui::Frame{.inner_margin = gui::Margin::same(6),
               .fill = app.palette.code_bg,
               .rounding = gui::Rounding::same(4)}
        .show(conteudo, [&](gui::Ui& moldura) {
            // A long paste scrolls inside the bar, so the whole text can be read before it is
            // confirmed.
            gui::ScrollArea{.shrink_width = false}
                .salt("term-colagem")
                .show(moldura, [&](gui::Ui& u) {
                    gui::label(u,
                               gui::WidgetText(*t.colagem)
                                   .with_font(gui::FontId{12, gui::FontFamily::monospace()})
                                   .with_color(app.palette.text),
                               {.wrap = true});
                });
        });
    return barra.min.y;
}

// The paste bar covers the view's bottom rather than shortening it: the shell keeps its size
// while the bar asks, so its screen stays as it left it (a shell resized redraws its screen, and
// lines it had cleared come back from the history).
void terminal_vista(App& app, gui::Ui& ui, gui::Rect corpo) {
    ui_terminal::Terminal& t = app.terminal;
    // Needs a running session: neither the optional nor backend() is tested here.
    // ui_terminal_corpo ensures it by calling this after terminal_roda() holds.
    terminal::Sessao& sessao = *t.sessao;
    const float fundo = t.colagem ? barra_de_colagem(app, ui, corpo) : corpo.max.y;
    // `vista` is the size the shell is told, `visivel` the part drawn and clickable. In a body of
    // 400 by 300, `vista` is 384 by 292; a paste bar 180 high cuts `visivel` to 384 by 112 while
    // the shell's size stays the same.
    const gui::Rect vista{{corpo.min.x + 8, corpo.min.y + 4}, {corpo.max.x - 8, corpo.max.y - 4}};
    const gui::Rect visivel{vista.min, {vista.max.x, fundo - 4}};
    // Leaving this early keeps the focus request and the captured keys for a later frame that has
    // room.
    if (visivel.width() < 8 || visivel.height() < 8) return;

    const gui::FontId fonte{std::clamp(app.config.settings.terminal_fonte, 9.0f, 24.0f),
                            gui::FontFamily::monospace()};
    gui::Fonts& fontes = gui::text_engine(ui.ctx()).fonts();
    // In a monospaced font one glyph's advance serves for the whole grid, so "M" gives the cell's
    // width: an advance of 0.6 em at size 14 makes it 8.4.
    const gui::Vec2 celula{fontes.glyph(fonte.family, U'M').advance_em * fonte.size,
                           fontes.row_height(fonte)};
    const std::array<float, 4> tamanho{vista.width(), vista.height(), celula.x, celula.y};
    // An empty `tamanho_enviado` differs from every size, so a new session is told its size on the
    // first drawn frame. Later a change of area or font triggers it, and an unchanged frame does
    // not resize the shell.
    if (t.tamanho_enviado != tamanho) {
        sessao.redimensionar(vista.size(), celula);
        t.tamanho_enviado = tamanho;
    }
    const bool foco_pedido = std::exchange(t.pedir_foco, false);

    gui::Events& events = ui.ctx().input().events;
    // terminal_teclas took these out of the input so that widgets drawn earlier could not act on
    // them. They return just before the view, which must find them there.
    for (gui::Event& e : std::exchange(t.eventos, {})) events.append(std::move(e));
    const gui::Response area =
        ui.interact(visivel, gui::Id::make("terminal-vista"), gui::Sense::click_and_drag());
    if (foco_pedido || area.clicked) t.focado = true;
    t.area = visivel;
    gui::Context& ctx = ui.ctx();
    gui::term::view(
        ui, area, *sessao.backend(),
        {.focused = t.focado,
         .font = fonte,
         .palette = paleta_do_terminal(app.palette),
         .bindings = gui::term::with_bindings(gui::term::default_bindings(), terminal::atalhos()),
         .emoji = [&ctx](std::string_view emoji) { return twemoji::textura(ctx, emoji); }});
    // Keys meant for the shell reach no widget drawn after it; without the keyboard the view
    // leaves them to the note, which the right panel is drawn before.
    if (!t.focado) return;
    events.for_each([&](gui::EventRef ref, const gui::Event& e) {
        if (std::holds_alternative<gui::event::Key>(e) ||
            std::holds_alternative<gui::event::Text>(e)) {
            events.consume(ref);
        }
    });
}

}  // namespace

// The chain of branches has no final else, so a new alternative in AcaoTerminal compiles without
// one and does nothing until its branch is added here.
void App::run_terminal(gui::Context& ctx, const ui_terminal::AcaoTerminal& pedido) {
    ui_terminal::Terminal& t = terminal;
    std::visit(
        [&]<class A>(const A& a) {
            if constexpr (std::is_same_v<A, acao::Abrir>) {
                if (!t.sessao) terminal_iniciar(ctx);
                t.pedir_foco = true;
            } else if constexpr (std::is_same_v<A, acao::Reiniciar>) {
                if (!t.sessao) {
                    terminal_iniciar(ctx);
                } else if (auto reiniciada = t.sessao->reiniciar(); !reiniciada) {
                    toast(std::move(reiniciada.error()));
                } else {
                    // The restarted process has received nothing yet, and it must be told its size
                    // and spared old keys, as in terminal_iniciar.
                    t.usado = false;
                    t.tamanho_enviado.reset();
                    t.eventos.clear();
                }
            } else if constexpr (std::is_same_v<A, acao::Encerrar>) {
                terminal_encerrar_sessao();
            } else if constexpr (std::is_same_v<A, acao::Esconder>) {
                // The session is left alone, so the process goes on and terminal_quadro keeps
                // draining it while the panel is hidden.
                t.focado = t.pedir_foco = t.visivel = false;
                if (right_view == RightPanel::TerminalDock) devolver_painel_direito(*this);
            } else if constexpr (std::is_same_v<A, acao::Posicao>) {
                t.posicao = a.posicao;
                // For a hidden terminal just the position is stored; alternar_terminal takes the
                // panel when it is shown.
                if (a.posicao == PosicaoTerminal::Direita && t.visivel) tomar_painel_direito();
                if (a.posicao == PosicaoTerminal::Embaixo &&
                    right_view == RightPanel::TerminalDock) {
                    devolver_painel_direito(*this);
                }
                // The press on the header button took the keyboard away, so it is asked back.
                // Tying it to `visivel` keeps a hidden terminal from holding a request that would
                // act later.
                t.pedir_foco = t.visivel;
            } else if constexpr (std::is_same_v<A, acao::ColarConfirmar>) {
                // Emptied before writing, so two confirmations queued in one frame write the text
                // once. Without a backend the paste is dropped.
                const std::optional<std::string> texto = std::exchange(t.colagem, std::nullopt);
                gui::term::Backend* backend = t.sessao ? t.sessao->backend() : nullptr;
                if (texto && backend) {
                    backend->write(ui_terminal::texto_para_shell(*texto));
                    t.usado = true;
                }
                // The paste was made in the terminal; the press on the bar took its keyboard.
                t.pedir_foco = t.visivel;
            } else if constexpr (std::is_same_v<A, acao::ColarCancelar>) {
                t.colagem.reset();
                t.pedir_foco = t.visivel;
            } else if constexpr (std::is_same_v<A, acao::BlocoConfirmar>) {
                const std::optional<ui_terminal::ComandoPendente> comando =
                    std::exchange(t.comando, std::nullopt);
                gui::term::Backend* backend = t.sessao ? t.sessao->backend() : nullptr;
                if (comando && backend) {
                    // Unlike the conversion used for a paste, this one also runs the last line.
                    backend->write(ui_terminal::bytes_do_comando(comando->texto));
                    t.usado = true;
                }
            } else if constexpr (std::is_same_v<A, acao::BlocoCancelar>) {
                t.comando.reset();
            }
        },
        pedido);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The frame's upkeep

void App::terminal_quadro(gui::Context& ctx) {
    ui_terminal::Terminal& t = terminal;
    // The flag is cleared whether or not a session starts, so a failed start is not retried on the
    // next frame and a request made while hidden is not kept.
    if (std::exchange(t.iniciar_pendente, false) && t.visivel && !t.sessao) terminal_iniciar(ctx);
    const bool na_direita = t.visivel && t.posicao == PosicaoTerminal::Direita;
    // Gives the right panel back when it still shows the terminal's view although the terminal is
    // hidden or sits below. This comes before the focus check, which depends on the panel's state.
    if (right_view == RightPanel::TerminalDock && !na_direita) devolver_painel_direito(*this);
    if (!terminal_na_tela()) t.focado = false;
    terminal_perde_foco_fora(terminal, ctx);
    if (!t.sessao) return;
    // Runs for a hidden panel too. A result that is not empty is taken as the shell's end; the
    // session is kept so that the body can offer a restart, and its own notices are shown before
    // the closing message.
    const bool terminou = !t.sessao->drenar().empty();
    for (std::string& aviso : t.sessao->tomar_avisos()) toast(std::move(aviso));
    if (terminou) toast(std::string(TERMINOU));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Drawing

void App::ui_terminal_corpo(gui::Ui& ui, gui::Rect r, bool) {
    ui_terminal::Terminal& t = terminal;
    const float meio = r.min.y + ALTURA_DO_CABECALHO / 2;
    const std::string titulo =
        r.width() < 300
            ? std::string("Terminal")
            : fmt::format("Terminal · {}", nome_do_shell_da_sessao().value_or("sem processo"));
    ui_chrome::texto(ui, titulo, gui::FontId{13}, palette.text_muted, {r.min.x + 14, meio},
                     {0, 0.5f});

    // Buttons are placed from the right edge inwards, with centres 22, 52, 82 and 112 points from
    // it. Without a session the stop button is skipped and the ones after it move 30 points right.
    float x = r.max.x - 22;
    const auto botao = [&](icons::Icon icone, std::string_view dica, std::string_view chave,
                           ui_terminal::AcaoTerminal pedido) {
        if (ui_chrome::icon_button(ui, palette, {x, meio}, icone, dica, chave, false).clicked) {
            actions.push_back(acoes::TerminalPanel{std::move(pedido)});
        }
        x -= 30;
    };
    botao(icons::Icon::Cross, "Esconder o terminal (o processo continua)", "term-esconder",
          acao::Esconder{});
    if (t.sessao) {
        botao(icons::Icon::SquareSmall, "Encerrar o processo do terminal", "term-encerrar",
              acao::Encerrar{});
    }
    botao(icons::Icon::Refresh, "Reiniciar o terminal", "term-reiniciar", acao::Reiniciar{});
    // The button shows where the terminal would go, not where it is.
    const bool embaixo = t.posicao == PosicaoTerminal::Embaixo;
    botao(embaixo ? icons::Icon::SidebarRight : icons::Icon::PanelBottom,
          embaixo ? "Mostrar à direita" : "Mostrar embaixo do editor", "term-posicao",
          acao::Posicao{embaixo ? PosicaoTerminal::Direita : PosicaoTerminal::Embaixo});

    const float base = r.min.y + ALTURA_DO_CABECALHO;
    ui.painter().line_segment({r.min.x, base}, {r.max.x, base}, {1, palette.border});
    const gui::Rect corpo{{r.min.x, base}, r.max};
    // Three states: no session offers a start, a running one draws the view, and one whose process
    // has ended offers a restart. The middle test is what lets terminal_vista dereference the
    // session.
    if (!t.sessao) {
        terminal_aviso_com_botao(ui, corpo, "O terminal não está em execução.", "Iniciar",
                                 acao::Abrir{});
    } else if (terminal_roda()) {
        terminal_vista(*this, ui, corpo);
    } else {
        terminal_aviso_com_botao(ui, corpo, "O processo do shell terminou.", "Reiniciar",
                                 acao::Reiniciar{});
    }
}

void App::terminal_aviso_com_botao(gui::Ui& ui, gui::Rect corpo, std::string_view mensagem,
                                   std::string_view rotulo, ui_terminal::AcaoTerminal pedido) {
    const gui::Vec2 c = corpo.center();
    ui_chrome::texto(ui, mensagem, gui::FontId{13}, palette.text_muted, {c.x, c.y - 14},
                     {0.5f, 0.5f});
    // A box of 120 by 26 points just under the body's centre, with the message centred 14 points
    // above it. The button takes the box's size as its minimum.
    const gui::Rect caixa{{c.x - 60, c.y + 1}, {c.x + 60, c.y + 27}};
    gui::Ui lugar = ui.child_at(caixa, gui::Layout::top_down());
    if (gui::button(lugar, gui::WidgetText(rotulo), {.min_size = caixa.size()}).clicked) {
        actions.push_back(acoes::TerminalPanel{std::move(pedido)});
    }
}

}  // namespace app
