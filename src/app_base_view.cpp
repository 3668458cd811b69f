/*
 * Turns a base file and the vault's notes into the sorted rows of a table, and writes the table's
 * edits back. The document goes through `ler`, its filter through `linhas_de`, and that list
 * through `ordem_de`; `linha_mostrada` then maps a row on screen to a note. `ordem_de` reads the
 * list kept by `linhas_de`, which must therefore have run first. The list's `numero` ties the two:
 * while it stays the same, the sorted indices still point at the same paths.
 */
#include "app_base_view.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "platform/unicode.h"
#include "ui_panels.h"
#include "vault_paths.h"

namespace app {

std::optional<base::Base> ler_base(std::string_view texto) {
    if (platform::unicode::trim(texto).empty()) return base::Base::defaults();
    return base::Base::parse(texto);
}

const std::optional<base::Base>& BaseView::ler(std::string_view path, const vault::Doc& doc) {
    // A refused parse is kept as well, as an empty `base`, so a file that cannot be read as a base
    // is not parsed again each frame.
    if (!leitura || leitura->path != path || leitura->gen != doc.gen ||
        leitura->stamp != doc.stamp) {
        leitura = Leitura{std::string(path), doc.gen, doc.stamp, ler_base(doc.text)};
    }
    return leitura->base;
}

namespace {

std::vector<std::string> notas_encontradas(const search::Memo::Hits& hits) {
    std::vector<std::string> paths;
    paths.reserve(hits.size());
    for (const auto& hit : hits) {
        // The search also covers documents that are not notes, such as the base file itself; they
        // are left out so that the rows match the unfiltered list.
        if (vault::extension_is(hit->path, "md")) paths.push_back(hit->path);
    }
    return paths;
}

}  // namespace

const BaseView::Linhas& BaseView::linhas_de(const vault::Vault& vault, std::string_view filter,
                                            search::Cache& dobras) {
    if (linhas && linhas->version == vault.version() && linhas->filter == filter) return *linhas;
    std::vector<std::string> paths =
        platform::unicode::trim(filter).empty()
            ? vault.markdown_files()
            : notas_encontradas(*memo.update(vault.docs(), filter, false, dobras));
    // The vault or the filter moved but the same notes came out, as when a longer filter still
    // finds them all. Keeping `numero` lets `ordem_de` keep its cells and order.
    if (linhas && linhas->paths == paths) {
        linhas->version = vault.version();
        linhas->filter = filter;
        return *linhas;
    }
    const std::uint64_t numero = linhas ? linhas->numero + 1 : 0;
    linhas = Linhas{vault.version(), std::string(filter), numero, std::move(paths)};
    return *linhas;
}

namespace {

std::uint64_t stamp_de(const vault::Vault& vault, std::string_view path) {
    const vault::Doc* doc = vault.doc(path);
    return doc ? doc->stamp : 0;
}

// A cell of the name or the folder is its path's alone: no edit can move it.
bool celula_do_caminho(std::string_view sort) {
    return sort == base::NAME_COLUMN || sort == base::FOLDER_COLUMN;
}

void ordenar(BaseView::Ordem& ordem, const std::vector<std::string>& paths) {
    ordem.crescente.resize(paths.size());
    std::iota(ordem.crescente.begin(), ordem.crescente.end(), 0u);
    std::ranges::sort(ordem.crescente, [&](std::uint32_t a, std::uint32_t b) {
        const std::strong_ordering pelas_celulas = ui_panels::natural(
            {ordem.celulas[a], ordem.minusculas[a]}, {ordem.celulas[b], ordem.minusculas[b]});
        // Equal cells fall back to the path. Without that, the sort, which is not stable, could
        // leave equal rows in an arbitrary order.
        if (pelas_celulas != 0) return pelas_celulas < 0;
        return paths[a] < paths[b];
    });
}

// Reads again the cells of the rows whose document changed (every row's with `todas`); true
// when one of them is not what it was.
bool atualizar_celulas(BaseView::Ordem& ordem, const vault::Vault& vault,
                       const std::vector<std::string>& paths, bool todas) {
    bool mudou = false;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::uint64_t stamp = stamp_de(vault, paths[i]);
        if (!todas && stamp == ordem.stamps[i]) continue;
        ordem.stamps[i] = stamp;
        std::string celula = base::cell(vault, paths[i], ordem.sort);
        // The stamp is already recorded above, so an edit that leaves this cell alone is not
        // looked at again, and calls for no new sort.
        if (celula == ordem.celulas[i]) continue;
        ordem.minusculas[i] = ui_panels::minusculas_naturais(celula);
        ordem.celulas[i] = std::move(celula);
        mudou = true;
    }
    return mudou;
}

}  // namespace

const BaseView::Ordem& BaseView::ordem_de(const vault::Vault& vault, std::string_view sort) {
    // Empty for the other columns, so the comparisons of `entries_version` below always match for
    // them.
    const std::optional<std::uint64_t> entries_version =
        sort == base::MODIFIED_COLUMN ? std::optional(vault.entries_version()) : std::nullopt;
    const std::vector<std::string>& paths = linhas->paths;
    // New rows or another column: the cells are kept by position in `paths`, so none of the old
    // ones can be trusted to match, and all are built again.
    if (!ordem || ordem->linhas != linhas->numero || ordem->sort != sort) {
        Ordem nova{.linhas = linhas->numero,
                   .sort = std::string(sort),
                   .version = vault.version(),
                   .entries_version = entries_version};
        nova.celulas.reserve(paths.size());
        nova.minusculas.reserve(paths.size());
        nova.stamps.reserve(paths.size());
        for (const std::string& path : paths) {
            nova.stamps.push_back(stamp_de(vault, path));
            nova.celulas.push_back(base::cell(vault, path, sort));
            nova.minusculas.push_back(ui_panels::minusculas_naturais(nova.celulas.back()));
        }
        ordenar(nova, paths);
        ordem = std::move(nova);
        return *ordem;
    }
    if (ordem->version == vault.version() && ordem->entries_version == entries_version) {
        return *ordem;
    }
    const bool todas = ordem->entries_version != entries_version;
    // For the name and folder columns the test stops at its first half, without comparing a single
    // stamp.
    if (!celula_do_caminho(sort) && atualizar_celulas(*ordem, vault, paths, todas)) {
        ordenar(*ordem, paths);
    }
    ordem->version = vault.version();
    ordem->entries_version = entries_version;
    return *ordem;
}

vault::Outcome BaseView::gravar(vault::Vault& vault, std::string_view path,
                                const base::Base& base) {
    // A list that was current before the write is marked current after it. With the vault going
    // from 41 to 42, one at 41 becomes 42, while one at 40 stays behind and is checked at its next
    // use.
    const std::uint64_t antes = vault.version();
    if (auto recusa = vault.set_text(path, base.serialize())) return recusa;
    if (linhas && linhas->version == antes) linhas->version = vault.version();
    if (ordem && ordem->version == antes) ordem->version = vault.version();
    return std::nullopt;
}

std::uint32_t linha_mostrada(const BaseView::Ordem& ordem, std::size_t i, bool descending) {
    // With five rows, descending row 0 reads position 4. `i` must be below the number of rows.
    return ordem.crescente[descending ? ordem.crescente.size() - 1 - i : i];
}

std::vector<std::string_view> colunas_oferecidas(
    const std::map<std::string, std::size_t, std::less<>>& propriedades) {
    std::vector<std::string_view> colunas;
    // The views point into the map's keys, so the result must not outlive the map.
    colunas.reserve(2 + propriedades.size());
    colunas.push_back(base::FOLDER_COLUMN);
    colunas.push_back(base::MODIFIED_COLUMN);
    for (const auto& [chave, contagem] : propriedades) colunas.push_back(chave);
    return colunas;
}

void marcar_coluna(std::vector<std::string>& columns, std::string_view nome, bool marcada) {
    if (marcada) {
        columns.emplace_back(nome);
    } else {
        std::erase(columns, nome);
    }
}

void clicar_no_cabecalho(base::Base& base, std::string_view coluna) {
    if (base.sort == coluna) {
        base.descending = !base.descending;
    } else {
        base.sort = coluna;
    }
}

std::string rotulo_do_cabecalho(const base::Base& base, std::string_view coluna) {
    std::string rotulo(coluna);
    if (base.sort == coluna) rotulo += base.descending ? " ↓" : " ↑";
    return rotulo;
}

PlantaDaBase planta_da_base(gui::Rect vista) {
    constexpr float MARGEM_X = 20, MARGEM_Y = 8;
    constexpr float ALTURA_DO_CABECALHO = 30, ALTURA_DA_CONTAGEM = 18;
    // A view of 800 by 600 at the origin gives a header from 8 to 38, the count from 46 to 64 and
    // the table from 68 to 592, all from 20 to 780 across. The `max` keeps a tiny view from
    // yielding inverted rectangles.
    const float L = vista.min.x + MARGEM_X, R = std::max(vista.max.x - MARGEM_X, L);
    const float T = vista.min.y + MARGEM_Y, B = std::max(vista.max.y - MARGEM_Y, T);
    const auto faixa = [&](float topo, float altura) {
        return gui::Rect{{L, std::min(topo, B)}, {R, std::min(topo + altura, B)}};
    };
    const gui::Rect cabecalho = faixa(T, ALTURA_DO_CABECALHO);
    const gui::Rect contagem = faixa(T + ALTURA_DO_CABECALHO + 8, ALTURA_DA_CONTAGEM);
    const float topo_da_tabela = std::min(contagem.max.y + 4, B);
    return {cabecalho, contagem, {{L, topo_da_tabela}, {R, B}}};
}

float largura_da_coluna(float largura, std::size_t colunas) {
    // The 40 is both side margins. A width of 1000 gives four columns 240 each; eight would get
    // 120, so they take 150 and run wider than the view.
    return std::max((largura - 40) / static_cast<float>(colunas), 150.0f);
}

std::string pasta_da_base(std::string_view path) {
    // "a/b/c.base" gives "a/b".
    const std::size_t barra = path.rfind('/');
    return barra == std::string_view::npos ? std::string() : std::string(path.substr(0, barra));
}

}  // namespace app
