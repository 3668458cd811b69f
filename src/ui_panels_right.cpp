// The right panel's bodies: the current note's backlinks with their context lines and its unlinked
// mentions (the first one linked on request), its outgoing links, and every property key of the
// vault with its count. Each view keeps what it shows by what that depends on (the note, the
// vault's version, the note's stamp, the entry table), lays its rows out once per change and
// width, and draws only the rows in view; an idle frame compares keys.
//
//   [SECTION] Mentions          where a mention may become a link
//   [SECTION] The panel         dispatch, toolbar, where the body starts
//   [SECTION] Backlinks         the memos, the rows, their drawing
//   [SECTION] Linking           the first mention made a link
//   [SECTION] Outgoing links
//   [SECTION] All properties
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>

#include <fmt/format.h>
#include <re2/re2.h>

#include "app.h"
#include "app_side_panels.h"
#include "codigo.h"
#include "frontmatter.h"
#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "icons.h"
#include "markdown.h"
#include "platform/regex.h"
#include "platform/unicode.h"
#include "ui_chrome.h"
#include "ui_panels.h"
#include "vault_paths.h"

namespace ui_panels {

namespace uc = platform::unicode;

// ---------------------------------------------------------------------------------------------
// [SECTION] Mentions

namespace {

// Lays each list out as rows with running tops, so that scrolling can ask for a range of rows and
// draw those alone. For backlinks, the cached lists and the toolbar's flags form a key; an equal
// key keeps the view and refreshes at most the changed sources, a new one builds a view that
// reuses parts of the old. Row drawing reads the view and the context memos, and clicks queue
// actions or, for a mention, rewrite the mentioning note. Row heights are worked out before
// drawing, so layout and drawing must agree on them.
struct Faixa {
    std::size_t inicio = 0;
    std::size_t fim = 0;
};

// What in a line is no plain text: the link patterns' matches and the spans of inline code,
// block ids, links, addresses and tags.
std::vector<Faixa> faixas_protegidas(std::string_view linha) {
    std::vector<Faixa> faixas;
    const auto junta_matches = [&](const RE2& re) {
        platform::regex::for_each_whole_match(re, linha, [&](std::string_view m) {
            // Matches are views into the line, so the pointer difference is their byte offset in
            // it.
            const auto inicio = static_cast<std::size_t>(m.data() - linha.data());
            faixas.push_back({inicio, inicio + m.size()});
        });
    };
    junta_matches(vault::wikilink_re());
    junta_matches(vault::mdlink_re());
    for (const markdown::Span& span : markdown::inline_spans(linha)) {
        // Spans that only style the text, such as emphasis, are left out, so a name in bold can
        // still be linked.
        if (span.link || span.style.code || span.style.block_id) {
            faixas.push_back({span.start, span.end});
        }
    }
    return faixas;
}

// Judged by Unicode rather than ASCII, so an accented letter next to a name counts as part of the
// word.
bool letra_ou_digito(char32_t c) {
    return uc::is_alphabetic(c) || uc::is_numeric(c);
}

// Whether the match [inicio, fim) of the line stands alone: no letter or digit touches it.
bool isolada(std::string_view linha, std::size_t inicio, std::size_t fim) {
    // Steps back a whole character, since the byte before the match may be the tail of a longer
    // UTF-8 sequence. "Ana" inside "Banana" is refused because of the B in front; in "(Ana)" it
    // stands alone.
    if (inicio > 0 &&
        letra_ou_digito(uc::decode_at(linha, uc::previous_boundary(linha, inicio)).value)) {
        return false;
    }
    // The end of the line counts as a free edge, and is tested first so that nothing is decoded
    // past it.
    return fim >= linha.size() || !letra_ou_digito(uc::decode_at(linha, fim).value);
}

// Finds the first match that is neither protected nor part of a longer word. A refused match does
// not end the search: a later one on the same line may still be taken.
std::optional<Faixa> mencao_na_linha(const RE2& re, std::string_view linha) {
    const std::vector<Faixa> protegidas = faixas_protegidas(linha);
    std::optional<Faixa> achada;
    platform::regex::for_each_whole_match(re, linha, [&](std::string_view m) {
        // The walk over the matches has no early exit here, so once one is found the rest are
        // passed over.
        if (achada || m.empty()) return;
        const auto inicio = static_cast<std::size_t>(m.data() - linha.data());
        const std::size_t fim = inicio + m.size();
        const bool protegida = std::any_of(protegidas.begin(), protegidas.end(), [&](Faixa f) {
            // Both ranges are half open, so touching is no overlap: a match at [4, 7) is free of a
            // link at [0, 4) but not of one at [0, 5).
            return inicio < f.fim && f.inicio < fim;
        });
        if (!protegida && isolada(linha, inicio, fim)) achada = Faixa{inicio, fim};
    });
    return achada;
}

}  // namespace

// Offsets are bytes of the body. With the name "Ana" and the body "abc\nver Ana", the second line
// starts at 4 and the match at 4 within it, which gives [8, 11).
std::optional<Mencao> primeira_mencao(std::string_view corpo, std::string_view nome) {
    // An empty pattern would match at every position.
    if (nome.empty()) return std::nullopt;
    RE2::Options opcoes;
    opcoes.set_case_sensitive(false);
    opcoes.set_log_errors(false);
    // The name is quoted, so a dot or a bracket in it is matched as itself and not as pattern
    // syntax.
    const RE2 re(platform::regex::quote(nome), opcoes);
    if (!re.ok()) return std::nullopt;
    codigo::Cercas cercas;
    std::size_t deslocamento = 0;
    while (deslocamento < corpo.size()) {
        const std::size_t quebra = corpo.find('\n', deslocamento);
        const std::size_t fim = quebra == std::string_view::npos ? corpo.size() : quebra;
        std::string_view linha = corpo.substr(deslocamento, fim - deslocamento);
        // Trimmed at the end alone, so the offsets within the line still hold for the body.
        if (linha.ends_with('\r')) linha.remove_suffix(1);
        // Read before passa sees the line and moves the state on, so that the line closing a fence
        // still counts as inside the block.
        const bool em_bloco = cercas.fence_char.has_value();
        // passa stands first because it has to see each line: were it skipped inside a block, the
        // fence's end would go unnoticed.
        if (!cercas.passa(linha) && !em_bloco) {
            if (const auto achada = mencao_na_linha(re, linha)) {
                return Mencao{deslocamento + achada->inicio, deslocamento + achada->fim};
            }
        }
        // Steps over the line feed. After a last line without one this lands past the end and
        // stops the loop.
        deslocamento = fim + 1;
    }
    return std::nullopt;
}

std::optional<std::string> linha_do_corpo(std::string_view corpo, std::size_t numero) {
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < numero; ++i) {
        const std::size_t quebra = corpo.find('\n', inicio);
        if (quebra == std::string_view::npos) return std::nullopt;
        inicio = quebra + 1;
    }
    // An empty remainder after the last line feed is no line.
    if (inicio >= corpo.size() && (numero > 0 || corpo.empty())) return std::nullopt;
    // On the last line the search finds nothing and the length becomes huge; substr cuts it to
    // what is left.
    std::string_view linha = corpo.substr(inicio, corpo.find('\n', inicio) - inicio);
    if (linha.ends_with('\r')) linha.remove_suffix(1);
    return std::string(uc::trim(linha));
}

}  // namespace ui_panels

namespace app {

namespace {

namespace uc = platform::unicode;
using Linha = ui_panels::Cache::LinhaInversa;

// Shared by the layout and by the rows' indexes into the tops; a row drawn taller or shorter than
// its constant would drift from its place.
constexpr float ALTURA_LINHA = 26;
constexpr float ALTURA_ROTULO = 30;
constexpr float ESPACO_APOS_LISTA = 14;
constexpr float ESPACO_APOS_PARAGRAFO = 4;
constexpr float ESPACO_APOS_MENCAO = 6;
constexpr float RECUO_CONTEXTO = 10;
constexpr float RECUO_BOTAO = 19;
// Further lines of the same source get no context row, though the count beside the source still
// includes them.
constexpr std::size_t MAX_CONTEXTO = 6;
constexpr float TOPO_SEM_FILTRO = 44;
// The filter field starts at 44 and is 26 high, so it ends at 70 and leaves a gap of 6.
constexpr float TOPO_COM_FILTRO = 76;
constexpr float TOPO_DAS_OUTRAS = 8;

constexpr std::string_view SEM_LINKS_INVERSOS = "Nenhum link inverso encontrado.";
constexpr std::string_view SEM_MENCOES = "Nenhuma menção encontrada.";
constexpr std::string_view SEM_SAIDAS = "Nenhum link de saída.";
constexpr std::string_view SEM_PROPRIEDADES = "Nenhuma propriedade encontrada.";
constexpr std::string_view MENCOES = "Menções não-vinculadas";
constexpr std::string_view VINCULAR = "Vincular primeira menção";

constexpr gui::Id ID_FILTRO = gui::Id::make("bl-filter-field");
constexpr gui::Id ID_ROLAGEM_INVERSOS = gui::Id::make("backlinks-scroll");
constexpr gui::Id ID_ROLAGEM_SAIDAS = gui::Id::make("outgoing-scroll");
constexpr gui::Id ID_ROLAGEM_PROPRIEDADES = gui::Id::make("properties-scroll");

std::string minusculas(std::string_view texto) {
    return uc::to_lower(texto);
}

// The tops of a label and `n` rows under it, or of the label and the empty paragraph.
std::vector<float> topos_da_lista(gui::Context& ctx, std::size_t n, std::string_view vazio,
                                  float largura) {
    // The tops have one entry more than the rows, the last being the full height. Two rows give 0,
    // 30, 56, 82; an empty list gives 0, 30 and 30 plus the paragraph's height.
    std::vector<float> topos{0, ALTURA_ROTULO};
    if (n == 0) {
        topos.push_back(ALTURA_ROTULO + ui_panels::altura_do_paragrafo(ctx, vazio, largura));
    }
    for (std::size_t i = 0; i < n; ++i) topos.push_back(topos.back() + ALTURA_LINHA);
    return topos;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The panel

namespace {

// Declared ahead because the dispatch below comes before the sections that define them.
void linha_inversa(App& app, gui::Ui& ui, const ui_panels::Cache::VistaInversa& vista,
                   const Linha& linha, const std::optional<std::string>& note);
void ui_all_properties(App& app, gui::Ui& ui);
void ui_backlinks(App& app, gui::Ui& ui, const std::optional<std::string>& note);
void ui_outgoing(App& app, gui::Ui& ui, const std::optional<std::string>& note);

}  // namespace

void App::ui_right_sidebar(gui::Ui& ui, gui::Rect area, const std::optional<std::string>& note) {
    gui::Ui corpo = ui.child_at(area, gui::Layout::top_down());
    // The tops are plain sums of row heights; spacing added between rows would push the drawing
    // away from them.
    corpo.style_mut().spacing.item_spacing.y = 0;
    switch (right_view) {
        case RightPanel::Backlinks:
            ui_backlinks(*this, corpo, note);
            break;
        case RightPanel::OutgoingLinks:
            ui_outgoing(*this, corpo, note);
            break;
        case RightPanel::Properties:
            ui_all_properties(*this, corpo);
            break;
        case RightPanel::Tags:
            panel_tags(corpo);
            break;
        case RightPanel::Outline:
            panel_outline(corpo, note);
            break;
        // The terminal is no body.
        case RightPanel::TerminalDock:
            break;
    }
}

// Has to agree with what backlinks_toolbar draws above the body: opening the filter moves the
// backlinks down from 44 to 76.
float App::right_body_top() const {
    if (right_view == RightPanel::Tags || right_view == RightPanel::Outline) {
        return tree_body_top();
    }
    if (right_view != RightPanel::Backlinks) return TOPO_DAS_OUTRAS;
    return session->panels->panel_cache.backlinks_filter_open ? TOPO_COM_FILTRO : TOPO_SEM_FILTRO;
}

// The flags changed here are read into the next view's key, so a button needs no other call to
// rebuild the rows.
void App::backlinks_toolbar(gui::Ui& ui, gui::Rect painel) {
    ui_panels::Cache& c = session->panels->panel_cache;
    struct Botao {
        std::string_view id;
        std::string_view dica;
        icons::Icon icone;
        // Points into the panel's cache, so one loop can flip whichever flag a button stands for.
        bool* flag;
    };
    const Botao botoes[] = {
        {"bl-collapse", "Recolher os resultados", icons::Icon::BulletList, &c.backlinks_collapsed},
        {"bl-context", "Mostrar o contexto", icons::Icon::ArrowUpDown, &c.backlinks_full_context},
        {"bl-sort", "Inverter a ordem", icons::Icon::SortUp, &c.backlinks_reversed},
        {"bl-filter", "Filtrar", icons::Icon::Search, &c.backlinks_filter_open},
    };
    const float meio = (painel.min.x + painel.max.x) / 2;
    for (std::size_t i = 0; i < std::size(botoes); ++i) {
        const Botao& b = botoes[i];
        // Centres lie 30 apart and balance around the middle: -45, -15, 15 and 45.
        const gui::Vec2 centro{meio - 45 + 30 * static_cast<float>(i), painel.min.y + 21};
        if (ui_chrome::icon_button(ui, palette, centro, b.icone, b.dica, {b.id}, *b.flag).clicked) {
            *b.flag = !*b.flag;
            // Cleared on opening and on closing, so a hidden filter cannot go on holding rows
            // back.
            if (b.flag == &c.backlinks_filter_open) c.backlinks_filter.clear();
        }
    }
    // Tested after the buttons, so the field appears in the same frame as the click that opens it.
    if (!c.backlinks_filter_open) return;
    // In a panel narrower than 24 the right edge would fall left of the left one; the maximum
    // keeps the width at zero instead.
    const float L = painel.min.x + 12, R = std::max(painel.max.x - 12, L);
    const gui::Rect campo{{L, painel.min.y + TOPO_SEM_FILTRO},
                          {R, painel.min.y + TOPO_SEM_FILTRO + 26}};
    gui::TextEditOptions opcoes;
    opcoes.hint = "Filtrar...";
    opcoes.margin = gui::Margin::symmetric(8, 4);
    opcoes.desired_width = campo.width();
    gui::Ui lugar = ui.child_at(campo, gui::Layout::top_down());
    gui::text_edit(lugar, ID_FILTRO, c.backlinks_filter, opcoes);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Backlinks

namespace {

// The list of `note` as of `versao`, asked again only when either moved; an answer equal to
// the kept one keeps its list, so that the views built on it keep their rows.
template <class T, class Ask>
std::shared_ptr<const std::vector<T>> lista_de(std::optional<ui_panels::Cache::Lista<T>>& memo,
                                               std::string_view note, std::uint64_t versao,
                                               Ask&& ask) {
    // The cheap path: with the same note and version the question is not asked again.
    if (memo && memo->path == note && memo->version == versao) return memo->list;
    std::vector<T> fresh = ask();
    // Compares contents, not just versions. If version 8 answers as version 7 did, the old pointer
    // stays and keys holding it still match, which is what saves the views from being rebuilt.
    if (!memo || memo->path != note || *memo->list != fresh) {
        memo = {
            {std::string(note), versao, std::make_shared<const std::vector<T>>(std::move(fresh))}};
    }
    // Moved on even when the list was kept, or the question would be asked again on each following
    // frame.
    memo->version = versao;
    return memo->list;
}

}  // namespace

std::shared_ptr<const std::vector<vault::Backlink>> App::cached_backlinks(std::string_view note) {
    // Without a vault the answer is an empty list rather than null, so callers may read it
    // unchecked.
    if (!vault) return std::make_shared<const std::vector<vault::Backlink>>();
    ui_panels::Cache& c = session->panels->panel_cache;
    return lista_de(c.backlinks_memo, note, vault->version(),
                    [&] { return c.backlinks_by_source.update(*vault, note); });
}

namespace {

// Works as cached_backlinks does, but is asked for only while the mentions are unfolded.
std::shared_ptr<const std::vector<vault::Mention>> cached_mentions(App& app,
                                                                   std::string_view note) {
    if (!app.vault) return std::make_shared<const std::vector<vault::Mention>>();
    ui_panels::Cache& c = app.session->panels->panel_cache;
    return lista_de(c.mentions_memo, note, app.vault->version(),
                    [&] { return c.mentions_by_source.update(*app.vault, note); });
}

using Contexto = ui_panels::Cache::Contexto;
using Vista = ui_panels::Cache::VistaInversa;

struct ContextoEmDia {
    Contexto& contexto;
    // Tells atualiza_fontes whether this source's rows have to be laid out again.
    bool novo;  // taken again just now
};

// A source's context lines, taken again only when its text or its first line numbers moved.
ContextoEmDia contexto_em_dia(ui_panels::Cache& c, const vault::Vault& v,
                              const vault::Backlink& b) {
    const vault::Doc* doc = v.doc(b.path);
    // A source that is gone takes zeros and an empty body, in which each of its lines comes out as
    // none.
    const std::uint64_t stamp = doc ? doc->stamp : 0, gen = doc ? doc->gen : 0;
    // Cut before the comparison, so a change beyond the first six line numbers does not retake the
    // context.
    const std::span<const std::size_t> numeros =
        std::span(b.lines).first(std::min(b.lines.size(), MAX_CONTEXTO));
    auto [it, fresh] = c.contextos.try_emplace(b.path);
    Contexto& kept = it->second;
    if (!fresh && kept.stamp == stamp && kept.gen == gen &&
        std::ranges::equal(kept.numeros, numeros)) {
        return {kept, false};
    }
    // Replacing the whole entry also drops its measured heights, which makes mede measure the new
    // text.
    kept = Contexto{stamp, gen, {numeros.begin(), numeros.end()}, {}};
    // Line numbers count within the body, so the front matter has to come off first.
    const std::string_view corpo = doc ? frontmatter::split(doc->text).body : std::string_view();
    // A missing line is kept as none instead of being left out, so that position k here still
    // matches b.lines[k].
    for (std::size_t n : numeros) kept.linhas.push_back(ui_panels::linha_do_corpo(corpo, n));
    return {kept, true};
}

// Measures once per width. The size check catches freshly taken lines, whose heights are still
// empty; a missing line gets 0 to keep the positions aligned.
void mede(gui::Context& ctx, Contexto& contexto, float largura) {
    if (contexto.largura == largura && contexto.alturas.size() == contexto.linhas.size()) return;
    contexto.largura = largura;
    contexto.alturas.clear();
    for (const std::optional<std::string>& texto : contexto.linhas) {
        contexto.alturas.push_back(texto ? ui_panels::altura_do_paragrafo(ctx, *texto, largura)
                                         : 0);
    }
}

// Two arrays in step: heights[i] belongs to row i. Going through junta keeps them the same length.
struct Linhas {
    std::vector<Linha> linhas;
    std::vector<float> alturas;
    void junta(Linha linha, float altura) {
        linhas.push_back(linha);
        alturas.push_back(altura);
    }
};

// Kept entry `e`'s rows: its source, then (unless collapsed, `contexto` null) each context line
// there is.
void junta_fonte(gui::Context& ctx, const ui_panels::Cache::ChaveInversa& chave, std::size_t e,
                 Contexto* contexto, Linhas& saida) {
    saida.junta({Linha::Fonte, e}, ALTURA_LINHA);
    if (!contexto) return;
    // Short context rows have a fixed height, so text is measured only when it is shown in full.
    if (chave.full_context) mede(ctx, *contexto, chave.largura);
    for (std::size_t k = 0; k < contexto->linhas.size(); ++k) {
        // Skips the row but not the number: the rows that follow keep their own k, which a click
        // uses to find the line.
        if (!contexto->linhas[k]) continue;
        if (chave.full_context) {
            // The height includes the gap that linha_inversa adds under the paragraph.
            saida.junta({Linha::ContextoPleno, e, k}, contexto->alturas[k] + ESPACO_APOS_PARAGRAFO);
        } else {
            saida.junta({Linha::Contexto, e, k}, ALTURA_LINHA);
        }
    }
}

// The filter must come in lower case, as vista_inversa makes it; the path's lowered form is kept
// for later calls. The whole path is searched, so "proj" keeps "Projetos/Lista.md" for its
// folder's sake.
bool contem(ui_panels::Cache& c, const std::string& path, std::string_view filtro) {
    if (filtro.empty()) return true;
    auto it = c.minusculos.find(path);
    if (it == c.minusculos.end()) it = c.minusculos.emplace(path, minusculas(path)).first;
    return it->second.find(filtro) != std::string::npos;
}

float altura_da_mencao(gui::Context& ctx, ui_panels::Cache& c, const std::string& linha,
                       float largura) {
    ui_panels::Cache::AlturasDeMencoes& memo = c.alturas_de_mencoes;
    // Heights hold for one width, so a resize empties the memo. It is keyed by the text, so equal
    // lines in different notes are measured once.
    if (memo.largura != largura) memo = {largura, {}};
    auto it = memo.por_texto.find(linha);
    if (it == memo.por_texto.end()) {
        it = memo.por_texto.emplace(linha, ui_panels::altura_do_paragrafo(ctx, linha, largura))
                 .first;
    }
    return it->second;
}

// The mentions' part of the view: its header and, while unfolded, the mentions the filter keeps.
void junta_mencoes(gui::Ui& ui, ui_panels::Cache& c, const ui_panels::Cache::ChaveInversa& chave,
                   Linhas& saida) {
    gui::Context& ctx = ui.ctx();
    // The gap and the header come even when the mentions are folded, since the header is what
    // unfolds them.
    saida.junta({Linha::Espaco}, ESPACO_APOS_LISTA);
    saida.junta({Linha::Cabecalho}, ALTURA_ROTULO);
    const auto& mentions = chave.mentions;
    // A null list means not asked for, an empty one means asked and none found; only the second
    // shows the message.
    if (mentions && mentions->empty()) {
        saida.junta({Linha::SemMencoes},
                    ui_panels::altura_do_paragrafo(ctx, SEM_MENCOES, chave.largura));
    }
    // Matches the button row plus the gap that linha_inversa draws below it.
    const float botao = ui.spacing().interact_size.y + ESPACO_APOS_MENCAO;
    for (std::size_t e = 0; mentions && e < mentions->size(); ++e) {
        const vault::Mention& m = (*mentions)[e];
        if (!contem(c, m.path, chave.filtro)) continue;
        saida.junta({Linha::Mencionante, e}, ALTURA_LINHA);
        for (std::size_t k = 0; k < m.lines.size(); ++k) {
            saida.junta({Linha::Mencao, e, k}, altura_da_mencao(ctx, c, m.lines[k], chave.largura));
        }
        saida.junta({Linha::Vincular, e}, botao);
    }
}

// Needs topos[desde] to be right already and works out what follows. From 0, the heights 30, 26,
// 26 give 0, 30, 56, 82.
void soma_topos(Vista& vista, std::size_t desde) {
    vista.topos.resize(vista.alturas.size() + 1);
    for (std::size_t i = desde; i < vista.alturas.size(); ++i) {
        vista.topos[i + 1] = vista.topos[i] + vista.alturas[i];
    }
}

// The memos of sources and paths no longer listed go once they outnumber the listed ones.
void varre(ui_panels::Cache& c, const Vista& vista) {
    // The allowance of twice the listed number plus 64 avoids sweeping on small changes: with 10
    // backlinks and no mentions the lowered paths may reach 84 before they are dropped.
    const std::size_t listados =
        vista.chave.backlinks->size() + (vista.chave.mentions ? vista.chave.mentions->size() : 0);
    if (c.minusculos.size() > 2 * listados + 64) c.minusculos.clear();
    // The last start marks where the mentions' part begins, so this counts the rows of that part.
    const std::size_t linhas = vista.linhas.size() - vista.inicios.back();
    if (c.alturas_de_mencoes.por_texto.size() > 2 * linhas + 64) c.alturas_de_mencoes = {};
    if (c.contextos.size() <= 2 * vista.kept.size() + 64) return;
    std::unordered_set<std::string_view> kept;
    for (std::size_t e = 0; e < vista.kept.size(); ++e) kept.insert(vista.entrada(e).path);
    // The context memos are thinned rather than cleared, because drawing looks up the lines of the
    // kept sources in them.
    std::erase_if(c.contextos, [&](const auto& par) { return !kept.contains(par.first); });
}

// The view for a new key. What the old view worked out from the parts of its key the new one
// shares (the kept entries, the mentions' rows) is taken over; each source's lines come from
// its memo.
Vista monta(gui::Ui& ui, ui_panels::Cache& c, const vault::Vault* v,
            ui_panels::Cache::ChaveInversa chave, std::uint64_t versao, const Vista* antiga) {
    Vista nova{.chave = std::move(chave), .versao = versao};
    // Refers to the key inside the new view, since the parameter has just been moved from.
    const ui_panels::Cache::ChaveInversa& k = nova.chave;
    // The lists are compared by pointer, which lista_de keeps stable while the contents are equal.
    const bool mesmas_entradas = antiga && antiga->chave.backlinks == k.backlinks &&
                                 antiga->chave.filtro == k.filtro &&
                                 antiga->chave.reversed == k.reversed;
    if (mesmas_entradas) {
        nova.kept = antiga->kept;
    } else {
        for (std::size_t i = 0; i < k.backlinks->size(); ++i) {
            // kept holds positions in the backlinks, not copies; a row's entry number is in turn a
            // position in kept.
            if (contem(c, (*k.backlinks)[i].path, k.filtro)) nova.kept.push_back(i);
        }
        if (k.reversed) std::reverse(nova.kept.begin(), nova.kept.end());
    }

    gui::Context& ctx = ui.ctx();
    Linhas saida;
    saida.junta({Linha::Rotulo}, ALTURA_ROTULO);
    if (nova.kept.empty()) {
        saida.junta({Linha::SemLinks},
                    ui_panels::altura_do_paragrafo(ctx, SEM_LINKS_INVERSOS, k.largura));
    }
    for (std::size_t e = 0; e < nova.kept.size(); ++e) {
        // Records where each source's rows begin, with one more entry after the loop for the end.
        // atualiza_fontes relies on that extra entry for the last source.
        nova.inicios.push_back(saida.linhas.size());
        Contexto* contexto =
            k.collapsed ? nullptr : &contexto_em_dia(c, *v, nova.entrada(e)).contexto;
        junta_fonte(ctx, k, e, contexto, saida);
    }
    nova.inicios.push_back(saida.linhas.size());
    // Width belongs to the condition because the mentions' heights depend on it. Folding or
    // unfolding shows up as a null list against a real one.
    const bool mesmas_mencoes = antiga && antiga->chave.mentions == k.mentions &&
                                antiga->chave.filtro == k.filtro &&
                                antiga->chave.largura == k.largura;
    if (mesmas_mencoes) {
        const auto de = static_cast<std::ptrdiff_t>(antiga->inicios.back());
        // Mention rows name positions in the mentions' list and not row numbers, so they can be
        // copied behind a different number of source rows unchanged.
        saida.linhas.insert(saida.linhas.end(), antiga->linhas.begin() + de, antiga->linhas.end());
        saida.alturas.insert(saida.alturas.end(), antiga->alturas.begin() + de,
                             antiga->alturas.end());
    } else {
        junta_mencoes(ui, c, k, saida);
    }
    nova.linhas = std::move(saida.linhas);
    nova.alturas = std::move(saida.alturas);
    soma_topos(nova, 0);
    varre(c, nova);
    return nova;
}

// Rows [de, ate) of `v` replaced by `novos`.
template <class T>
void troca(std::vector<T>& v, std::size_t de, std::size_t ate, const std::vector<T>& novos) {
    const auto inicio = v.begin() + static_cast<std::ptrdiff_t>(de);
    // With an equal count the values are overwritten in place; otherwise the old rows come out and
    // the new ones go in where they were, which moves the rows behind them.
    if (ate - de == novos.size()) {
        std::copy(novos.begin(), novos.end(), inicio);
        return;
    }
    v.insert(v.erase(inicio, v.begin() + static_cast<std::ptrdiff_t>(ate)), novos.begin(),
             novos.end());
}

// After a new version of the vault with the same lists: the sources whose text moved have
// their context lines taken again and their own rows laid out again; the tops move only from
// the first row whose height changed.
void atualiza_fontes(gui::Context& ctx, ui_panels::Cache& c, const vault::Vault* v, Vista& vista) {
    // Collapsed sources show no context, so a changed text alters no row.
    if (vista.chave.collapsed || !v) return;
    std::optional<std::size_t> desde;
    for (std::size_t e = 0; e < vista.kept.size(); ++e) {
        const ContextoEmDia em_dia = contexto_em_dia(c, *v, vista.entrada(e));
        if (!em_dia.novo) continue;
        Linhas saida;
        junta_fonte(ctx, vista.chave, e, &em_dia.contexto, saida);
        // Already corrected for the sources handled earlier in this loop, so it points into the
        // arrays as they now are.
        const std::size_t de = vista.inicios[e], ate = vista.inicios[e + 1];
        const bool mesmas_alturas =
            saida.linhas.size() == ate - de &&
            std::equal(saida.alturas.begin(), saida.alturas.end(),
                       vista.alturas.begin() + static_cast<std::ptrdiff_t>(de));
        // A change in the number of rows counts as a change of height, so the tops are resized as
        // well as summed again.
        if (!mesmas_alturas) desde = std::min(desde.value_or(de), de);
        // Replaced even when the heights are equal, since a row may now stand for another line of
        // the source.
        troca(vista.linhas, de, ate, saida.linhas);
        troca(vista.alturas, de, ate, saida.alturas);
        const std::size_t antes = ate - de, agora = saida.linhas.size();
        for (std::size_t f = e + 1; f < vista.inicios.size(); ++f) {
            // If a source goes from 4 rows to 6, the starts after it move by 2. Subtracting first
            // is fine for unsigned values, as a later start is at least as large as the rows
            // before it.
            vista.inicios[f] = vista.inicios[f] - antes + agora;
        }
    }
    if (desde) soma_topos(vista, *desde);
}

// Returns the view in the cache, brought up to date. A changed key builds a new one; an equal key
// with a new vault version refreshes the sources in place.
const Vista& vista_inversa(App& app, gui::Ui& ui, const std::optional<std::string>& note) {
    ui_panels::Cache& c = app.session->panels->panel_cache;
    ui_panels::Cache::ChaveInversa chave{
        .backlinks = note ? app.cached_backlinks(*note)
                          : std::make_shared<const std::vector<vault::Backlink>>(),
        .mentions = note && c.mentions_open ? cached_mentions(app, *note) : nullptr,
        .filtro = minusculas(c.backlinks_filter),
        .collapsed = c.backlinks_collapsed,
        .full_context = c.backlinks_full_context,
        .reversed = c.backlinks_reversed,
        .mentions_open = c.mentions_open,
        .com_nota = note.has_value(),
        .largura = ui.available_width()};
    const vault::Vault* v = app.vault ? &*app.vault : nullptr;
    const std::uint64_t versao = v ? v->version() : 0;
    std::optional<Vista>& vista = c.vista_inversa;
    if (vista && vista->chave == chave) {
        // Typing elsewhere leaves both lists as they were; only a source's own text can
        // change the lines its rows show.
        if (vista->versao != versao) atualiza_fontes(ui.ctx(), c, v, *vista);
        vista->versao = versao;
        return *vista;
    }
    // The old view stays in place while the new one borrows from it; the assignment replaces it
    // after monta has returned.
    vista = monta(ui, c, v, std::move(chave), versao, vista ? &*vista : nullptr);
    return *vista;
}

void ui_backlinks(App& app, gui::Ui& ui, const std::optional<std::string>& note) {
    // Nothing replaces the view within the frame: linking a mention changes only the vault,
    // which the next frame's keys see.
    const ui_panels::Cache::VistaInversa& vista = vista_inversa(app, ui, note);
    // Receives the tops worked out beforehand, so the rows outside the visible range cost no
    // drawing.
    gui::ScrollArea{.id_salt = ID_ROLAGEM_INVERSOS, .shrink_width = false}.show_rows(
        ui, vista.topos, [&](gui::Ui& dentro, std::size_t de, std::size_t ate) {
            for (std::size_t i = de; i < ate; ++i) {
                linha_inversa(app, dentro, vista, vista.linhas[i], note);
            }
        });
}

// Draws one row from its kind and positions. Each case has to fill the height its row was given in
// the layout, gaps included.
void linha_inversa(App& app, gui::Ui& ui, const ui_panels::Cache::VistaInversa& vista,
                   const Linha& linha, const std::optional<std::string>& note) {
    switch (linha.tipo) {
        case Linha::Rotulo:
            ui_panels::section_label(ui, "Menções vinculadas", vista.kept.size(), app.palette.text,
                                     app.palette.text_faint);
            break;
        case Linha::SemLinks:
            ui_panels::paragraph(ui, SEM_LINKS_INVERSOS, app.palette.text_faint);
            break;
        case Linha::Fonte: {
            const vault::Backlink& b = vista.entrada(linha.entrada);
            const gui::Response r =
                ui_panels::list_row(ui, app.palette, vault::stem(b.path), 0, app.palette.text,
                                    fmt::format("{}", b.lines.size()));
            gui::tooltip_on_hover(ui, r, b.path);
            if (r.clicked) app.actions.push_back(acoes::Open{b.path, false});
            break;
        }
        case Linha::Contexto:
        case Linha::ContextoPleno: {
            const vault::Backlink& b = vista.entrada(linha.entrada);
            const auto it = app.session->panels->panel_cache.contextos.find(b.path);
            if (it == app.session->panels->panel_cache.contextos.end()) break;
            // Rows are made only for lines that exist, so the text is there to read.
            const std::string& texto = *it->second.linhas[linha.item];
            if (linha.tipo == Linha::ContextoPleno) {
                ui_panels::paragraph(ui, texto, app.palette.text_muted);
                // In full context the text is shown without a click; in the short form below, a
                // click opens the source at that line.
                ui.add_space(ESPACO_APOS_PARAGRAFO);
            } else if (ui_panels::list_row(ui, app.palette, texto, RECUO_CONTEXTO,
                                           app.palette.text_muted, "")
                           .clicked) {
                app.actions.push_back(acoes::OpenAtLine{b.path, b.lines[linha.item]});
            }
            break;
        }
        case Linha::Espaco:
            ui.add_space(ESPACO_APOS_LISTA);
            break;
        case Linha::Cabecalho: {
            const gui::Response r = ui.allocate_response({ui.available_width(), ALTURA_ROTULO},
                                                         gui::Sense::clickable());
            const gui::GalleyRef g =
                gui::text_engine(ui.ctx()).layout(gui::LayoutJob::single_section(
                    std::string(MENCOES), gui::TextFormat::simple(theme::semi(13))));
            const float y = r.rect.center().y - g->rect().height() / 2;
            gui::text_engine(ui.ctx()).paint(ui.painter(), *g, {r.rect.min.x + 19, y},
                                             app.session->panels->panel_cache.mentions_open
                                                 ? app.palette.text
                                                 : app.palette.text_faint);
            // The flag is part of the key, so the rows appear or go when the next frame compares
            // it.
            if (r.clicked)
                app.session->panels->panel_cache.mentions_open =
                    !app.session->panels->panel_cache.mentions_open;
            break;
        }
        case Linha::SemMencoes:
            ui_panels::paragraph(ui, SEM_MENCOES, app.palette.text_faint);
            break;
        case Linha::Mencionante: {
            const vault::Mention& m = (*vista.chave.mentions)[linha.entrada];
            if (ui_panels::list_row(ui, app.palette, vault::stem(m.path), 0, app.palette.text,
                                    fmt::format("{}", m.lines.size()))
                    .clicked) {
                app.actions.push_back(acoes::Open{m.path, false});
            }
            break;
        }
        case Linha::Mencao:
            ui_panels::paragraph(ui, (*vista.chave.mentions)[linha.entrada].lines[linha.item],
                                 app.palette.text_muted);
            break;
        case Linha::Vincular: {
            const std::string fonte = (*vista.chave.mentions)[linha.entrada].path;
            ui.horizontal([&](gui::Ui& fila) {
                fila.add_space(RECUO_BOTAO);
                if (gui::small_button(fila, VINCULAR).clicked && note)
                    app.link_mention(fonte, *note);
            });
            ui.add_space(ESPACO_APOS_MENCAO);
            break;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Linking

namespace {

// The target a link from `de` to `nota` is written with: the name when it leads there from
// `de`, else the note's path without ".md"; none when neither may be written or leads there.
std::optional<std::string> alvo_do_link(const vault::Vault& v, std::string_view nota,
                                        std::string_view de) {
    // The short name is tried first. Resolving it from the linking note guards against another
    // note of the same name, to which the plain link would lead.
    const std::string nome(vault::stem(nota));
    if (vault::writable_in_wikilink(nome) && v.resolve(nome, de) == nota) return nome;
    std::string caminho(nota);
    // Drops the three characters of the suffix, so "Pessoas/Ana.md" becomes "Pessoas/Ana". It has
    // to lead back to the same note as well.
    if (caminho.ends_with(".md")) caminho.resize(caminho.size() - 3);
    if (vault::writable_in_wikilink(caminho) && v.resolve(caminho, de) == nota) return caminho;
    return std::nullopt;
}

}  // namespace

// Searches the mentioning note's present text anew instead of using the listed line, and changes
// the first mention that may be linked. With no mention, no usable target or a refused write, the
// note keeps its text and a toast says so.
void App::link_mention(std::string_view mentioning, std::string_view note) {
    if (!vault) return;
    const std::string nome(vault::stem(note));
    // A working copy to be edited. A note that cannot be read gives an empty text, in which no
    // mention is found.
    std::string texto(vault->text(mentioning).value_or(std::string_view()));
    const std::string_view corpo = frontmatter::split(texto).body;
    // The body is the tail of the text, so the difference in length is where it starts.
    const std::size_t inicio_do_corpo = texto.size() - corpo.size();
    const std::optional<ui_panels::Mencao> mencao = ui_panels::primeira_mencao(corpo, nome);
    const std::optional<std::string> alvo =
        mencao ? alvo_do_link(*vault, note, mentioning) : std::nullopt;
    if (!mencao || !alvo) {
        toast(std::string(ui_panels::NENHUMA_MENCAO_VINCULAVEL));
        return;
    }
    // Copied out before the replacement, which changes the text this view points into.
    const std::string achado(corpo.substr(mencao->inicio, mencao->fim - mencao->inicio));
    // The found spelling is kept as the link's label when it differs: "ana" for the note "Ana"
    // becomes [[Ana|ana]]. A target written as a path gets a label too, as in [[Pessoas/Ana|Ana]].
    const std::string link = *alvo == nome && achado == nome
                                 ? fmt::format("[[{}]]", nome)
                                 : fmt::format("[[{}|{}]]", *alvo, achado);
    // The mention's offsets count from the body's start. With 20 bytes before the body, a mention
    // at 8 is replaced at 28.
    texto.replace(inicio_do_corpo + mencao->inicio, mencao->fim - mencao->inicio, link);
    // The outcome holds a value when the write was refused, and that value is the message to show.
    if (vault::Outcome recusa = vault->set_text(mentioning, std::move(texto))) {
        toast(std::move(*recusa));
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Outgoing links

namespace {

const ui_panels::Cache::Saidas& saidas_da_nota(App& app, const std::optional<std::string>& note) {
    // Lives as long as the program, so a reference to it can be returned when there is no note to
    // read.
    static const ui_panels::Cache::Saidas NENHUMA;
    const vault::Doc* doc = app.vault && note ? app.vault->doc(*note) : nullptr;
    if (!doc) return NENHUMA;
    std::optional<ui_panels::Cache::Saidas>& saidas = app.session->panels->panel_cache.saidas;
    const std::uint64_t entradas = app.vault->entries_version();
    // The entry table's version is part of the check because a target may start or stop resolving
    // when other notes come and go, with this note's own text unchanged.
    if (saidas && saidas->path == *note && saidas->stamp == doc->stamp && saidas->gen == doc->gen &&
        saidas->entries == entradas) {
        return *saidas;
    }
    ui_panels::Cache::Saidas novas{*note, doc->stamp, doc->gen, entradas, true, {}};
    std::unordered_set<std::string_view> vistos;
    for (const vault::Link& link : doc->meta.links) {
        // Targets are listed once, in the order of their first use; empty ones are dropped. Two
        // different spellings that reach the same note stay two rows.
        if (link.target.empty() || !vistos.insert(link.target).second) continue;
        novas.links.emplace_back(link.target, app.vault->resolve(link.target, *note));
    }
    saidas = std::move(novas);
    return *saidas;
}

void ui_outgoing(App& app, gui::Ui& ui, const std::optional<std::string>& note) {
    // Holds its own copy for the frame, so the rows and their tops come from the same list
    // whatever happens to the cache.
    const ui_panels::Cache::Saidas saidas = saidas_da_nota(app, note);
    const std::vector<float> topos =
        topos_da_lista(ui.ctx(), saidas.links.size(), SEM_SAIDAS, ui.available_width());
    const std::string de = note.value_or(std::string());
    gui::ScrollArea{.id_salt = ID_ROLAGEM_SAIDAS, .shrink_width = false}.show_rows(
        ui, topos, [&](gui::Ui& dentro, std::size_t de_linha, std::size_t ate) {
            for (std::size_t i = de_linha; i < ate; ++i) {
                // Row 0 is the label, so the link of row i is at i - 1. With no links, the one row
                // after the label is the message.
                if (i == 0) {
                    ui_panels::section_label(dentro, "Links", saidas.links.size(), app.palette.text,
                                             app.palette.text_faint);
                    continue;
                }
                if (saidas.links.empty()) {
                    ui_panels::paragraph(dentro, SEM_SAIDAS, app.palette.text_faint);
                    continue;
                }
                const auto& [alvo, resolvido] = saidas.links[i - 1];
                const gui::Response r =
                    resolvido ? ui_panels::list_row(dentro, app.palette,
                                                    vault::display_name(*resolvido, false), 0,
                                                    app.palette.text, "")
                              : ui_panels::list_row(dentro, app.palette, alvo, 0,
                                                    app.palette.text_faint, "criar");
                gui::tooltip_on_hover(dentro, r, alvo);
                // Carries the written target and the note it came from, so the link is followed
                // from the same starting point that was used to resolve it.
                if (r.clicked) app.actions.push_back(acoes::OpenLink{alvo, de, false});
            }
        });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] All properties

const std::map<std::string, std::size_t, std::less<>>& App::contagem_de_propriedades() {
    static const std::map<std::string, std::size_t, std::less<>> NENHUMA;
    if (!vault) return NENHUMA;
    return session->panels->panel_cache.propriedades.update(*vault);
}

namespace {

void ui_all_properties(App& app, gui::Ui& ui) {
    const auto& contagem = app.contagem_de_propriedades();
    // The rows of an unchanged map are laid out once per width.
    const std::vector<float> topos =
        topos_da_lista(ui.ctx(), contagem.size(), SEM_PROPRIEDADES, ui.available_width());
    // A map cannot be indexed by row number, so pointers to its pairs are laid out in key order.
    // They stay good while the map is left unchanged.
    std::vector<const std::pair<const std::string, std::size_t>*> chaves;
    chaves.reserve(contagem.size());
    for (const auto& par : contagem) chaves.push_back(&par);
    gui::ScrollArea{.id_salt = ID_ROLAGEM_PROPRIEDADES, .shrink_width = false}.show_rows(
        ui, topos, [&](gui::Ui& dentro, std::size_t de, std::size_t ate) {
            for (std::size_t i = de; i < ate; ++i) {
                if (i == 0) {
                    ui_panels::section_label(dentro, "Todas as propriedades", contagem.size(),
                                             app.palette.text, app.palette.text_faint);
                } else if (chaves.empty()) {
                    ui_panels::paragraph(dentro, SEM_PROPRIEDADES, app.palette.text_faint);
                } else {
                    const auto& [chave, n] = *chaves[i - 1];
                    if (ui_panels::list_row(dentro, app.palette, chave, 0, app.palette.text_muted,
                                            fmt::format("{}", n))
                            .clicked) {
                        // The colon after the key makes the query aim at the property's line:
                        // "status" searches for line:(status:).
                        app.actions.push_back(acoes::ShowSearch{fmt::format("line:({}:)", chave)});
                    }
                }
            }
        });
}

}  // namespace

}  // namespace app
