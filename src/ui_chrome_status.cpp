// The vault window's status bar: a box in the bottom-right corner only as wide as its items (the
// save state, the note's character and word counts or a one-line selection's, the editing mode,
// the properties and the backlinks), three of them buttons. It is drawn every frame, so its
// items are kept by what they depend on and an unchanged frame only compares keys.
//
//   [SECTION] Pure pieces   counts, texts, the box and the items' places
//   [SECTION] The memo      the items kept by the note, its stamp and the selection
//   [SECTION] Drawing       the box, the items, their clicks and the save state
#include <algorithm>
#include <numeric>
#include <string>

#include <fmt/format.h>

#include "app.h"
#include "app_note_body.h"
#include "frontmatter.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets_text.h"
#include "markdown.h"
#include "platform/ascii.h"
#include "platform/unicode.h"
#include "ui_chrome.h"

namespace ui_chrome {

// ---------------------------------------------------------------------------------------------
// [SECTION] Pure pieces

namespace {

// Builds the status bar's items from the active note and draws them from the window's right edge
// leftwards. App::nota_da_barra gathers the note's state, ItensDaBarra turns it into measured
// items, and App::ui_status_bar drops those that don't fit, then draws the rest and queues the
// clicked commands. Three keys guard the work in ItensDaBarra: one for the items, one for the
// shown counts and one for the body's counts, which are updated from a single text change where
// possible. The first item has to be the save state, because both the fitting and the drawing rely
// on its place.
constexpr float INTERVALO = 16;
// Part of the 20 that caixa_da_barra adds to the width; the other 8 lie left of the last item.
constexpr float MARGEM_DIREITA = 12;
// Widens an item's click area on both sides. With items 16 apart, 8 remain between two
// neighbouring areas.
constexpr float FOLGA_DO_ITEM = 4;

}  // namespace

namespace {

Contagem contagem_de(std::string_view texto) {
    const markdown::TextCounts counts = markdown::counts_of(texto);
    return {counts.chars, counts.words};
}

}  // namespace

// Gives nothing for a blank selection or one over several lines, and the caller then shows the
// body's counts. The line break is looked for after trimming, so one that the trim removes doesn't
// count.
std::optional<Contagem> contagem_da_selecao(std::string_view selecao) {
    const std::string_view aparada = platform::unicode::trim(selecao);
    if (aparada.empty() || aparada.find('\n') != std::string_view::npos) return std::nullopt;
    return contagem_de(aparada);
}

Contagem contar(std::string_view corpo, std::string_view selecao) {
    if (const std::optional<Contagem> da_selecao = contagem_da_selecao(selecao)) {
        return *da_selecao;
    }
    return contagem_de(corpo);
}

std::string texto_de_caracteres(std::size_t n) {
    return fmt::format("{} caracteres", n);
}

std::string texto_de_palavras(std::size_t n) {
    return fmt::format("{} palavras", n);
}

std::string texto_de_propriedades(std::size_t n) {
    return n == 1 ? std::string("1 propriedade") : fmt::format("{} propriedades", n);
}

// Zero takes the plural, and does get shown: the links item is present even for a note without
// any.
std::string texto_de_links_inversos(std::size_t n) {
    return n == 1 ? std::string("1 link inverso") : fmt::format("{} links inversos", n);
}

std::string_view texto_do_salvamento(bool pendente) {
    return pendente ? "Salvando..." : "Tudo salvo neste computador";
}

icons::Icon icone_do_modo(bool reading, bool source) {
    // Reading mode wins: the source flag matters only outside it.
    if (reading) return icons::Icon::Book;
    return source ? icons::Icon::Code : icons::Icon::Pencil;
}

gui::Rect caixa_da_barra(gui::Rect janela, std::span<const ItemDaBarra> itens) {
    const float soma = std::accumulate(itens.begin(), itens.end(), 0.0f,
                                       [](float s, const ItemDaBarra& i) { return s + i.largura; });
    const float n = static_cast<float>(itens.size());
    // Three items of 15, 80 and 60 give 155 + 32 + 20 = 207. The max keeps an empty list from
    // subtracting a gap.
    const float largura = soma + INTERVALO * std::max(n - 1, 0.0f) + 20;
    return {{janela.max.x - largura, janela.max.y - ALTURA_DA_BARRA}, janela.max};
}

// Drops items from the end of the list, which is the left end on screen, until the box starts at
// or after the limit. The last one left, the save state, stays even if it doesn't fit.
std::size_t itens_que_cabem(gui::Rect janela, std::span<const ItemDaBarra> itens, float limite) {
    std::size_t n = itens.size();
    while (n > 1 && caixa_da_barra(janela, itens.first(n)).min.x < limite) --n;
    return n;
}

// Walks left from the margin past the items before i, which must be a valid index. With a right
// edge at 1000 and widths 15 and 80, item 0 ends at 988 and item 1 at 957, with a click area from
// 873 to 961.
LugarDoItem lugar_do_item(gui::Rect janela, std::span<const ItemDaBarra> itens, std::size_t i) {
    float e = janela.max.x - MARGEM_DIREITA;
    for (std::size_t k = 0; k < i; ++k) e -= itens[k].largura + INTERVALO;
    const float B = janela.max.y;
    return {e,
            {{e - itens[i].largura - FOLGA_DO_ITEM, B - ALTURA_DA_BARRA}, {e + FOLGA_DO_ITEM, B}}};
}

// Names differing only in the case of ASCII letters count as the same: beside "Novo grupo" and
// "novo grupo 2" the new one is "Novo grupo 3".
std::string nome_do_grupo_novo(std::span<const favoritos::Grupo> grupos) {
    const auto livre = [&](std::string_view nome) {
        return std::ranges::none_of(grupos, [&](const favoritos::Grupo& g) {
            return std::ranges::equal(g.nome, nome, {}, platform::ascii::to_lower,
                                      platform::ascii::to_lower);
        });
    };
    constexpr std::string_view BASE = "Novo grupo";
    if (livre(BASE)) return std::string(BASE);
    // Among n groups one of the first n + 1 numbers from 2 is always free.
    for (std::size_t k = 2;; ++k) {
        std::string nome = fmt::format("{} {}", BASE, k);
        if (livre(nome)) return nome;
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The memo

std::optional<Contagem> ItensDaBarra::contagem_da(const Nota& nota) {
    // With counting off nothing is computed and the keys stay as they were; the items then leave
    // out both counts.
    if (!nota.contar) return std::nullopt;
    // A missing document has stamp and gen 0, so the key also records whether there was a text; a
    // loaded one with the same numbers is still counted.
    const bool carregada = nota.texto != nullptr;
    const ChaveDaContagem* k = chave_contagem_ ? &*chave_contagem_ : nullptr;
    if (k && k->caminho == nota.caminho && k->stamp == nota.stamp && k->gen == nota.gen &&
        k->carregada == carregada && k->selecao == nota.selecao) {
        return contagem_;
    }
    // The body's counts follow every edit, also while a selection's show.
    const Contagem corpo = contagem_do_corpo(nota);
    contagem_ = contagem_da_selecao(nota.selecao).value_or(corpo);
    ++contagens_;
    // Holds its own copies of the path and the selection, so the next comparison doesn't depend on
    // the buffers they came from.
    chave_contagem_ = ChaveDaContagem{std::string(nota.caminho), nota.stamp, nota.gen, carregada,
                                      std::string(nota.selecao)};
    return contagem_;
}

// Returns the body's counts by the cheapest way that is still exact: the kept ones, an update from
// one change, or a full count.
Contagem ItensDaBarra::contagem_do_corpo(const Nota& nota) {
    if (!nota.texto) {
        // Forgets the note, so that a text arriving later is counted in full and not taken as a
        // continuation of the old counts.
        chave_corpo_.reset();
        return {};
    }
    const std::string_view texto = *nota.texto;
    // The body is the tail of the text, so its start follows from the sizes: 500 bytes with a body
    // of 440 start it at 60.
    const std::size_t inicio = texto.size() - frontmatter::split(texto).body.size();
    const std::string_view corpo = texto.substr(inicio);
    const ChaveDoCorpo* k = chave_corpo_ ? &*chave_corpo_ : nullptr;
    const bool mesma_nota = k && k->caminho == nota.caminho && k->gen == nota.gen;
    const platform::TextChange* m = nota.mudanca;
    // A change can be applied only if it leads from the very stamp last counted to the present
    // one. If an edit was missed in between, the stamps don't meet and the body is counted anew.
    const bool seguida = mesma_nota && m && m->before == k->stamp && m->after == nota.stamp;
    if (mesma_nota && k->stamp == nota.stamp && k->inicio == inicio) {
        // Nothing changed.
    } else if (seguida && m->old_end() <= k->inicio && inicio == m->moved(k->inicio)) {
        // Only the front matter changed: the body is the same.
    } else if (seguida && m->start >= k->inicio && inicio == k->inicio) {
        platform::TextChange no_corpo = *m;
        // The change is placed in the whole text while corpo_ knows only the body: with the body
        // at 60, a change at 75 is at 15 there.
        no_corpo.start -= inicio;
        corpo_.change(corpo, no_corpo);
    } else {
        // Also taken when an edit crosses the border between front matter and body or moves it in
        // another way.
        corpo_.count(corpo);
    }
    // Stored even when the counts didn't change: after an edit in the front matter, the next
    // change has to find the new stamp and start here.
    chave_corpo_ = ChaveDoCorpo{std::string(nota.caminho), nota.stamp, nota.gen, inicio};
    return {corpo_.total().chars, corpo_.total().words};
}

// The returned span points into itens_ or SALVO, so it must not be used after a later call that
// rebuilds the list.
std::span<const ItemDaBarra> ItensDaBarra::itens(const std::optional<Nota>& nota, float escala,
                                                 Medida medir) {
    // Static because, with no note, the span returned below points straight at it.
    static const ItemDaBarra SALVO{
        {}, icons::Icon::CheckCircle, TipoDoItem::Simples, LARGURA_DO_ICONE};
    if (!nota) return {&SALVO, 1};
    // The scale is part of the key because the kept widths were measured at it. The pending save
    // isn't, as it changes no item: the tooltip reads it when drawn.
    const ChaveDosItens chave{contagem_da(*nota), nota->modo, nota->propriedades, nota->links,
                              escala};
    if (chave_itens_ == chave) return itens_;
    itens_.clear();
    itens_.push_back(SALVO);
    const auto texto = [&](std::string t, TipoDoItem tipo) {
        // Measured before the text is moved into the item.
        const float largura = medir(t);
        itens_.push_back({std::move(t), std::nullopt, tipo, largura});
    };
    if (chave.contagem) {
        texto(texto_de_caracteres(chave.contagem->caracteres), TipoDoItem::Simples);
        texto(texto_de_palavras(chave.contagem->palavras), TipoDoItem::Simples);
    }
    itens_.push_back({{}, nota->modo, TipoDoItem::Modo, LARGURA_DO_ICONE});
    if (nota->propriedades > 0) {
        texto(texto_de_propriedades(nota->propriedades), TipoDoItem::Propriedades);
    }
    texto(texto_de_links_inversos(nota->links), TipoDoItem::LinksInversos);
    chave_itens_ = chave;
    return itens_;
}

}  // namespace ui_chrome

// ---------------------------------------------------------------------------------------------
// [SECTION] Drawing

namespace app {

namespace {

constexpr float MEIO_DA_BARRA = 13.5f;  // above the window's bottom

gui::FontId fonte_da_barra() {
    return gui::FontId{ui_chrome::TAMANHO_DO_TEXTO_DA_BARRA, gui::FontFamily::proportional()};
}

std::optional<Cmd> comando_do_item(ui_chrome::TipoDoItem tipo) {
    switch (tipo) {
        case ui_chrome::TipoDoItem::Modo:
            return Cmd::ToggleReading;
        case ui_chrome::TipoDoItem::LinksInversos:
            return Cmd::ShowBacklinks;
        case ui_chrome::TipoDoItem::Propriedades:
            return Cmd::ShowProperties;
        case ui_chrome::TipoDoItem::Simples:
            break;
    }
    return std::nullopt;
}

}  // namespace

// The result points into the vault's document, so it is meant for the current frame and not for
// keeping. A note whose document isn't there still gets a result, with no text and no properties.
std::optional<ui_chrome::ItensDaBarra::Nota> App::nota_da_barra(
    const std::optional<std::string>& caminho) {
    if (!caminho || !vault || active >= tabs.size()) return std::nullopt;
    const Tab& tab = tabs[active];
    const vault::Doc* doc = vault->doc(*caminho);
    ui_chrome::ItensDaBarra::Nota nota{
        .caminho = *caminho,
        .texto = doc ? &doc->text : nullptr,
        .stamp = doc ? doc->stamp : 0,
        .gen = doc ? doc->gen : 0,
        .mudanca = doc && doc->change ? &*doc->change : nullptr,
        .contar = plugin_on("wordcount"),
        .modo = ui_chrome::icone_do_modo(tab.reading, tab.source),
        .propriedades = doc ? doc->meta.props.size() : 0,
        .links = cached_backlinks(*caminho)->size(),
    };
    // The selection is the editor's only while its buffer is this tab's note: a note shown
    // without the body editor keeps the one of a note edited before.
    const bool do_editor = session->note->editor.tab == tab.id && session->note->editor.note &&
                           session->note->editor.note->path == *caminho;
    // In reading mode the selection stays empty, so the bar shows the whole body's counts.
    if (do_editor && !tab.reading) nota.selecao = session->note->editor.selection_text;
    return nota;
}

void App::ui_status_bar(gui::Ui& ui, const ui_chrome::Regioes& g) {
    gui::Context& ctx = ui.ctx();
    gui::TextEngine& engine = gui::text_engine(ctx);
    const gui::TextFormat formato = gui::TextFormat::simple(fonte_da_barra());
    const std::optional<std::string> caminho = current_note();
    const std::optional<ui_chrome::ItensDaBarra::Nota> nota = nota_da_barra(caminho);
    // Widths are measured with the same engine and format that paint the texts below, so the
    // places computed from them match what is drawn.
    const auto todos =
        barra_de_status.itens(nota, ctx.input().pixels_per_point, [&](std::string_view texto) {
            return engine.layout_text(texto, formato, {})->rect().width();
        });
    // Never over the left panel, whose buttons would lose their clicks to the box.
    const float limite = std::max(g.ribbon.max.x, g.esquerda.max.x);
    const auto itens = todos.first(ui_chrome::itens_que_cabem(g.janela, todos, limite));

    const gui::Rect caixa = ui_chrome::caixa_da_barra(g.janela, itens);
    const gui::Painter painter = ui.painter();
    // Without a note there is only the save icon, drawn with no box behind it.
    if (nota) {
        const gui::Rounding canto{.nw = 8};
        painter.rect_filled(caixa, canto, palette.bg_side);
        painter.rect_stroke(caixa, canto, {1, palette.border});
    }
    // Registered whether painted or not, so that a click on it reaches nothing beneath.
    ui.interact(caixa, ui_chrome::ID_BARRA_DE_STATUS, gui::Sense::clickable());

    const float meio = g.janela.max.y - MEIO_DA_BARRA;
    for (std::size_t i = 0; i < itens.size(); ++i) {
        const ui_chrome::ItemDaBarra& item = itens[i];
        const ui_chrome::LugarDoItem lugar = ui_chrome::lugar_do_item(g.janela, itens, i);
        // Registered after the box, so that the item lies over it and gets its own clicks.
        const gui::Response r =
            ui.interact(lugar.area, gui::Id::make("status", i), gui::Sense::clickable());
        const bool salvo = i == 0;
        const gui::Color cor = salvo       ? palette.success
                               : r.hovered ? palette.text
                                           : palette.text_muted;
        if (item.icone) {
            icons::paint(painter, lugar.direita - item.largura / 2, meio, 15, *item.icone, cor);
        } else {
            const gui::GalleyRef galley = engine.layout_text(item.texto, formato, {});
            const float altura = galley->rect().height();
            engine.paint(painter, *galley, {lugar.direita - item.largura, meio - altura / 2}, cor);
        }
        if (salvo) {
            gui::tooltip_on_hover(ui, r,
                                  ui_chrome::texto_do_salvamento(vault && vault->has_pending()));
        }
        if (r.clicked) {
            // An item without a command does nothing here. The others are queued in actions, not
            // run in the middle of drawing.
            if (const std::optional<Cmd> cmd = comando_do_item(item.tipo)) {
                actions.push_back(acoes::Command{*cmd});
            }
        }
    }
}

}  // namespace app
