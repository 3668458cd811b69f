// The source-mode margin: the state behind the change marks (which reference a note is compared
// with, the git services, the marks last received, the opening snapshots), the frame's upkeep of
// it, and App's painting of the line numbers, the marks and their tooltips beside the text.
#include <algorithm>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "app.h"
#include "gui/core/context.h"
#include "gui/text/text.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets_text.h"
#include "ui_note.h"
#include "vault_paths.h"

namespace ui_note {

namespace {

// Snapshot bases are told from commit bases by their top bit.
constexpr std::uint64_t BASE_DE_ABERTURA = std::uint64_t{1} << 63;

// The callback holds the context's repaint requests rather than a reference to the context, so a
// service can keep it and ask for a frame when an answer is ready.
alteracoes::Repintar repintar(gui::Context& ctx) {
    return [pedidos = ctx.repaint_requests()] { pedidos->at(0); };
}

// True for what lies inside the folder, not for the folder itself: with "notas", "notas/x.md"
// passes and "notas2/x.md" fails on the character after the prefix. The length test comes first so
// that this character exists.
bool sob(std::string_view path, std::string_view pasta) {
    return path.size() > pasta.size() && path.starts_with(pasta) && path[pasta.size()] == '/';
}

}  // namespace

// Nothing is started here. The two starters are kept, and consulta_mut and comparador call them
// when a service is first needed.
Margem::Margem(bool sem_marcas, alteracoes::IniciaConsulta inicia_consulta,
               alteracoes::IniciaComparador inicia_comparador)
    : desligado(sem_marcas),
      inicia_consulta_(std::move(inicia_consulta)),
      inicia_comparador_(std::move(inicia_comparador)) {}

// Answers whether the notes shown in the tabs changed. An equal version settles it at once;
// otherwise the paths are compared tab by tab, since the version can move without any path
// changing. A tab without a file counts as an empty path, so it keeps its position in the
// comparison.
bool NotasMostradas::acompanha(const app::TabList& tabs) {
    if (versao_ == tabs.version()) return false;
    versao_ = tabs.version();
    ++comparacoes_;
    const auto nota = [](const app::Tab& tab) {
        const auto* file = std::get_if<app::FileView>(&tab.view);
        return file ? std::string_view(file->path) : std::string_view();
    };
    if (por_aba_.size() == tabs.size() &&
        std::ranges::equal(tabs, por_aba_, {}, nota,
                           [](const std::string& s) { return std::string_view(s); })) {
        return false;
    }
    por_aba_.clear();
    por_aba_.reserve(tabs.size());
    distintas_.clear();
    // The set holds views into por_aba_, which is therefore filled completely before the second
    // loop; growing it meanwhile could leave the views dangling. Tabs with a.md, no file, b.md and
    // a.md again give a.md and b.md, in order of first appearance.
    std::unordered_set<std::string_view> vistas;
    for (const app::Tab& tab : tabs) por_aba_.emplace_back(nota(tab));
    for (const std::string& path : por_aba_) {
        if (!path.empty() && vistas.insert(path).second) distintas_.push_back(path);
    }
    return true;
}

// Called on every frame with a vault, so it returns early unless the shown notes, the vault's
// entries or texts, or the snapshots themselves have changed since the last full pass.
void Margem::acompanhar(const app::TabList& tabs, const vault::Vault& vault) {
    const bool mudaram = mostradas_.acompanha(tabs);
    if (!mudaram &&
        acompanhado_ == Acompanhado{vault.entries_version(), vault.last_gen(), revisao_}) {
        return;
    }
    // Pruning comes first because it frees room under the limits for the snapshots taken next.
    podar(vault.root(), mostradas_.distintas());
    for (const std::string& path : mostradas_.distintas()) {
        const vault::Doc* doc = vault.doc(path);
        if (doc && !doc->not_utf8 && vault::extension_is(path, "md")) {
            guardar_abertura(path, doc->text);
        }
    }
    // Read again at the end: podar and guardar_abertura raise revisao_, and keeping the earlier
    // value would make the next frame repeat the whole pass.
    acompanhado_ = Acompanhado{vault.entries_version(), vault.last_gen(), revisao_};
}

// Returns the margin to its state before any vault. The failure flags are cleared too, so a
// service that could not start gets another try. contador_ is not set back but raised, which keeps
// earlier base numbers from coming up again.
void Margem::limpar() {
    aberturas_.clear();
    ++revisao_;
    mostradas_ = {};
    acompanhado_.reset();
    total_ = 0;
    consulta_.reset();
    comparador_.reset();
    consulta_falhou_ = false;
    comparador_falhou_ = false;
    visto_.reset();
    zerar_comparacao();
}

// Raising contador_ gives the snapshots a new base number, so a result still on its way for the
// old one no longer matches any request.
void Margem::zerar_comparacao() {
    ++contador_;
    pedido_.reset();
    mostrado_.reset();
    referencia_.reset();
    linhas_.reset();
}

// The first text kept for a path stays its base; later calls for it change nothing. When the count
// or the total size would pass its limit, the new note goes without a snapshot and no older one is
// dropped for it.
void Margem::guardar_abertura(std::string_view path, std::string_view text) {
    if (aberturas_.contains(path) || aberturas_.size() >= MAX_ABERTURAS ||
        total_ + text.size() > LIMITE_DAS_ABERTURAS) {
        return;
    }
    aberturas_.emplace(std::string(path), std::string(text));
    ++revisao_;
    total_ += text.size();
    ++contador_;
}

// Drops the snapshots of notes no longer in a tab, together with what was asked or shown for them.
void Margem::podar(const std::filesystem::path& raiz, std::span<const std::string> mostrados) {
    const auto mostrado = [&](std::string_view path) {
        return std::ranges::find(mostrados, path) != mostrados.end();
    };
    for (auto it = aberturas_.begin(); it != aberturas_.end();) {
        if (mostrado(it->first)) {
            ++it;
            continue;
        }
        // The baseline service is told first, while the path can still be read from the entry
        // about to be erased.
        if (consulta_) consulta_->esquecer(raiz, it->first);
        it = aberturas_.erase(it);
        ++revisao_;
    }
    // A note's baseline entry counts its answers from 1 again once forgotten: what was shown or
    // asked for it must not pass for an answer of the new entry.
    if (pedido_ && !mostrado(pedido_->path)) pedido_.reset();
    if (mostrado_ && !mostrado(mostrado_->path)) mostrado_.reset();
    if (referencia_ && !mostrado(referencia_->path)) referencia_.reset();
    // Summed again from what is left, so the size limit in guardar_abertura counts the remaining
    // texts.
    total_ = 0;
    for (const auto& [path, text] : aberturas_) total_ += text.size();
}

// Follows the rename of a note or a folder. From "a" to "b", the key "a/x.md" becomes "b" plus
// "/x.md"; a key equal to the old name becomes the new one.
void Margem::remapear(std::string_view antigo, std::string_view novo) {
    // Entries are taken out first and put back after the loop. Inserting during the walk could
    // bring a renamed key up again when the new name lies under the old one.
    std::vector<std::pair<std::string, std::string>> movidas;
    for (auto it = aberturas_.begin(); it != aberturas_.end();) {
        if (it->first == antigo || sob(it->first, antigo)) {
            movidas.emplace_back(std::string(novo) + it->first.substr(antigo.size()),
                                 std::move(it->second));
            it = aberturas_.erase(it);
        } else {
            ++it;
        }
    }
    // A snapshot already kept under the new path is replaced by the one that moved there.
    for (auto& [path, text] : movidas) aberturas_.insert_or_assign(path, std::move(text));
    if (!movidas.empty()) ++revisao_;
    // The baseline service is dropped even when no snapshot moved, and starts again at the next
    // need. Clearing visto_ makes the note in source mode count as newly seen, so its reference is
    // asked for again.
    consulta_.reset();
    visto_.reset();
    zerar_comparacao();
}

// True just when the path or geracao differs from the last call, which lets margem_atualizar ask
// once instead of on each frame.
bool Margem::marcar_visto(std::string_view path) {
    Visto agora{std::string(path), geracao};
    if (visto_ == agora) return false;
    visto_ = std::move(agora);
    return true;
}

void Margem::pedir(gui::Context& ctx, const std::filesystem::path& raiz, std::string_view path) {
    if (desligado) return;
    if (alteracoes::Consulta* consulta = consulta_mut(ctx)) {
        consulta->pedir(raiz, path, geracao, true);
    }
}

// Starts the service at the first need. A failed start is remembered and gives null from then on,
// so it is not tried again on each frame; limpar clears that.
alteracoes::Consulta* Margem::consulta_mut(gui::Context& ctx) {
    if (!consulta_ && !consulta_falhou_) {
        auto iniciada = inicia_consulta_(repintar(ctx));
        if (iniciada) {
            consulta_ = std::move(*iniciada);
        } else {
            consulta_falhou_ = true;
        }
    }
    return consulta_.get();
}

alteracoes::Comparador* Margem::comparador(gui::Context& ctx) {
    if (!comparador_ && !comparador_falhou_) {
        auto iniciado = inicia_comparador_(repintar(ctx));
        if (iniciado) {
            comparador_ = std::move(*iniciado);
        } else {
            comparador_falhou_ = true;
        }
    }
    return comparador_.get();
}

// Counts the lines once for each path and version. The free function is named with its namespace
// because this method's name hides it.
std::size_t Margem::linhas(std::string_view path, std::uint64_t versao, std::string_view text) {
    if (!linhas_ || linhas_->path != path || linhas_->versao != versao) {
        linhas_ = Linhas{std::string(path), versao, ui_note::linhas(text)};
    }
    return linhas_->n;
}

// The base is not compared: marks of this text against an earlier base may still be shown while
// the new comparison runs. Marks of another version would sit on the wrong lines, so they are not
// given.
std::optional<Marcas> Margem::mostrado_do_texto(std::string_view path, std::uint64_t versao) const {
    if (mostrado_ && mostrado_->path == path && mostrado_->versao == versao) {
        return mostrado_->marcas;
    }
    return std::nullopt;
}

// Called while painting, so it does not wait: it picks the base, sends a comparison if this one
// has not been sent, takes a result if one is there, and otherwise returns the marks already held
// for this text, or none.
std::optional<Marcas> Margem::marcas(gui::Context& ctx, const std::filesystem::path& raiz,
                                     std::string_view path, std::uint64_t versao,
                                     std::string_view text) {
    const auto abertura = aberturas_.find(path);
    const bool com_abertura = abertura != aberturas_.end();
    // With contador_ at 5 the base is 5 plus the top bit, which cannot be mistaken for answer
    // number 5 of the baseline service.
    const std::uint64_t base_de_abertura = contador_ | BASE_DE_ABERTURA;

    // 1-2. The base.
    Base base;
    std::uint64_t versao_da_base = base_de_abertura;
    alteracoes::Consulta* consulta = desligado ? nullptr : consulta_mut(ctx);
    const std::string* commit = nullptr;
    if (!consulta) {
        if (!com_abertura) return mostrado_do_texto(path, versao);
        base = Base{Base::Tipo::Abertura, std::nullopt};
    } else {
        const std::uint64_t respostas = consulta->versao(raiz, path);
        const alteracoes::Referencia* resposta = consulta->ler(raiz, path);
        if (!resposta) {
            // While a request is pending no other is made, or each painted frame would add one.
            if (!consulta->pendente(raiz, path)) consulta->pedir(raiz, path, geracao, false);
            return mostrado_do_texto(path, versao);
        }
        // The answer is either the committed text, which becomes the base under its answer number,
        // or the reason there is none, which falls back to the snapshot and is kept for the
        // tooltip.
        if ((commit = std::get_if<std::string>(resposta))) {
            base = Base{Base::Tipo::Commit, std::nullopt};
            versao_da_base = respostas;
        } else {
            if (!com_abertura) return mostrado_do_texto(path, versao);
            base = Base{Base::Tipo::AberturaSemGit, std::get<alteracoes::Motivo>(*resposta)};
        }
    }

    // 3. The marks of this very text against this very base.
    if (mostrado_ && mostrado_->path == path && mostrado_->versao == versao &&
        mostrado_->base == versao_da_base) {
        return mostrado_->marcas;
    }

    // 4. The job, sent once.
    const Pedido job{std::string(path), versao, versao_da_base};
    if (pedido_ != job) {
        // The reference text is copied once for each base and then shared. Typing changes the
        // version but not the base, so further jobs reuse the same copy.
        if (!referencia_ || referencia_->path != path || referencia_->base != versao_da_base) {
            const std::string& texto = commit ? *commit : abertura->second;
            referencia_ = Referencia{std::string(path), versao_da_base,
                                     std::make_shared<const std::string>(texto)};
        }
        alteracoes::Comparador* comparador_ativo = comparador(ctx);
        if (!comparador_ativo ||
            !comparador_ativo->pedir({std::string(path), versao, versao_da_base},
                                     referencia_->texto,
                                     std::make_shared<const std::string>(text))) {
            // pedido_ is left as it was when the job could not be handed over, so the next frame
            // tries again.
            return mostrado_do_texto(path, versao);
        }
        pedido_ = job;
    }

    // 5. Its result, when it came.
    if (comparador_) {
        if (std::optional<alteracoes::Comparacao> feita = comparador_->ler()) {
            // The comparator may deliver the result of an earlier text; one whose path, version
            // and base are not those last asked for is thrown away. pedido_ is set at this point,
            // since it equals the job.
            const alteracoes::IdTrabalho esperado{pedido_->path, pedido_->versao, pedido_->base};
            if (feita->id == esperado) {
                mostrado_ = Mostrado{pedido_->path, versao, versao_da_base,
                                     Marcas{std::move(base), std::move(feita->diff)}};
            }
        }
    }
    return mostrado_do_texto(path, versao);
}

// [SECTION] Painting helpers

namespace {

// The first glyph's baseline below the top of the text, in the first row that has glyphs.
std::optional<float> primeira_base(const gui::Galley& galley) {
    // Rows without glyphs have no baseline to give, so an empty first line is passed over.
    for (const gui::Galley::Placed& placed : galley.paragraphs()) {
        for (const gui::Row& row : placed.paragraph->rows) {
            if (!row.glyphs.empty()) return placed.y + row.top + row.glyphs.front().baseline;
        }
    }
    return std::nullopt;
}

}  // namespace

// The baseline measured within its own row, unlike primeira_base, which counts from the top of the
// whole text. A text with no glyphs at all takes it from a "0" laid out in the number's font.
float desvio_de_base(gui::Context& ctx, const gui::Galley& galley, const gui::FontId& fonte) {
    for (const gui::Galley::Placed& placed : galley.paragraphs()) {
        for (const gui::Row& row : placed.paragraph->rows) {
            if (!row.glyphs.empty()) return row.glyphs.front().baseline;
        }
    }
    const gui::GalleyRef zero = gui::text_engine(ctx).layout(
        gui::LayoutJob::single_section("0", gui::TextFormat::simple(fonte)));
    return primeira_base(*zero).value_or(0);
}

// Puts the number on the same baseline as the text although its font is smaller: a text baseline
// at 115 and a number whose own lies 11 below its top give 104.
float topo_do_numero(float baseline, const gui::Galley& numero) {
    return baseline - primeira_base(numero).value_or(0);
}

std::string descreve_base(const Base& base, bool aproximado) {
    std::string texto;
    switch (base.tipo) {
        case Base::Tipo::Abertura:
            texto = "desde a abertura da nota";
            break;
        case Base::Tipo::Commit:
            texto = "comparado com o último commit";
            break;
        case Base::Tipo::AberturaSemGit:
            texto = fmt::format("desde a abertura da nota (Git não usado: {})",
                                base.motivo ? base.motivo->exibicao() : std::string());
            break;
    }
    if (aproximado) return fmt::format("{}; marcação aproximada (nota grande)", texto);
    return texto;
}

std::string texto_da_marca(bool modificada, const Base& base, bool aproximado) {
    return fmt::format("{}, {}", modificada ? "Linha modificada" : "Linha nova",
                       descreve_base(base, aproximado));
}

std::string texto_do_removido(std::size_t quantidade, const Base& base, bool aproximado) {
    return fmt::format("Trecho removido: {} {}, {}", quantidade,
                       quantidade == 1 ? "linha" : "linhas", descreve_base(base, aproximado));
}

// A removal takes precedence over the mark of the line, since its triangle sits on the line's
// edge. With a triangle at 200, a pointer at 204 gets the removal and one at 206 the line's own
// mark, if it has one.
std::optional<std::string> dica_da_margem(std::span<const Triangulo> triangulos, float y,
                                          std::optional<alteracoes::Marca> marca_da_linha,
                                          const Base& base, bool aproximado) {
    for (const Triangulo& t : triangulos) {
        if (std::abs(t.y - y) <= 5) return texto_do_removido(t.quantidade, base, aproximado);
    }
    if (marca_da_linha) {
        return texto_da_marca(*marca_da_linha == alteracoes::Marca::Modificada, base, aproximado);
    }
    return std::nullopt;
}

}  // namespace ui_note

namespace app {

namespace {

// Distances to the left of the text. The bar covers 7 to 4, the triangle 12 to 7, and the numbers
// end at 16, so the three stand side by side without overlapping.
constexpr float BARRA_ESQUERDA = 7, BARRA_DIREITA = 4;
constexpr float FIM_DO_NUMERO = 16;
constexpr float TRIANGULO_BASE = 12, TRIANGULO_PONTA = 7, TRIANGULO_MEIO = 4;
// More than half the triangle's height, so one whose centre is just outside the clip is still
// drawn while part of it shows.
constexpr float FOLGA_DO_TRIANGULO = 6;

}  // namespace

// Upkeep of the margin for the frame. The snapshots are brought up to date first; then a note
// newly seen in source mode has its reference asked for. Leaving source mode forgets the note, so
// coming back to it asks anew.
void App::margem_atualizar(gui::Context& ctx) {
    if (!vault) {
        margem.limpar();
        return;
    }
    margem.acompanhar(tabs, *vault);
    const std::optional<std::string> em_codigo = ui_note::nota_em_codigo(tabs, active, vault);
    if (!em_codigo) {
        margem.esquecer_visto();
    } else if (margem.marcar_visto(*em_codigo) && !margem.desligado) {
        margem.pedir(ctx, vault->root(), *em_codigo);
    }
}

// Needs an open vault. The marks belong to the document's stamp, or to 0 when the vault has no
// document at this path, while the text compared is the one laid out in the galley.
void App::pinta_margem(gui::Ui& ui, const gui::Galley& galley, gui::Vec2 origem,
                       std::string_view path, float gutter) {
    gui::Context& ctx = ui.ctx();
    const vault::Doc* doc = vault->doc(path);
    const std::optional<ui_note::Marcas> marcas =
        margem.marcas(ctx, vault->root(), path, doc ? doc->stamp : 0, galley.text());
    const alteracoes::Diff* diff = marcas ? marcas->diff.get() : nullptr;

    const gui::FontId fonte{0.9f * config.settings.font_size, gui::FontFamily::monospace()};
    const float b = ui_note::desvio_de_base(ctx, galley, fonte);
    const gui::Rect clip = ui.clip_rect();
    const gui::Painter painter = ui.painter();
    gui::TextEngine& texto = gui::text_engine(ctx);
    const std::optional<gui::Vec2> ponteiro = ctx.pointer().position;
    const float x0 = origem.x;
    // The paragraphs lie in one array, so the distance of a paragraph from the first gives its
    // line number without counting the rows skipped above the clip.
    const auto* primeiro = galley.paragraphs().data();

    std::optional<std::size_t> linha_sob_ponteiro;
    galley.for_each_row(
        clip.min.y - origem.y, clip.max.y - origem.y,
        [&](const gui::Galley::Placed& placed, const gui::RowRef& row) {
            const std::size_t linha = static_cast<std::size_t>(&placed - primeiro) + 1;
            const float topo = origem.y + row.top(), fundo = origem.y + row.bottom();
            // The bottom edge is left out, so a pointer on the border of two rows belongs to the
            // lower one.
            if (ponteiro && topo <= ponteiro->y && ponteiro->y < fundo) linha_sob_ponteiro = linha;
            if (diff && linha <= diff->marcas.size() && diff->marcas[linha - 1]) {
                const bool nova = *diff->marcas[linha - 1] == alteracoes::Marca::Adicionada;
                painter.rect_filled({{x0 - BARRA_ESQUERDA, topo}, {x0 - BARRA_DIREITA, fundo}}, {},
                                    nova ? palette.success : palette.accent);
            }
            // A wrapped line gets its bar on each visible row, drawn above, but its number just
            // beside the first.
            if (row.row != &placed.paragraph->rows.front()) return;
            const gui::GalleyRef numero = texto.layout(gui::LayoutJob::single_section(
                fmt::format("{}", linha), gui::TextFormat::simple(fonte, palette.text_faint)));
            // An empty row has no glyph to align with and uses the common baseline offset instead.
            const float baseline =
                topo + (row.row->glyphs.empty() ? b : row.row->glyphs.front().baseline);
            texto.paint(painter, *numero,
                        {x0 - FIM_DO_NUMERO - numero->rect().width(),
                         ui_note::topo_do_numero(baseline, *numero)},
                        palette.text_faint);
        });

    // With nothing marked or removed there is no triangle to draw and no tooltip to offer, so the
    // hover area is not set up either.
    if (!diff || (diff->remocoes.empty() && std::ranges::none_of(diff->marcas, [](const auto& m) {
                      return m.has_value();
                  }))) {
        return;
    }
    const auto& paragrafos = galley.paragraphs();
    std::vector<ui_note::Triangulo> triangulos;
    for (const alteracoes::Removido& r : diff->remocoes) {
        float y = origem.y + galley.rect().max.y;
        if (r.linha >= 1 && r.linha <= paragrafos.size()) {
            const gui::Galley::Placed& placed = paragrafos[r.linha - 1];
            y = origem.y + placed.y + placed.paragraph->rows.front().top;
        } else if (galley.row_count() > 0) {
            y = origem.y + galley.row(galley.row_count() - 1).bottom();
        }
        // Triangles outside the view are left out of the list as well, so the tooltip answers for
        // those drawn.
        if (y < clip.min.y - FOLGA_DO_TRIANGULO || y > clip.max.y + FOLGA_DO_TRIANGULO) continue;
        const gui::Vec2 pontos[] = {{x0 - TRIANGULO_BASE, y - TRIANGULO_MEIO},
                                    {x0 - TRIANGULO_BASE, y + TRIANGULO_MEIO},
                                    {x0 - TRIANGULO_PONTA, y}};
        painter.convex_polygon(pontos, palette.danger, {});
        triangulos.push_back({y, r.linha, r.quantidade});
    }

    // Limited to the visible part of the gutter and ended one unit before the text, so that it
    // does not lie over the text.
    const gui::Rect area{{std::max(x0 - gutter, clip.min.x), clip.min.y},
                         {std::min(x0 - 1, clip.max.x), clip.max.y}};
    const gui::Response resposta =
        ui.interact(area, gui::Id::make("margem").with(path), gui::Sense::hover());
    if (!ponteiro || !area.contains(*ponteiro)) return;
    std::optional<alteracoes::Marca> marca;
    if (linha_sob_ponteiro && *linha_sob_ponteiro <= diff->marcas.size()) {
        marca = diff->marcas[*linha_sob_ponteiro - 1];
    }
    // marcas holds a value here, since diff would otherwise be null and the method would have
    // returned above.
    if (auto dica = ui_note::dica_da_margem(triangulos, ponteiro->y, marca, marcas->base,
                                            diff->aproximado)) {
        gui::tooltip_on_hover(ui, resposta, gui::WidgetText(std::move(*dica)));
    }
}

}  // namespace app
