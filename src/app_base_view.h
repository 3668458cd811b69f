// The base table view's state and its plain parts: the base read from its file, the notes its
// filter finds and their order by its sort column, each kept by what it depends on, so that an
// unchanged frame neither parses, nor searches, nor sorts; and the edits the view's header,
// columns menu and column headers make to a base. It lives and dies with the vault's session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base.h"
#include "gui/core/geometry.h"
#include "search.h"
#include "vault.h"

namespace app {

inline constexpr std::string_view BASE_NAO_EDITAVEL =
    "Este arquivo não é texto UTF-8 (ou é grande demais) e não pode ser editado como base.";
inline constexpr std::string_view BASE_DE_OUTRO_FORMATO =
    "Esta base usa um formato que o Vellumark não edita. O arquivo não será alterado.";

// The base a file's text holds: a blank text is the default base (a new, empty file); a text
// `Base::parse` refuses is none, and the view then shows it and never writes it.
std::optional<base::Base> ler_base(std::string_view texto);

struct BaseView {
    // The reading of the document shown last, by its path, generation and stamp.
    struct Leitura {
        std::string path;
        std::uint64_t gen = 0;
        std::uint64_t stamp = 0;
        std::optional<base::Base> base;
    };
    // The notes a filter finds, as of the vault's version; `numero` is new with every list that
    // differs from the one before, so that the order knows which list it sorted.
    struct Linhas {
        std::uint64_t version = 0;
        std::string filter;
        std::uint64_t numero = 0;
        std::vector<std::string> paths;
    };
    // The rows' indices in ascending order of their cells in `sort`, equal cells by path; a
    // descending table reads it backwards. Each row's cell is kept with its lower-cased form and
    // the stamp of the document it was read from: after an edit only the cells of documents that
    // changed are read again, and the rows are sorted again only when one of those cells moved.
    // The cells of "modificado" come from the entry table, all read again when its version moves.
    struct Ordem {
        std::uint64_t linhas = 0;  // `Linhas::numero`
        std::string sort;
        std::uint64_t version = 0;  // the vault's, when the cells were last brought up to date
        std::optional<std::uint64_t> entries_version;
        std::vector<std::string> celulas;
        std::vector<std::u32string> minusculas;
        std::vector<std::uint64_t> stamps;
        std::vector<std::uint32_t> crescente;
    };

    std::optional<Leitura> leitura;
    std::optional<Linhas> linhas;
    std::optional<Ordem> ordem;
    // The filter's outcome in each document, over the search panel's lower-cased forms.
    search::Memo memo;

    // The base the document of `path` holds, parsed again only when the document changed.
    const std::optional<base::Base>& ler(std::string_view path, const vault::Doc& doc);
    // The notes `filter` finds (every note when it is blank), searched again only when the
    // vault's version or the filter moved, and then only in the documents that changed.
    const Linhas& linhas_de(const vault::Vault& vault, std::string_view filter,
                            search::Cache& dobras);
    // The order of the rows `linhas_de` gave last, by `sort`; each row's cell is computed once
    // per sort, and again only when its document or, for "modificado", the entry table moved.
    const Ordem& ordem_de(const vault::Vault& vault, std::string_view sort);
    // Writes `base` as the text of `path`; the vault's refusal, when it refuses. A base is no
    // note, so the rows searched just before the write are the rows after it too: a header
    // click sorts without searching, and ticking a column recomputes nothing.
    vault::Outcome gravar(vault::Vault& vault, std::string_view path, const base::Base& base);
};

// Row `i` of the table as shown, `descending` or not: its index into `Linhas::paths`.
std::uint32_t linha_mostrada(const BaseView::Ordem& ordem, std::size_t i, bool descending);

// ---- Where the view's parts lie

// The view's rectangle inset by 20 points left and right and 8 top and bottom holds, top to
// bottom: the header row, 8 points of space, the count of results, 4 points, the table. The
// table's header and each of its rows are 30 points high.
struct PlantaDaBase {
    gui::Rect cabecalho;
    gui::Rect contagem;
    gui::Rect tabela;
};
inline constexpr float ALTURA_DA_LINHA_DA_BASE = 30;
PlantaDaBase planta_da_base(gui::Rect vista);
// Every column's width in a view `largura` wide showing `colunas` of them.
float largura_da_coluna(float largura, std::size_t colunas);

// ---- The edits a frame makes

// The columns menu's boxes, in order: "pasta", "modificado", then every property key of the
// vault in its sorted order (a key that is also "pasta" or "modificado" comes twice).
std::vector<std::string_view> colunas_oferecidas(
    const std::map<std::string, std::size_t, std::less<>>& propriedades);
// Ticking appends `nome` at the end; unticking removes every occurrence of it.
void marcar_coluna(std::vector<std::string>& columns, std::string_view nome, bool marcada);
// A click on a column header: the sort column flips the direction, another becomes the sort
// column in the same direction.
void clicar_no_cabecalho(base::Base& base, std::string_view coluna);
// The column's name, with " ↑" or " ↓" on the sort column.
std::string rotulo_do_cabecalho(const base::Base& base, std::string_view coluna);
// Where "Nova nota" creates: the base's folder, the empty text at the vault's root.
std::string pasta_da_base(std::string_view path);

}  // namespace app
