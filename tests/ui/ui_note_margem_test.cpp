// The source-mode margin: which reference a note's marks compare with, the jobs and answers of
// the two git services (fakes that answer what the test hands them between frames), the opening
// snapshots and their limits, the frame's upkeep in an App, and the texts and measures of the
// painting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../gui/harness.h"
#include "app_fixture.h"
#include "gui/core/painter.h"
#include "gui/widgets/widgets_text.h"
#include "margem_fakes.h"
#include "ui_note.h"

namespace {

using alteracoes::Marca;
using alteracoes::Motivo;
using margem_fakes::Servicos;
using ui_note::Base;

// The tests that use this root never create it: the fakes answer in place of Git, and the path is
// only passed along.
const std::filesystem::path RAIZ = "/cofre";

// Fits the default text "x\ny\n" compared with "x\n": the first line has no mark, the second is
// new, and nothing was removed.
alteracoes::Diff uma_nova_linha() {
    return {{std::nullopt, Marca::Adicionada}, {}, false};
}

class MargemTest : public ::testing::Test {
protected:
    // One call stands for one frame asking for its marks. The version stands for the text, so a
    // test that changes the text must pass a new version with it.
    std::optional<ui_note::Marcas> marcas(std::string_view path = "a.md", std::uint64_t v = 1,
                                          std::string_view text = "x\ny\n") {
        return margem.marcas(context, RAIZ, path, v, text);
    }
    // The context keeps using these textures, so they are declared first: members are built in
    // this order and destroyed in reverse.
    gui::RecordingTextures textures;
    gui::Context context{textures};
    // Shared with the margin, so that a test can read what was asked and hand in answers between
    // calls. It must come before the margin that is built from it.
    std::shared_ptr<Servicos> s = std::make_shared<Servicos>();
    ui_note::Margem margem = margem_fakes::margem(s);
};

// [SECTION] The base

TEST_F(MargemTest, SwitchedOffComparesWithTheSnapshotOnlyAndNeverStartsGit) {
    // Replaces the fixture's margin with one in which Git is switched off.
    margem = margem_fakes::margem(s, true);
    EXPECT_FALSE(marcas()) << "no snapshot: nothing to compare with";
    EXPECT_TRUE(s->trabalhos.empty());
    margem.guardar_abertura("a.md", "x\n");
    // Even an explicit request must not start the baseline service here; the count at the end
    // checks it.
    margem.pedir(context, RAIZ, "a.md");
    // This call sends the job, so there is nothing to show yet; the marks appear in a call after
    // the answer.
    EXPECT_FALSE(marcas());
    ASSERT_EQ(s->trabalhos.size(), 1u);
    // Answers from Git are numbered from 1 upwards, so the top bit keeps a snapshot's version from
    // ever equalling one of theirs.
    EXPECT_NE(s->trabalhos[0].base & (std::uint64_t{1} << 63), 0u) << "a snapshot's version";
    s->comparar(uma_nova_linha());
    const auto shown = marcas();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->base.tipo, Base::Tipo::Abertura);
    EXPECT_EQ(s->consultas_iniciadas, 0) << "the baseline service is never started";
}

TEST_F(MargemTest, WithoutABaselineServiceTheSnapshotServes) {
    // The service cannot start. That is remembered, so the later calls fall back to the snapshot
    // without another attempt.
    s->consulta_inicia = false;
    EXPECT_FALSE(marcas());
    EXPECT_TRUE(margem.consulta_falhou());
    EXPECT_TRUE(s->trabalhos.empty()) << "no snapshot";
    margem.guardar_abertura("a.md", "x\n");
    // Called only for its effect: it sends the comparison that the next lines answer.
    marcas();
    ASSERT_EQ(s->trabalhos.size(), 1u);
    s->comparar(uma_nova_linha());
    EXPECT_EQ(marcas()->base.tipo, Base::Tipo::Abertura);
    EXPECT_EQ(s->consultas_iniciadas, 1) << "not tried again";
}

TEST_F(MargemTest, NoAnswerYetAsksOnceWhileNothingIsPending) {
    EXPECT_FALSE(marcas());
    EXPECT_FALSE(marcas());
    // Two frames asked but there is one request, because the second found the first still pending.
    ASSERT_EQ(s->pedidos.size(), 1u);
    EXPECT_FALSE(s->pedidos[0].forcar);
    // The request carries the focus generation, not the version of the text.
    EXPECT_EQ(s->pedidos[0].versao, margem.geracao);
    // Without a base there is nothing to compare with, so the comparator gets no job either.
    EXPECT_TRUE(s->trabalhos.empty());
}

TEST_F(MargemTest, ACommittedTextIsTheBaseWithTheAnswersCountAsItsVersion) {
    marcas();
    s->responder("a.md", std::string("x\n"));
    EXPECT_FALSE(marcas()) << "asked, not answered yet";
    ASSERT_EQ(s->trabalhos.size(), 1u);
    // The three parts are the path, the text's version and the base's version. The last is 1
    // because this is the first answer for the note.
    EXPECT_EQ(s->trabalhos[0], (alteracoes::IdTrabalho{"a.md", 1, 1}));
    s->comparar(uma_nova_linha());
    const auto shown = marcas();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->base.tipo, Base::Tipo::Commit);
    // Marks are indexed from 0, so this is the second line.
    EXPECT_EQ(shown->diff->marcas[1], Marca::Adicionada);
}

TEST_F(MargemTest, AReasonFallsBackToTheSnapshotCarryingIt) {
    const Motivo sem{Motivo::Tipo::SemRepositorio, {}};
    marcas();
    // An answer is either the committed text or, as here, the reason why there is none.
    s->responder("a.md", sem);
    EXPECT_FALSE(marcas()) << "no snapshot";
    EXPECT_TRUE(s->trabalhos.empty());
    margem.guardar_abertura("a.md", "x\n");
    marcas();
    ASSERT_EQ(s->trabalhos.size(), 1u);
    s->comparar(uma_nova_linha());
    const auto shown = marcas();
    ASSERT_TRUE(shown);
    // The base keeps the reason along with its type, which lets the tooltip explain why Git was
    // not used.
    EXPECT_EQ(shown->base, (Base{Base::Tipo::AberturaSemGit, sem}));
}

// [SECTION] Jobs and results

TEST_F(MargemTest, AJobGoesOutOncePerTextAndBaseAndAgainAfterAFailedSend) {
    margem.guardar_abertura("a.md", "x\n");
    // With no baseline service the snapshot is the base at once, so only the comparator decides
    // what happens here.
    s->consulta_inicia = false;
    // A send that fails must not be recorded as done; otherwise the next frame would take the job
    // as already on its way and the marks would never come.
    s->comparador_vivo = false;
    marcas();
    EXPECT_TRUE(s->trabalhos.empty());
    s->comparador_vivo = true;
    marcas();
    marcas();
    EXPECT_EQ(s->trabalhos.size(), 1u) << "sent in the next frame, then not again";
    marcas("a.md", 2, "x\nz\n");
    EXPECT_EQ(s->trabalhos.size(), 2u) << "a new text";
}

TEST_F(MargemTest, AResultForAnotherJobIsDroppedAndOtherVersionsNeverShow) {
    margem.guardar_abertura("a.md", "x\n");
    s->consulta_inicia = false;
    marcas("a.md", 1);
    s->comparar(uma_nova_linha());
    EXPECT_TRUE(marcas("a.md", 1));
    marcas("a.md", 2);  // the text changed: a new job
    // The result is written by hand with the id of the first job. The path and the base are right
    // and only the text's version, 1 and not 2, is old; that alone must be enough to drop it.
    s->resultado = alteracoes::Comparacao{{"a.md", 1, s->trabalhos[0].base},
                                          std::make_shared<const alteracoes::Diff>()};
    EXPECT_FALSE(marcas("a.md", 2)) << "the old job's result, and the old text's marks";
    s->comparar(uma_nova_linha());
    EXPECT_TRUE(marcas("a.md", 2));
    // The marks now held belong to version 2, so asking for version 1 finds nothing, although it
    // did have marks earlier.
    EXPECT_FALSE(marcas("a.md", 1));
}

TEST_F(MargemTest, TheMarksOfTheSameTextStayWhileANewBaselineIsAsked) {
    marcas();
    s->responder("a.md", std::string("x\n"));
    marcas();
    s->comparar(uma_nova_linha());
    ASSERT_TRUE(marcas());
    ++margem.geracao;  // the window gained the focus
    // Returns true once for a note in each generation. Raising the generation makes it true again,
    // and that is the sign to ask Git anew.
    ASSERT_TRUE(margem.marcar_visto("a.md"));
    margem.pedir(context, RAIZ, "a.md");
    // A forced request goes out although the note already has an answer, since the commit may have
    // changed while the window was away.
    EXPECT_TRUE(s->pedidos.back().forcar);
    EXPECT_TRUE(marcas()) << "pending: the old marks stay";
    s->responder("a.md", std::string("x\ny\n"));
    // This call also sends the new job, with base 2 for the second answer. Clearing the marks at
    // this point would make them flicker until the comparison came back.
    EXPECT_TRUE(marcas()) << "a new base: the old marks stay until its comparison";
    EXPECT_EQ(s->trabalhos.back().base, 2u);
    s->comparar({{std::nullopt, std::nullopt}, {}, false});
    // The marks are still shown but the second line has lost its own, so the new result did
    // replace the old one.
    EXPECT_FALSE(marcas()->diff->marcas[1]);
}

TEST_F(MargemTest, ANoteReopenedAfterItsCommitChangedIsComparedWithTheNewCommit) {
    const std::string p = "a.md";
    margem.guardar_abertura(p, "x\n");
    marcas();
    s->responder(p, std::string("velho\n"));
    marcas();
    s->comparar(uma_nova_linha());
    ASSERT_TRUE(marcas());
    const std::vector<std::string> none;
    // With no note shown, everything held for this path is dropped, in the margin and in the
    // baseline service.
    margem.podar(RAIZ, none);  // its tab closed: the baseline entry is forgotten
    EXPECT_EQ(s->esquecidos, std::vector<std::string>{p});
    const std::vector<std::string> shown{p};
    margem.podar(RAIZ, shown);
    margem.guardar_abertura(p, "x\n");
    EXPECT_FALSE(marcas()) << "asked again";
    // The count of answers starts again, so this base is version 1 like the one before it, though
    // its text differs.
    s->responder(p, std::string("novo\n"));  // its first answer again
    EXPECT_FALSE(marcas()) << "not the old commit's marks";
    ASSERT_EQ(s->trabalhos.size(), 2u);
    // The id is the same as that of the first job. If the old marks or the record of the sent job
    // had survived the closing, they would match it and the old commit's marks would be shown.
    EXPECT_EQ(s->trabalhos.back(), (alteracoes::IdTrabalho{p, 1, 1}));
}

// [SECTION] Snapshots

TEST_F(MargemTest, SixtyFourSnapshotsAtMost) {
    std::vector<std::string> paths;
    // One more than the limit, so n64.md is the one refused.
    for (int i = 0; i < 65; ++i) paths.push_back(fmt::format("n{}.md", i));
    for (const std::string& p : paths) margem.guardar_abertura(p, "texto");
    EXPECT_EQ(margem.aberturas().size(), 64u);
    EXPECT_FALSE(margem.aberturas().contains("n64.md"));
    // A second snapshot of the same note is ignored; the margin compares with the text as it was
    // first shown.
    margem.guardar_abertura("n0.md", "outro");
    EXPECT_EQ(margem.aberturas().at("n0.md"), "texto") << "kept as first shown";
    paths.erase(paths.begin());
    // Closing n0.md frees its place, and only then can n64.md be stored.
    margem.podar(RAIZ, paths);
    margem.guardar_abertura("n64.md", "agora");
    EXPECT_EQ(margem.aberturas().at("n64.md"), "agora");
    // 63 notes of "texto" and one of "agora", five bytes each: 320 in all. The bytes of the closed
    // note were given back.
    EXPECT_EQ(margem.total_aberturas(), 63u * 5 + 5);
}

TEST_F(MargemTest, EightMebibytesOfSnapshotsAtMost) {
    margem.guardar_abertura("a.md", std::string(ui_note::LIMITE_DAS_ABERTURAS - 10, 'a'));
    // 10 bytes are left, so 11 would pass the limit by one. The refused note uses up none of them,
    // and the next one, of exactly 10, fills the limit.
    margem.guardar_abertura("b.md", std::string(11, 'b'));
    EXPECT_FALSE(margem.aberturas().contains("b.md"));
    margem.guardar_abertura("c.md", std::string(10, 'c'));
    EXPECT_TRUE(margem.aberturas().contains("c.md"));
    EXPECT_EQ(margem.total_aberturas(), ui_note::LIMITE_DAS_ABERTURAS);
}

TEST_F(MargemTest, RenamingAFolderRekeysItsNotesAndAsksGitAgain) {
    // Each snapshot's text is its own path, so after the renaming the content shows which note it
    // came from.
    for (const char* p : {"a/x.md", "a/y/z.md", "ab.md", "a.md"}) margem.guardar_abertura(p, p);
    marcas("a/x.md");
    EXPECT_EQ(s->consultas_iniciadas, 1);
    ASSERT_TRUE(margem.marcar_visto("a/x.md"));
    // Only paths inside the folder change. "ab.md" and "a.md" also begin with "a" but have no "/"
    // after it, so they keep their names.
    margem.remapear("a", "b");
    std::vector<std::string> keys;
    for (const auto& [path, text] : margem.aberturas()) keys.push_back(path);
    EXPECT_EQ(keys, (std::vector<std::string>{"a.md", "ab.md", "b/x.md", "b/y/z.md"}));
    // The key is new but the text is the old snapshot, so the marks still compare with what was
    // first shown.
    EXPECT_EQ(margem.aberturas().at("b/y/z.md"), "a/y/z.md");
    EXPECT_FALSE(margem.tem_consulta()) << "the baseline service restarts on next need";
    // The note counts as not yet seen under its new path, so it will be asked about again in the
    // same generation.
    EXPECT_TRUE(margem.marcar_visto("b/x.md"));
    marcas("b/x.md");
    EXPECT_EQ(s->consultas_iniciadas, 2);
}

TEST_F(MargemTest, LinesAreLineFeedsPlusOne) {
    // Empty text is still one line, so the margin always has a number to show.
    EXPECT_EQ(margem.linhas("a.md", 1, ""), 1u);
    // The line feed at the end opens a third, empty line, where the caret can stand.
    EXPECT_EQ(margem.linhas("b.md", 1, "a\nb\n"), 3u);
    EXPECT_EQ(margem.linhas("c.md", 1, "a\nb\nc"), 3u);
    // The count is kept by path and version and the text is not read again; a caller that changes
    // the text without a new version gets the old count.
    EXPECT_EQ(margem.linhas("c.md", 1, "changed without a new version"), 3u) << "kept";
}

// [SECTION] Texts and measures

TEST(MargemTexts, DescriptionsOfMarksAndRemovals) {
    const Base commit{Base::Tipo::Commit, std::nullopt};
    const Base abertura{Base::Tipo::Abertura, std::nullopt};
    const Base sem_git{Base::Tipo::AberturaSemGit, Motivo{Motivo::Tipo::SemRepositorio, {}}};
    EXPECT_EQ(ui_note::texto_do_removido(2, commit, false),
              "Trecho removido: 2 linhas, comparado com o último commit");
    EXPECT_EQ(ui_note::texto_do_removido(1, abertura, false),
              "Trecho removido: 1 linha, desde a abertura da nota");
    // The first argument chooses between a new line and a modified one; the last adds the remark
    // about approximate marks.
    EXPECT_EQ(ui_note::texto_da_marca(false, commit, true),
              "Linha nova, comparado com o último commit; marcação aproximada (nota grande)");
    EXPECT_EQ(ui_note::texto_da_marca(true, sem_git, false),
              "Linha modificada, desde a abertura da nota (Git não usado: a pasta não é um "
              "repositório Git)");
    // The detail follows the general wording only for a failure; the missing repository above has
    // a fixed text.
    EXPECT_EQ((Motivo{Motivo::Tipo::Falha, "tempo esgotado na fila"}.exibicao()),
              "falha na consulta ao Git: tempo esgotado na fila");
}

TEST(MargemTexts, TheTooltipPrefersATriangleWithinFivePoints) {
    const Base commit{Base::Tipo::Commit, std::nullopt};
    const ui_note::Triangulo triangulos[] = {{100, 3, 2}};
    // The triangle is at 100, so 95 is exactly five points away and it still wins over the line's
    // own mark. At 94 it is six away and the mark is described instead.
    EXPECT_EQ(ui_note::dica_da_margem(triangulos, 95, Marca::Modificada, commit, false),
              "Trecho removido: 2 linhas, comparado com o último commit");
    EXPECT_EQ(ui_note::dica_da_margem(triangulos, 94, Marca::Modificada, commit, false),
              "Linha modificada, comparado com o último commit");
    // With no triangle near and no mark on the line there is no tooltip at all, not an empty one.
    EXPECT_EQ(ui_note::dica_da_margem(triangulos, 94, std::nullopt, commit, false), std::nullopt);
}

TEST(MargemMeasures, BaselineOffsetOfTheFirstRowWithGlyphsOrOfAZero) {
    gui::testing::Harness h;
    h.frame([&](gui::Context& ctx) {
        const gui::FontId mono{14.4f, gui::FontFamily::monospace()};
        gui::TextEngine& engine = gui::text_engine(ctx);
        const auto lay = [&](std::string text) {
            return engine.layout(
                gui::LayoutJob::single_section(std::move(text), gui::TextFormat::simple(mono)));
        };
        const gui::GalleyRef zero = lay("0");
        // The expected value comes from the layout itself, so the test holds for whatever font
        // metrics are loaded.
        const float b0 = zero->paragraphs()[0].paragraph->rows[0].glyphs[0].baseline;
        // Text with only line feeds has no glyph to measure, so a "0" in the same font takes its
        // place.
        EXPECT_EQ(ui_note::desvio_de_base(ctx, *lay("\n\n"), mono), b0) << "no glyphs at all";
        // The first row is empty, so the search has to go on to the second paragraph.
        const gui::GalleyRef text = lay("\n12");
        const float b = text->paragraphs()[1].paragraph->rows[0].glyphs[0].baseline;
        EXPECT_EQ(ui_note::desvio_de_base(ctx, *text, mono), b) << "the first row with glyphs";
        // The number is placed so that its baseline falls on 50, which puts its top b0 higher.
        EXPECT_EQ(ui_note::topo_do_numero(50, *zero), 50 - b0);
    });
}

// [SECTION] Painting

// The margin painted beside a text laid out `wrap` points wide, the text's top-left corner at
// (100, `y`), in an App whose margin compares against a snapshot with the fake services.
class MargemPintura : public AppFixture {
protected:
    void SetUp() override {
        put("n.md", "x");
        start_in_vault();
        // Makes the snapshot the base at once, so that painting does not wait for an answer from
        // Git.
        s->consulta_inicia = false;
        app->margem = margem_fakes::margem(s);
    }
    void paint(const std::string& text, float y, float wrap = 1000) {
        // Only the first text given for a note is kept, so repeated calls to paint compare with
        // the same "x".
        app->margem.guardar_abertura("n.md", "x");
        // Two frames are needed: the first sends the comparison and the second paints its answer.
        for (int i = 0; i < 2; ++i) {
            runner.frame([&](gui::Context& ctx) {
                gui::show_area(
                    ctx, gui::Id::make("nota"), {.position = {0, 0}, .size = gui::Vec2{800, 600}},
                    [&](gui::Ui& ui) {
                        // The galley is kept so that the tests can compare what was painted with
                        // the rows of the same layout.
                        galley = gui::text_engine(ctx).layout(gui::LayoutJob::single_section(
                            text, gui::TextFormat::simple({16, gui::FontFamily::monospace()}),
                            wrap));
                        app->pinta_margem(ui, *galley, {100, y}, "n.md", 40);
                    });
            });
        }
    }
    // The vertices the last frame drew in `colour`.
    std::vector<ImDrawVert> vertices(gui::Color colour) const {
        std::vector<ImDrawVert> found;
        for (const ImDrawList* list : runner.last_output().draw_lists) {
            for (const ImDrawVert& v : list->VtxBuffer) {
                // The colours must be exactly equal, so a vertex that was faded or blended is not
                // counted.
                if (v.col == gui::to_im(colour)) found.push_back(v);
            }
        }
        return found;
    }
    std::shared_ptr<Servicos> s = std::make_shared<Servicos>();
    gui::GalleyRef galley;
};

TEST_F(MargemPintura, NumbersWithoutMarks) {
    // With no comparator there are no marks, and the numbers must be painted all the same.
    s->comparador_inicia = false;
    paint("um\n\ntrês\n", 0);
    EXPECT_FALSE(vertices(app->palette.text_faint).empty()) << "the numbers";
    EXPECT_TRUE(vertices(app->palette.accent).empty());
    EXPECT_TRUE(vertices(app->palette.success).empty());
    EXPECT_TRUE(vertices(app->palette.danger).empty());
}

TEST_F(MargemPintura, AWrappedModifiedLineHasABarOnEachRowAndOneNumber) {
    s->responde_com = alteracoes::Diff{{Marca::Modificada}, {}, false};
    paint("palavra palavra palavra palavra palavra palavra", 0, 150);
    // The counts below hold only if the text wraps into three rows, so the test stops here if the
    // font makes it wrap otherwise.
    ASSERT_EQ(galley->row_count(), 3u);
    // A filled rectangle has four vertices, one for each corner, and each row gets its own.
    EXPECT_EQ(vertices(app->palette.accent).size(), 3u * 4) << "three bar segments";
    // One glyph is also four vertices; a number on every row would give twelve.
    EXPECT_EQ(vertices(app->palette.text_faint).size(), 4u) << "one digit: one number";
}

TEST_F(MargemPintura, ARemovalPastTheLastLineSitsAtTheBottomOfTheLastRow) {
    s->responde_com = alteracoes::Diff{{std::nullopt, std::nullopt}, {{3, 1}}, false};
    paint("a\nb", 0);
    const auto red = vertices(app->palette.danger);
    ASSERT_FALSE(red.empty());
    const float bottom = galley->row(galley->row_count() - 1).bottom();
    float low = 1e9f, high = -1e9f;
    for (const ImDrawVert& v : red) {
        low = std::min(low, v.pos.y);
        high = std::max(high, v.pos.y);
    }
    // The triangle is centred on the edge where the missing line would begin, so its middle is
    // compared and not its top.
    EXPECT_NEAR((low + high) / 2, bottom, 0.5f);
}

TEST_F(MargemPintura, ATriangleSixPointsAboveTheViewIsPaintedSevenIsNot) {
    s->responde_com = alteracoes::Diff{{std::nullopt, std::nullopt, std::nullopt}, {{2, 1}}, false};
    const std::string text = "a\nb\nc";
    // This first painting only lays the text out, to learn where the second line starts.
    paint(text, 0);
    const float second = galley->paragraphs()[1].y;
    // Moves the second line's top to y = -6. The triangle is centred there and still reaches into
    // the view; at -7 it lies wholly above and is skipped.
    paint(text, -6 - second);
    EXPECT_FALSE(vertices(app->palette.danger).empty());
    paint(text, -7 - second);
    EXPECT_TRUE(vertices(app->palette.danger).empty());
}

// [SECTION] The shown notes

app::Tab aba(app::View view) {
    return app::Tab{.view = std::move(view)};
}

// Each step changes the tabs (or not) and then asks again: whether the notes changed, whether
// the tabs were compared at all, and the notes shown after it.
TEST(NotasMostradas, ComparesOnlyAfterATabChangeAndSeesEveryChangeOfANote) {
    // Two tabs show a.md and one shows no note, so the list of shown notes has each path once, in
    // the order of the first tab that shows it.
    app::TabList tabs{aba(app::FileView{"a.md"}), aba(app::NewTabPage{}),
                      aba(app::FileView{"b.md"}), aba(app::FileView{"a.md"})};
    struct Passo {
        const char* what;
        std::function<void(app::TabList&)> change;
        bool changed;
        // Kept apart from changed: editing a tab forces a comparison even when the notes turn out
        // to be the same.
        bool compared;
        std::vector<std::string> shown;
    };
    // Each step starts from the tabs the one before it left, so their order matters. Before the
    // first tab goes they show a, c, b, a; without it a.md is still shown, but by the last tab, so
    // it moves to the end. A change of order alone counts as a change.
    const std::vector<Passo> passos = {
        {"first call", [](app::TabList&) {}, true, true, {"a.md", "b.md"}},
        {"nothing changed", [](app::TabList&) {}, false, false, {"a.md", "b.md"}},
        {"a mode changed, not a note",
         [](app::TabList& t) { t.edit(0).reading = true; },
         false,
         true,
         {"a.md", "b.md"}},
        {"idle again", [](app::TabList&) {}, false, false, {"a.md", "b.md"}},
        {"a tab shows another note",
         [](app::TabList& t) { t.edit(1).view = app::FileView{"c.md"}; },
         true,
         true,
         {"a.md", "c.md", "b.md"}},
        {"the first tab goes",
         [](app::TabList& t) { t.erase(0); },
         true,
         true,
         {"c.md", "b.md", "a.md"}},
        {"a tab comes",
         [](app::TabList& t) { t.insert(0, aba(app::FileView{"d.md"})); },
         true,
         true,
         {"d.md", "c.md", "b.md", "a.md"}},
        {"replaced whole by the same notes",
         [](app::TabList& t) {
             t = {aba(app::FileView{"d.md"}), aba(app::FileView{"c.md"}),
                  aba(app::FileView{"b.md"}), aba(app::FileView{"a.md"})};
         },
         false,
         true,
         {"d.md", "c.md", "b.md", "a.md"}},
        {"emptied", [](app::TabList& t) { t.clear(); }, true, true, {}},
    };
    // One object goes through all the steps, since what it remembers from the last call is what is
    // being tested.
    ui_note::NotasMostradas mostradas;
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.what);
        passo.change(tabs);
        // Read before the call, because the counter only grows and the step needs the difference.
        const std::size_t antes = mostradas.comparacoes();
        EXPECT_EQ(mostradas.acompanha(tabs), passo.changed);
        EXPECT_EQ(mostradas.comparacoes() > antes, passo.compared);
        EXPECT_EQ(mostradas.distintas(), passo.shown);
    }
}

// [SECTION] The upkeep in an App

class MargemApp : public AppFixture {
protected:
    // Call it after start_in_vault and before the first upkeep, so that the real services are
    // never asked.
    void install() { app->margem = margem_fakes::margem(s); }
    void open(std::string path, bool source) {
        // The tab has the same id whichever note it shows, so a change of note has to be noticed
        // from the view and not from the id.
        app->tabs = {app::Tab{.view = app::FileView{std::move(path)}, .id = 4}};
        app->tabs.edit(0).source = source;
        app->active = 0;
    }
    void upkeep() {
        runner.frame([&](gui::Context& ctx) { app->margem_atualizar(ctx); });
    }
    // Counts all forced requests since the start of the test, so each expectation is the earlier
    // total plus what was added.
    std::size_t forced() const {
        return std::ranges::count_if(s->pedidos, [](const auto& p) { return p.forcar; });
    }
    std::shared_ptr<Servicos> s = std::make_shared<Servicos>();
};

TEST_F(MargemApp, ForcedOncePerNoteAndFocusGenerationOnlyInSourceMode) {
    put("a.md", "a");
    put("b.md", "b");
    start_in_vault();
    install();
    open("a.md", false);
    upkeep();
    EXPECT_EQ(forced(), 0u) << "not in source mode";
    // The snapshot is taken even outside source mode, so that it holds the text as first opened
    // when source mode is switched on later.
    EXPECT_EQ(app->margem.aberturas().at("a.md"), "a") << "snapshot taken";
    app->tabs.edit(0).source = true;
    upkeep();
    // A second frame in the same generation must add no forced request, or Git would be asked in
    // every frame.
    upkeep();
    EXPECT_EQ(forced(), 1u);
    ++app->margem.geracao;
    upkeep();
    EXPECT_EQ(forced(), 2u);
    open("b.md", true);
    upkeep();
    EXPECT_EQ(forced(), 3u);
    // Opening b.md replaced the only tab, so the upkeep dropped the snapshot that nothing shows.
    EXPECT_FALSE(app->margem.aberturas().contains("a.md")) << "no tab shows it";
}

// Frames in which no tab changed leave the tabs alone, however many there are; a change of a
// tab's note is seen in the next frame.
TEST_F(MargemApp, IdleFramesDoNotCompareTheTabsAndATabChangeIsSeen) {
    put("a.md", "a");
    put("b.md", "b");
    start_in_vault();
    install();
    open("a.md", false);
    frame();
    // The count is taken after the first frame, since that one has to compare the tabs that were
    // just opened.
    const std::size_t depois_de_abrir = app->margem.comparacoes_das_abas();
    frame();
    frame();
    EXPECT_EQ(app->margem.comparacoes_das_abas(), depois_de_abrir);
    app->push_tab(app::FileView{"b.md"});
    frame();
    // Exactly one more: a single comparison takes in the change and the frames after it are idle
    // again.
    EXPECT_EQ(app->margem.comparacoes_das_abas(), depois_de_abrir + 1);
    EXPECT_EQ(app->margem.aberturas().at("b.md"), "b") << "the new tab's note is shown";
    frame();
    EXPECT_EQ(app->margem.comparacoes_das_abas(), depois_de_abrir + 1);
}

TEST_F(MargemApp, WithoutAVaultTheMarginIsCleared) {
    put("a.md", "a");
    start_in_vault();
    install();
    open("a.md", true);
    upkeep();
    // Shows that the service was running, so its absence below is the work of the clearing.
    EXPECT_TRUE(app->margem.tem_consulta());
    app->vault.reset();
    // The clearing happens in the next upkeep, not when the vault goes away.
    upkeep();
    EXPECT_FALSE(app->margem.tem_consulta());
    EXPECT_TRUE(app->margem.aberturas().empty());
}

}  // namespace
