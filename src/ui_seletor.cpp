/*
 * Draws one frame of the chooser's dialog and turns its clicks and keys into calls on the Seletor,
 * which holds the path text, the folder and the rows. `desenhar` gathers what the frame needs into
 * a Quadro, dims the screen, then runs the places, the field, the list, the notice and the buttons
 * in that order inside one window. Each step reads the Seletor as the earlier ones left it, so a
 * step may find the chooser already closed. Input is handled on the way down, and what is left of
 * the keys and text is dropped at the end.
 */
#include "ui_seletor.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "gui/core/layout_frame.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "icons.h"
#include "twemoji.h"

namespace ui_seletor {

namespace fs = std::filesystem;
using seletor_proprio::Item;
using seletor_proprio::Seletor;
using seletor_proprio::Tipo;

namespace {

// Black at alpha 110, premultiplied, as under the modal dialogs.
constexpr gui::Color COR_FUNDO{0, 0, 0, 110};
constexpr float TAMANHO_DO_NOME = 13;
// Both offsets count from the row's left edge: the icon is placed at 18 and the name starts at 36,
// which leaves the icon its own column.
constexpr float RECUO_DO_ICONE = 18;
constexpr float RECUO_DO_NOME = 36;
// The window is pivoted on its middle, so on a screen 800 high its centre lies at 400 - 30 = 370.
constexpr float ACIMA_DO_CENTRO = 30;

gui::FontId proporcional(float tamanho) {
    return gui::FontId{tamanho, gui::FontFamily::proportional()};
}

// A file leaves the switch and shares the final return, so a value outside the three kinds would
// also get the file icon.
icons::Icon icone(Tipo tipo) {
    switch (tipo) {
        case Tipo::Acima:
            return icons::Icon::ArrowLeft;
        case Tipo::Pasta:
            return icons::Icon::Folder;
        case Tipo::Arquivo:
            break;
    }
    return icons::Icon::File;
}

// What the rows are drawn with; the whole frame reads the same.
struct Quadro {
    gui::Context& ctx;
    const theme::Palette& palette;
    Seletor& seletor;
    fs::path digitado;  // the path the field names, to mark its row
};

// Covers the whole screen with one clickable response whose click is not acted on: pressing
// outside the dialog does not cancel the choice.
void fundo(gui::Context& ctx) {
    const gui::Rect tela = ctx.screen();
    gui::show_area(ctx, ID_FUNDO,
                   {.order = gui::Order::Foreground, .position = tela.min, .size = tela.size()},
                   [&](gui::Ui& ui) {
                       const gui::Response r =
                           ui.allocate_response(tela.size(), gui::Sense::clickable(), ID_FUNDO);
                       ui.painter().rect_filled(r.rect, {}, COR_FUNDO);
                   });
}

void lugares(Quadro& q, gui::Ui& ui) {
    ui.horizontal([&](gui::Ui& linha) {
        for (const seletor_proprio::Lugar& lugar : q.seletor.lugares()) {
            // Paths compare element by element, and a trailing slash counts as an empty last one:
            // "/home/x" and "/home/x/" differ. The slash is added so that the place can equal a
            // folder path that ends in one.
            const bool aqui = q.seletor.pasta() == fs::path(lugar.caminho.string() + "/");
            if (gui::button(linha, lugar.nome, {.small = true, .selected = aqui}).clicked) {
                q.seletor.ir_para(lugar.caminho);
                // Clicking a button takes the user away from the field; focus goes back so that
                // typing can go on from the new folder.
                q.ctx.request_focus(ID_CAMINHO);
            }
        }
    });
}

void campo(Quadro& q, gui::Ui& ui, bool piscar) {
    gui::Events& events = q.ctx.input().events;
    // Tab completes the name here instead of moving the focus on.
    if (q.ctx.has_focus(ID_CAMINHO) && events.consume_key({}, gui::Key::Tab)) {
        if (q.seletor.completar()) {
            gui::TextEditState estado =
                gui::TextEditState::load(q.ctx, ID_CAMINHO).value_or(gui::TextEditState{});
            // The stored caret still points into the text as it was before completion, so it is
            // moved to the end; the rest of the saved editing state is kept.
            estado.cursor = gui::CursorRange::caret(gui::char_count(q.seletor.texto));
            estado.store(q.ctx, ID_CAMINHO);
        }
    }
    gui::TextEditOptions opcoes;
    opcoes.hint = q.seletor.pedido().folder ? "Caminho da pasta" : "Caminho do arquivo";
    opcoes.desired_width = ui.available_width();
    opcoes.margin = gui::Margin::symmetric(8, 6);
    opcoes.blinking = piscar;
    const gui::TextEditOutput out = gui::text_edit(ui, ID_CAMINHO, q.seletor.texto, opcoes);
    // Enter ends the edit, so focus is asked for again: if the choice is refused, the user can
    // correct the path at once.
    if (out.ended_by == gui::Key::Enter) {
        q.seletor.confirmar();
        q.ctx.request_focus(ID_CAMINHO);
    } else if (out.ended_by == gui::Key::Escape) {
        q.seletor.cancelar();
    }
}

void linha(Quadro& q, gui::Ui& ui, const Item& item) {
    // The id comes from the item's path, not its position, so a row keeps its identity when the
    // list scrolls or its order changes between the two clicks of a double click.
    const gui::Response r =
        ui.allocate_response({ui.available_width(), ALTURA_DA_LINHA}, gui::Sense::clickable(),
                             ui.make_id("seletor.item").with(item.caminho.string()));
    const gui::Rect caixa{r.rect.min + gui::Vec2{4, 1}, r.rect.max - gui::Vec2{4, 1}};
    const bool marcada = item.caminho == q.digitado;
    if (marcada || r.hovered) {
        ui.painter().rect_filled(caixa, gui::Rounding::same(5),
                                 marcada ? q.palette.active_tint : q.palette.hover_tint);
    }
    const float meio = r.rect.center().y;
    icons::paint(ui.painter(), r.rect.min.x + RECUO_DO_ICONE, meio, 15, icone(item.tipo),
                 item.tipo == Tipo::Arquivo ? q.palette.text_faint : q.palette.text_muted);
    const float inicio = r.rect.min.x + RECUO_DO_NOME;
    // The name gets what is left of the box after an 8 point margin. In a row 500 wide starting at
    // 0, that is 496 - 8 - 36 = 452; the floor of 10 keeps the width positive when the row is very
    // narrow.
    const twemoji::Nome nome = twemoji::nome(
        q.ctx, item.tipo == Tipo::Acima ? std::string("..") : item.nome,
        proporcional(TAMANHO_DO_NOME), q.palette.text, std::max(caixa.max.x - 8 - inicio, 10.0f));
    twemoji::pinta_nome(ui.painter(), q.ctx, nome, {gui::Align::Min, gui::Align::Center},
                        {inicio, meio}, q.palette.text, TAMANHO_DO_NOME);
    // Tested before the single click, so that a frame reporting both opens the item instead of
    // only marking it.
    if (r.double_clicked) {
        q.seletor.abrir(item);
        q.ctx.request_focus(ID_CAMINHO);
    } else if (r.clicked) {
        q.seletor.marcar(item);
        q.ctx.request_focus(ID_CAMINHO);
    }
}

void lista(Quadro& q, gui::Ui& ui) {
    // Copied: a click changes the chooser's rows, which the rows below are still drawn from.
    const std::vector<Item> itens = q.seletor.itens();
    gui::Frame caixa = gui::Frame::group(ui.style());
    caixa.fill = q.palette.field_bg;
    caixa.inner_margin = gui::Margin::same(2);
    caixa.show(ui, [&](gui::Ui& dentro) {
        // Takes off the frame's inner margin of 2 on each side.
        dentro.set_width(ui.available_width() - 4);
        // Without a gap the rows touch and each takes exactly its 26 points: the 264 of the list
        // show ten whole rows and a sliver of the next.
        dentro.style_mut().spacing.item_spacing.y = 0;
        gui::ScrollArea{.id_salt = ID_LISTA,
                        .max_height = ALTURA_DA_LISTA,
                        .shrink_width = false,
                        .shrink_height = false}
            .show_rows(dentro, ALTURA_DA_LINHA, itens.size(),
                       [&](gui::Ui& linhas, std::size_t de, std::size_t ate) {
                           // Only the rows from `de` up to, but not including, `ate` are built, so
                           // a folder with thousands of items costs no more than the visible part.
                           for (std::size_t i = de; i < ate; ++i) linha(q, linhas, itens[i]);
                       });
    });
}

// The folder's trouble, the refusal of a choice, or what the list leaves out.
void aviso(Quadro& q, gui::Ui& ui) {
    const platform::ChooserRequest& pedido = q.seletor.pedido();
    std::string texto;
    gui::Color cor = q.palette.text_faint;
    // Only one message fits, so the order is the priority: a refusal hides the folder's error, and
    // either one hides the filter.
    if (q.seletor.recusa) {
        texto = *q.seletor.recusa;
        cor = q.palette.danger;
    } else if (q.seletor.erro_da_pasta()) {
        texto = *q.seletor.erro_da_pasta();
        cor = q.palette.danger;
    } else if (pedido.filter) {
        std::string extensoes;
        for (const std::string& e : pedido.filter->extensions) {
            // The separator depends on whether something was already added: "png" and "jpg" give
            // "*.png, *.jpg".
            extensoes += (extensoes.empty() ? "*." : ", *.") + e;
        }
        texto = fmt::format("{}: {}", pedido.filter->name, extensoes);
    }
    // With nothing to say a single space is drawn, which keeps the line's height and stops the
    // buttons below from jumping when a message appears.
    gui::label(ui, gui::WidgetText(texto.empty() ? std::string(" ") : texto)
                       .with_font(proporcional(12))
                       .with_color(cor));
}

void botoes(Quadro& q, gui::Ui& ui) {
    const bool pasta = q.seletor.pedido().folder;
    ui.horizontal([&](gui::Ui& linha) {
        if (pasta) {
            // The scope confines `disable` to this button; without it the choose and cancel
            // buttons on the same row would be disabled too.
            linha.scope([&](gui::Ui& b) {
                const std::optional<std::string> motivo = q.seletor.por_que_nao_criar();
                if (motivo) b.disable();
                const gui::Response r = gui::button(b, "Criar pasta");
                if (motivo) gui::tooltip_on_hover(b, r, *motivo);
                if (r.clicked) q.seletor.criar_pasta();
            });
        }
        // Laid out from the right, so the button added first ends up at the right edge and
        // "Cancelar" to its left.
        linha.with_layout(gui::Layout::right_to_left(), [&](gui::Ui& direita) {
            const gui::WidgetText escolher =
                gui::WidgetText(pasta ? "Escolher esta pasta" : "Abrir")
                    .with_color(gui::Color::white());
            if (gui::button(direita, escolher, {.fill = q.palette.accent}).clicked) {
                q.seletor.confirmar();
            }
            if (gui::button(direita, "Cancelar").clicked) q.seletor.cancelar();
        });
    });
}

}  // namespace

void desenhar(gui::Context& ctx, const theme::Palette& palette, Seletor& seletor, bool piscar) {
    if (!seletor.aberto()) return;
    // The window has no rectangle until it has been shown, so focus is asked for only while
    // opening; asking in every frame would hold it in the field.
    const bool abrindo = !ctx.area_rect(ID_JANELA).has_value();
    if (abrindo) ctx.request_focus(ID_CAMINHO);
    Quadro q{ctx, palette, seletor,
             seletor_proprio::caminho_do_texto(seletor.texto, seletor_proprio::pasta_pessoal())};
    fundo(ctx);
    const gui::Vec2 centro = ctx.screen().center();
    // Read before `show_area` draws the window, to be compared with the new size at the end.
    const std::optional<gui::Rect> antes = ctx.area_rect(ID_JANELA);
    const gui::Rect usado = gui::show_area(
        ctx, ID_JANELA,
        {.order = gui::Order::Foreground,
         .position = {centro.x, centro.y - ACIMA_DO_CENTRO},
         .pivot = {0.5f, 0.5f},
         .above = ID_FUNDO},
        [&](gui::Ui& ui) {
            gui::Frame frame = gui::Frame::window(ui.style());
            frame.inner_margin = gui::Margin::same(20);
            frame.show(ui, [&](gui::Ui& dentro) {
                dentro.set_width(LARGURA);
                gui::label(dentro,
                           gui::WidgetText(seletor.pedido().title).with_font(theme::semi(18)));
                dentro.add_space(6);
                lugares(q, dentro);
                dentro.add_space(4);
                campo(q, dentro, piscar);
                dentro.add_space(6);
                // Enter or Escape in the field may just have closed the chooser, and then its rows
                // are no longer drawn.
                if (seletor.aberto()) lista(q, dentro);
                dentro.add_space(4);
                aviso(q, dentro);
                dentro.add_space(8);
                botoes(q, dentro);
            });
        });
    // Catches Escape when the field did not have it. It must come before the events are taken
    // below, and the test for an open chooser avoids cancelling twice.
    if (seletor.aberto() && ctx.input().events.consume_key({}, gui::Key::Escape)) {
        seletor.cancelar();
    }
    // Nothing under the chooser takes this frame's keys or text.
    (void)ctx.input()
        .events.take<gui::event::Key, gui::event::Text, gui::event::Composition, gui::event::Copy,
                     gui::event::Cut, gui::event::Paste>();
    // Centred by the size it had last: a new or resized frame is placed anew next frame.
    if (!antes || antes->size() != usado.size()) ctx.request_repaint();
}

}  // namespace ui_seletor
