/*
 * Draws the launcher's form for one frame and turns what the user did into queued actions.
 * `App::ui_launcher` draws the title strip, refreshes the launcher's state, takes Enter and Escape
 * out of the input, and then draws the field, the status, the preview and the buttons from that
 * state. Clicks and keys are gathered in a local list, which moves to `actions` at the end, so no
 * opening or closing happens in the middle of drawing. The drag overlay stands apart: it needs
 * only the context and paints on the foreground layer.
 */
#include "ui_launcher.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app.h"
#include "gui/text/text.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "gui/widgets/widgets_text.h"
#include "icons.h"
#include "launch.h"
#include "ui_chrome.h"

namespace ui_launcher {

namespace {

// Serves twice in the overlay: as the width the path wraps at, and as the most the path may add to
// the card's width.
constexpr float LARGURA_DO_CAMINHO = 440;

}  // namespace

// The guard lives across frames. While it is `EsperandoSoltar`, presses are swallowed without
// counting; the release makes it `Pronto`, and the next press returns true.
bool filtra_enter(launcher::GuardaEnter& guarda, gui::Events& events) {
    using launcher::GuardaEnter;
    bool fresca = false;
    events.for_each([&](gui::EventRef ref, const gui::Event& e) {
        const auto* tecla = std::get_if<gui::event::Key>(&e);
        if (tecla == nullptr || tecla->key != gui::Key::Enter) return;
        events.consume(ref);
        // A release ends the wait whatever the guard held. Events are taken in order, so a press
        // later in the same frame already counts.
        if (!tecla->pressed) {
            guarda = GuardaEnter::Pronto;
        } else if (!tecla->repeat && guarda != GuardaEnter::EsperandoSoltar) {
            // Key repeats never get here, so holding Enter down confirms once at most.
            guarda = GuardaEnter::Pronto;
            fresca = true;
        }
    });
    return fresca;
}

// The fill, the hover tint, the label and the focus ring are painted in that order, each over the
// one before. Two buttons need different `id` values, since the interaction and any focus request
// are keyed by it.
gui::Response botao(gui::Ui& ui, const theme::Palette& palette, gui::Rect rect,
                    std::string_view rotulo, std::string_view id, bool habilitado, bool primario) {
    const gui::Response response = ui.interact(rect, gui::Id::make(id), gui::Sense::clickable());
    const gui::Painter painter = ui.painter();
    // A disabled primary button loses the accent fill and looks like a secondary one with a
    // fainter label.
    painter.rect_filled(rect, gui::Rounding::same(6),
                        habilitado && primario ? palette.accent : palette.hover_fill);
    if (habilitado && response.hovered) {
        painter.rect_filled(rect, gui::Rounding::same(6), palette.hover_tint);
    }
    ui_chrome::texto(ui, rotulo, theme::semi(13), habilitado ? palette.text : palette.text_faint,
                     rect.center(), {0.5f, 0.5f});
    // The ring is drawn for a disabled button too, because it can hold the focus.
    if (response.has_focus) {
        painter.rect_stroke(rect.expand(3), gui::Rounding::same(7), {2, palette.text});
    }
    return response;
}

// Both texts are laid out before anything of the card is painted, since its size comes from
// theirs.
void desenhar_arrasto(gui::Context& ctx, const theme::Palette& palette,
                      const std::optional<std::string>& caminho) {
    const gui::Painter painter = ctx.layer_painter(gui::Order::Foreground);
    const gui::Rect dentro = ctx.screen().shrink(6);
    painter.dashed_rect(dentro, {2, palette.accent}, 8, 6);

    gui::TextEngine& engine = gui::text_engine(ctx);
    const auto titulo = engine.layout(gui::LayoutJob::single_section(
        "Solte a pasta para abrir como cofre", gui::TextFormat::simple(theme::semi(15))));
    // Stays null without a path; the size and the painting below test it rather than `caminho`.
    gui::GalleyRef texto_caminho;
    if (caminho) {
        texto_caminho = engine.layout(gui::LayoutJob::single_section(
            launch::visivel(*caminho), gui::TextFormat::simple(gui::FontId{12}),
            LARGURA_DO_CAMINHO));
    }
    const gui::Vec2 t = titulo->rect().size();
    const gui::Vec2 c = texto_caminho ? texto_caminho->rect().size() : gui::Vec2{};
    // The 68 is 44 on the left, for the icon and the indent, plus 24 on the right. A title 250
    // wide with a path 300 wide gives 368; a path at the limit gives 508.
    const float largura = 68 + std::max(t.x, std::min(c.x, LARGURA_DO_CAMINHO));
    // 12 points above and below, and 4 between the lines: heights of 18 and 15 give 18 + 24 + 19 =
    // 61.
    const float altura = t.y + 24 + (texto_caminho ? c.y + 4 : 0);
    const gui::Rect cartao = gui::Rect::from_center(dentro.center(), {largura, altura});
    painter.rect_filled(cartao, gui::Rounding::same(10), palette.bg_side);
    icons::paint(painter, cartao.min.x + 22, cartao.center().y, 20, icons::Icon::Folder,
                 palette.accent);
    engine.paint(painter, *titulo, {cartao.min.x + 44, cartao.min.y + 12}, palette.text);
    if (texto_caminho) {
        engine.paint(painter, *texto_caminho, {cartao.min.x + 44, cartao.min.y + 12 + t.y + 4},
                     palette.text_muted);
    }
}

}  // namespace ui_launcher

namespace app {

namespace {

// Height of the title strip and of the two window buttons in it. The form's first offset, 58, is
// measured from the window's top and so must stay greater than this.
constexpr float FAIXA = 40;

struct Status {
    icons::Icon icon;
    gui::Color cor;
    std::string texto;
};

// The status line: the failed opening's message, else the state's; none for a writable folder.
std::optional<Status> status_de(const launcher::Lancador& l, const theme::Palette& p) {
    using namespace launcher::estados;
    // The failed opening is tested first, so its message hides the state's for as long as `erro`
    // is set.
    if (l.erro) return Status{icons::Icon::Cross, p.danger, launch::visivel(*l.erro)};
    std::optional<std::string> mensagem = l.estado.mensagem();
    if (!mensagem) return std::nullopt;
    if (l.estado.falha()) return Status{icons::Icon::Cross, p.danger, std::move(*mensagem)};
    // `Pronta` gets here only when it has a message, which is then shown as a notice rather than
    // as an error.
    if (l.estado.e<Pronta>()) {
        return Status{icons::Icon::QuestionCircle, p.highlight_bg, std::move(*mensagem)};
    }
    return Status{icons::Icon::QuestionCircle, p.text_muted, std::move(*mensagem)};
}

// `legenda` only views string literals, while `texto` owns its characters, so a preview can
// outlive the call that built it.
struct Previa {
    std::string_view legenda;
    std::string texto;
};

// An openable state shows `caminho`; a failed one shows what was typed, trimmed; otherwise there
// is no preview.
std::optional<Previa> previa_de(const launcher::Lancador& l) {
    if (l.estado.abrivel() && l.caminho) {
        return Previa{l.estado.e<launcher::estados::Rede>() ? "Caminho de rede que será aberto:"
                                                            : "Caminho que será aberto:",
                      launch::visivel(l.caminho->string())};
    }
    constexpr std::string_view BRANCOS = " \t\r\n\v\f";
    const std::string_view texto = l.texto;
    const auto inicio = texto.find_first_not_of(BRANCOS);
    // `npos` means the text is empty or all blanks. It must be ruled out before `substr`, which
    // throws for a start past the end.
    if (!l.estado.falha() || inicio == std::string_view::npos) return std::nullopt;
    // With two blanks, "/a b" and one more blank, the first index is 2 and the last 5, so 4
    // characters are kept.
    const std::string_view aparado =
        texto.substr(inicio, texto.find_last_not_of(BRANCOS) - inicio + 1);
    return Previa{"Texto digitado:", launch::visivel(aparado)};
}

// A wrapping label in `rect`.
void rotulo_em(gui::Ui& ui, gui::Rect rect, std::string_view texto, float tamanho, gui::Color cor) {
    gui::Ui lugar = ui.child_at(rect, gui::Layout::top_down());
    gui::label(lugar, gui::WidgetText(texto).with_size(tamanho).with_color(cor), {.wrap = true});
}

// Takes only the first plain press. Releases, later presses and Escape with a modifier stay in
// `events`.
bool escape_sozinho(gui::Events& events) {
    bool visto = false;
    events.for_each([&](gui::EventRef ref, const gui::Event& e) {
        const auto* tecla = std::get_if<gui::event::Key>(&e);
        if (visto || tecla == nullptr || tecla->key != gui::Key::Escape || !tecla->pressed ||
            !tecla->modifiers.none()) {
            return;
        }
        events.consume(ref);
        visto = true;
    });
    return visto;
}

// Closing is only requested through `pedidas`, while minimising is sent to the context at once.
void barra_do_launcher(App& app, gui::Ui& ui, std::vector<Action>& pedidas) {
    gui::Context& ctx = ui.ctx();
    const gui::Rect janela = ui.max_rect();
    const float x0 = janela.min.x, y0 = janela.min.y, x1 = janela.max.x;
    const gui::Rect barra{{x0, y0}, {x1, y0 + FAIXA}};
    ui.painter().rect_filled(barra, {}, app.palette.bg_title);
    ui_chrome::drag_area(ui, barra);
    const float meio = barra.center().y;
    // Running left edge: the title starts here without a logo, and 10 points after the logo with
    // one.
    float x = x0 + 14;
    if (app.brand.logo) {
        const float largura = brand::logo_size(*app.brand.logo, 20);
        brand::paint(ui.painter(), *app.brand.logo, {{x, meio - 10}, {x + largura, meio + 10}},
                     1.0f);
        x += largura + 10;
    }
    ui_chrome::texto(ui, "Abrir como cofre", theme::semi(14), app.palette.text, {x, meio},
                     {0, 0.5f});

    // Distances of the button centres from the right edge. At 44 wide, the boxes cover 88 to 44
    // and 44 to 0, touching each other and the edge. Index 0 minimises, index 1 closes.
    constexpr float DESLOCAMENTOS[] = {66, 22};
    for (std::size_t i = 0; i < std::size(DESLOCAMENTOS); ++i) {
        const gui::Vec2 centro{x1 - DESLOCAMENTOS[i], meio};
        const gui::Rect caixa = gui::Rect::from_center(centro, {44, FAIXA});
        const gui::Response r =
            ui.interact(caixa, gui::Id::make("launcher-janela", i), gui::Sense::clickable());
        if (r.hovered)
            ui.painter().rect_filled(caixa, {},
                                     i == 0 ? app.palette.hover_tint : app.palette.danger);
        icons::paint(ui.painter(), centro.x, centro.y, 17,
                     i == 0 ? icons::Icon::Minus : icons::Icon::Cross, app.palette.text);
        if (!r.clicked) continue;
        if (i == 0) {
            ctx.send(gui::command::Minimize{});
        } else {
            pedidas.push_back(acoes::TryCloseWindow{});
        }
    }
}

}  // namespace

// `lancador` is dereferenced unchecked, so this may run only while a launcher exists.
void App::ui_launcher(gui::Ui& ui) {
    launcher::Lancador& l = *lancador;
    gui::Context& ctx = ui.ctx();
    const gui::Rect janela = ui.max_rect();
    const float x0 = janela.min.x, y0 = janela.min.y, x1 = janela.max.x, y1 = janela.max.y;
    std::vector<Action> pedidas;

    barra_do_launcher(*this, ui, pedidas);

    // Must come before the status, the preview and `abrivel` are read. Text typed into the field
    // below reaches the state at the next call at the earliest.
    l.atualizar(launcher::DiscoReal());
    gui::Events& events = ctx.input().events;
    // Both keys are taken before the field and the buttons are drawn, so that none of them reacts
    // to the same press.
    const bool enter = ui_launcher::filtra_enter(l.enter, events);
    const bool escape = escape_sozinho(events);
    // The exchange makes the request last one frame; otherwise the focus would be pulled back in
    // every frame. False means the path field, true the opening button, empty neither.
    const std::optional<bool> foco = std::exchange(l.foco, std::nullopt);

    ui_chrome::texto(ui, "Pasta do cofre", theme::semi(13), palette.text_muted, {x0 + 20, y0 + 58},
                     {0, 0.5f});

    const gui::Rect campo{{x0 + 20, y0 + 80}, {x1 - 130, y0 + 112}};
    const gui::Id id_campo = gui::Id::make("launcher-caminho");
    // Compares with the held value: an empty optional equals neither false nor true, whereas
    // `!foco` would test for emptiness.
    if (foco == false) ctx.request_focus(id_campo);
    {
        gui::Ui lugar = ui.child_at(campo, gui::Layout::top_down());
        gui::text_edit(lugar, id_campo, l.texto,
                       {.hint = "Cole ou digite o caminho de uma pasta",
                        .font = gui::FontId{14},
                        .margin = gui::Margin::symmetric(8, 7),
                        .desired_width = campo.width()});
    }
    const gui::Rect pasta{{x1 - 120, y0 + 80}, {x1 - 20, y0 + 112}};
    if (ui_launcher::botao(ui, palette, pasta, "Pasta", "launcher-pasta", true, false).clicked) {
        pedidas.push_back(acoes::PickLauncherFolder{});
    }

    if (const std::optional<Status> status = status_de(l, palette)) {
        // The status band runs from 128 to 164 and the preview starts at 168, both fixed, so the
        // form does not jump when a status comes or goes.
        const float topo = y0 + 128;
        icons::paint(ui.painter(), x0 + 27, topo + 9, 14, status->icon, status->cor);
        rotulo_em(ui, {{x0 + 44, topo}, {x1 - 20, topo + 36}}, status->texto, 12.5f, status->cor);
    }
    if (const std::optional<Previa> previa = previa_de(l)) {
        ui_chrome::texto(ui, previa->legenda, gui::FontId{11.5f}, palette.text_muted,
                         {x0 + 20, y0 + 168}, {0, 0});
        gui::Ui lugar = ui.child_at({{x0 + 20, y0 + 184}, {x1 - 20, y1}}, gui::Layout::top_down());
        // A long path scrolls within 48 points, from 184 to 232, instead of growing down the form.
        gui::ScrollArea{
            .id_salt = gui::Id::make("launcher-previa"), .max_height = 48, .shrink_width = false}
            .show(lugar, [&](gui::Ui& dentro) {
                gui::label(
                    dentro,
                    gui::WidgetText(previa->texto).with_size(12).with_color(palette.text_muted),
                    {.wrap = true});
            });
    }
    rotulo_em(ui, {{x0 + 20, 236}, {x1 - 20, 272}},
              "A pasta será aberta como cofre. Nenhuma nota é criada, alterada ou apagada. O app "
              "pode criar .vellumark/ para guardar o espaço de trabalho.",
              12, palette.text_muted);

    // Read once, so that the button's look, its click and the Enter key follow the same answer in
    // this frame.
    const bool abrivel = l.estado.abrivel();
    const gui::Rect abrir{{x1 - 150, y1 - 48}, {x1 - 20, y1 - 16}};
    const gui::Rect cancelar{{x1 - 260, y1 - 48}, {x1 - 160, y1 - 16}};
    // The id must match the one given to `botao` below.
    if (foco == true) ctx.request_focus(gui::Id::make("launcher-abrir"));
    const gui::Response aberto =
        ui_launcher::botao(ui, palette, abrir, "Abrir cofre", "launcher-abrir", abrivel, true);
    if (ui_launcher::botao(ui, palette, cancelar, "Cancelar", "launcher-cancelar", true, false)
            .clicked) {
        pedidas.push_back(acoes::TryCloseWindow{});
    }
    if (aberto.clicked && abrivel) pedidas.push_back(acoes::ConfirmLauncher{});
    // Escape wins when both keys arrive in one frame. Enter in a state that cannot be opened is
    // dropped, having already been consumed.
    if (escape) {
        pedidas.push_back(acoes::TryCloseWindow{});
    } else if (enter && abrivel) {
        pedidas.push_back(acoes::ConfirmLauncher{});
    }
    for (Action& acao : pedidas) actions.push_back(std::move(acao));
}

}  // namespace app
