/*
 * Checks the editing operations on favourites, first in memory and then through the saved file.
 * Most tests are tables of cases that conferir runs: each applies an operation to a copy of a
 * starting state and compares both the outcome and the resulting state. The last tests play two
 * windows that share one file, where Janela replays its operations on freshly read content instead
 * of writing its own copy over the other window's work. PrintTo has to live in the favourites
 * namespace, since the test framework finds it through the type of its argument.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "favoritos.h"
#include "temp_dir.h"

namespace favoritos {

// Readable failures: "[a.md b.md] G{x.md} H-{}" ("-" marks a collapsed group).
void PrintTo(const Favoritos& f, std::ostream* os) {
    *os << "[";
    for (std::size_t i = 0; i < f.soltos.size(); ++i) *os << (i ? " " : "") << f.soltos[i];
    *os << "]";
    for (const Grupo& g : f.grupos) {
        *os << " " << g.nome << (g.recolhido ? "-" : "") << "{";
        for (std::size_t i = 0; i < g.itens.size(); ++i) *os << (i ? " " : "") << g.itens[i];
        *os << "}";
    }
}

}  // namespace favoritos

namespace {

using favoritos::Destino;
using favoritos::Favoritos;
using favoritos::Grupo;
using favoritos::Op;
using Lista = std::vector<std::string>;

Favoritos fav(Lista soltos, std::vector<Grupo> grupos = {}) {
    return Favoritos{std::move(soltos), std::move(grupos)};
}

Grupo grupo(std::string nome, Lista itens = {}, bool recolhido = false) {
    return Grupo{std::move(nome), std::move(itens), recolhido};
}

// Names run from g0 upwards and are all different, so asking for 200 gives a valid state that sits
// exactly at the group cap.
Favoritos com_grupos(int n) {
    Favoritos f;
    for (int i = 0; i < n; ++i) f.grupos.push_back(grupo("g" + std::to_string(i)));
    return f;
}

struct Caso {
    const char* nome;
    Favoritos antes;
    Op op;
    Favoritos depois;  // ignored when refused
    // Three outcomes: true when the state changed, false when the operation was accepted but had
    // nothing to do, and an error message when it was refused.
    std::expected<bool, std::string> resultado;
};

void conferir(const std::vector<Caso>& casos) {
    for (const Caso& c : casos) {
        // Works on a copy so that the starting state remains available for the comparison after a
        // refusal.
        Favoritos f = c.antes;
        const auto resultado = c.op.aplicar(f);
        EXPECT_EQ(resultado, c.resultado) << c.nome;
        // A refused operation must leave the state exactly as it was, so a partial edit before the
        // error fails here.
        EXPECT_EQ(f, resultado ? c.depois : c.antes) << c.nome;
    }
}

const std::string kGrupoSumiu = "O grupo não existe mais.";

TEST(FavoritosOps, AddingAndRemoving) {
    Favoritos dois_mil;
    for (int i = 0; i < 2000; ++i) dois_mil.soltos.push_back(std::to_string(i) + ".md");
    // Presence is checked before the cap: with 2000 entries, adding "0.md" again is a harmless
    // no-op while a new path is refused. A path inside a group counts as present too. Removing a
    // subtree takes the folder itself and whatever lies under "Notas/", but not "Notas2/b.md", and
    // a group that it empties stays.
    conferir({
        {"add", fav({"a.md"}), Op{Op::Adicionar{"b.md"}}, fav({"a.md", "b.md"}), true},
        {"add one in a group", fav({}, {grupo("G", {"b.md"})}), Op{Op::Adicionar{"b.md"}},
         fav({}, {grupo("G", {"b.md"})}), false},
        {"add invalid",
         fav({}),
         Op{Op::Adicionar{"a:b.md"}},
         {},
         std::unexpected("Este caminho não pode ser favorito.")},
        {"add over the cap",
         dois_mil,
         Op{Op::Adicionar{"novo.md"}},
         {},
         std::unexpected(
             "Há mais de 2000 favoritos. Nada foi alterado; remova alguns para continuar.")},
        {"add present at the cap", dois_mil, Op{Op::Adicionar{"0.md"}}, dois_mil, false},
        {"remove everywhere", fav({"a.md", "b.md"}, {grupo("G", {"c.md", "a.md"})}),
         Op{Op::Remover{"a.md"}}, fav({"b.md"}, {grupo("G", {"c.md"})}), true},
        {"remove absent", fav({"a.md"}), Op{Op::Remover{"x.md"}}, fav({"a.md"}), false},
        {"remove subtree",
         fav({"Notas", "Notas/a.md", "Notas2/b.md"}, {grupo("G", {"Notas/x/y.md"})}),
         Op{Op::RemoverSubarvore{"Notas"}}, fav({"Notas2/b.md"}, {grupo("G")}), true},
    });
}

TEST(FavoritosOps, FollowingRenamesAndMoves) {
    const std::string longo(1000, 'p');
    // Prefixes match on whole path segments, so "Notas2" does not follow "Notas". The target is
    // validated before the check for equal paths, which is why an invalid path is refused even
    // when unchanged. Each entry is rewritten once from its old value: moving "a" to "a/b" turns
    // "a" into "a/b" and the old "a/b" into "a/b/b", with no collision between them. An entry
    // whose new path becomes too long is dropped, and that counts as a change.
    conferir({
        {"folder moved", fav({"Notas/a.md", "Notas2/b.md"}),
         Op{Op::Recaminhar{"Notas", "Arquivo/Notas"}}, fav({"Arquivo/Notas/a.md", "Notas2/b.md"}),
         true},
        {"moved over an existing favourite", fav({"Notas", "x.md", "Arquivo/Notas"}),
         Op{Op::Recaminhar{"Notas", "Arquivo/Notas"}}, fav({"Arquivo/Notas", "x.md"}), true},
        {"same path", fav({"a.md"}), Op{Op::Recaminhar{"a.md", "a.md"}}, fav({"a.md"}), false},
        {"invalid target, even unchanged",
         fav({"a:b"}),
         Op{Op::Recaminhar{"a:b", "a:b"}},
         {},
         std::unexpected("Este caminho não pode ser favorito.")},
        {"into itself", fav({"a", "a/b"}), Op{Op::Recaminhar{"a", "a/b"}}, fav({"a/b", "a/b/b"}),
         true},
        {"nothing under it", fav({"x.md"}), Op{Op::Recaminhar{"a", "b"}}, fav({"x.md"}), false},
        // The moved favourite keeps its place; the one it collides with goes, in any list.
        {"collision across lists", fav({"B/x.md", "k.md"}, {grupo("G", {"A/x.md"})}),
         Op{Op::Recaminhar{"A", "B"}}, fav({"k.md"}, {grupo("G", {"B/x.md"})}), true},
        {"collision inside a list", fav({"B/x.md", "A/x.md"}), Op{Op::Recaminhar{"A", "B"}},
         fav({"B/x.md"}), true},
        {"re-keyed past the length limit", fav({"a/" + longo, "k.md"}),
         Op{Op::Recaminhar{"a", std::string(100, 'q')}}, fav({"k.md"}), true},
    });
}

TEST(FavoritosOps, MovingFavourites) {
    // Destination in the loose list, just before the given item, or at the end when there is none.
    const auto soltos = [](std::optional<std::string> antes) {
        return Destino{Destino::Soltos{std::move(antes)}};
    };
    // The same for a named group; the reference item must then belong to that group.
    const auto para = [](std::string g, std::optional<std::string> antes) {
        return Destino{Destino::Grupo{std::move(g), std::move(antes)}};
    };
    const Favoritos base = fav({"a", "b", "c"}, {grupo("G", {"x", "y"})});
    // Moving reports a missing favourite, group or reference as an error, whereas moving up or
    // down treats an absent item as nothing to do. The reference is looked up in the destination
    // only: "b" exists, but among the loose ones, so it cannot serve as a position in "G". Going
    // up from the first place of a group does not leave the group.
    conferir({
        {"third before first", base, Op{Op::Mover{"c", soltos("a")}},
         fav({"c", "a", "b"}, {grupo("G", {"x", "y"})}), true},
        {"to the end of its own group", base, Op{Op::Mover{"x", para("G", std::nullopt)}},
         fav({"a", "b", "c"}, {grupo("G", {"y", "x"})}), true},
        {"into a group", base, Op{Op::Mover{"b", para("G", "y")}},
         fav({"a", "c"}, {grupo("G", {"x", "b", "y"})}), true},
        {"out of a group", base, Op{Op::Mover{"y", soltos(std::nullopt)}},
         fav({"a", "b", "c", "y"}, {grupo("G", {"x"})}), true},
        {"before itself", base, Op{Op::Mover{"a", soltos("a")}}, base, false},
        {"already last", base, Op{Op::Mover{"c", soltos(std::nullopt)}}, base, false},
        {"gone",
         base,
         Op{Op::Mover{"z", soltos(std::nullopt)}},
         {},
         std::unexpected("Este favorito não está mais na lista.")},
        {"group gone",
         base,
         Op{Op::Mover{"a", para("H", std::nullopt)}},
         {},
         std::unexpected(kGrupoSumiu)},
        {"reference not in destination",
         base,
         Op{Op::Mover{"a", para("G", "b")}},
         {},
         std::unexpected("O item de referência não está mais no destino. Nada foi movido.")},
        {"up", base, Op{Op::Subir{"b"}}, fav({"b", "a", "c"}, {grupo("G", {"x", "y"})}), true},
        {"up first of a group", base, Op{Op::Subir{"x"}}, base, false},
        {"up absent", base, Op{Op::Subir{"z"}}, base, false},
        {"down", base, Op{Op::Descer{"x"}}, fav({"a", "b", "c"}, {grupo("G", {"y", "x"})}), true},
        {"down last", base, Op{Op::Descer{"c"}}, base, false},
    });
}

TEST(FavoritosOps, Groups) {
    const Favoritos base =
        fav({"s"}, {grupo("Leituras", {"x.md", "y.md"}), grupo("Ideias"), grupo("Fim", {}, true)});
    Favoritos duzentos = com_grupos(200);
    // The name is validated before the cap, so an empty name at 200 groups gets the message about
    // the name. A rename may change only the case of its own name but may not take another
    // group's. Deleting a group keeps its favourites by appending them to the loose list: "s"
    // becomes "s", "x.md", "y.md". Unlike single favourites, a missing group is an error even for
    // moves up or down.
    conferir({
        {"create", fav({}), Op{Op::CriarGrupo{"  Novo "}}, fav({}, {grupo("Novo")}), true},
        {"create empty name at the cap",
         duzentos,
         Op{Op::CriarGrupo{""}},
         {},
         std::unexpected("Digite um nome para o grupo.")},
        {"create over the cap",
         duzentos,
         Op{Op::CriarGrupo{"outro"}},
         {},
         std::unexpected("Há mais de 200 grupos. Remova alguns para continuar.")},
        {"create taken",
         base,
         Op{Op::CriarGrupo{"ideias"}},
         {},
         std::unexpected("Já existe um grupo com esse nome.")},
        {"rename case only", base, Op{Op::RenomearGrupo{"Leituras", "LEITURAS"}},
         fav({"s"}, {grupo("LEITURAS", {"x.md", "y.md"}), grupo("Ideias"), grupo("Fim", {}, true)}),
         true},
        {"rename to another's name",
         base,
         Op{Op::RenomearGrupo{"Leituras", "IDEIAS"}},
         {},
         std::unexpected("Já existe um grupo com esse nome.")},
        {"rename same", base, Op{Op::RenomearGrupo{"Ideias", "Ideias"}}, base, false},
        {"rename gone", base, Op{Op::RenomearGrupo{"X", "Y"}}, {}, std::unexpected(kGrupoSumiu)},
        {"delete", base, Op{Op::ExcluirGrupo{"Leituras"}},
         fav({"s", "x.md", "y.md"}, {grupo("Ideias"), grupo("Fim", {}, true)}), true},
        {"delete gone", fav({}), Op{Op::ExcluirGrupo{"X"}}, {}, std::unexpected(kGrupoSumiu)},
        {"group up", base, Op{Op::SubirGrupo{"Ideias"}},
         fav({"s"}, {grupo("Ideias"), grupo("Leituras", {"x.md", "y.md"}), grupo("Fim", {}, true)}),
         true},
        {"group up first", base, Op{Op::SubirGrupo{"Leituras"}}, base, false},
        {"group down last", base, Op{Op::DescerGrupo{"Fim"}}, base, false},
        {"group down gone", base, Op{Op::DescerGrupo{"X"}}, {}, std::unexpected(kGrupoSumiu)},
        {"move first to the end", base, Op{Op::MoverGrupo{"Leituras", std::nullopt}},
         fav({"s"}, {grupo("Ideias"), grupo("Fim", {}, true), grupo("Leituras", {"x.md", "y.md"})}),
         true},
        {"move before", base, Op{Op::MoverGrupo{"Fim", "Ideias"}},
         fav({"s"}, {grupo("Leituras", {"x.md", "y.md"}), grupo("Fim", {}, true), grupo("Ideias")}),
         true},
        {"move before itself", base, Op{Op::MoverGrupo{"Fim", "Fim"}}, base, false},
        {"move before a missing group",
         base,
         Op{Op::MoverGrupo{"Fim", "X"}},
         {},
         std::unexpected("O grupo de referência não existe mais. Nada foi movido.")},
        {"move gone",
         base,
         Op{Op::MoverGrupo{"X", std::nullopt}},
         {},
         std::unexpected(kGrupoSumiu)},
        {"collapse", base, Op{Op::RecolherGrupo{"Ideias", true}},
         fav({"s"}, {grupo("Leituras", {"x.md", "y.md"}), grupo("Ideias", {}, true),
                     grupo("Fim", {}, true)}),
         true},
        {"collapse collapsed", base, Op{Op::RecolherGrupo{"Fim", true}}, base, false},
        {"collapse gone", base, Op{Op::RecolherGrupo{"X", true}}, {}, std::unexpected(kGrupoSumiu)},
    });
}

TEST(FavoritosOps, RetirarRemovesEveryOccurrence) {
    Favoritos f = fav({"a"}, {grupo("G", {"a", "b"})});
    EXPECT_TRUE(f.retirar("a"));
    EXPECT_EQ(f, fav({}, {grupo("G", {"b"})}));
    // The return value tells whether something was removed, so the second call on the same path
    // gives false.
    EXPECT_FALSE(f.retirar("a"));
    EXPECT_EQ(f.todos(), Lista{"b"});
    EXPECT_EQ(f.total(), 1u);
    EXPECT_TRUE(f.contem("b"));
    EXPECT_EQ(f.indice_grupo("G"), 0u);
    // This lookup is case-sensitive, although new names are compared with existing ones regardless
    // of case.
    EXPECT_EQ(f.indice_grupo("g"), std::nullopt);
}

// ---- Two windows, one file

// The replay a window runs on a fresh read: its pending operations (a refused one is skipped and
// counted), then the new one, whose refusal aborts the change.
struct Janela {
    Favoritos base;
    std::vector<Op> pendentes;
    int ignoradas = 0;

    auto gravar(const std::filesystem::path& raiz, std::optional<Op> nova) {
        // Reset on each call, so the count describes the latest save and does not add up over
        // several.
        ignoradas = 0;
        auto feito =
            favoritos::alterar(raiz, base, [&](Favoritos& f) -> std::expected<bool, std::string> {
                bool mudou = false;
                for (const Op& op : pendentes) {
                    auto r = op.aplicar(f);
                    if (!r) ++ignoradas;
                    // The operation has already run by this point, so an earlier change cannot
                    // cause a later one to be skipped. A refused operation adds nothing to the
                    // flag but does not clear it either.
                    mudou = (r && *r) || mudou;
                }
                if (nova) {
                    auto r = nova->aplicar(f);
                    // Leaves before alterar gets a success, so the pending operations just applied
                    // to this copy are not saved either.
                    if (!r) return std::unexpected(r.error());
                    mudou = *r || mudou;
                }
                return mudou;
            });
        // Only a successful save adopts the saved state and empties the queue. After a failure
        // both stay as they were, so the same operations can be tried again.
        if (feito) {
            base = feito->dados;
            pendentes.clear();
        }
        return feito;
    }
};

TEST(FavoritosJanelas, BothWindowsChangesSurviveASave) {
    TempDir cofre;
    Janela a;
    Janela b;
    ASSERT_TRUE(a.gravar(cofre.path(), Op{Op::CriarGrupo{"Leituras"}}));
    ASSERT_TRUE(b.gravar(cofre.path(), Op{Op::Adicionar{"b.md"}}));  // B never saw the group

    // A's next changes were kept pending (say the disk was full); A still knows no "b.md".
    a.pendentes = {Op{Op::Adicionar{"a.md"}}, Op{Op::Mover{"a.md", {Destino::Grupo{"Leituras"}}}}};
    // The fresh read holds "b.md" and an empty group. Adding "a.md" gives "b.md", "a.md"; the move
    // puts "a.md" into the group; adding "c.md" then leaves "b.md", "c.md" loose. Saving the
    // window's own state instead would have lost "b.md".
    auto feito = a.gravar(cofre.path(), Op{Op::Adicionar{"c.md"}});
    ASSERT_TRUE(feito);
    EXPECT_EQ(a.ignoradas, 0);
    const Favoritos esperado = fav({"b.md", "c.md"}, {grupo("Leituras", {"a.md"})});
    EXPECT_EQ(feito->dados, esperado);

    auto relido = Favoritos::interpretar(cofre.read(".vellumark/favoritos.json"));
    ASSERT_TRUE(relido);
    EXPECT_EQ(relido->dados, esperado);
}

TEST(FavoritosJanelas, PendingOperationsThatNoLongerFitAreSkippedAndCounted) {
    TempDir cofre;
    Janela a;
    ASSERT_TRUE(a.gravar(cofre.path(), Op{Op::CriarGrupo{"G"}}));
    ASSERT_TRUE(a.gravar(cofre.path(), Op{Op::Adicionar{"x.md"}}));
    // Both windows start from the same saved state, and the two saves that follow are known only
    // to the second one.
    Janela b = a;
    ASSERT_TRUE(b.gravar(cofre.path(), Op{Op::ExcluirGrupo{"G"}}));
    ASSERT_TRUE(b.gravar(cofre.path(), Op{Op::Remover{"x.md"}}));

    // Two of the four are refused and counted. Removing an absent favourite is accepted without
    // effect, so it is not counted, and the last one supplies the change that is saved.
    a.pendentes = {Op{Op::Mover{"x.md", {Destino::Grupo{"G"}}}},  // both gone
                   Op{Op::RecolherGrupo{"G", true}},              // group gone
                   Op{Op::Remover{"x.md"}},                       // already gone: no refusal
                   Op{Op::Adicionar{"y.md"}}};
    auto feito = a.gravar(cofre.path(), std::nullopt);
    ASSERT_TRUE(feito);
    EXPECT_EQ(a.ignoradas, 2);
    EXPECT_EQ(feito->dados, fav({"y.md"}));

    // A new operation refused by the fresh content aborts the whole change.
    a.pendentes = {Op{Op::Adicionar{"z.md"}}};
    auto recusado = a.gravar(cofre.path(), Op{Op::RenomearGrupo{"G", "H"}});
    ASSERT_FALSE(recusado);
    // The error is marked as not repeatable, since the group is gone and trying again would meet
    // the same refusal.
    EXPECT_FALSE(recusado.error().repetivel);
    EXPECT_EQ(recusado.error().mensagem, kGrupoSumiu);
    // Reads the file again to show that "z.md", which was pending and valid, was not written along
    // with the refused rename.
    EXPECT_EQ(Favoritos::interpretar(cofre.read(".vellumark/favoritos.json"))->dados,
              fav({"y.md"}));
}

}  // namespace
