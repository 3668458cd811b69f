// The note view: one note tab and its body editor. The tab (`App::ui_note`) stacks a centred
// column in a scroll area; the body editor (`App::ui_body_editor`) binds the one editor buffer to
// the note, shows it in the text-edit widget through the live layouter, writes every change back
// into the vault's document, and carries the undo history across a mode switch. Beside it, the
// text logic the body editor's input needs, free of the window: operations under the app's size
// limit for a note, the "[[" link suggestions, list indentation with Tab and Shift+Tab, what a
// paste puts into the buffer, the caret kept off a table's separator row, and the link under a
// character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <expected>
#include <filesystem>
#include <map>
#include <memory>

#include "alteracoes.h"
#include "editor.h"
#include "editor_ops.h"
#include "editor_state.h"
#include "editor_tabela.h"
#include "gui/core/function_ref.h"
#include "gui/core/id.h"
#include "gui/core/input.h"
#include "gui/text/text.h"
#include "gui/widgets/text_edit_state.h"
#include "markdown.h"
#include "vault.h"

namespace gui {
class Context;
}
namespace app {
struct Tab;
class TabList;
}  // namespace app

namespace ui_note {

// A buffer after an edit and where its caret goes, in bytes.
struct TextoNovo {
    std::string text;
    std::size_t caret = 0;
    bool operator==(const TextoNovo&) const = default;
};

// [SECTION] Operations under the size limit

inline constexpr std::uint64_t LIMITE_DA_NOTA = 4 * 1024 * 1024;
inline constexpr std::string_view MSG_LIMITE =
    "A nota passaria do limite de 4 MiB do app; nada foi alterado.";

// The bytes the front matter and the body take on disk: a line feed written as CRLF counts two,
// a byte-order mark three.
std::uint64_t bytes_gravados(std::string_view front_matter, std::string_view body, bool crlf,
                             bool bom);

// How the note is written to disk, for the size limit.
struct Gravacao {
    std::string_view prefix;  // the front matter held apart from the buffer; empty in source mode
    bool crlf = false;
    bool bom = false;
};

// `editor_ops::apply` on `text` (a, b: characters), refused whole with `MSG_LIMITE` when the note
// would pass the limit on disk; the new selection in characters.
std::expected<std::pair<std::size_t, std::size_t>, std::string> aplica_com_limite(
    const editor_ops::Op& op, std::string& text, std::size_t a, std::size_t b, bool read_only,
    bool source, const Gravacao& gravacao);

// [SECTION] Link suggestions

// The wiki link being typed: text after the last "[[" of the caret's line, up to the caret.
struct LinkDigitado {
    std::size_t abertura = 0;  // byte of the "[["
    std::string_view digitado;
    std::size_t inicio() const { return abertura + 2; }  // where the typed text begins
    bool operator==(const LinkDigitado&) const = default;
};

struct Digitacao {
    std::optional<LinkDigitado> link;  // absent: no list
    bool limpa_dispensa = false;       // the caret's line has no "[[" before it
    bool operator==(const Digitacao&) const = default;
};

// `dispensado` is the "[[" whose list the user closed; its list stays closed.
Digitacao link_digitado(std::string_view text, std::size_t caret,
                        std::optional<std::size_t> dispensado);

// A file to link to and the text that names it between "[[" and "]]".
struct Sugestao {
    std::string texto;
    std::string caminho;
    bool operator==(const Sugestao&) const = default;
};

inline constexpr std::size_t MAX_SUGESTOES = 8;

// The files whose names match `digitado`, best first, at most eight. Each is named by its shown
// name when that leads back to it from `nota`, else by its path without ".md"; a file whose name
// would not read back as itself inside a wiki link is left out and the next one takes its place.
std::vector<Sugestao> sugestoes(const vault::Vault& vault, std::string_view digitado,
                                std::string_view nota);

// The last list, kept while the typed text, the note and the vault's version stay the same.
class CacheSugestoes {
public:
    const std::vector<Sugestao>& lista(const vault::Vault& vault, std::string_view digitado,
                                       std::string_view nota);

private:
    std::optional<std::uint64_t> version_;
    std::string digitado_;
    std::string nota_;
    std::vector<Sugestao> lista_;
};

// `texto` and "]]" in place of the typed text from `inicio` to the caret (and of a "]]" right
// after the caret); absent when the caret stands before `inicio`.
std::optional<TextoNovo> insere_sugestao(std::string_view text, std::size_t inicio,
                                         std::size_t caret, std::string_view texto);

// [SECTION] List indentation

// Tab or, `para_tras`, Shift+Tab with the caret (a byte, nothing selected) on a list line outside
// fenced code; absent on any other line, where the key is the text editor's.
std::optional<TextoNovo> indenta_lista(std::string_view text, std::size_t caret, bool para_tras);

// [SECTION] Pasting

inline constexpr std::string_view MSG_AREA_SEM_RESPOSTA =
    "A área de transferência não respondeu. Tente de novo.";
inline constexpr std::string_view MSG_COLAGEM_EXPIROU = "A colagem expirou; tente de novo.";
inline constexpr std::string_view MSG_COLAGEM_CANCELADA = "A colagem foi cancelada: a nota mudou.";

// A paste to apply: the selection it replaces (characters, start first, within the buffer) and
// the text, already filtered.
struct Colagem {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string text;
    bool operator==(const Colagem&) const = default;
};

// What a frame does with the paste that may wait for the clipboard.
struct DesfechoColagem {
    std::optional<Colagem> colagem;         // to apply now
    std::optional<std::string_view> aviso;  // a toast
    bool encerra_pendente = false;          // the waiting paste is done with
    bool operator==(const DesfechoColagem&) const = default;
};

// The frame's paste text (absent when none came) against the waiting paste, at `relogio` of the
// application clock. `alvo_vale` tells whether the waiting paste's target still holds for the
// buffer; `selecao` is the caret range without a waiting paste (start first). `buffer` and its
// `tables` (read from exactly it) place the text: inside a table's row it is made one cell's text,
// except in source mode.
DesfechoColagem desfecho_da_colagem(const std::optional<editor::PendingPaste>& pendente,
                                    double relogio, std::optional<std::string_view> colado,
                                    bool alvo_vale, std::pair<std::size_t, std::size_t> selecao,
                                    std::string_view buffer,
                                    std::span<const markdown::Table> tables, bool source);

// [SECTION] Tables and links under the caret

// Where a caret (a byte, nothing selected) that has landed on a table's separator row goes: to
// the first body cell when it came from above and the table has a body row, else to the end of
// the header's last cell; absent when it is off every separator, or was on one already in the
// frame before (`anterior`, that frame's caret byte).
std::optional<std::size_t> fora_do_separador(std::span<const markdown::Table> tables,
                                             std::size_t caret,
                                             std::optional<std::size_t> anterior);

// The link of the line's text at `offset` (a byte of `line`): the first span holding it that
// carries a link and is not markup.
std::optional<markdown::LinkKind> link_na_linha(std::string_view line, std::size_t offset);

// [SECTION] Table editing

namespace passos_tabela {
struct Cursor {  // the caret moves to the byte
    std::size_t byte = 0;
    bool operator==(const Cursor&) const = default;
};
struct Texto {  // the buffer becomes the text, the caret goes to the byte
    std::string text;
    std::size_t byte = 0;
    bool operator==(const Texto&) const = default;
};
struct Engolir {  // the input is consumed, nothing changes
    bool operator==(const Engolir&) const = default;
};
struct Recusa {  // the edit would break a table: nothing changes but a toast
    bool operator==(const Recusa&) const = default;
};
}  // namespace passos_tabela

// What one input event does inside a table.
struct PassoTabela : std::variant<passos_tabela::Cursor, passos_tabela::Texto,
                                  passos_tabela::Engolir, passos_tabela::Recusa> {
    using Cursor = passos_tabela::Cursor;
    using Texto = passos_tabela::Texto;
    using Engolir = passos_tabela::Engolir;
    using Recusa = passos_tabela::Recusa;
    using variant::variant;
};

// A cell operation's result on `text`: refused, the caret alone when the text stays, else the new
// text.
PassoTabela passo_da_edicao(const editor_tabela::Edicao& edicao, std::string_view text);
PassoTabela passo_do_editor(const editor_tabela::Passo& passo, std::string_view text);

// The keys that move over a table's structure with the caret (a byte, nothing selected) in
// `table`: Tab and Shift+Tab between cells, Enter, and Backspace, Delete, Left and Right beside
// a pipe. The key it acts on is taken from the input.
std::optional<PassoTabela> teclas_de_tabela(gui::Events& events, const markdown::Table& table,
                                            std::string_view text, std::size_t caret);

// The first event of the input that edits inside the tables (typed text, a cut, Up, Backspace,
// Enter, Delete, Home, End) as a step for the selection [a, b] in bytes; an event that gives none
// is put back where it was. A cut the cells accept sends the selected text to the clipboard.
std::optional<PassoTabela> edicao_de_tabela(gui::Context& ctx, std::string_view text,
                                            std::span<const markdown::Table> tables, std::size_t a,
                                            std::size_t b);

// [SECTION] The note tab

// The column of a note area `w` points wide, a gutter of `gutter` points reserved at its left.
struct Coluna {
    float col = 0;      // the column's width, gutter included
    float left = 0;     // the empty room at its left
    float content = 0;  // the width of what the column holds beside the gutter
    bool operator==(const Coluna&) const = default;
};
Coluna coluna(float w, bool readable_width, float gutter);

// The gutter's lines: the text's line feeds plus one (kept by `Margem::linhas`).
std::size_t linhas(std::string_view text);
// The gutter's width for `n` lines: as many "0"s as `n` has digits, in the monospace font at
// 0.9 of the font size, plus 28, rounded up.
float largura_da_margem(gui::Context& ctx, std::size_t n, float font_size);

// The active tab's note when it shows in source mode a loaded, editable Markdown note.
std::optional<std::string> nota_em_codigo(std::span<const app::Tab> tabs, std::size_t active,
                                          const std::optional<vault::Vault>& vault);

// A last-committed text for a capture's change margin: line 3 gone, lines 4 and 8 rewritten,
// a line removed before line 12 (lines from 0).
std::string referencia_de_captura(std::string_view text);

// The red line above a file the note view cannot edit: its own cause, as the vault last found
// it (a lossy reading of text that is not UTF-8, a file over the loading limit, a name the vault
// refuses, a read that failed, by the kind of the system's error).
std::string aviso_nao_editavel(const vault::Vault* vault, std::string_view path);
// A document still holding unsaved text while its file has left the entry table (deleted, put
// aside for a link or a pipe, its folder or the whole vault gone): its tab keeps showing that
// text, read-only, under this notice, until a save or the copy below takes it.
bool pendente_sem_arquivo(const vault::Vault* vault, std::string_view path);
inline constexpr std::string_view AVISO_PENDENTE_SEM_ARQUIVO =
    "O arquivo desta nota não existe mais, e o texto abaixo ainda não foi salvo. Ele fica aqui, "
    "somente para leitura, até ser salvo; você pode salvá-lo agora em uma cópia.";
inline constexpr std::string_view SALVAR_EM_COPIA = "Salvar em uma cópia";
// Whether the note's large title takes a new name: not in reading mode, nor over a file that is
// gone.
enum class Titulo : std::uint8_t { Editavel, SomenteLeitura };
inline constexpr std::string_view MSG_COLUNAS_DEMAIS =
    "Colunas demais para a largura do editor: tabela mostrada como texto.";
inline constexpr std::string_view DICA_DO_CORPO = "Comece a escrever...";

// [SECTION] The body editor

// The body's widget id: a new serial is a fresh widget (no caret, no history).
gui::Id body_id(std::uint64_t tab, std::string_view path, std::uint64_t serial);

// What the frame does with the buffer against the note as the vault has it now.
enum class Ligacao : std::uint8_t {
    mantem,          // same note, mode, tab and text
    leva_historico,  // only the mode differs on an unchanged note: caret and history carried
    recarrega,       // anything else: a fresh widget
};
// `text_igual`: the note's text is the one last handed (`loaded_text`).
Ligacao ligacao(const editor::EditorState& editor, std::string_view path, bool source,
                std::uint64_t tab, bool text_igual, std::uint64_t doc_gen);

// The tables the grids show: all but the one whose separator row holds the caret when nothing
// is selected (that one shows as its text).
std::vector<markdown::Table> tabelas_da_grade(std::span<const markdown::Table> tables,
                                              std::string_view text, std::size_t caret_byte,
                                              bool selection_empty);

// The character where line `line` of the body begins in the editor's text (source mode: after
// the prefix's `prefix_lines` line breaks), capped at the text's length.
std::size_t inicio_da_linha(std::string_view text, std::size_t line, std::size_t prefix_lines);

// The note's find matches, kept with the text they were found in. The find bar knows its text
// by the document (path, stamp, whole text or body), the body editor by its buffer's stamp; when
// the two texts are the same one search serves both. An unchanged frame searches nothing.
class CacheBusca {
public:
    // The bar's, over what it searches of the document `path` at `stamp` (`whole`: the whole
    // text, else the body), which `text` gives only when the matches are not kept already;
    // `buffer` and `hash` are the editor's buffer and its stamp.
    const std::vector<editor::Match>& do_documento(std::string_view path, std::uint64_t stamp,
                                                   bool whole, std::string_view query,
                                                   gui::FunctionRef<std::string_view()> text,
                                                   std::string_view buffer, std::uint64_t hash);
    // The body editor's, over its buffer.
    const std::vector<editor::Match>& do_buffer(std::string_view buffer, std::uint64_t hash,
                                                std::string_view query);
    // How many searches ran, for the tests and the benchmark of an unchanged frame.
    std::uint64_t buscas() const { return buscas_; }

private:
    struct Documento {
        std::string path;
        std::uint64_t stamp = 0;
        bool whole = false;
        bool operator==(const Documento&) const = default;
    };
    const std::vector<editor::Match>& busca(std::string_view text, std::string_view query);

    std::optional<Documento> documento_;
    std::optional<std::uint64_t> hash_;  // of the buffer, when the matches are the buffer's
    std::string query_;
    std::vector<editor::Match> matches_;
    std::uint64_t buscas_ = 0;
};

// What the body remembers of the caret between frames, under `caret_id` of its widget id: the
// caret and the buffer it was seen in (to know when the selection must be read again) and the
// caret's byte, for the next frame's input.
struct CaretVisto {
    gui::CursorRange range;
    std::uint64_t stamp = 0;
    std::size_t byte = 0;
};
gui::Id caret_id(gui::Id body);

// [SECTION] The change-mark margin

// What a note's marks compare against: its text in the last commit, or its opening snapshot
// (`AberturaSemGit` with the reason git could not be used).
struct Base {
    enum class Tipo : std::uint8_t { Commit, Abertura, AberturaSemGit };
    Tipo tipo = Tipo::Abertura;
    std::optional<alteracoes::Motivo> motivo;  // for `AberturaSemGit`
    bool operator==(const Base&) const = default;
};

struct Marcas {
    Base base;
    std::shared_ptr<const alteracoes::Diff> diff;
};

// The marks last received, for the text they were computed for.
struct Mostrado {
    std::string path;
    std::uint64_t versao = 0;  // the document's stamp
    std::uint64_t base = 0;    // the reference's version
    Marcas marcas;
};

inline constexpr std::size_t MAX_ABERTURAS = 64;
inline constexpr std::size_t LIMITE_DAS_ABERTURAS = 8 * 1024 * 1024;

// The source-mode margin's state, one for the process: the reference each note is compared
// with, the two git services (started on first need through replaceable starters), the marks
// last received, and the text every shown note had when it was first shown. Nothing here waits:
// requests go out on the services' channels and answers are polled; the services wake the loop
// through the repaint callback.
// The notes the tabs show, each once, in the order of the first tab that shows it. A call with
// the tabs at the version last seen costs nothing; after a change it compares each tab's note
// with the one it had (a few bytes a tab) and works the list out again only when one moved.
class NotasMostradas {
public:
    // Whether the tabs' notes changed since the last call.
    bool acompanha(const app::TabList& tabs);
    const std::vector<std::string>& distintas() const { return distintas_; }
    // For the tests: how many calls compared the tabs' notes.
    std::size_t comparacoes() const { return comparacoes_; }

private:
    std::optional<std::uint64_t> versao_;  // of the tabs last compared
    std::vector<std::string> por_aba_;     // each tab's note; empty for a tab that shows none
    std::vector<std::string> distintas_;
    std::size_t comparacoes_ = 0;
};

class Margem {
public:
    // `desligado`: git is never used (the stand-alone window); only snapshots are compared.
    explicit Margem(
        bool desligado = false,
        alteracoes::IniciaConsulta inicia_consulta = alteracoes::iniciar_consulta,
        alteracoes::IniciaComparador inicia_comparador = alteracoes::iniciar_comparador);
    static Margem novo(bool desligado) { return Margem(desligado); }

    // No vault any more: snapshots, services (their workers end) and failures forgotten.
    void limpar();
    void zerar_comparacao();
    void guardar_abertura(std::string_view path, std::string_view text);
    // Forgets every note no tab shows (its snapshot, its baseline entry, its marks).
    void podar(const std::filesystem::path& raiz, std::span<const std::string> mostrados);
    // After `antigo` was renamed to `novo` (a note or a folder).
    void remapear(std::string_view antigo, std::string_view novo);
    // The snapshots brought up to the tabs: those of notes no tab shows forgotten (`podar`), and
    // each shown, loaded, editable Markdown note remembered as it is now (`guardar_abertura`).
    // Worked out only when a tab's note, the vault's table or documents, or the snapshots moved
    // since the last call, so that many tabs cost a comparison of their paths.
    void acompanhar(const app::TabList& tabs, const vault::Vault& vault);
    // True, remembering it, when (path, focus generation) is not the pair last seen.
    bool marcar_visto(std::string_view path);
    void esquecer_visto() { visto_.reset(); }
    // A forced baseline request for the note (never with `desligado`).
    void pedir(gui::Context& ctx, const std::filesystem::path& raiz, std::string_view path);
    alteracoes::Consulta* consulta_mut(gui::Context& ctx);
    alteracoes::Comparador* comparador(gui::Context& ctx);
    // Line feeds plus one, counted again only for another path or version.
    std::size_t linhas(std::string_view path, std::uint64_t versao, std::string_view text);
    std::optional<Marcas> mostrado_do_texto(std::string_view path, std::uint64_t versao) const;
    // The marks to show for the note's current text (`versao` its stamp), once per frame.
    std::optional<Marcas> marcas(gui::Context& ctx, const std::filesystem::path& raiz,
                                 std::string_view path, std::uint64_t versao,
                                 std::string_view text);

    // The focus generation: one more on every focus gain of the window, so git is asked again.
    std::uint64_t geracao = 0;
    bool desligado = false;

    // For the tests.
    const std::map<std::string, std::string, std::less<>>& aberturas() const { return aberturas_; }
    std::size_t total_aberturas() const { return total_; }
    bool consulta_falhou() const { return consulta_falhou_; }
    bool comparador_falhou() const { return comparador_falhou_; }
    bool tem_consulta() const { return consulta_ != nullptr; }
    std::size_t comparacoes_das_abas() const { return mostradas_.comparacoes(); }

private:
    struct Pedido {
        std::string path;
        std::uint64_t versao = 0;
        std::uint64_t base = 0;
        bool operator==(const Pedido&) const = default;
    };
    struct Referencia {
        std::string path;
        std::uint64_t base = 0;
        alteracoes::Texto texto;
    };
    struct Visto {
        std::string path;
        std::uint64_t geracao = 0;
        bool operator==(const Visto&) const = default;
    };
    struct Linhas {
        std::string path;
        std::uint64_t versao = 0;
        std::size_t n = 1;
    };

    alteracoes::IniciaConsulta inicia_consulta_;
    alteracoes::IniciaComparador inicia_comparador_;
    std::unique_ptr<alteracoes::Consulta> consulta_;
    bool consulta_falhou_ = false;
    std::unique_ptr<alteracoes::Comparador> comparador_;
    bool comparador_falhou_ = false;
    std::optional<Visto> visto_;
    std::optional<Pedido> pedido_;
    std::optional<Mostrado> mostrado_;
    std::optional<Referencia> referencia_;
    std::optional<Linhas> linhas_;
    std::map<std::string, std::string, std::less<>> aberturas_;
    std::size_t total_ = 0;
    std::uint64_t contador_ = 0;
    std::uint64_t revisao_ = 0;  // moves with every change of `aberturas_`
    // What `acompanhar` last worked from.
    struct Acompanhado {
        std::uint64_t entradas = 0, geracao = 0, revisao = 0;
        bool operator==(const Acompanhado&) const = default;
    };
    NotasMostradas mostradas_;
    std::optional<Acompanhado> acompanhado_;
};

// The baseline offset of a laid-out text's rows: the first glyph's baseline below its row's top
// in the first row that has glyphs; without any, that of "0" in `fonte`.
float desvio_de_base(gui::Context& ctx, const gui::Galley& galley, const gui::FontId& fonte);
// The top at which a laid-out number goes so that its baseline lies at `baseline`.
float topo_do_numero(float baseline, const gui::Galley& numero);
std::string descreve_base(const Base& base, bool aproximado);
std::string texto_da_marca(bool modificada, const Base& base, bool aproximado);
std::string texto_do_removido(std::size_t quantidade, const Base& base, bool aproximado);

// A removal triangle as painted: its tip's height on the screen, the line and the count.
struct Triangulo {
    float y = 0;
    std::size_t linha = 0;
    std::size_t quantidade = 0;
};
// The margin's tooltip for the pointer at height `y`: the first triangle within 5 points of it,
// else the mark of the hovered line; none without either.
std::optional<std::string> dica_da_margem(std::span<const Triangulo> triangulos, float y,
                                          std::optional<alteracoes::Marca> marca_da_linha,
                                          const Base& base, bool aproximado);

// [SECTION] The find bar

// Every match of `editor::find_all`, without its cap: what "Substituir tudo" replaces.
std::vector<editor::Match> find_all_unbounded(std::string_view text, std::string_view query);

// The current match an index stands for among `count`: stored indices are never clamped, every
// reader clamps them.
std::size_t match_atual(std::size_t current, std::size_t count);
// The index `step` matches away from the current one, round the ends; none without matches.
std::optional<std::size_t> passo_de_busca(std::size_t current, std::int64_t step,
                                          std::size_t count);
// "0" without matches, else the current match's place and the count, "3/12".
std::string contador_de_busca(std::size_t current, std::size_t count);
// `text` with every range (in text order, not overlapping) replaced by `replacement`.
std::string substitui(std::string_view text, std::span<const editor::Match> ranges,
                      std::string_view replacement);
// The width of the bar's two fields in a bar `bar_width` points wide.
float largura_do_campo(float bar_width);
// The strip the bar takes above the note: the replacement row only outside reading mode.
float altura_da_barra(bool show_replace, bool reading);

inline constexpr std::string_view DICA_DA_BUSCA = "Procurar...";
inline constexpr std::string_view DICA_DA_SUBSTITUICAO = "Substituir por...";

// [SECTION] The inline title

// The rename that leaving the title holding `title` asks for the note `path`: none when the name
// (trimmed) is the note's own, else the new path in the note's folder, or the message refusing
// the name.
std::expected<std::optional<std::string>, std::string> renomeio_do_titulo(std::string_view path,
                                                                          std::string_view title);

// The title's widget id: every other note starts a fresh field.
gui::Id title_id(std::uint64_t title_gen);

// [SECTION] Decorations

// The indent of a line's list marker: the line's leading spaces (1 each) and tabs (4 each) from
// character `first_char` of the laid-out text, halved, in steps of round(1.5 × font size).
float recuo_da_linha(const gui::Galley& text, std::size_t first_char, float font_size);

// Flips the task box of the line that begins at character `first_char`: the character after its
// first "[" becomes "x" when it is a space and a space otherwise. False, changing nothing, when
// the line has no "[" or ends with it, or begins past the buffer's end.
bool alterna_tarefa(std::string& buffer, std::size_t first_char);

// [SECTION] The body's own input

// The area of the suggestion list under the caret.
inline const gui::Id ID_SUGESTOES = gui::Id::make("sugestoes do corpo");
// A press on a row of the list moves the focus there as the frame begins; the list is the
// body's, so the body counts as focused in that frame.
bool foco_nas_sugestoes(const gui::Context& ctx);

// What the body editor's own input steps share within one of its frames: what the frame is
// about, then what the steps before the text editor leave for those after it.
struct EntradaDoCorpo {
    gui::Id id;
    std::string_view path;
    bool source = false;
    std::uint64_t tab = 0;
    bool had_focus = false;  // the body had the keyboard focus as the frame began
    bool menu_open = false;
    bool not_editable = false;

    // The caret's byte in the frame before, for the separator row.
    std::optional<std::size_t> caret_anterior;
    // The link being typed, its list (empty: none) and the row accepted with a key.
    std::optional<std::size_t> inicio_do_link;
    std::vector<Sugestao> sugestoes;
    std::optional<std::size_t> aceita;
    // The table guard: whether the buffer held tables before the editor ran, and the
    // selection's ends then (bytes, ordered).
    bool guarda = false;
    std::size_t lo = 0, hi = 0;
    // The buffer's stamp and the unconsumed events just before the text editor ran.
    std::uint64_t stamp_antes = 0;
    std::vector<gui::Event> eventos;
    // Shift+F10 taken before the text editor, to open the menu at the caret; the region's clip,
    // the part of the editor that shows.
    bool shift_f10 = false;
    gui::Rect recorte;
};

// [SECTION] Requests and the context menu

inline constexpr std::string_view MSG_NOTA_MUDOU = "A nota mudou antes da ação; nada foi alterado.";
inline constexpr double PRAZO_DA_COLAGEM = 3;  // seconds the clipboard has to answer

// The first secondary-button press among `eventos`.
std::optional<gui::Vec2> clique_secundario(std::span<const gui::Event> eventos);
// Where a right click at character `sob` leaves the selection `atual`: kept when `sob` lies
// within a selection, else a caret there.
gui::CursorRange selecao_do_clique(std::optional<gui::CursorRange> atual, std::size_t sob);

// [SECTION] The read-only preview

inline constexpr std::size_t LIMITE_DA_PREVIA = 20000;  // characters shown

// The start of a file shown read-only: at most its first 20,000 characters (`t` of them) out of
// its `u`.
struct Previa {
    std::string mostrado;
    std::size_t t = 0;
    std::size_t u = 0;
    bool cortada() const { return t < u; }
    bool operator==(const Previa&) const = default;
};
Previa previa_de(std::string_view text);
// "Mostrando só o começo do arquivo (t de u caracteres). ..."
std::string aviso_da_previa(std::size_t t, std::size_t u);

// The last file's preview, cut and counted again only for another path or document stamp.
class CachePrevia {
public:
    // The field needs the shown text as its own string; it is never changed there.
    Previa& de(std::string_view path, std::uint64_t stamp, std::string_view text);
    std::uint64_t contagens() const { return contagens_; }

private:
    std::string path_;
    std::optional<std::uint64_t> stamp_;
    Previa previa_;
    std::uint64_t contagens_ = 0;
};

gui::Id preview_id(std::uint64_t tab, std::string_view path);
// Where the preview remembers that the user selected all of a cut text.
gui::Id preview_tudo_id(std::uint64_t tab, std::string_view path);

// [SECTION] Undo across modes

inline constexpr std::size_t LIMITE_DO_HISTORICO = 32 * 1024 * 1024;

// An undo point before a whole operation: the text with the selection from `start` to `end`.
void ponto_de_desfazer(gui::TextEditState& state, std::string_view text, std::size_t start,
                       std::size_t end);

// The state made for one mode converted for the other: to source mode every text gains the
// prefix in front; back, a text that does not begin with the prefix ends the history there.
// The newest states whose texts fit in `limite` bytes are kept; nothing to redo.
void converte_historico(gui::TextEditState& state, bool to_source, std::string_view prefix,
                        std::string_view buffer, std::size_t limite = LIMITE_DO_HISTORICO);
// `converte_historico` on the state stored under `id`; nothing when none is stored.
void leva_historico_ao_modo(gui::Context& ctx, gui::Id id, bool to_source, std::string_view prefix,
                            std::string_view buffer);

}  // namespace ui_note
