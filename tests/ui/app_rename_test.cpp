// After a rename or a deletion everything the window remembers by path follows, by one rule: a
// stored path refers to P when it is P or lies under "P/" ("ab" does not refer to "a").
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_paths.h"
#include "app_tree_panel.h"
#include "platform/fs.h"

namespace {

namespace fs = std::filesystem;
using app::App;
using app::FileView;
using app::Graph;
using app::NewTabPage;
using app::View;

// Fixture for renames and deletions. The tests fill tabs, histories, recent files and tree state
// with paths, change one path, and check which of them followed.
class AppRename : public AppFixture {
protected:
    // Covers a test that sets a fault hook and ends on an ASSERT before clearing it.
    ~AppRename() override { platform::set_fault_hook({}); }
};

TEST(RefersTo, APathRefersToItselfAndToWhatLiesUnderIt) {
    // The stored path is q, and p is the path that was renamed.
    struct Caso {
        const char *q, *p;
        bool refere;
        const char* remapeado;  // after p became "n"
    };
    // The negative cases hold the traps of a plain prefix test: "ab/y.md" begins with "a" but has
    // no slash after it, "b/a" holds "a" further on, and "A/x" differs in case.
    const Caso casos[] = {
        {"a", "a", true, "n"},         {"a/x.md", "a", true, "n/x.md"},
        {"a/b/c", "a/b", true, "n/c"}, {"ab/y.md", "a", false, "ab/y.md"},
        {"ab", "a", false, "ab"},      {"b/a", "a", false, "b/a"},
        {"A/x", "a", false, "A/x"},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(app::refere(caso.q, caso.p), caso.refere) << caso.q << " " << caso.p;
        // Only the part equal to p is replaced: "a/b/c" with p "a/b" becomes "n" followed by "/c".
        // A path that does not refer to p comes back unchanged.
        EXPECT_EQ(app::remap_path(caso.q, caso.p, "n"), caso.remapeado) << caso.q;
    }
}

TEST_F(AppRename, ARenamedFolderTakesEveryPathUnderItAlong) {
    put("a/x.md", "# X");
    put("a/c/z.md", "# Z");
    put("ab/y.md", "# Y");
    App& a = start_in_vault();
    // Three openings in one tab build its history: the second puts a/x.md in back, the third puts
    // ab/y.md after it, and a/x.md is shown again.
    a.open("a/x.md", false);
    a.open("ab/y.md", false);
    a.open("a/x.md", false);
    a.push_tab(Graph{"a/c/z.md"});
    // Pushed and closed at once to leave ab/y.md among the closed tabs. It must survive the rename
    // of "a" unchanged.
    a.push_tab(FileView{"ab/y.md"});
    a.close_tab(a.active);
    // "b" is already in the set though no such folder exists yet, so renaming "a" gives a name the
    // set already holds.
    a.session->tree->expanded = {"a", "a/c", "ab", "b"};
    a.session->side_note = "a/c/z.md";
    a.session->tree->tree_selection = "a";

    a.rename_path("a", "b");
    EXPECT_EQ(a.tabs[0].view, View(FileView{"b/x.md"}));
    EXPECT_EQ(a.tabs[0].back, (std::vector<View>{FileView{"b/x.md"}, FileView{"ab/y.md"}}));
    EXPECT_EQ(a.tabs[1].view, View(Graph{"b/c/z.md"}));
    EXPECT_EQ(a.closed_tabs, std::vector<View>{FileView{"ab/y.md"}});
    // a/x.md comes first because it was opened last. Pushing a tab with ab/y.md did not move that
    // file to the front.
    EXPECT_EQ(a.recent, (std::vector<std::string>{"b/x.md", "ab/y.md"}));
    EXPECT_EQ(a.session->tree->expanded, (std::set<std::string>{"ab", "b", "b/c"}))
        << "a and b end as one";
    EXPECT_EQ(a.session->side_note, "b/c/z.md");
    EXPECT_EQ(a.session->tree->tree_selection, "b");
    EXPECT_TRUE(fs::exists(vault_dir() / "b/x.md"));
}

TEST_F(AppRename, AFailedRenameChangesNothing) {
    put("a.md", "# A");
    put("b.md", "# B");
    App& a = start_in_vault();
    a.open("a.md", false);
    // The target name is taken, so the rename fails and no remembered path may move.
    a.rename_path("a.md", "b.md");
    EXPECT_EQ(a.tabs[0].view, View(FileView{"a.md"}));
    EXPECT_EQ(a.recent, std::vector<std::string>{"a.md"});
    ASSERT_EQ(a.toasts.size(), 1u);
}

TEST_F(AppRename, RenamingCarriesTheFavouritesAndColoursAndCountsTheRewrittenLinks) {
    put("Pasta/alvo.md", "# Alvo");
    // This link names the note alone and still finds it after the folder is renamed. The one in
    // dois.md spells out the folder and must be rewritten, hence the count of 1.
    put("um.md", "[[alvo]]");
    put("dois.md", "[[Pasta/alvo]]");
    App& a = start_in_vault();
    a.toggle_bookmark("Pasta/alvo.md");
    a.definir_cor_pasta("Pasta", folder_colors::Cor{1, 2, 3});
    // Drops the toasts of the two changes above, so the exact comparison below sees those of the
    // rename alone.
    a.toasts.clear();
    a.rename_path("Pasta", "Nova");
    EXPECT_TRUE(a.favoritos.mostrados.contem("Nova/alvo.md"));
    EXPECT_EQ(a.cores.mostradas.get("Nova"), (folder_colors::Cor{1, 2, 3}));
    EXPECT_FALSE(a.cores.mostradas.get("Pasta"));
    EXPECT_EQ(toasts(), std::vector<std::string>{"Links atualizados em 1 arquivo(s)."});
}

TEST_F(AppRename, LinksThatCouldNotBeRewrittenAreAllCountedAndFiveNamed) {
    put("alvo.md", "# Alvo");
    for (int i = 1; i <= 7; ++i) put("n" + std::to_string(i) + ".md", "Veja [[alvo]].");
    App& a = start_in_vault();
    platform::set_fault_hook([](platform::FsOp op, const fs::path& at) {
        // The prefix matches the files created while saving n1.md to n7.md. Moving alvo.md is not
        // a Create, so it succeeds and the rewriting of the links is what fails.
        return op == platform::FsOp::Create && at.filename().string().starts_with(".n")
                   ? std::optional(platform::os_error(EACCES))
                   : std::nullopt;
    });
    a.rename_path("alvo.md", "novo.md");
    platform::set_fault_hook({});
    ASSERT_EQ(a.toasts.size(), 1u);
    const std::string& toast = a.toasts[0].texto;
    EXPECT_TRUE(toast.starts_with(
        "Links não atualizados em 7 arquivo(s): n1.md, n2.md, n3.md, n4.md, n5.md. "))
        << toast;
    EXPECT_EQ(toast.find('\n'), std::string::npos) << "the first line of the first message";
    EXPECT_TRUE(fs::exists(vault_dir() / "novo.md")) << "the rename itself stands";
}

TEST_F(AppRename, ADeletedNoteLeavesItsTabOnTheNewTabPageWithTheRestOfItsHistory) {
    put("a.md", "# A");
    put("b.md", "# B");
    put("Pasta/x.md", "# X");
    put("Pasta.md", "# P");
    App& a = start_in_vault();
    a.config.settings.delete_mode = "permanent";
    a.open("a.md", false);
    a.open("b.md", false);
    a.open("a.md", false);
    a.open("Pasta.md", false);
    a.open("Pasta/x.md", false);
    // The five openings left a.md, b.md, a.md and Pasta.md in back. Going back shows Pasta.md,
    // with Pasta/x.md in forward.
    a.history(true);
    a.push_tab(FileView{"b.md"});
    a.close_tab(a.active);
    a.push_tab(FileView{"a.md"});
    a.close_tab(a.active);
    a.session->side_note = "a.md";
    a.session->tree->expanded = {"Pasta"};

    a.delete_path("a.md");
    EXPECT_EQ(a.tabs[0].view, View(FileView{"Pasta.md"}));
    // Both entries for a.md are gone from the history, not just the latest one. The view on screen
    // was another note and stays.
    EXPECT_EQ(a.tabs[0].back, std::vector<View>{FileView{"b.md"}});
    EXPECT_EQ(a.tabs[0].forward, std::vector<View>{FileView{"Pasta/x.md"}});
    EXPECT_EQ(a.closed_tabs, std::vector<View>{FileView{"b.md"}});
    EXPECT_FALSE(a.session->side_note);
    // Shows b.md and leaves back empty, so deleting b.md next leaves no earlier view to fall back
    // on. Pasta.md joins the end of forward, the end that is taken first.
    a.history(true);
    a.delete_path("b.md");
    EXPECT_EQ(a.tabs[0].view, View(NewTabPage{})) << "the tab stays, in its place";
    EXPECT_EQ(a.tabs[0].forward, (std::vector<View>{FileView{"Pasta/x.md"}, FileView{"Pasta.md"}}));

    a.delete_path("Pasta");
    EXPECT_EQ(a.recent, std::vector<std::string>{"Pasta.md"}) << "Pasta.md does not lie under it";
    EXPECT_EQ(a.tabs[0].forward, std::vector<View>{FileView{"Pasta.md"}});
    EXPECT_EQ(a.session->tree->expanded, std::set<std::string>{"Pasta"})
        << "a deletion leaves the tree's folders";
}

// Neither the favourite nor the colour is stored under "Pasta" itself, so both go only if the
// deletion covers what lies under the path.
TEST_F(AppRename, DeletingForgetsTheFavouritesAndColoursUnderThePath) {
    put("Pasta/Sub/x.md", "# X");
    App& a = start_in_vault();
    a.config.settings.delete_mode = "permanent";
    a.toggle_bookmark("Pasta/Sub/x.md");
    a.definir_cor_pasta("Pasta/Sub", folder_colors::Cor{1, 2, 3});
    a.delete_path("Pasta");
    EXPECT_FALSE(a.favoritos.mostrados.contem("Pasta/Sub/x.md"));
    EXPECT_FALSE(a.cores.mostradas.get("Pasta/Sub"));
    EXPECT_FALSE(on_disk("Pasta"));
}

}  // namespace
