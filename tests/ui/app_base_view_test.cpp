// The base table view's plain parts: how a base file's text is read, the rows and their order
// kept from frame to frame against a fresh search and sort after each kind of change, and the
// edits of the header, the columns menu and the column headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app_base_view.h"
#include "base.h"
#include "platform/unicode.h"
#include "search.h"
#include "ui_panels.h"
#include "vault_fixture.h"
#include "vault_paths.h"

namespace base {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in Base's own namespace.
// Failed comparisons then print the base's text instead of its bytes.
void PrintTo(const Base& b, std::ostream* os) {
    *os << b.serialize();
}
}  // namespace base

namespace {

using app::BaseView;

// ---- Reading

TEST(BaseReading, BlankIsTheDefaultAndAnythingElseParses) {
    // An empty lida stands for text that is refused, which is different from text that reads as
    // the default base.
    struct Case {
        std::string_view texto;
        std::optional<base::Base> lida;
    };
    // A file with its header and no columns reads as a base without columns, while a blank file
    // gets the default ones. The other fields keep their defaults in both cases.
    base::Base so_o_cabecalho = base::Base::defaults();
    so_o_cabecalho.columns.clear();
    const Case cases[] = {
        {"", base::Base::defaults()},
        {" \n\t\r\n", base::Base::defaults()},
        {"\u00a0\u2003\n", base::Base::defaults()},  // Unicode spaces are blank too
        {"# Vellumark base\n", so_o_cabecalho},
        {"# Vellumark base\nsort: \"pasta\"\n",
         [] {
             base::Base b = base::Base::defaults();
             b.columns.clear();
             b.sort = "pasta";
             return b;
         }()},
        {"# Vellumark base\nlimite: 3\n", std::nullopt},  // a key the format does not have
        {"texto qualquer", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(app::ler_base(c.texto), c.lida) << c.texto;
}

// ---- Rows and order

// The table as the view's rules give it, computed from nothing: the search's notes (or every
// note), sorted by their cells compared anew at each comparison, then by path, all reversed
// when descending.
std::vector<std::string> tabela_nova(const vault::Vault& v, const base::Base& b) {
    // Shares no kept state with BaseView, so a stale list or order in the view shows up as a
    // difference from this result.
    std::vector<std::string> rows;
    // A filter made of spaces counts as no filter, which is why it is trimmed before the test for
    // empty.
    if (platform::unicode::trim(b.filter).empty()) {
        rows = v.markdown_files();
    } else {
        for (const search::Hit& hit : search::search(v, b.filter, false)) {
            // The search also finds other files, such as arquivo.txt with its "projeto"; only
            // notes become rows.
            if (vault::extension(hit.path) == "md") rows.push_back(hit.path);
        }
    }
    std::ranges::sort(rows, [&](const std::string& x, const std::string& y) {
        std::strong_ordering o =
            ui_panels::natural(base::cell(v, x, b.sort), base::cell(v, y, b.sort));
        // Paths are unique, so this makes the order total: equal cells have one possible order,
        // and std::ranges::sort not being stable does no harm. Descending is then the exact
        // reverse, ties included.
        if (o == 0) o = x.compare(y) <=> 0;
        return b.descending ? o > 0 : o < 0;
    });
    return rows;
}

std::vector<std::string> tabela_mostrada(BaseView& view, const vault::Vault& v,
                                         search::Cache& dobras, const base::Base& b) {
    // This has to come before ordem_de, which receives neither the filter nor the rows and so
    // orders the list that this call left in the view.
    const BaseView::Linhas& linhas = view.linhas_de(v, b.filter, dobras);
    const BaseView::Ordem& ordem = view.ordem_de(v, b.sort);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < linhas.paths.size(); ++i) {
        // linha_mostrada turns a shown position into an index in paths. The direction enters here
        // and not in ordem_de, so a flip between ascending and descending needs no new sort.
        rows.push_back(linhas.paths[app::linha_mostrada(ordem, i, b.descending)]);
    }
    return rows;
}

base::Base base_com(std::string filter, std::string sort, bool descending) {
    base::Base b = base::Base::defaults();
    b.filter = std::move(filter);
    b.sort = std::move(sort);
    b.descending = descending;
    return b;
}

// The files are picked to separate the rules: img2 and img12 differ between natural and byte
// order, plano.md lacks the filter's word, zeta.md has no properties, and the .txt and .base files
// must not appear as rows.
class BaseTable : public VaultFixture {
protected:
    BaseTable() {
        put("img12.md", "---\nprioridade: alta\n---\nprojeto solar");
        put("img2.md", "---\nprioridade: baixa\ntags: [a, b]\n---\nprojeto eólico");
        put("Projetos/plano.md", "---\nprioridade: alta\n---\nsem palavra");
        put("Projetos/Sub/zeta.md", "projeto antigo");
        put("arquivo.txt", "projeto em texto");
        put("tabela.base", "");
    }
    // Every base the tests try on the current vault.
    std::vector<base::Base> bases() const {
        // Three filters, five sort columns and two directions give 30 bases. The empty filter and
        // the two spaces are different strings that must give the same rows.
        std::vector<base::Base> all;
        for (const char* filter : {"", "projeto", "  "}) {
            for (const char* sort : {"nome", "pasta", "modificado", "prioridade", "tags"}) {
                for (const bool descending : {false, true}) {
                    all.push_back(base_com(filter, sort, descending));
                }
            }
        }
        return all;
    }
    // One view and one cache go through all the bases in turn, so each comparison also tests the
    // switch from the filter, column or direction before it.
    void expect_fresh(BaseView& view, const vault::Vault& v, search::Cache& dobras,
                      const char* after) {
        for (const base::Base& b : bases()) {
            EXPECT_EQ(tabela_mostrada(view, v, dobras, b), tabela_nova(v, b))
                << after << "; filter \"" << b.filter << "\", sort " << b.sort
                << (b.descending ? " descending" : "");
        }
    }
};

TEST_F(BaseTable, TheKeptRowsAndOrderEqualAFreshSearchAndSortAfterEachChange) {
    vault::Vault v = open();
    BaseView view;
    search::Cache dobras;
    expect_fresh(view, v, dobras, "first");
    // With nothing changed in the vault, this pass checks what the view kept, and also the step
    // from the last base back to the first.
    expect_fresh(view, v, dobras, "nothing");

    // The note still matches "projeto", but its priority changes and its tags go away, so two sort
    // columns have to notice. false is success here, as for flush and gravar: they return an error
    // if there is one.
    ASSERT_FALSE(v.set_text("img2.md", "---\nprioridade: média\n---\nprojeto eólico"));
    expect_fresh(view, v, dobras, "a property edit in one note");

    // Written to disk behind the vault's back, so the rescan is what makes the note known. It
    // matches the filter and therefore belongs in the filtered tables too.
    put("Projetos/novo.md", "---\nprioridade: alta\n---\num projeto novo");
    ASSERT_TRUE(v.rescan());
    expect_fresh(view, v, dobras, "a rescan that adds a note");

    ASSERT_FALSE(v.set_text("img12.md", "---\nprioridade: alta\n---\nprojeto solar!"));
    ASSERT_FALSE(v.flush());  // the note's time becomes the write's, after every other
    expect_fresh(view, v, dobras, "an autosave that changes a note's time");

    // Writing the base changes the vault but no note, so the rows must come out the same as a
    // fresh search.
    ASSERT_FALSE(view.gravar(v, "tabela.base", base_com("projeto", "nome", true)));
    expect_fresh(view, v, dobras, "the base's own write");

    // The removed note has no "projeto" in it, so it has to vanish from the unfiltered tables,
    // while the filtered ones never showed it.
    std::filesystem::remove(dir / "Projetos/plano.md");
    ASSERT_TRUE(v.rescan());
    expect_fresh(view, v, dobras, "a rescan that drops a note");
}

TEST_F(BaseTable, TheBasesOwnWriteKeepsTheRowsAndTheirOrder) {
    vault::Vault v = open();
    BaseView view;
    search::Cache dobras;
    // numero identifies the list of rows: while it stays the same, the rows were not searched
    // again. Equal contents alone could not show that.
    const std::uint64_t lista = view.linhas_de(v, "projeto", dobras).numero;
    const BaseView::Ordem* ordem = &view.ordem_de(v, "prioridade");
    // A copy, because a later ordem_de may sort again into the same object that the pointer refers
    // to.
    const std::vector<std::uint32_t> crescente = ordem->crescente;

    ASSERT_FALSE(view.gravar(v, "tabela.base", base_com("projeto", "prioridade", false)));
    // The new text is in the vault at once, with no flush in between.
    EXPECT_EQ(v.text("tabela.base"), base_com("projeto", "prioridade", false).serialize());
    EXPECT_EQ(view.linhas_de(v, "projeto", dobras).numero, lista);
    EXPECT_EQ(view.ordem_de(v, "prioridade").crescente, crescente);

    // A version that moved before the write is not the write's: the rows are searched again.
    ASSERT_FALSE(v.set_text("img2.md", "---\nprioridade: alta\n---\nsem a palavra"));
    // img2.md lost the word just before this write. If gravar took the version after its write as
    // already seen, the view would go on showing that note; it may do so only when the version
    // before the write was the one the rows came from.
    ASSERT_FALSE(view.gravar(v, "tabela.base", base_com("projeto", "nome", false)));
    EXPECT_NE(view.linhas_de(v, "projeto", dobras).numero, lista);
}

TEST_F(BaseTable, AnEditReadsAgainOnlyWhatItMoved) {
    vault::Vault v = open();
    BaseView view;
    search::Cache dobras;
    const base::Base por_prioridade = base_com("projeto", "prioridade", false);
    ASSERT_EQ(tabela_mostrada(view, v, dobras, por_prioridade), tabela_nova(v, por_prioridade));
    // Read from the view's field and not through linhas_de, so that looking at the number cannot
    // itself refresh the list.
    const std::uint64_t lista = view.linhas->numero;

    struct Step {
        const char* what;
        std::string_view text;  // of "img2.md"
        bool same_list;
        bool moves;  // the table as shown
    };
    // Each step starts from the text the one before left. Ascending by priority, the filtered rows
    // begin as zeta (no value), img12 (alta), img2 (baixa). With "aaa", img2 moves ahead of img12,
    // and in the last step it leaves the list.
    const Step steps[] = {
        {"a body edit that keeps the note found and its cell",
         "---\nprioridade: baixa\ntags: [a, b]\n---\nprojeto eólico novo", true, false},
        {"a cell moved before another", "---\nprioridade: aaa\n---\nprojeto eólico", true, true},
        {"the note no longer found", "sem a palavra", false, true},
    };
    for (const Step& step : steps) {
        const std::vector<std::string> antes = tabela_mostrada(view, v, dobras, por_prioridade);
        ASSERT_FALSE(v.set_text("img2.md", std::string(step.text)));
        const std::vector<std::string> depois = tabela_mostrada(view, v, dobras, por_prioridade);
        EXPECT_EQ(depois, tabela_nova(v, por_prioridade)) << step.what;
        EXPECT_EQ(depois != antes, step.moves) << step.what;
        // The number is compared with the one from before the first step, so the first two edits
        // must both keep that very list; losing a row is what calls for a new search.
        EXPECT_EQ(view.linhas->numero == lista, step.same_list) << step.what;
    }

    // Sorted by time, an autosave moves a note's time and no text: every cell is read again.
    const base::Base por_tempo = base_com("", "modificado", true);
    ASSERT_EQ(tabela_mostrada(view, v, dobras, por_tempo), tabela_nova(v, por_tempo));
    // Writes the pending edit to img2.md now, so that the later flush gives a new time to
    // Projetos/plano.md alone.
    ASSERT_FALSE(v.flush());
    // One old time for all four notes, so their cells tie and the path would decide: descending,
    // img2.md would come first.
    const platform::FileTime antigo = 1'000'000'000'000'000'000;
    for (const char* path : {"img12.md", "img2.md", "Projetos/plano.md", "Projetos/Sub/zeta.md"}) {
        ASSERT_TRUE(platform::set_modified(dir / path, antigo));
    }
    // The times were set on disk, so the vault learns them from this rescan.
    ASSERT_TRUE(v.rescan());
    ASSERT_FALSE(v.set_text("Projetos/plano.md", "---\nprioridade: alta\n---\noutra palavra"));
    ASSERT_FALSE(v.flush());
    EXPECT_EQ(tabela_mostrada(view, v, dobras, por_tempo), tabela_nova(v, por_tempo));
    // The flush gave this note the newest time. An order still built on the equal old times would
    // have img2.md here.
    EXPECT_EQ(tabela_mostrada(view, v, dobras, por_tempo).front(), "Projetos/plano.md");
}

TEST_F(BaseTable, ARefusedWriteIsTheVaultsMessageAndChangesNothing) {
    // The byte E9 is "é" in Latin-1 but not valid UTF-8 on its own, so the file is in the vault
    // without being editable.
    put("latin.base", "# Vellumark base\nfilter: \"\xe9\"\n");
    vault::Vault v = open();
    BaseView view;
    const std::uint64_t antes = v.version();
    // This path was never written to the folder, so the vault has no such file. The refusal comes
    // back as a message ready to show, and the version checked below proves that neither attempt
    // counted as a change.
    EXPECT_EQ(view.gravar(v, "nada.base", base::Base::defaults()),
              "nada.base não está carregado no cofre e não pode ser editado.");
    EXPECT_EQ(view.gravar(v, "latin.base", base::Base::defaults()),
              "latin.base não é texto UTF-8 (ou é grande demais) e não pode ser editado.");
    EXPECT_EQ(v.version(), antes);
}

TEST_F(BaseTable, EqualCellsKeepPathOrderReversedWhenDescending) {
    // Two of these folders differ only in case, so the test needs a file system that keeps them
    // apart.
    put("b/igual.md", "---\nprioridade: alta\n---\n");
    put("a/igual.md", "---\nprioridade: alta\n---\n");
    put("A/igual.md", "---\nprioridade: alta\n---\n");
    vault::Vault v = open();
    BaseView view;
    search::Cache dobras;
    // By name the three "igual" notes tie, and their paths' bytes put "A/" before "a/".
    std::vector<std::string> por_nome = {
        "A/igual.md", "a/igual.md",        "b/igual.md",          "img2.md",
        "img12.md",   "Projetos/plano.md", "Projetos/Sub/zeta.md"};
    EXPECT_EQ(tabela_mostrada(view, v, dobras, base_com("", "nome", false)), por_nome);
    // The whole list turns round, ties included: "b/igual.md" now comes before "a/igual.md".
    // Sorting the cells alone in reverse would leave the tied notes in their ascending order.
    std::ranges::reverse(por_nome);
    EXPECT_EQ(tabela_mostrada(view, v, dobras, base_com("", "nome", true)), por_nome);
    // Notes without the property have the empty cell, the least of all.
    EXPECT_EQ(
        tabela_mostrada(view, v, dobras, base_com("", "prioridade", true)),
        (std::vector<std::string>{"img2.md", "img12.md", "b/igual.md", "a/igual.md",
                                  "Projetos/plano.md", "A/igual.md", "Projetos/Sub/zeta.md"}));
}

TEST_F(BaseTable, ModifiedSortsByTimeEqualMinutesByPath) {
    vault::Vault v = open();
    const platform::FileTime minuto = 60'000'000'000;
    const platform::FileTime base_time = 1'700'000'000'000'000'000;  // 2023-11-14 22:13:20 UTC
    // From 22:13:20, img12 keeps the base time, zeta gets one second more, plano one minute and
    // img2 two. Cells stop at the minute, so img12 and zeta tie at 22:13, and
    // "Projetos/Sub/zeta.md" comes first because "P" sorts before "i" in bytes, although it is the
    // later of the two.
    ASSERT_TRUE(platform::set_modified(dir / "img2.md", base_time + 2 * minuto));
    ASSERT_TRUE(platform::set_modified(dir / "img12.md", base_time));
    ASSERT_TRUE(platform::set_modified(dir / "Projetos/plano.md", base_time + minuto));
    ASSERT_TRUE(platform::set_modified(dir / "Projetos/Sub/zeta.md", base_time + 1'000'000'000));
    // The vault goes on using the times it read at opening until this rescan.
    ASSERT_TRUE(v.rescan());
    EXPECT_EQ(base::cell(v, "img12.md", "modificado"), "2023-11-14 22:13");
    BaseView view;
    search::Cache dobras;
    EXPECT_EQ(tabela_mostrada(view, v, dobras, base_com("", "modificado", false)),
              (std::vector<std::string>{"Projetos/Sub/zeta.md", "img12.md", "Projetos/plano.md",
                                        "img2.md"}));
}

// ---- The edits

TEST(BaseEdits, TheColumnsMenuOffersTheFixedColumnsThenEveryKey) {
    // The keys come out in byte order: the capital of "Autor" before lower case, and "ção" last
    // because its first byte lies above ASCII. A property named like a fixed column is still
    // offered, so "pasta" appears twice.
    const std::map<std::string, std::size_t, std::less<>> keys = {
        {"prioridade", 2}, {"Autor", 1}, {"pasta", 1}, {"ção", 1}};
    // The views own no text, so keys has to outlive the list made from it.
    const std::vector<std::string_view> offered = app::colunas_oferecidas(keys);
    EXPECT_EQ(offered, (std::vector<std::string_view>{"pasta", "modificado", "Autor", "pasta",
                                                      "prioridade", "ção"}));
    EXPECT_EQ(app::colunas_oferecidas({}), (std::vector<std::string_view>{"pasta", "modificado"}));
}

TEST(BaseEdits, TickingAppendsAndUntickingRemovesEveryOccurrence) {
    struct Case {
        std::vector<std::string> columns;
        std::string_view nome;
        bool marcada;
        std::vector<std::string> expected;
    };
    // Ticking does not look for the column first, so ticking one that is already there adds it
    // again. Unticking takes out each copy, and does nothing when there is none.
    const Case cases[] = {
        {{"pasta", "tags"}, "modificado", true, {"pasta", "tags", "modificado"}},
        {{"pasta", "tags", "pasta"}, "pasta", false, {"tags"}},
        {{"pasta"}, "pasta", true, {"pasta", "pasta"}},
        {{}, "tags", false, {}},
    };
    for (const Case& c : cases) {
        // The edit is made in place, so it works on a copy and leaves the case's own list as it
        // was.
        std::vector<std::string> columns = c.columns;
        app::marcar_coluna(columns, c.nome, c.marcada);
        EXPECT_EQ(columns, c.expected) << c.nome << (c.marcada ? " ticked" : " unticked");
    }
}

TEST(BaseEdits, AHeaderClickFlipsTheSortColumnOrTakesItsPlace) {
    struct Case {
        std::string sort;
        bool descending;
        std::string_view clicada;
        std::string sort_depois;
        bool descending_depois;
    };
    // A click on the sort column flips the direction. A click on another column keeps it: from
    // "nome" descending, "pasta" is descending too and does not start again from ascending.
    const Case cases[] = {
        {"nome", false, "nome", "nome", true},
        {"nome", true, "nome", "nome", false},
        {"nome", true, "pasta", "pasta", true},
        {"nome", false, "modificado", "modificado", false},
    };
    for (const Case& c : cases) {
        base::Base b = base_com("", c.sort, c.descending);
        app::clicar_no_cabecalho(b, c.clicada);
        EXPECT_EQ(b.sort, c.sort_depois) << c.clicada;
        EXPECT_EQ(b.descending, c.descending_depois) << c.clicada;
    }
    // The arrow marks the sort column alone, up for ascending and down for descending; another
    // column shows its bare name.
    EXPECT_EQ(app::rotulo_do_cabecalho(base_com("", "nome", false), "nome"), "nome ↑");
    EXPECT_EQ(app::rotulo_do_cabecalho(base_com("", "nome", true), "nome"), "nome ↓");
    EXPECT_EQ(app::rotulo_do_cabecalho(base_com("", "nome", true), "pasta"), "pasta");
}

TEST(BaseEdits, ColumnWidthsAndTheNewNotesFolder) {
    // Three columns of 300 take 900 of the 940. At 400 an equal share would be under 150, so the
    // minimum applies and the columns together need 450, more than the width given.
    EXPECT_FLOAT_EQ(app::largura_da_coluna(940, 3), 300);
    EXPECT_FLOAT_EQ(app::largura_da_coluna(400, 3), 150);  // never below 150
    EXPECT_FLOAT_EQ(app::largura_da_coluna(10, 1), 150);
    // A base in the vault's root gives an empty folder, not "." or "/". Otherwise the result is
    // the path up to its last slash, without the slash.
    EXPECT_EQ(app::pasta_da_base("tabela.base"), "");
    EXPECT_EQ(app::pasta_da_base("Projetos/Sub/tabela.base"), "Projetos/Sub");
}

}  // namespace
