// The stand-alone file window: one Markdown file opened as a one-file vault, shown in the note
// view between its own title bar, a tool row and a status bar. It never saves on its own: only
// "Salvar", Ctrl+S and the close dialog write the file.
//
// Index
//   [SECTION] Pure pieces     title, mode, banner and status texts, the toolbar's slots
//   [SECTION] Close dialog    "Alterações não salvas"
//   [SECTION] Opening, saving and actions  the App operations of the window
//   [SECTION] Frame steps     the per-frame keys and title, the periodic check of the file
//   [SECTION] Drawing         title bar, tool row, banner, body, status bar, the unopened states
#include "ui_avulso.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app.h"
#include "app_favourites_panel.h"
#include "app_folder_colour_panel.h"
#include "app_note_body.h"
#include "app_tree_panel.h"
#include "gui/core/context.h"
#include "gui/core/duties.h"
#include "gui/core/layout.h"
#include "gui/core/layout_frame.h"
#include "gui/text/text.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets.h"
#include "icons.h"
#include "launch.h"
#include "platform/unicode.h"
#include "twemoji.h"
#include "ui_chrome.h"

namespace ui_avulso {

// ---------------------------------------------------------------------------------------------
// [SECTION] Pure pieces

ModoNota modo_de(bool reading, bool source) {
    if (reading) return ModoNota::Leitura;
    return source ? ModoNota::CodigoFonte : ModoNota::Edicao;
}

std::string nome_do_caminho(const std::filesystem::path& caminho) {
    const std::filesystem::path nome = caminho.filename();
    // filename() is empty for a bare root or a path that ends in a separator, so the title and
    // messages still get some text to show.
    if (nome.empty()) return platform::unicode::decode_lossy(caminho.string());
    return platform::unicode::decode_lossy(nome.string());
}

// All branches of the visitor must return the same type, here std::string by value. The `if
// constexpr` is needed because only Aberto has a `nome` member; NaRede and Falhou take the name
// from their path.
std::string titulo(const Avulso& avulso) {
    const std::string nome = std::visit(
        [](const auto& estado) {
            if constexpr (std::is_same_v<std::decay_t<decltype(estado)>, Aberto>) {
                return estado.nome;
            } else {
                return nome_do_caminho(estado.caminho);
            }
        },
        avulso);
    return fmt::format("{} - Vellumark", nome);
}

std::size_t vagas_da_barra(float esquerda, float direita) {
    // RECUO is the same 12 that barra_do_avulso_na_linha adds to the row's left edge when it
    // places the first button. Change both together, or the last button runs into the mode toggle.
    constexpr float RECUO = 12, FOLGA = 8;
    const float inicio_do_seletor = direita - LARGURA_DO_SELETOR;
    const float livre = inicio_do_seletor - FOLGA - (esquerda + RECUO);
    // With a row from 0 to 800, the toggle starts at 530, 510 points are free and 510 / 28 gives
    // 18 slots. The comparison comes first because a narrow row makes `livre` negative, and
    // converting a negative float to size_t is undefined.
    return livre < VAGA ? 0 : std::size_t(std::floor(livre / VAGA));
}

// One banner shows at a time, so the order of the tests decides what is hidden: a failed save
// covers the disk warnings until a later save succeeds, and a removed file covers a changed one.
std::optional<Faixa> faixa_de(const Situacao& s) {
    if (s.aviso) return Faixa{*s.aviso, true};
    if (s.sumiu) return Faixa{"O arquivo foi removido do disco. Seu texto continua aqui."};
    if (s.mudou_no_disco) {
        return Faixa{
            "O arquivo mudou no disco e você tem alterações não salvas. Ao salvar, o texto vai "
            "para uma cópia de conflito."};
    }
    if (s.ilegivel) return Faixa{"Aberto somente leitura; o texto exibido pode estar incorreto."};
    return std::nullopt;
}

std::string codificacao(const Situacao& s) {
    // The byte-order mark and line ends are left out for a document that is not UTF-8. Otherwise
    // the two flags combine freely, for example "UTF-8 com BOM · CRLF".
    if (s.ilegivel) return "Codificação não reconhecida";
    return fmt::format("{} · {}", s.bom ? "UTF-8 com BOM" : "UTF-8", s.crlf ? "CRLF" : "LF");
}

Estado estado_de(const Situacao& s) {
    // Read-only is tested before `sujo`, so the text agrees with the "Salvar" button beside it,
    // which the status bar disables on the same flag.
    if (s.ilegivel) return Estado::SomenteLeitura;
    return s.sujo ? Estado::NaoSalvo : Estado::TudoSalvo;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Close dialog

namespace {

// The outer width, margins included: the content gets 440 - 2 * 20 = 400 points.
constexpr float LARGURA_DO_DIALOGO = 440;
constexpr float MARGEM_DO_DIALOGO = 20;

}  // namespace

// Drawn again on each frame while App::dialogo_fechar is set. The buttons only queue actions; it
// is App::run_avulso that clears the flag, saves or closes, so this function holds no state of its
// own.
void ui_dialogo_fechar(gui::Context& ctx, std::string_view nome,
                       const std::optional<std::string>& aviso, const theme::Palette& palette,
                       std::vector<AcaoAvulso>& pedidas) {
    const gui::Vec2 centro = ctx.screen().center();
    // The pivot of one half on both axes puts the middle of the area, not its corner, on the
    // position, so the dialog stays centred whatever height the message gives it.
    gui::show_area(
        ctx, gui::Id::make("avulso-dialogo-fechar"),
        {.order = gui::Order::Foreground,
         .position = {centro.x, centro.y - 40},
         .pivot = {0.5f, 0.5f}},
        [&](gui::Ui& ui) {
            gui::Frame frame = gui::Frame::window(ui.style());
            frame.inner_margin = gui::Margin::same(MARGEM_DO_DIALOGO);
            frame.show(ui, [&](gui::Ui& dentro) {
                dentro.set_width(LARGURA_DO_DIALOGO - 2 * MARGEM_DO_DIALOGO);
                gui::label(dentro,
                           gui::WidgetText("Alterações não salvas").with_font(theme::semi(18)));
                dentro.add_space(8);
                gui::label(dentro, gui::WidgetText(fmt::format("Salvar as alterações em \"{}\"?",
                                                               launch::visivel(nome))));
                // Holds the reason when "Salvar" was pressed here and the save failed: run_avulso
                // then leaves the dialog open, and the next frame shows the message inside it.
                if (aviso) {
                    dentro.add_space(6);
                    gui::label(dentro,
                               gui::WidgetText(*aviso).with_size(12.5f).with_color(palette.danger));
                }
                dentro.add_space(14);
                dentro.horizontal([&](gui::Ui& linha) {
                    if (gui::button(linha, "Fechar sem salvar").clicked) {
                        pedidas.push_back(acoes::FecharSemSalvar{});
                    }
                    // This part fills from the right edge, so the code order is the reverse of the
                    // screen order: "Salvar" ends up outermost and "Cancelar" to its left.
                    linha.with_layout(gui::Layout::right_to_left(), [&](gui::Ui& direita) {
                        if (gui::button(direita, "Salvar").clicked) {
                            pedidas.push_back(acoes::SalvarEFechar{});
                        }
                        if (gui::button(direita, "Cancelar").clicked) {
                            pedidas.push_back(acoes::CancelarFechar{});
                        }
                    });
                });
            });
        });
}

}  // namespace ui_avulso

namespace app {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// [SECTION] Opening, saving and actions

std::optional<std::string> App::abrir_avulso(const fs::path& caminho) {
    // The result is an error message, or nullopt on success. A failure returns before any member
    // is touched, so the previous vault and tabs survive, and the caller decides what `avulso`
    // becomes.
    auto aberto = vault::Vault::open_arquivo(caminho);
    if (!aberto) return std::move(aberto.error());
    // The names are references into `aberto`, which lives until the end of the function. Moving
    // the vault out therefore leaves `nome` usable for the path and the tab below.
    auto& [um_arquivo, nome] = *aberto;
    vault = std::move(um_arquivo);
    // Must follow the assignment above: `vault->root()` has to be the new vault's root, and
    // `um_arquivo` has already been moved from.
    avulso = ui_avulso::Aberto{vault->root() / nome, nome, std::nullopt};
    // These three flags describe the file shown before. Left set, they would raise the close
    // dialog, keep an old permission to close or show a conflict warning for a file just read.
    dialogo_fechar = false;
    fechar_autorizado = false;
    mudou_no_disco = false;

    // Both lists go, since their entries name files of the previous vault. The id continues from
    // `last_tab_id` instead of restarting, so the new tab does not share an id with an earlier
    // one. `active = 0` is valid only once the tab has been pushed.
    tabs.clear();
    closed_tabs.clear();
    tabs.push_back(Tab{.view = FileView{nome}, .id = ++last_tab_id});
    active = 0;

    // What a vault switch forgets, but the favourites, the folder colours, the terminal and the
    // workspace stay: this window writes none of them.
    esquecer_estado_do_cofre();
    recent.clear();
    rename_aba.reset();
    session->note->editor.focus_editor = true;
    return std::nullopt;
}

// Returns nullopt for anything but an open file, and App::ui_avulso relies on this to choose
// between its two layouts. The result is a copy, so drawing works on one consistent set of values
// for the whole frame.
std::optional<ui_avulso::Situacao> App::situacao_avulso() const {
    const auto* aberto = avulso ? std::get_if<ui_avulso::Aberto>(&*avulso) : nullptr;
    if (aberto == nullptr) return std::nullopt;
    ui_avulso::Situacao s{.nome = aberto->nome,
                          .aviso = aberto->aviso,
                          .mudou_no_disco = mudou_no_disco,
                          .dialogo = dialogo_fechar};
    if (!vault) return s;
    // With no document the flags keep their false defaults and `carregado` stays false, which
    // makes ui_avulso_aberto draw a message where the note would be.
    if (const vault::Doc* doc = vault->doc(aberto->nome)) {
        s.sujo = doc->dirty;
        s.ilegivel = doc->not_utf8;
        s.bom = doc->bom;
        s.crlf = doc->crlf;
        s.carregado = true;
    }
    // Asked whether or not the document is loaded: the text can still be in memory after its file
    // has gone, and the banner then says so above the note.
    s.sumiu = vault->arquivo_sumiu();
    return s;
}

// True means that nothing stands in the way of closing: the flush succeeded, or there is no vault
// and so nothing to write. False means the text is still unsaved and, for an open file, that
// `aviso` holds the reason.
bool App::avulso_salvar() {
    if (!vault) return true;
    // Read before the flush, because a successful flush is expected to leave nothing pending and
    // the answer would be lost.
    const bool havia_mudancas = vault->has_pending();
    auto falha = vault->flush();
    auto* aberto = avulso ? std::get_if<ui_avulso::Aberto>(&*avulso) : nullptr;
    if (falha) {
        if (aberto) aberto->aviso = std::move(*falha);
        return false;
    }
    if (aberto) {
        aberto->aviso.reset();
        // The conflict warning is dropped only when this save had changes to write. A save with
        // nothing pending settles nothing about the disk, so the flag is left to periodico_avulso.
        if (havia_mudancas) mudou_no_disco = false;
    }
    return true;
}

void App::run_avulso(gui::Context& ctx, const ui_avulso::AcaoAvulso& acao) {
    namespace a = ui_avulso::acoes;
    // Taken once before the visit. AbrirNaRede replaces `avulso` while it runs, so that branch
    // must test the variant itself and not use this value.
    const bool aberto = avulso && std::holds_alternative<ui_avulso::Aberto>(*avulso);
    const auto fechar = [&] { ctx.send(gui::command::Close{}); };
    std::visit(
        [&](const auto& pedido) {
            using P = std::decay_t<decltype(pedido)>;
            // The result can be ignored because a failure is already stored in `aviso`, which the
            // banner shows on the next frame.
            if constexpr (std::is_same_v<P, a::Salvar>) {
                (void)avulso_salvar();
            } else if constexpr (std::is_same_v<P, a::Modo>) {
                // A `return` in these branches leaves only the visitor, which is the last thing
                // this method does.
                if (active >= tabs.size()) return;
                Tab& tab = tabs.edit(active);
                // Both flags are written on each change, so they are never both true after it:
                // Edicao clears the two, Leitura sets the first and CodigoFonte the second.
                tab.reading = pedido.modo == ui_avulso::ModoNota::Leitura;
                tab.source = pedido.modo == ui_avulso::ModoNota::CodigoFonte;
            } else if constexpr (std::is_same_v<P, a::PedirFechar>) {
                // Pending changes stop the close here. The dialog takes over, and its own actions
                // send Close later, so this branch must not send it as well.
                if (vault && vault->has_pending()) {
                    if (aberto) dialogo_fechar = true;
                    return;
                }
                fechar();
            } else if constexpr (std::is_same_v<P, a::FecharSemSalvar>) {
                // The vault still has pending changes at this point, so `fechar_autorizado` is set
                // before Close is sent to record that the user agreed to lose them.
                if (aberto) {
                    dialogo_fechar = false;
                    fechar_autorizado = true;
                }
                fechar();
            } else if constexpr (std::is_same_v<P, a::SalvarEFechar>) {
                // A failed save leaves `dialogo_fechar` set, so the window stays open with the
                // text intact and the user can retry, cancel or close without saving.
                if (!avulso_salvar()) return;
                if (aberto) dialogo_fechar = false;
                fechar();
            } else if constexpr (std::is_same_v<P, a::CancelarFechar>) {
                if (aberto) dialogo_fechar = false;
            } else if constexpr (std::is_same_v<P, a::AbrirNaRede>) {
                // Actions are queued and run later, so the state may have moved on: a second
                // "Abrir" in the queue finds Aberto or Falhou here and does nothing.
                if (!avulso || !std::holds_alternative<ui_avulso::NaRede>(*avulso)) return;
                // A copy, not a reference: the reset on the next line destroys the variant that
                // owns the path, and both the opening and the Falhou state still need it.
                const fs::path caminho = std::get<ui_avulso::NaRede>(*avulso).caminho;
                avulso.reset();
                // abrir_avulso fills `avulso` on success, and this branch fills it on failure. It
                // must not stay empty, since avulso_quadro and the drawing code dereference it
                // without a test.
                if (auto erro = abrir_avulso(caminho)) {
                    avulso = ui_avulso::Falhou{caminho, std::move(*erro)};
                }
            }
        },
        acao);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Frame steps

void App::avulso_quadro(gui::Context& ctx) {
    // Requires `avulso` to hold a value; call this only for a stand-alone window.
    std::string titulo = ui_avulso::titulo(*avulso);
    // The title is sent only when the text differs from the last one sent, not on every frame. The
    // command takes its copy before the string is moved into `ultimo_titulo`.
    if (titulo != ultimo_titulo) {
        ctx.send(gui::command::SetTitle{titulo});
        ultimo_titulo = std::move(titulo);
    }
    gui::Events& events = ctx.input().events;
    const auto pedir = [&](ui_avulso::AcaoAvulso acao) {
        actions.push_back(acoes::StandAlone{acao});
    };
    const bool aberto = std::holds_alternative<ui_avulso::Aberto>(*avulso);
    if (aberto && dialogo_fechar) {
        // The two dialog keys must be consumed before the `take` below, which discards whatever
        // keys remain. If both arrive in one frame, Enter wins and Escape is dropped.
        if (events.consume_key({}, gui::Key::Enter)) {
            pedir(ui_avulso::acoes::SalvarEFechar{});
        } else if (events.consume_key({}, gui::Key::Escape)) {
            pedir(ui_avulso::acoes::CancelarFechar{});
        }
        // Nothing typed while the dialog shows may reach the note behind it.
        (void)events.take<gui::event::Copy, gui::event::Cut, gui::event::Paste, gui::event::Text,
                          gui::event::Composition, gui::event::Key>();
        return;
    }
    // Not limited to an open file: without a vault avulso_salvar simply returns true.
    if (events.consume_key(gui::CTRL_KEY, gui::Key::S)) pedir(ui_avulso::acoes::Salvar{});
}

namespace {

// Seconds that must pass between two looks at the disk, against 0.7 between wake-ups. With no
// other wake-ups, 2.8 s after a check is still too early, so the next one comes at about 3.5 s.
constexpr double VERIFICACAO = 3.0;
constexpr double PROXIMA_VEZ = 0.7;

}  // namespace

// Nothing watches the file: a focused window looks at it again on focus gain and every 3 s.
void App::periodico_avulso(gui::Context& ctx) {
    // Renewed before any early return. If it came later, an unfocused window would stop asking and
    // would not notice the focus coming back.
    gui::request_duties_after(ctx, PROXIMA_VEZ);
    if (!ctx.input().focused) {
        focado = false;
        return;
    }
    // Minus infinity makes the elapsed time infinite, so the first call after regaining focus
    // passes the interval test at once.
    if (!focado) ultima_verificacao = -std::numeric_limits<double>::infinity();
    focado = true;
    if (clock - ultima_verificacao <= VERIFICACAO) return;
    ultima_verificacao = clock;
    if (!vault || !vault->single_file()) return;
    // Copied so that the name does not depend on the vault's storage while `rescan` changes it.
    const std::string nome = *vault->single_file();
    // The needed values are read out now and the document is looked up again after `rescan`, which
    // may replace or drop it. Do not use `antes` past that call.
    const vault::Doc* antes = vault->doc(nome);
    const std::uint64_t gen_antes = antes ? antes->gen : 0;
    const bool sujo_antes = antes && antes->dirty;
    const bool mudou = vault->rescan();
    const vault::Doc* depois = vault->doc(nome);
    const bool sujo = depois && depois->dirty;
    if (!std::holds_alternative<ui_avulso::Aberto>(*avulso)) return;
    // `exists` leaves a deletion out of this warning, as `arquivo_sumiu` reports that case. The
    // flag stays set over later checks that find no new change, until the document is no longer
    // dirty or a save writes it.
    if (mudou && sujo && vault->exists(nome)) mudou_no_disco = true;
    if (!sujo) mudou_no_disco = false;
    // Example: `gen` was 4 and is 5 after the rescan, with no unsaved text before it, so the toast
    // appears. If there were unsaved changes it stays silent, and the banner covers that case.
    if (vault->gen(nome) != gen_antes && !sujo_antes) {
        toast("O arquivo foi atualizado por outro programa.");
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Drawing

namespace {

// With the 6-point offset used in seletor_de_modo this centres a segment in the 40-point row: 6 +
// 28 + 6.
constexpr float ALTURA_DO_SEGMENTO = 28;

// Rounds to the nearest 1/32 of a point: 10.02 * 32 = 320.64 becomes 321, which gives 10.03125.
float arredonda_32(float x) {
    return std::round(x * 32) / 32;
}

// A wrapped text `largura` wide, laid out once for its height and its painting.
gui::GalleyRef texto_quebrado(gui::Context& ctx, std::string_view texto, float tamanho,
                              float largura) {
    // The minimum of 1 matters in a very narrow window, where the caller's width less its margins
    // can be zero or negative.
    return gui::text_engine(ctx).layout(gui::LayoutJob::single_section(
        std::string(texto), gui::TextFormat::simple(gui::FontId{tamanho}),
        std::max(largura, 1.0f)));
}

// Used for all three states of `avulso`, which must hold a value. It changes nothing itself; a
// click on close is only queued.
void barra_do_avulso(App& app, gui::Ui& ui, bool sujo,
                     std::vector<ui_avulso::AcaoAvulso>& pedidas) {
    gui::Context& ctx = ui.ctx();
    const gui::Painter painter = ui.painter();
    const gui::Rect janela = ui.max_rect();
    const gui::Rect barra{janela.min, {janela.max.x, janela.min.y + ui_avulso::ALTURA_DO_TITULO}};
    painter.rect_filled(barra, {}, app.palette.bg_title);
    ui_chrome::drag_area(ui, barra);
    const float meio = barra.center().y;

    // `x` is the running left edge: it starts 14 points in and moves past the logo and a 10-point
    // gap, so without a logo the title begins at 14.
    float x = barra.min.x + 14;
    if (app.brand.logo) {
        const float largura = brand::logo_size(*app.brand.logo, 20);
        brand::paint(painter, *app.brand.logo, {{x, meio - 10}, {x + largura, meio + 10}}, 1.0f);
        x += largura + 10;
    }
    const auto* aberto = std::get_if<ui_avulso::Aberto>(&*app.avulso);
    // One generic visitor suffices because each alternative has a `caminho`. It returns a copy,
    // used for the name and the tooltip.
    const fs::path caminho =
        std::visit([](const auto& estado) { return estado.caminho; }, *app.avulso);
    const std::string nome = aberto ? aberto->nome : ui_avulso::nome_do_caminho(caminho);
    // Keeps 220 points at the right for the unsaved mark and the window buttons. An 800-point bar
    // without a logo leaves 800 - 14 - 220 = 566 for the title; the floor of 60 keeps a positive
    // width in a tiny window.
    const float largura_maxima = std::max(60.0f, barra.width() - (x - barra.min.x) - 220);
    constexpr float TAMANHO_DO_TITULO = 13;
    const twemoji::Nome titulo =
        twemoji::nome(ctx, nome, theme::semi(TAMANHO_DO_TITULO), app.palette.text, largura_maxima);
    twemoji::pinta_nome(painter, ctx, titulo, {gui::Align::Min, gui::Align::Center}, {x, meio},
                        app.palette.text, TAMANHO_DO_TITULO);
    const gui::Vec2 tamanho = titulo.galley->rect().size();
    // Repeats the anchor used for painting, left at `x` and centred on `meio`, so the hover area
    // covers the drawn text. Its right edge also places the unsaved mark, which therefore follows
    // the real width of the title.
    const gui::Rect lugar_do_titulo = gui::Rect::from_size({x, meio - tamanho.y / 2}, tamanho);
    const gui::Response sobre =
        ui.interact(lugar_do_titulo, gui::Id::make("avulso-titulo"), gui::Sense::hover());
    gui::tooltip_on_hover(
        ui, sobre,
        gui::WidgetText(launch::visivel(platform::unicode::decode_lossy(caminho.string()))));
    if (sujo) {
        ui_chrome::texto(ui, "• Não salvo", gui::FontId{12}, app.palette.highlight_bg,
                         {lugar_do_titulo.max.x + 10, meio}, {0, 0.5f});
    }

    // Closing from here goes through PedirFechar and not straight to Close, so pending changes get
    // the dialog first.
    if (ui_chrome::window_buttons(
            ui, barra, "avulso-janela",
            {app.palette.hover_tint, app.palette.text, app.palette.danger, app.palette.bg})) {
        pedidas.push_back(ui_avulso::acoes::PedirFechar{});
    }
}

// The formatting toolbar from 12 after the row's left edge to 8 before the mode toggle, on the
// row's centre line less 2.
void barra_do_avulso_na_linha(App& app, gui::Ui& ui, gui::Rect linha, std::string_view nome) {
    if (app.active >= app.tabs.size()) return;
    const auto botoes = ui_chrome::botoes_da_barra();
    const ui_chrome::VagasDaBarra vagas = ui_chrome::dividir_vagas(
        ui_avulso::vagas_da_barra(linha.min.x, linha.max.x), botoes.size());
    // With no room for a button and no overflow entry to show, the row keeps only the mode toggle.
    if (vagas.botoes == 0 && !vagas.transborda) return;
    const Tab& tab = app.tabs[app.active];
    app.ui_barra_formatacao(ui, botoes, vagas, linha.min.x + 12, linha.center().y - 2, tab.id, nome,
                            tab.source);
}

void seletor_de_modo(App& app, gui::Ui& ui, gui::Rect linha,
                     std::vector<ui_avulso::AcaoAvulso>& pedidas) {
    const gui::Painter painter = ui.painter();
    // Without an active tab the pointer is null and both flags count as false, so "Edição" is
    // shown as current.
    const Tab* aba = app.active < app.tabs.size() ? &app.tabs[app.active] : nullptr;
    const ui_avulso::ModoNota atual = ui_avulso::modo_de(aba && aba->reading, aba && aba->source);
    // The segment widths must add up to LARGURA_DO_SELETOR: 70 + 116 + 84 = 270. For a row ending
    // at 800 they start at 530, 600 and 716. Each box is drawn 4 narrower than its segment, which
    // makes the gaps and ends the last box at 796.
    float x = linha.max.x - ui_avulso::LARGURA_DO_SELETOR;
    for (std::size_t i = 0; i < std::size(ui_avulso::SEGMENTOS); ++i) {
        const ui_avulso::Segmento& segmento = ui_avulso::SEGMENTOS[i];
        const gui::Rect caixa =
            gui::Rect::from_size({x, linha.min.y + 6}, {segmento.largura - 4, ALTURA_DO_SEGMENTO});
        x += segmento.largura;
        const gui::Response r =
            ui.interact(caixa, gui::Id::make("avulso-modo", i), gui::Sense::clickable());
        const bool corrente = segmento.modo == atual;
        // The current mode takes precedence over hovering, so its segment does not change colour
        // under the pointer.
        const gui::Color fundo = corrente    ? app.palette.active_tint
                                 : r.hovered ? app.palette.hover_fill
                                             : app.palette.hover_tint;
        painter.rect_filled(caixa, gui::Rounding::same(6), fundo);
        ui_chrome::texto(ui, segmento.rotulo, theme::semi(12),
                         corrente ? app.palette.text : app.palette.text_muted, caixa.center(),
                         {0.5f, 0.5f});
        if (r.has_focus) {
            painter.rect_stroke(caixa.expand(3), gui::Rounding::same(7), {2, app.palette.text});
        }
        if (r.clicked) pedidas.push_back(ui_avulso::acoes::Modo{segmento.modo});
    }
}

void barra_de_status_do_avulso(const theme::Palette& paleta, gui::Ui& ui, gui::Rect barra,
                               const ui_avulso::Situacao& situacao,
                               std::vector<ui_avulso::AcaoAvulso>& pedidas) {
    ui.painter().rect_filled(barra, {}, paleta.bg_side);
    const float meio = barra.center().y;
    ui_chrome::texto(ui, ui_avulso::codificacao(situacao), gui::FontId{12}, paleta.text_muted,
                     {barra.min.x + 14, meio}, {0, 0.5f});
    // TudoSalvo leaves the switch and shares the final return, so the lambda yields a value on
    // every path. The texts are literals, so the string views stay valid after it returns.
    const auto [estado, cor] = [&]() -> std::pair<std::string_view, gui::Color> {
        switch (ui_avulso::estado_de(situacao)) {
            case ui_avulso::Estado::SomenteLeitura:
                return {"Somente leitura", paleta.text_muted};
            case ui_avulso::Estado::NaoSalvo:
                return {"Não salvo", paleta.highlight_bg};
            case ui_avulso::Estado::TudoSalvo:
                break;
        }
        return {"Tudo salvo", paleta.success};
    }();
    ui_chrome::texto(ui, estado, gui::FontId{12}, cor, {barra.max.x - 110, meio}, {1, 0.5f});
    // The button spans from 96 to 14 points before the right edge. The state text is anchored by
    // its right end at 110, which keeps a 14-point gap however long it is.
    const gui::Rect caixa = gui::Rect::from_size({barra.max.x - 96, meio - 12}, {82, 24});
    // A child of its own, so that `disable` reaches the button and not what is drawn later in
    // `ui`.
    gui::Ui lugar = ui.child_at(caixa, gui::Layout::top_down());
    if (situacao.ilegivel) lugar.disable();
    if (gui::button(lugar, "Salvar", {.min_size = caixa.size()}).clicked) {
        pedidas.push_back(ui_avulso::acoes::Salvar{});
    }
}

}  // namespace

// One snapshot feeds the title bar and the body, so both agree on the unsaved mark. Clicks are
// gathered in `pedidas` and queued after drawing, so the state does not change halfway through a
// frame.
void App::ui_avulso(gui::Ui& ui) {
    const std::optional<ui_avulso::Situacao> situacao = situacao_avulso();
    std::vector<ui_avulso::AcaoAvulso> pedidas;
    barra_do_avulso(*this, ui, situacao && situacao->sujo, pedidas);
    if (situacao) {
        ui_avulso_aberto(ui, *situacao, pedidas);
    } else {
        ui_avulso_sem_arquivo(ui, pedidas);
    }
    for (ui_avulso::AcaoAvulso& acao : pedidas) actions.push_back(acoes::StandAlone{acao});
}

// Stacks the parts from top to bottom, with `y` as the running edge. In a window 600 high without
// a banner, the tool row is at 40 to 80, the note at 80 to 568 and the status bar at 568 to 600.
void App::ui_avulso_aberto(gui::Ui& ui, const ui_avulso::Situacao& situacao,
                           std::vector<ui_avulso::AcaoAvulso>& pedidas) {
    gui::Context& ctx = ui.ctx();
    const gui::Painter painter = ui.painter();
    const gui::Rect janela = ui.max_rect();
    const float x0 = janela.min.x, x1 = janela.max.x;
    const float topo_da_linha = janela.min.y + ui_avulso::ALTURA_DO_TITULO;
    const gui::Rect linha{{x0, topo_da_linha}, {x1, topo_da_linha + ui_avulso::ALTURA_DA_LINHA}};
    painter.rect_filled(linha, {}, palette.bg);
    seletor_de_modo(*this, ui, linha, pedidas);
    barra_do_avulso_na_linha(*this, ui, linha, situacao.nome);

    float y = linha.max.y;
    if (const std::optional<ui_avulso::Faixa> faixa = ui_avulso::faixa_de(situacao)) {
        // 52 is the 38 points before the text, where the icon sits, plus 14 at the right. The same
        // layout gives the height and is then painted, so the two cannot disagree.
        const gui::GalleyRef texto = texto_quebrado(ctx, faixa->texto, 12, janela.width() - 52);
        // The 12 is 6 above and 6 below the text. A text 45 high makes a banner of 57, while a
        // single short line still gets 32.
        const float altura = std::max(32.0f, texto->rect().height() + 12);
        painter.rect_filled({{x0, y}, {x1, y + altura}}, {}, palette.bg_side);
        icons::paint(painter, x0 + 20, y + 14, 14,
                     faixa->erro ? icons::Icon::Cross : icons::Icon::Warning,
                     faixa->erro ? palette.danger : palette.highlight_bg);
        gui::text_engine(ctx).paint(painter, *texto, {x0 + 38, y + 6}, palette.text);
        y += altura;
    }

    // In a very low window the status bar would start above `y`; the maximum then gives the note a
    // height of zero, not a negative one.
    const float base = std::max(y, janela.max.y - ui_avulso::ALTURA_DO_STATUS);
    const gui::Rect nota{{x0, y}, {x1, base}};
    if (situacao.carregado) {
        ui_note(ui, nota, situacao.nome);
    } else {
        ui_chrome::texto(ui, "Este arquivo não está mais no disco. Feche esta janela.",
                         gui::FontId{14}, palette.text_muted, nota.center(), {0.5f, 0.5f});
    }

    barra_de_status_do_avulso(palette, ui, {{x0, base}, janela.max}, situacao, pedidas);
    if (situacao.dialogo) {
        ui_avulso::ui_dialogo_fechar(ctx, situacao.nome, situacao.aviso, palette, pedidas);
    }
}

void App::ui_avulso_sem_arquivo(gui::Ui& ui, std::vector<ui_avulso::AcaoAvulso>& pedidas) {
    const gui::Rect janela = ui.max_rect();
    const gui::Rect coluna{{janela.min.x + 32, janela.min.y + ui_avulso::ALTURA_DO_TITULO + 24},
                           {janela.max.x - 32, janela.max.y - 24}};
    // A window smaller than the margins leaves no column to lay out, so only the title bar is
    // drawn.
    if (coluna.width() <= 0 || coluna.height() <= 0) return;
    gui::Ui dentro = ui.child_at(coluna, gui::Layout::top_down());
    dentro.add_space(40);
    const auto* na_rede = std::get_if<ui_avulso::NaRede>(&*avulso);
    if (na_rede) {
        const std::string texto = fmt::format(
            "Este arquivo está na rede: {}. Abrir?",
            launch::visivel(platform::unicode::decode_lossy(na_rede->caminho.string())));
        gui::label(dentro, gui::WidgetText(texto).with_size(14).with_color(palette.text),
                   {.wrap = true});
    } else {
        // std::get throws if the variant holds Aberto. The caller comes here only when
        // situacao_avulso is empty, which leaves Falhou once NaRede is ruled out.
        const auto& falhou = std::get<ui_avulso::Falhou>(*avulso);
        gui::label(dentro, gui::WidgetText(falhou.erro).with_size(14).with_color(palette.danger),
                   {.wrap = true});
    }
    dentro.add_space(24);
    dentro.horizontal([&](gui::Ui& linha) {
        // Centres a block of 200 points, enough for the buttons of 90 and 100 and a small gap:
        // with 736 available the offset is 268. In a narrower row the offset stops at 0.
        linha.add_space(arredonda_32(std::max(0.0f, (linha.available_width() - 200) / 2)));
        const auto botao = [&](std::string_view rotulo, float largura) {
            return gui::button(linha, gui::WidgetText(rotulo), {.min_size = {largura, 30}}).clicked;
        };
        if (na_rede) {
            if (botao("Cancelar", 90)) pedidas.push_back(ui_avulso::acoes::PedirFechar{});
            if (botao("Abrir", 100)) pedidas.push_back(ui_avulso::acoes::AbrirNaRede{});
        } else if (botao("Fechar", 100)) {
            pedidas.push_back(ui_avulso::acoes::PedirFechar{});
        }
    });
}

}  // namespace app
