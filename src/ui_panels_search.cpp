// The left panel's search: the query field with its case toggle, and below it the help on the
// query's operators while the query is blank, else the vault's results, one row per file with
// its kept lines under it. The results are kept by what they depend on (the query as typed, the
// case flag, the vault's version) and, across versions, document by document in the search's
// memo; only the rows in view are drawn.
//
//   [SECTION] The panel     field, toggle, help or results
//   [SECTION] The results   their rows, heights and clicks
#include <algorithm>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "app.h"
#include "app_search_panel.h"
#include "app_side_panels.h"
#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "icons.h"
#include "platform/unicode.h"
#include "ui_chrome.h"
#include "ui_panels.h"
#include "vault_paths.h"

namespace app {

namespace {

// The running heights in linhas_da_busca count this for each file and excerpt row, so a row drawn
// at another height would put those after it out of step with the scroll position.
constexpr float ALTURA_LINHA = 26;
constexpr float TOPO_CONTEUDO = 46;
constexpr float FAIXA_INFERIOR = 43;
constexpr float RECUO_DA_LINHA = 12;
// Caps the files listed, not the hits found. MAIS_DE_200 spells the number out, so the two change
// together.
constexpr std::size_t MAX_ARQUIVOS = 200;
constexpr std::string_view DICA = "Pesquisar...";
constexpr std::string_view MAIS_DE_200 = "Mostrando os primeiros 200 arquivos. Refine a pesquisa.";

constexpr gui::Id ID_CAMPO = gui::Id::make("search-query");
constexpr gui::Id ID_AJUDA = gui::Id::make("search-help-scroll");
constexpr gui::Id ID_RESULTADOS = gui::Id::make("search-results-scroll");

struct Operador {
    std::string_view operador;
    std::string_view descricao;
};
constexpr Operador OPERADORES[] = {
    {"path:", "no caminho do arquivo"}, {"file:", "no nome do arquivo"},
    {"tag:", "por etiqueta"},           {"line:(a b)", "palavras na mesma linha"},
    {"\"frase\"", "frase exata"},       {"-palavra", "excluir resultados"},
    {"a OR b", "qualquer um dos dois"},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The panel

namespace {

void ajuda_da_busca(gui::Ui& ui, const theme::Palette& palette, SearchPanel& panel) {
    gui::ScrollArea{.id_salt = ID_AJUDA, .shrink_width = false}.show(ui, [&](gui::Ui& dentro) {
        ui_panels::paragraph(dentro, "Opções de pesquisa", palette.text);
        for (const Operador& o : OPERADORES) {
            const std::string linha = fmt::format("{}  {}", o.operador, o.descricao);
            const gui::Response r =
                ui_panels::list_row(dentro, palette, linha, 0, palette.text_muted, "");
            // Only the operators ending in a colon ("path:", "file:", "tag:") can be clicked into
            // the field; "line:(a b)" ends in a parenthesis and does nothing. The click replaces
            // the whole query. The field is already drawn by now, so ui_search takes up the focus
            // request on its next call.
            if (r.clicked && o.operador.ends_with(':')) {
                panel.search_query = std::string(o.operador);
                panel.search_focus_request = true;
            }
        }
    });
}

void linha_de_arquivo(App& app, gui::Ui& ui, const search::Hit& hit);
void linha_de_trecho(App& app, gui::Ui& ui, const search::Hit& hit, std::size_t trecho);
void resultados_da_busca(App& app, gui::Ui& ui);

}  // namespace

void App::ui_search(gui::Ui& ui, gui::Rect painel) {
    gui::Context& ctx = ui.ctx();
    const float L = painel.min.x, T = painel.min.y, R = painel.max.x;
    // Keeps the content area from turning inside out: in a panel less than 89 high (46 above plus
    // 43 below) its height becomes zero.
    const float B = std::max(painel.max.y - FAIXA_INFERIOR, T + TOPO_CONTEUDO);

    // The exchange clears the request as it reads it, so focus is asked for once and the user can
    // then leave the field.
    if (std::exchange(session->search->search_focus_request, false)) ctx.request_focus(ID_CAMPO);
    gui::TextEditOptions opcoes;
    opcoes.hint = std::string(DICA);
    opcoes.margin = gui::Margin::symmetric(8, 6);
    // Leaves 42 on the right for the case button. A panel 300 wide gives a field from 10 to 258,
    // and one narrower than 52 gives a width of zero, not a negative one.
    const gui::Rect campo{{L + 10, T + 8}, {std::max(R - 42, L + 10), T + 38}};
    opcoes.desired_width = campo.width();
    gui::Ui lugar = ui.child_at(campo, gui::Layout::top_down());
    // Edits the stored query in place, so the blank test and the results below already work with
    // what was typed in this frame.
    gui::text_edit(lugar, ID_CAMPO, session->search->search_query, opcoes);

    if (ui_chrome::icon_button(ui, palette, {R - 22, T + 23}, icons::Icon::FontCase,
                               "Diferenciar maiúsculas", {"search-case"}, search_case_sensitive)
            .clicked) {
        // Flipped before the results are asked for, so busca_atual sees the new flag in this same
        // frame and searches again.
        search_case_sensitive = !search_case_sensitive;
    }

    gui::Ui conteudo = ui.child_at({{L, T + TOPO_CONTEUDO}, {R, B}}, gui::Layout::top_down());
    // The row positions are plain sums of heights with no gaps between them; spacing here would
    // push the rows away from those positions.
    conteudo.style_mut().spacing.item_spacing.y = 0;
    // Trimming only decides between help and results. A query of spaces counts as blank, but any
    // other goes to the search with its spaces.
    if (platform::unicode::trim(session->search->search_query).empty()) {
        ajuda_da_busca(conteudo, palette, *session->search);
    } else if (vault) {
        resultados_da_busca(*this, conteudo);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The results

namespace {

// Needs an open vault, which ui_search checks first. The reference points into the session's cache
// and holds until the cached search is reset or replaced by a later call.
const ui_panels::Cache::Busca& busca_atual(App& app) {
    std::optional<ui_panels::Cache::Busca>& busca = app.session->panels->panel_cache.busca;
    const std::uint64_t versao = app.vault->version();
    if (busca && (busca->query != app.session->search->search_query ||
                  busca->case_sensitive != app.search_case_sensitive)) {
        // A new query replaces every hit: with no list of this panel still holding them, the
        // memo lets the old ones go on its threads.
        busca.reset();
        app.session->panels->panel_cache.linhas.reset();
    }
    // When only the vault's version moved, the old hits stay in place while the memo updates, and
    // the old rows stay too: linhas_da_busca compares the hits list and finds out by itself
    // whether they still fit.
    if (!busca || busca->version != versao) {
        std::shared_ptr<const search::Memo::Hits> hits =
            app.session->panels->panel_cache.memo.update(
                *app.vault, app.session->search->search_query, app.search_case_sensitive,
                app.session->panels->panel_cache.dobras);
        busca = ui_panels::Cache::Busca{.query = app.session->search->search_query,
                                        .case_sensitive = app.search_case_sensitive,
                                        .version = versao,
                                        .hits = std::move(hits)};
    }
    return *busca;
}

// Turns the hits into a flat list of rows with their positions, rebuilt when the hits list is
// another one or the width changes. The width counts because the summary and the closing note are
// measured for it.
const ui_panels::Cache::Linhas& linhas_da_busca(App& app, gui::Context& ctx,
                                                const ui_panels::Cache::Busca& busca,
                                                float largura) {
    std::optional<ui_panels::Cache::Linhas>& linhas = app.session->panels->panel_cache.linhas;
    if (linhas && linhas->hits == busca.hits && linhas->largura == largura) return *linhas;
    using Linha = ui_panels::Cache::Linha;
    ui_panels::Cache::Linhas novas{.hits = busca.hits, .largura = largura};
    novas.resumo = ui_panels::resumo_da_busca(*busca.hits);
    // Keeps topos one entry longer than linhas: row i spans topos[i] to topos[i + 1]. It reads
    // topos.back(), so a first entry must exist beforehand. Starting at 0, a summary 20 high, the
    // gap of 4 and a file with two excerpts give 0, 20, 24, 50, 76, 102.
    const auto junta = [&](Linha linha, float altura) {
        novas.linhas.push_back(linha);
        novas.topos.push_back(novas.topos.back() + altura);
    };
    junta({Linha::Resumo}, ui_panels::altura_do_paragrafo(ctx, novas.resumo, largura));
    junta({Linha::Espaco}, 4);
    const std::size_t arquivos = std::min(busca.hits->size(), MAX_ARQUIVOS);
    // Rows store indices into the hits, not the hits themselves, so they may only be read together
    // with the list they were built from.
    for (std::size_t f = 0; f < arquivos; ++f) {
        junta({Linha::Arquivo, f}, ALTURA_LINHA);
        for (std::size_t l = 0; l < (*busca.hits)[f]->lines.size(); ++l) {
            junta({Linha::Trecho, f, l}, ALTURA_LINHA);
        }
    }
    // With exactly 200 files nothing is left out and the note does not appear; the 201st brings it
    // in.
    if (busca.hits->size() > MAX_ARQUIVOS) {
        junta({Linha::Fim}, ui_panels::altura_do_paragrafo(ctx, MAIS_DE_200, largura));
    }
    linhas = std::move(novas);
    return *linhas;
}

void resultados_da_busca(App& app, gui::Ui& ui) {
    // This must come before linhas_da_busca, since a changed query resets the cached rows and
    // would leave a reference to them dangling. While drawing, clicks only queue actions, so both
    // references hold to the end.
    const ui_panels::Cache::Busca& busca = busca_atual(app);
    const ui_panels::Cache::Linhas& linhas =
        linhas_da_busca(app, ui.ctx(), busca, ui.available_width());
    const search::Memo::Hits& hits = *busca.hits;
    gui::ScrollArea{.id_salt = ID_RESULTADOS, .shrink_width = false}.show_rows(
        ui, linhas.topos, [&](gui::Ui& dentro, std::size_t de, std::size_t ate) {
            for (std::size_t i = de; i < ate; ++i) {
                const ui_panels::Cache::Linha& linha = linhas.linhas[i];
                switch (linha.tipo) {
                    case ui_panels::Cache::Linha::Resumo:
                        ui_panels::paragraph(dentro, linhas.resumo, app.palette.text_faint);
                        break;
                    case ui_panels::Cache::Linha::Espaco:
                        // Must equal the height given to the Espaco row in linhas_da_busca, or the
                        // rows below it shift.
                        dentro.add_space(4);
                        break;
                    case ui_panels::Cache::Linha::Arquivo:
                        linha_de_arquivo(app, dentro, *hits[linha.arquivo]);
                        break;
                    case ui_panels::Cache::Linha::Trecho:
                        linha_de_trecho(app, dentro, *hits[linha.arquivo], linha.trecho);
                        break;
                    case ui_panels::Cache::Linha::Fim:
                        ui_panels::paragraph(dentro, MAIS_DE_200, app.palette.text_faint);
                        break;
                }
            }
        });
}

void linha_de_arquivo(App& app, gui::Ui& ui, const search::Hit& hit) {
    // A hit that counts no matches shows an empty text at the right instead of "0".
    const std::string contagem = hit.matches == 0 ? std::string() : fmt::format("{}", hit.matches);
    const gui::Response r = ui_panels::list_row(
        ui, app.palette, vault::display_name(hit.path, false), 0, app.palette.text, contagem);
    gui::tooltip_on_hover(ui, r, hit.path);
    if (r.clicked) app.actions.push_back(acoes::Open{hit.path, false});
}

void linha_de_trecho(App& app, gui::Ui& ui, const search::Hit& hit, std::size_t trecho) {
    const search::HitLine& linha = hit.lines[trecho];
    if (ui_panels::list_row(ui, app.palette, linha.snippet, RECUO_DA_LINHA, app.palette.text_muted,
                            "")
            .clicked) {
        // The text is fetched only on a click, to turn the hit's line index into the line
        // OpenAtLine takes. If the vault has no text for the path, the conversion gets an empty
        // one.
        const std::string_view texto = app.vault->text(hit.path).value_or(std::string_view());
        app.actions.push_back(
            acoes::OpenAtLine{hit.path, ui_panels::linha_no_corpo(texto, linha.index)});
    }
}

}  // namespace

}  // namespace app
