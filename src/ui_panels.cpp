/*
 * Draws the rows, text and name field of side panels, orders names as people read them, and turns
 * a table of entries into the tree's visible rows. Most drawing functions take a rectangle first
 * and then paint at positions worked out from it, so the paint calls do not move the layout. Both
 * forms of `natural` end in `compara`, one lower-casing while it reads and the other reading keys
 * made beforehand. `TreeCache` works in three stages, `agrupar`, `ordenar` and `percorrer`, each
 * using what the one before left, and `rows` picks the stages to run again. Its groups hold views
 * and pointers into the entry table, while the rows it returns own their paths.
 */
#include "ui_panels.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "frontmatter.h"
#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "gui/widgets/widgets.h"
#include "icons.h"
#include "platform/unicode.h"
#include "twemoji.h"
#include "vault_paths.h"

namespace ui_panels {

namespace {

constexpr float TAMANHO_NOME = 13;
constexpr float TAMANHO_DETALHE = 12;
// Where the rows' names start inside a panel.
constexpr float MARGEM_NOME = 19;
// Fixed, so that repeated calls of `clique_fora` name the same area.
constexpr gui::Id ID_FUNDO = gui::Id::make("ui_panels-backdrop");
constexpr gui::Color ESCURECIDO{0, 0, 0, 110};

gui::FontId proporcional(float tamanho) {
    return gui::FontId{tamanho, gui::FontFamily::proportional()};
}

// No width is passed, unlike in the layouts that wrap, so the caller has to leave room for the
// text; `list_row` does so through the 36 points that `faixa_do_nome` sets aside.
gui::GalleyRef uma_linha(gui::Context& ctx, std::string_view texto, const gui::FontId& fonte) {
    return gui::text_engine(ctx).layout(
        gui::LayoutJob::single_section(std::string(texto), gui::TextFormat::simple(fonte)));
}

// Paints one line with its point `pivot` (0 to 1 on each axis) at `ancora`.
void pinta_linha(const gui::Ui& ui, const gui::Galley& galley, gui::Vec2 ancora, gui::Vec2 pivot,
                 gui::Color cor) {
    const gui::Vec2 size = galley.rect().size();
    gui::text_engine(ui.ctx()).paint(
        ui.painter(), galley, {ancora.x - size.x * pivot.x, ancora.y - size.y * pivot.y}, cor);
}

}  // namespace

gui::Response section_label(gui::Ui& ui, std::string_view rotulo, std::size_t contagem,
                            gui::Color cor_rotulo, gui::Color cor_contagem) {
    const gui::Response r =
        ui.allocate_response({ui.available_width(), 30}, gui::Sense::clickable());
    const float meio = r.rect.center().y;
    pinta_linha(ui, *uma_linha(ui.ctx(), rotulo, theme::semi(TAMANHO_NOME)),
                {r.rect.min.x + MARGEM_NOME, meio}, {0, 0.5f}, cor_rotulo);
    pinta_linha(ui, *uma_linha(ui.ctx(), fmt::format("{}", contagem), proporcional(12)),
                {r.rect.max.x - MARGEM_NOME, meio}, {1, 0.5f}, cor_contagem);
    return r;
}

FaixaDoNome faixa_do_nome(gui::Rect linha, float recuo, bool com_detalhe, float borda_visivel) {
    // The 9 points match the inset of `list_row`'s hover box, so the two must change together. For
    // a row from 0 to 200 with a detail and no indent, the inner edge is 191, the limit 155, the
    // start 19 and the width 136.
    const float direita_interna = linha.max.x - 9;
    const float inicio = linha.min.x + MARGEM_NOME + recuo;
    const float limite = std::min(direita_interna - (com_detalhe ? 36.0f : 4.0f), borda_visivel);
    // The floor keeps the width positive even when the limit falls left of the start, so `limite -
    // inicio` and `largura` can differ.
    return {inicio, limite, std::max(limite - inicio, 10.0f)};
}

gui::Response list_row(gui::Ui& ui, const theme::Palette& palette, std::string_view nome,
                       float recuo, gui::Color cor_nome, std::string_view detalhe) {
    const gui::Response r =
        ui.allocate_response({ui.available_width(), 26}, gui::Sense::clickable());
    const gui::Rect interno{{r.rect.min.x + 9, r.rect.min.y + 0.5f},
                            {r.rect.max.x - 9, r.rect.max.y - 0.5f}};
    // Painted before the name and the detail, which would otherwise lie under the tint.
    if (r.hovered) ui.painter().rect_filled(interno, gui::Rounding::same(6), palette.hover_tint);
    const FaixaDoNome faixa = faixa_do_nome(r.rect, recuo, !detalhe.empty(), ui.clip_rect().max.x);
    const twemoji::Nome mostrado =
        twemoji::nome(ui.ctx(), nome, proporcional(TAMANHO_NOME), cor_nome, faixa.largura);
    // The name may be laid out wider than its room, because of the 10-point floor, so the clip is
    // what really stops it. In a row 30 wide with a detail the limit is -15; the `max` then gives
    // a clip from 9 to 9, empty rather than inverted.
    const gui::Painter recortado = ui.painter().with_clip(
        {{interno.min.x, r.rect.min.y}, {std::max(faixa.limite, interno.min.x), r.rect.max.y}});
    twemoji::pinta_nome(recortado, ui.ctx(), mostrado, {gui::Align::Min, gui::Align::Center},
                        {faixa.inicio, r.rect.center().y}, cor_nome, TAMANHO_NOME);
    if (!detalhe.empty()) {
        // Ends 8 points inside the inner edge, which leaves 28 of the 36 reserved points for the
        // detail before it meets the name's limit.
        pinta_linha(ui, *uma_linha(ui.ctx(), detalhe, proporcional(TAMANHO_DETALHE)),
                    {interno.max.x - 8, r.rect.center().y}, {1, 0.5f}, palette.text_faint);
    }
    return r;
}

void paragraph(gui::Ui& ui, std::string_view texto, gui::Color cor) {
    ui.horizontal_top([&](gui::Ui& linha) {
        linha.add_space(MARGEM_NOME);
        // The nested column makes each wrapped line start at the indent, not just the first one.
        linha.vertical([&](gui::Ui& bloco) {
            bloco.set_width(bloco.available_width() - 14);
            gui::label(bloco, gui::WidgetText(texto).with_size(TAMANHO_NOME).with_color(cor),
                       {.wrap = true});
        });
    });
}

float altura_do_paragrafo(gui::Context& ctx, std::string_view texto, float largura) {
    // Repeats the widths `paragraph` uses, 19 at the left and 14 at the right, and must follow
    // them or the measured height will not match what is drawn. A region 250 wide wraps at 217;
    // one narrower than 33 gives 0 instead of a negative width.
    const float bloco = std::max(largura - MARGEM_NOME - 14, 0.0f);
    return gui::text_engine(ctx)
        .layout(gui::LayoutJob::single_section(
            std::string(texto), gui::TextFormat::simple(proporcional(TAMANHO_NOME)), bloco))
        ->rect()
        .height();
}

gui::TextEditOutput campo_nome(gui::Ui& ui, gui::Rect rect, gui::Id id, std::string& texto,
                               bool tomar_foco, gui::Color cor) {
    gui::Context& ctx = ui.ctx();
    // The selection is stored under the field's id before `text_edit` runs below, so this same
    // call already finds it. Passing true on later frames would select the whole text again while
    // the user types.
    if (tomar_foco) {
        gui::TextEditState estado =
            gui::TextEditState::load(ctx, id).value_or(gui::TextEditState{});
        // The end is counted in characters, not bytes: "ação" has 4 characters in 6 bytes.
        estado.cursor = gui::CursorRange::select(0, gui::char_count(texto));
        estado.store(ctx, id);
        ctx.request_focus(id);
    }
    // The marks of the text the field laid out last, which is the one it draws.
    struct Marcado {
        const gui::Galley* galley = nullptr;
        std::vector<twemoji::Marca> marcas;
    };
    // Shared between this function and the layouter, so that what the callback writes can be read
    // here after `text_edit` returns, even if the options hold a copy of the callback.
    auto marcado = std::make_shared<Marcado>();
    gui::TextEditOptions opcoes;
    opcoes.layouter = [&ctx, cor, marcado](std::string_view t, float largura) {
        gui::LayoutJob job = gui::LayoutJob::single_section(
            std::string(t), gui::TextFormat::simple(proporcional(TAMANHO_NOME), cor), largura);
        // Taken before the layout, since the job is moved into it on the next line.
        std::vector<twemoji::Marca> marcas = twemoji::marca_job(job);
        gui::GalleyRef galley = gui::text_engine(ctx).layout(std::move(job));
        *marcado = {galley.get(), std::move(marcas)};
        // Ownership goes to the field with this reference; `marcado` keeps a bare pointer that is
        // compared later but not dereferenced.
        return galley;
    };
    opcoes.font = proporcional(TAMANHO_NOME);
    opcoes.text_color = cor;
    opcoes.margin = gui::Margin::same(0);
    opcoes.desired_width = rect.width();
    opcoes.frame = false;
    // The field draws its line from its top; the boxes around it are taller than a line.
    const float meia_linha = uma_linha(ctx, "Ag", proporcional(TAMANHO_NOME))->rect().height() / 2;
    const float meio = rect.center().y;
    // The child is one line high and centred on `rect`: with a 16-point line in a 26-point box it
    // starts 5 points down. The height is measured from a fixed sample, so it does not depend on
    // what is typed, and an empty field has it too.
    gui::Ui area = ui.child_at({{rect.min.x, meio - meia_linha}, {rect.max.x, meio + meia_linha}},
                               gui::Layout::top_down());
    gui::TextEditOutput out = gui::text_edit(area, id, texto, opcoes);
    // Marks fit just the layout they were made with. If the field returns another galley, or none,
    // they are skipped, since their positions would belong to a different text.
    if (out.galley && out.galley.get() == marcado->galley) {
        twemoji::pinta_marcas(area.painter(), ctx, *out.galley, out.galley_pos.x, out.galley_pos.y,
                              marcado->marcas, TAMANHO_NOME);
    }
    return out;
}

bool clique_fora(gui::Context& ctx) {
    bool clicado = false;
    const gui::Rect tela = ctx.screen();
    gui::show_area(ctx, ID_FUNDO,
                   {.order = gui::Order::Middle,
                    .position = tela.min,
                    .size = tela.size(),
                    .keep_inside_screen = false},
                   [&](gui::Ui& ui) {
                       // Covers the whole screen, so a press that nothing above takes lands here.
                       // The result leaves the callback through `clicado`, captured by reference.
                       const gui::Response r = ui.allocate_rect(tela, gui::Sense::clickable());
                       ui.painter().rect_filled(tela, {}, ESCURECIDO);
                       clicado = r.clicked;
                   });
    return clicado;
}

gui::Response linha_cor(gui::Ui& ui, const theme::Palette& palette, std::string_view rotulo,
                        std::optional<folder_colors::Cor> ponto, bool marcada, bool habilitada) {
    return ui.scope([&](gui::Ui& linha) {
        // Must come before the button is made, so that the button itself is created disabled.
        if (!habilitada) linha.disable();
        // The button has an empty label: it supplies the background, the selected look and the
        // response, while the dot, the label and the check are painted over it at positions of
        // their own.
        const gui::Response r = gui::button(
            linha, "", {.selected = marcada, .min_size = {linha.available_width(), 24}});
        const float meio = r.rect.center().y;
        float x = r.rect.min.x + 10;
        if (ponto) {
            // The dot spans 9 to 19 points from the button's left edge and the label follows at
            // 28; without a dot the label starts at 10.
            linha.painter().circle_filled({x + 4, meio}, 5,
                                          gui::Color::rgb(ponto->r, ponto->g, ponto->b));
            x += 18;
        }
        pinta_linha(linha, *uma_linha(linha.ctx(), rotulo, proporcional(TAMANHO_NOME)), {x, meio},
                    {0, 0.5f}, habilitada ? palette.text : palette.text_faint);
        if (marcada) {
            icons::paint(linha.painter(), r.rect.max.x - 12, meio, 13, icons::Icon::Check,
                         palette.text);
        }
        return r;
    });
}

bool pointer_acima(const gui::Ui& ui, gui::Rect linha) {
    const std::optional<gui::Vec2> ponteiro = ui.ctx().pointer().hover;
    // The exact middle counts as below: for a row from 100 to 126, a pointer at 112.9 gives true
    // and one at 113 gives false.
    return ponteiro && ponteiro->y < (linha.min.y + linha.max.y) / 2;
}

void linha_de_queda(const gui::Ui& ui, gui::Rect linha, bool antes, gui::Color cor) {
    const float y = antes ? linha.min.y : linha.max.y;
    ui.painter().line_segment({linha.min.x, y}, {linha.max.x, y}, {.width = 2, .color = cor});
}

namespace {

// A name read as lower-cased characters, one at a time. One character may lower-case into two
// (U+0130 into "i" and a combining dot), so a small queue holds what is left of the last one.
class Minusculas {
public:
    explicit Minusculas(std::string_view texto) : texto_(texto) {}

    // Fills the queue first, because an empty queue may just mean that the next character has not
    // been decoded yet; only a queue still empty after that is the end.
    bool acabou() {
        encher();
        return inicio_ == fim_;
    }
    // Only when not `acabou()`.
    char32_t proximo() {
        encher();
        return fila_[inicio_];
    }
    // Steps past the queued character without decoding, so `acabou`, `proximo` or `digito` must
    // have been called since the last step. Two steps in a row could run past the queue, and the
    // next fill would forget the second one.
    void avancar() { ++inicio_; }
    bool digito() { return !acabou() && proximo() >= U'0' && proximo() <= U'9'; }

private:
    void encher() {
        // Does nothing while a character is still queued, which lets the calls above be repeated
        // without losing text. At the end of the text the queue stays empty.
        if (inicio_ < fim_ || pos_ >= texto_.size()) return;
        const platform::unicode::Decoded lido = platform::unicode::decode_at(texto_, pos_);
        pos_ += static_cast<std::size_t>(lido.length);
        inicio_ = 0;
        // Handled apart because `simple_lower` gives one character and this one needs two.
        if (lido.value == U'\u0130') {
            fila_[0] = U'i';
            fila_[1] = U'\u0307';
            fim_ = 2;
        } else {
            fila_[0] = platform::unicode::simple_lower(lido.value);
            fim_ = 1;
        }
    }

    std::string_view texto_;
    std::size_t pos_ = 0;
    char32_t fila_[2]{};
    std::size_t inicio_ = 0, fim_ = 0;
};

// A name already lower-cased, read the same way.
class Lidos {
public:
    // Offers the same calls as `Minusculas`, so `compara` and `ler_numero` work with either. The
    // text is viewed, not copied, and must outlive the reader.
    explicit Lidos(std::u32string_view texto) : texto_(texto) {}

    bool acabou() const { return pos_ == texto_.size(); }
    char32_t proximo() const { return texto_[pos_]; }
    void avancar() { ++pos_; }
    bool digito() const { return !acabou() && proximo() >= U'0' && proximo() <= U'9'; }

private:
    std::u32string_view texto_;
    std::size_t pos_ = 0;
};

// The compiler's 128-bit integer, an extension the language does not name.
__extension__ typedef unsigned __int128 Numero;

// The value of the run of ASCII digits ahead, held at the largest value rather than wrapping.
template <class Fluxo>
Numero ler_numero(Fluxo& nome) {
    // All bits set, the largest value the type holds. Any run of up to 38 digits fits below it.
    constexpr Numero MAXIMO = ~Numero{0};
    Numero valor = 0;
    while (nome.digito()) {
        const auto digito = static_cast<Numero>(nome.proximo() - U'0');
        // The test is rearranged so that it cannot overflow itself: `valor * 10 + digito` fits
        // exactly when `valor` is at most `(MAXIMO - digito) / 10`. Once held at the maximum the
        // value stays there, and the remaining digits are still consumed.
        valor = valor > (MAXIMO - digito) / 10 ? MAXIMO : valor * 10 + digito;
        nome.avancar();
    }
    return valor;
}

// The natural order's walk over the lower-cased characters of `a` and `b`, however read.
template <class Fluxo>
std::strong_ordering compara(Fluxo x, Fluxo y, std::string_view a, std::string_view b) {
    while (true) {
        const bool fim_x = x.acabou(), fim_y = y.acabou();
        // Everything read was equal, yet the names may differ in case or leading zeros, so the
        // original bytes decide. The result is equal only for identical bytes.
        if (fim_x && fim_y) return a.compare(b) <=> 0;
        // A name that is the beginning of the other sorts first: "nota" comes before "nota 2".
        if (fim_x) return std::strong_ordering::less;
        if (fim_y) return std::strong_ordering::greater;
        // Numbers are compared only when both sides stand at a digit; a digit against a letter
        // falls through to the comparison of characters.
        if (x.digito() && y.digito()) {
            // Reading moves both readers past their whole runs, so equal numbers go on to the next
            // turn without another step. For "img2" and "img12" the letters match, then 2 against
            // 12 decides.
            const Numero nx = ler_numero(x), ny = ler_numero(y);
            if (nx < ny) return std::strong_ordering::less;
            if (nx > ny) return std::strong_ordering::greater;
            continue;
        }
        const char32_t cx = x.proximo(), cy = y.proximo();
        if (cx != cy) return cx <=> cy;
        x.avancar();
        y.avancar();
    }
}

}  // namespace

std::strong_ordering natural(std::string_view a, std::string_view b) {
    return compara(Minusculas(a), Minusculas(b), a, b);
}

std::u32string minusculas_naturais(std::string_view nome) {
    std::u32string lidos;
    // Digits are kept as characters, not values, so the comparison still reads the runs itself.
    // The key can have more characters than the name, as U+0130 adds two.
    for (Minusculas m(nome); !m.acabou(); m.avancar()) lidos.push_back(m.proximo());
    return lidos;
}

std::strong_ordering natural(ChaveNatural a, ChaveNatural b) {
    // Each `minusculas` must come from `minusculas_naturais` of the same `nome`, or the walk and
    // the final byte comparison would speak of different names.
    return compara(Lidos(a.minusculas), Lidos(b.minusculas), a.nome, b.nome);
}

// ---------------------------------------------------------------------------------------------
// The tree's rows

namespace {

std::string_view pai_de(std::string_view path) {
    // "a/b/c" gives "a/b", a view into the same text; a path without a slash gives the empty view,
    // which is the root's key in `grupos_`.
    const std::size_t barra = path.rfind('/');
    return barra == std::string_view::npos ? std::string_view() : path.substr(0, barra);
}

}  // namespace

// The name a child sorts by: a folder's own name, a file's shown name (a note without ".md").
TreeCache::Filho TreeCache::filho(std::string_view path, const vault::Entry& entry) {
    const std::string_view pai = pai_de(path);
    // At the root there is no slash to skip, and `pai.size() + 1` would drop the first letter. For
    // "a/b" the parent has one character, so the name starts at 2.
    const std::string_view nome = entry.is_dir ? (pai.empty() ? path : path.substr(pai.size() + 1))
                                               : vault::display_name(path, false);
    return {path, nome, &entry};
}

OrdemArvore ordem_do_workspace(std::uint64_t codigo) {
    constexpr auto ULTIMA = OrdemArvore::CriadoAntigo;
    // Limited while still 64 bits wide: cast first to the enum's 8 bits, a code of 256 would turn
    // into 0 and name the first order instead of the last.
    return OrdemArvore(std::min(codigo, std::uint64_t(ULTIMA)));
}

bool TreeCache::vem_antes(const Ordenando& a, const Ordenando& b, OrdemArvore sort) {
    const auto por_nome = [&](bool invertido) {
        const std::strong_ordering ordem =
            natural({a.filho.nome, a.chave}, {b.filho.nome, b.chave});
        // Reversing asks for greater instead of negating less, so that equal names answer false
        // both ways, as a sort's comparison must.
        return invertido ? ordem > 0 : ordem < 0;
    };
    const vault::Entry& ea = *a.filho.entry;
    const vault::Entry& eb = *b.filho.entry;
    using enum OrdemArvore;
    if (ea.is_dir != eb.is_dir) return ea.is_dir;
    // Folders go by name in the time modes too; their times are not consulted.
    if (ea.is_dir) return por_nome(sort == NomeZA);
    switch (sort) {
        case NomeZA:
            return por_nome(true);
        case ModificadoNovo:
            return ea.modified > eb.modified;
        case ModificadoAntigo:
            return ea.modified < eb.modified;
        case CriadoNovo:
            return ea.created > eb.created;
        case CriadoAntigo:
            return ea.created < eb.created;
        case NomeAZ:
        default:  // a value no order has sorts as the first
            return por_nome(false);
    }
}

void TreeCache::agrupar(const vault::EntryMap& entries, std::uint64_t versao) {
    grupos_.clear();
    // The table's byte order within each group, which the stable sort keeps for equal times.
    for (const auto& [path, entry] : entries) grupos_[pai_de(path)].push_back(filho(path, entry));
    versao_ = versao;
    // The groups were just rebuilt unsorted, so the old mode no longer describes them; clearing it
    // makes `rows` sort again even if the mode asked for is the same.
    sort_.reset();
}

void TreeCache::ordenar(OrdemArvore sort) {
    std::vector<Ordenando> ordenando;
    for (auto& [pai, filhos] : grupos_) {
        ordenando.clear();
        ordenando.reserve(filhos.size());
        // Each name is lower-cased once here, not once per comparison. The key lives beside its
        // child, so it moves with it during the sort.
        for (const Filho& f : filhos) ordenando.push_back({f, minusculas_naturais(f.nome)});
        std::ranges::stable_sort(ordenando, [sort](const Ordenando& a, const Ordenando& b) {
            return vem_antes(a, b, sort);
        });
        for (std::size_t i = 0; i < filhos.size(); ++i) filhos[i] = ordenando[i].filho;
    }
    sort_ = sort;
}

void TreeCache::percorrer(const std::set<std::string>& expanded) {
    struct Pendente {
        const Filho* filho;
        std::size_t depth;
    };
    std::vector<Pendente> pilha;
    const auto empilhar = [&](std::string_view pai, std::size_t depth) {
        const auto grupo = grupos_.find(pai);
        // A folder without children has no group, so an expanded empty folder simply adds no rows.
        if (grupo == grupos_.end()) return;
        // Pushed backwards because the stack gives back the last one first. With "a" expanded,
        // holding "a/x", and "b" at the root, the stack takes b then a; a is popped, a/x goes on
        // top of b, and the rows come out as a, a/x, b.
        for (auto it = grupo->second.rbegin(); it != grupo->second.rend(); ++it) {
            pilha.push_back({&*it, depth});
        }
    };
    rows_.clear();
    empilhar("", 0);
    while (!pilha.empty()) {
        const Pendente atual = pilha.back();
        pilha.pop_back();
        const bool pasta = atual.filho->entry->is_dir;
        rows_.push_back({std::string(atual.filho->path), atual.depth, pasta});
        // Uses the string the row already owns, as a lookup in a `std::set<std::string>` needs
        // one. A closed folder's children are not pushed, which hides everything below it even if
        // folders down there are expanded.
        if (pasta && expanded.contains(rows_.back().path)) {
            empilhar(atual.filho->path, atual.depth + 1);
        }
    }
    expanded_ = expanded;
}

const std::vector<TreeRow>& TreeCache::rows(const vault::EntryMap& entries, std::uint64_t versao,
                                            const std::set<std::string>& expanded,
                                            OrdemArvore sort) {
    // Both optionals start empty and so differ from any value, which makes the first call run all
    // three stages.
    const bool novos_grupos = versao_ != versao;
    if (novos_grupos) agrupar(entries, versao);
    // Must be read after `agrupar`, which clears `sort_`; read earlier, it could miss that new
    // groups need sorting.
    const bool nova_ordem = sort_ != sort;
    if (nova_ordem) ordenar(sort);
    if (novos_grupos || nova_ordem || expanded_ != expanded) percorrer(expanded);
    // The reference is to the cache's own rows, which a later call may rebuild.
    return rows_;
}

std::vector<TreeRow> tree_rows(const vault::EntryMap& entries,
                               const std::set<std::string>& expanded, OrdemArvore sort) {
    TreeCache cache;
    // Version 0 is as good as any here: a new cache has no version yet, so it builds everything
    // from `entries`.
    return cache.rows(entries, 0, expanded, sort);
}

float recuo_do_nome(std::size_t depth, bool is_dir) {
    // At depth 2 a file's name starts at 36 + 34 = 70 and a folder's at 92.
    return 36 + 17 * static_cast<float>(depth) + (is_dir ? 22.0f : 0.0f);
}

float x_da_guia(std::size_t nivel) {
    // The 17 points per level must equal those in `recuo_do_nome`, or the guides drift away from
    // the names as the tree deepens. Level 1 runs at 40.5.
    return 23.5f + 17 * static_cast<float>(nivel);
}

// ---------------------------------------------------------------------------------------------
// Renaming in place

std::expected<std::optional<std::string>, std::string> novo_caminho_renomear(
    std::string_view path, std::string_view digitado, bool manter_extensao) {
    const std::string_view nome = platform::unicode::trim(digitado);
    // Compared before the name is checked, so leaving a name as it was is no change even if
    // `valid_name` would refuse it.
    if (nome == vault::display_name(path, manter_extensao)) return std::nullopt;
    if (std::optional<std::string> recusa = vault::valid_name(nome)) {
        return std::unexpected(std::move(*recusa));
    }
    std::string novo(nome);
    // Added after the check, so `valid_name` sees the name as typed, without the extension.
    if (!manter_extensao && vault::extension(path) == "md") novo += ".md";
    return vault::join(vault::parent(path), novo);
}

// ---------------------------------------------------------------------------------------------
// The search's rows

std::string resumo_da_busca(const search::Memo::Hits& hits) {
    std::size_t resultados = 0;
    // A hit with 0 matches counts as 1, so hits of 0 and 3 matches make 4 results in 2 files.
    for (const auto& hit : hits) resultados += std::max<std::size_t>(hit->matches, 1);
    return fmt::format("{} resultado(s) em {} arquivo(s)", resultados, hits.size());
}

std::uint64_t linha_no_corpo(std::string_view texto, std::uint64_t linha) {
    const frontmatter::Split partes = frontmatter::split(texto);
    // Relies on the body being the tail of the text: what is left after taking off its length is
    // the front matter.
    const std::string_view antes = texto.substr(0, texto.size() - partes.body.size());
    const auto quebras = static_cast<std::uint64_t>(std::ranges::count(antes, '\n'));
    return linha >= quebras ? linha - quebras : 0;
}

}  // namespace ui_panels
