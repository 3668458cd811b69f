// The side panels' small pieces, shared by the file tree, the search and favourites panels, the
// right panel's views and the base tables: the widgets their rows are drawn with, the natural
// order of names, the file tree's visible rows, renaming in place, and where a dragged row would
// drop. Each widget takes its room from the current layout, paints, and hands back the
// interaction for the caller to act on; only the name field keeps state, the toolkit's, under
// the caller's id.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "favoritos.h"
#include "folder_colors.h"
#include "gui/core/color.h"
#include "gui/core/context.h"
#include "gui/core/geometry.h"
#include "gui/widgets/text_edit.h"
#include "search.h"
#include "theme.h"
#include "vault.h"
#include "vault_memos.h"

namespace gui {
class Ui;
}

namespace ui_panels {

// A section's header: its label at the left, its count at the right, 30 points high across the
// region; clicking it is the caller's (folding the section).
gui::Response section_label(gui::Ui& ui, std::string_view rotulo, std::size_t contagem,
                            gui::Color cor_rotulo, gui::Color cor_contagem);

// Where a list row's name may go: from `inicio`, up to `limite`, `largura` wide.
struct FaixaDoNome {
    float inicio = 0;
    float limite = 0;
    float largura = 0;
};
// A row's name starts 19 points in past the indent and stops short of the detail (36 points)
// or of the row's end (4), and of the visible edge; even a very narrow panel leaves it 10.
FaixaDoNome faixa_do_nome(gui::Rect linha, float recuo, bool com_detalhe, float borda_visivel);

// A hoverable row 26 points high: a name (cut with an ellipsis) and an optional faint detail
// at the right, such as a count.
gui::Response list_row(gui::Ui& ui, const theme::Palette& palette, std::string_view nome,
                       float recuo, gui::Color cor_nome, std::string_view detalhe);

// Text wrapped at the panel's width, in from its left edge like the rows' names.
void paragraph(gui::Ui& ui, std::string_view texto, gui::Color cor);
// The height `paragraph` takes for the text in a region `largura` wide.
float altura_do_paragrafo(gui::Context& ctx, std::string_view texto, float largura);

// A one-line field without frame or margin across `rect`, its line centred in `rect`'s height
// (the caller draws any outline around `rect`), editing `texto` in place, emoji shown in colour.
// With `tomar_foco` (the first frame of an edit only) it takes the keyboard with the whole text
// selected; the caller decides what losing the focus means, Escape being `ended_by`.
gui::TextEditOutput campo_nome(gui::Ui& ui, gui::Rect rect, gui::Id id, std::string& texto,
                               bool tomar_foco, gui::Color cor);

// A dimmed backdrop over the whole window, below popups and dialogs: true in the frame it is
// clicked, that is, a click outside what is shown after it.
bool clique_fora(gui::Context& ctx);

// A menu line with an optional colour dot and a check mark when `marcada`; disabled lines show
// their label faint.
gui::Response linha_cor(gui::Ui& ui, const theme::Palette& palette, std::string_view rotulo,
                        std::optional<folder_colors::Cor> ponto, bool marcada, bool habilitada);

// Whether the pointer's latest position lies above the row's middle, so a drop goes before the
// row; false when the pointer's position is not known (it left the window): after the row.
bool pointer_acima(const gui::Ui& ui, gui::Rect linha);
// Where the dragged row would land: a line 2 points wide across the row, along its top edge
// before it, else along its bottom edge.
void linha_de_queda(const gui::Ui& ui, gui::Rect linha, bool antes, gui::Color cor);

// Names compared as people read them: letters without regard to case, runs of digits by their
// value ("img2" before "img12"), and the bytes as the last word, so the order is total ("File"
// before "file", "a01" before "a1").
std::strong_ordering natural(std::string_view a, std::string_view b);

// The characters `natural` walks in a name, lower-cased once, so that sorting many names (the
// file tree's, a base's cells) does not lower-case both sides of every comparison.
std::u32string minusculas_naturais(std::string_view nome);
// A name with its `minusculas_naturais`, both viewed: whoever sorts keeps the texts.
struct ChaveNatural {
    std::string_view nome;
    std::u32string_view minusculas;
};
// `natural(a.nome, b.nome)`: the same order, the bytes still the last word.
std::strong_ordering natural(ChaveNatural a, ChaveNatural b);

// One visible row of the file tree.
struct TreeRow {
    std::string path;
    std::size_t depth = 0;  // 0 at the vault root
    bool is_dir = false;
    bool operator==(const TreeRow&) const = default;
};

// The file tree's orders, by their codes in the workspace file.
enum class OrdemArvore : std::uint8_t {
    NomeAZ = 0,
    NomeZA = 1,
    ModificadoNovo = 2,
    ModificadoAntigo = 3,
    CriadoNovo = 4,
    CriadoAntigo = 5,
};
// The order a workspace's code names; a code past the last is the last.
OrdemArvore ordem_do_workspace(std::uint64_t codigo);

// The rows the tree shows, in order: each folder's children with folders first (by name,
// reversed only in `NomeZA`), then its files by the mode (a note by its name without ".md"),
// equal times in path order; the children of a folder only when it and every folder above it are
// expanded.
std::vector<TreeRow> tree_rows(const vault::EntryMap& entries,
                               const std::set<std::string>& expanded, OrdemArvore sort);

// `tree_rows` kept from frame to frame: the children grouped by folder with their names
// lower-cased once, for as long as the table's version stays; sorted again only when the mode
// changes; walked again only when the expanded folders change too. An unchanged frame costs a
// comparison of the expanded sets.
class TreeCache {
public:
    // `versao` must move whenever `entries` changes (`Vault::entries_version`).
    const std::vector<TreeRow>& rows(const vault::EntryMap& entries, std::uint64_t versao,
                                     const std::set<std::string>& expanded, OrdemArvore sort);

private:
    struct Filho {
        std::string_view path;
        std::string_view nome;  // what it sorts by
        const vault::Entry* entry;
    };
    // A child while its group is sorted, with `nome` lower-cased as the natural order reads it:
    // made for the sort and let go after it, since a vault's every entry has a child.
    struct Ordenando {
        Filho filho;
        std::u32string chave;
    };
    static Filho filho(std::string_view path, const vault::Entry& entry);
    static bool vem_antes(const Ordenando& a, const Ordenando& b, OrdemArvore sort);
    void agrupar(const vault::EntryMap& entries, std::uint64_t versao);
    void ordenar(OrdemArvore sort);
    void percorrer(const std::set<std::string>& expanded);

    std::optional<std::uint64_t> versao_;
    std::optional<OrdemArvore> sort_;
    std::set<std::string> expanded_;
    // Views into the table of `versao_`.
    std::unordered_map<std::string_view, std::vector<Filho>> grupos_;
    std::vector<TreeRow> rows_;
};

// Where a tree row's name starts, from the row's left edge: past the chevron and the icon of a
// folder, 17 points further in per level; and where the guide of level `i` runs.
float recuo_do_nome(std::size_t depth, bool is_dir);
float x_da_guia(std::size_t nivel);

// What a tree row carries while it is dragged: the entry's vault path, shared while the toolkit
// holds copies of it.
struct DraggedPath {
    std::shared_ptr<const std::string> path;
};

// The path an entry gets from the name typed for it: an error message for a name the vault
// refuses, none when nothing changes (the shown name again, spaces around it ignored). A note's
// field shows it without ".md", so ".md" is added again; `manter_extensao` (folders) keeps the
// typed name exactly.
std::expected<std::optional<std::string>, std::string> novo_caminho_renomear(
    std::string_view path, std::string_view digitado, bool manter_extensao);

// ---- The favourites list

// What a favourites row carries while it is dragged: a favourite (its vault path) or a group
// (its name).
struct ArrastoFavorito {
    struct Item {
        std::string caminho;
    };
    struct Grupo {
        std::string nome;
    };
    std::variant<Item, Grupo> arrastado;
};

// One row of the favourites list, every one 26 points high: a favourite (`item` of group
// `grupo`, or of the loose list when `grupo` is `SOLTOS`), a group's header, the "Grupo vazio"
// line of an expanded empty group, or the name field of a group being created.
struct LinhaFavorito {
    static constexpr std::size_t SOLTOS = static_cast<std::size_t>(-1);
    enum Tipo : std::uint8_t { Item, Grupo, Vazio, Campo } tipo = Item;
    std::size_t grupo = SOLTOS;
    std::size_t item = 0;
    bool operator==(const LinhaFavorito&) const = default;
};
inline constexpr float ALTURA_FAVORITO = 26;

// The rows in order: the loose favourites, then each group's header followed, unless it is
// collapsed, by its favourites or by "Grupo vazio"; the new group's field last when `campo`.
std::vector<LinhaFavorito> linhas_dos_favoritos(const favoritos::Favoritos& favs, bool campo);

// The favourites as a frame began and their rows, kept until the favourites' version or the
// presence of the new group's field changes; shared, so that what draws holds them whole.
struct ListaFavoritos {
    std::optional<std::uint64_t> versao;
    bool campo = false;
    std::shared_ptr<const favoritos::Favoritos> favs;
    std::shared_ptr<const std::vector<LinhaFavorito>> linhas;
};

// Where a favourite dropped on the row of `alvo` (in `grupo`, none for the loose list) goes:
// that list, before `alvo` when `antes`, else before the favourite after it there, or at the
// end when it is the last (or its group is gone).
favoritos::Destino destino_da_queda(const favoritos::Favoritos& favs, std::string_view alvo,
                                    const std::optional<std::string>& grupo, bool antes);
// The move of the group `arrastado` dropped on the header of `alvo`: before it when `antes`,
// else before the group after it, or to the end; none for a group dropped on itself.
std::optional<favoritos::Op> queda_de_grupo(const favoritos::Favoritos& favs,
                                            std::string_view arrastado, std::string_view alvo,
                                            bool antes);
// The lines of a favourite's "Mover para grupo", in order: the loose list (none) when the
// favourite is in a group, then every group but its own, by name; empty exactly when there are
// no groups.
std::vector<std::optional<std::string>> destinos_do_menu(const favoritos::Favoritos& favs,
                                                         const std::optional<std::string>& grupo);

// ---- What the panels keep between frames

// The side panels' memos, held by the application and made anew when a vault opens.
struct Cache {
    // The search panel's results for the query exactly as typed, its case flag and the vault's
    // version they were searched at; shared, so a frame keeps drawing them while a new search
    // replaces them.
    struct Busca {
        std::string query;
        bool case_sensitive = false;
        std::uint64_t version = 0;
        std::shared_ptr<const search::Memo::Hits> hits;
    };
    // One row of the results: the header, the space below it, a file, one of its lines, or the
    // closing paragraph.
    struct Linha {
        enum Tipo { Resumo, Espaco, Arquivo, Trecho, Fim } tipo = Resumo;
        std::size_t arquivo = 0;
        std::size_t trecho = 0;
    };
    // The results' rows and where each begins, for one list of results at one width.
    struct Linhas {
        std::shared_ptr<const search::Memo::Hits> hits;
        float largura = 0;
        std::string resumo;
        std::vector<Linha> linhas;
        std::vector<float> topos{0};
    };
    std::optional<Busca> busca;
    std::optional<Linhas> linhas;
    search::Memo memo;     // each document's outcome for the last query
    search::Cache dobras;  // each document's lower-cased forms

    // The backlinks view's toolbar and filter.
    std::string backlinks_filter;
    bool backlinks_filter_open = false;
    bool backlinks_collapsed = false;
    bool backlinks_full_context = false;
    bool backlinks_reversed = false;
    bool mentions_open = false;

    // One note's backlinks or mentions as of the vault's version; shared, so that callers keep
    // a list for the frame while a later version replaces it.
    template <class T>
    struct Lista {
        std::string path;
        std::uint64_t version = 0;
        std::shared_ptr<const std::vector<T>> list;
    };
    std::optional<Lista<vault::Backlink>> backlinks_memo;
    std::optional<Lista<vault::Mention>> mentions_memo;
    // What the lists are asked of: kept by the vault's journal, document by document.
    vault::BacklinksMemo backlinks_by_source;
    vault::MentionsMemo mentions_by_source;

    // The trimmed body lines a backlink's first link lines name (none past the body's end), as
    // of the source's text at `stamp`, and, once the full context has shown them, the heights
    // of their paragraphs at `largura`.
    struct Contexto {
        std::uint64_t stamp = 0;
        std::uint64_t gen = 0;
        std::vector<std::size_t> numeros;
        std::vector<std::optional<std::string>> linhas;
        float largura = -1;
        std::vector<float> alturas;
    };
    std::unordered_map<std::string, Contexto> contextos;
    // The paths of listed notes lower-cased, for the filter.
    std::unordered_map<std::string, std::string> minusculos;
    // The heights of mention lines' paragraphs at `largura`, by their text: a new list of
    // mentions differs from the last one mostly in the note just typed into.
    struct AlturasDeMencoes {
        float largura = -1;
        std::unordered_map<std::string, float> por_texto;
    };
    AlturasDeMencoes alturas_de_mencoes;

    // One row of the backlinks view, with the entry and the line or mention it shows.
    struct LinhaInversa {
        enum Tipo {
            Rotulo,
            SemLinks,
            Fonte,
            Contexto,
            ContextoPleno,
            Espaco,
            Cabecalho,
            SemMencoes,
            Mencionante,
            Mencao,
            Vincular,
        } tipo = Rotulo;
        std::size_t entrada = 0;
        std::size_t item = 0;
        bool operator==(const LinhaInversa&) const = default;
    };
    // What the backlinks view is built from, besides the sources' texts.
    struct ChaveInversa {
        std::shared_ptr<const std::vector<vault::Backlink>> backlinks;
        std::shared_ptr<const std::vector<vault::Mention>> mentions;
        std::string filtro;  // lower-cased
        bool collapsed = false, full_context = false, reversed = false, mentions_open = false;
        bool com_nota = false;
        float largura = 0;
        bool operator==(const ChaveInversa&) const = default;
    };
    // The view's rows for one key. `kept` indexes the backlinks the filter keeps, perhaps
    // reversed; kept entry e's rows (its source, then its context lines) start at `inicios[e]`,
    // and the mentions' part at `inicios.back()`, so that a source whose text moved has its own
    // rows laid out again and nothing else.
    struct VistaInversa {
        ChaveInversa chave;
        std::uint64_t versao = 0;  // the vault's version when the context lines were last checked
        std::vector<std::size_t> kept;
        std::vector<std::size_t> inicios;
        std::vector<LinhaInversa> linhas;
        std::vector<float> alturas;
        std::vector<float> topos{0};
        const vault::Backlink& entrada(std::size_t e) const { return (*chave.backlinks)[kept[e]]; }
    };
    std::optional<VistaInversa> vista_inversa;

    // The current note's distinct link targets with what each resolves to, as of the note's
    // text and the entry table.
    struct Saidas {
        std::string path;
        std::uint64_t stamp = 0, gen = 0, entries = 0;
        bool carregada = false;
        std::vector<std::pair<std::string, std::optional<std::string>>> links;
    };
    std::optional<Saidas> saidas;

    // Every property key's count, kept document by document by the vault's journal.
    vault::PropertyCountsMemo propriedades;
};

// Where a mention of `nome` that may become a link lies in a note's body: the bytes
// [inicio, fim) of the body.
struct Mencao {
    std::size_t inicio = 0;
    std::size_t fim = 0;
    bool operator==(const Mencao&) const = default;
};
// The first match of `nome`, ignoring letter case, in plain text of `corpo`: not next to a letter
// or digit, not in a link, address, tag, block id or inline code, and not on a fence line or
// inside a fenced block.
std::optional<Mencao> primeira_mencao(std::string_view corpo, std::string_view nome);
// The trimmed line `numero` of the body (lines end at a line feed, a carriage return before it
// dropped); none past the last line.
std::optional<std::string> linha_do_corpo(std::string_view corpo, std::size_t numero);
// "Nenhuma menção ... nada foi alterado.", when no mention can become a link.
inline constexpr std::string_view NENHUMA_MENCAO_VINCULAVEL =
    "Nenhuma menção desta nota pode virar link; nada foi alterado.";

// "{} resultado(s) em {} arquivo(s)": a file without matches counts as one result.
std::string resumo_da_busca(const search::Memo::Hits& hits);
// The line of the note's body that line `linha` of its whole text is; 0 inside the front matter.
std::uint64_t linha_no_corpo(std::string_view texto, std::uint64_t linha);

// ---- The tree's context menus

// The lines of a row's context menu and of the folder menu, one value each; the favourites
// line reads "Remover dos favoritos" or "Adicionar aos favoritos" as the path stands.
enum class Entrada : std::uint8_t {
    NovaNota,
    NovaPasta,
    NovoCanvas,
    NovaBase,
    Separador,
    CorDaPasta,
    AbrirEmNovaAba,
    AbrirAoLado,
    FazerCopia,
    Mover,
    Favorito,
    PesquisarNaPasta,
    CopiarCaminho,
    MostrarNoGerenciador,
    Renomear,
    Excluir,
};

// The folder menu's four creation lines, for the vault root as for any folder.
inline constexpr Entrada ENTRADAS_DA_PASTA[] = {Entrada::NovaNota, Entrada::NovaPasta,
                                                Entrada::NovoCanvas, Entrada::NovaBase};

// A row's menu from top to bottom: a folder's creation lines and its colour, a file's open
// lines ("Abrir ao lado" only for notes), then what every entry offers.
std::vector<Entrada> entradas_da_linha(std::string_view path, bool is_dir);
std::string_view rotulo_da_entrada(Entrada entrada, bool favorito);

// The search that keeps to a folder: path:"a/b/" and one space, ready for more words.
std::string consulta_da_pasta(std::string_view pasta);
// The search's query language has no escape for a double quote, so a folder whose path holds
// one cannot be searched on its own: the words would name another folder.
bool pasta_pesquisavel(std::string_view pasta);
inline constexpr std::string_view PESQUISA_SEM_ASPAS =
    "A pesquisa não aceita aspas no caminho desta pasta.";

// ---- Folder colours

struct CorPredefinida {
    std::string_view nome;
    folder_colors::Cor cor;
};
// In the colour menu's order.
inline constexpr CorPredefinida CORES_PREDEFINIDAS[] = {
    {"Vermelho", {0xE5, 0x48, 0x4D}}, {"Laranja", {0xF7, 0x6B, 0x15}},
    {"Amarelo", {0xE5, 0xA5, 0x00}},  {"Verde", {0x30, 0xA4, 0x6C}},
    {"Turquesa", {0x05, 0x9A, 0xB0}}, {"Azul", {0x3E, 0x63, 0xDD}},
    {"Roxo", {0x8E, 0x4E, 0xC6}},     {"Rosa", {0xD6, 0x40, 0x9F}},
    {"Cinza", {0x8B, 0x8D, 0x98}},
};
// A line of a folder's colour menu: the nine presets (a separator after them), then the custom
// colour and the removal, enabled only while the folder has a colour.
struct LinhaCor {
    enum Acao : std::uint8_t { Definir, Personalizada, Remover };
    std::string_view rotulo;
    std::optional<folder_colors::Cor> ponto;
    bool marcada = false;
    bool habilitada = true;
    std::string dica;  // "#" and six upper-case digits; empty for none
    Acao acao = Definir;
    bool operator==(const LinhaCor&) const = default;
};
std::vector<LinhaCor> linhas_de_cor(std::optional<folder_colors::Cor> atual);
inline constexpr std::string_view CODIGO_INVALIDO =
    "Use #RRGGBB: seis dígitos hexadecimais, como #3E63DD.";
// The dialog's first line: Cor da pasta "b" for the folder a/b.
std::string linha_da_pasta(std::string_view pasta);

}  // namespace ui_panels
