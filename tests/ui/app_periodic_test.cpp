// The timed duties on the fake shell's clock (autosave, rescans, retries), closing with what
// could not be saved, and the state written at exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_search_panel.h"
#include "app_tree_panel.h"
#include "config.h"
#include "gui/core/duties.h"
#include "platform/fs.h"

namespace {

namespace fs = std::filesystem;
using app::App;

// Fixture for the timed duties. Tests move the fake clock with frame_at and then compare what is
// on disk with what the app still holds in memory.
class AppPeriodic : public AppFixture {
protected:
    // The fault hook is set through a free function, so it outlives the fixture. Clearing it here
    // keeps a test that ends early on an ASSERT from making the next test's writes fail.
    ~AppPeriodic() override { platform::set_fault_hook({}); }

    // Every attempt to create a file whose name begins with one of `prefixes` fails.
    static void fail_creating(std::vector<std::string> prefixes) {
        // The prefixes are captured by copy because the hook goes on being called after this
        // function has returned.
        platform::set_fault_hook([prefixes](platform::FsOp op, const fs::path& at) {
            // Reads, renames and the other operations go through untouched, so a test sees a
            // failed save and not a broken disk.
            if (op != platform::FsOp::Create) return std::optional<platform::OsError>();
            for (const std::string& prefix : prefixes) {
                // The file name alone is compared, without its directory. Callers pass prefixes
                // such as ".a.md." because a save of a.md first creates a file with a name of that
                // form, not a.md itself.
                if (at.filename().string().starts_with(prefix)) {
                    return std::optional(platform::os_error(EACCES));
                }
            }
            return std::optional<platform::OsError>();
        });
    }
    // A frame in which the note's text became `text`, as if typed.
    void type_at(double time, const std::string& text) {
        // set_text returns an error, so false means the text was taken. A failed ASSERT leaves
        // this helper only, and the calling test goes on.
        ASSERT_FALSE(app->vault->set_text("a.md", text));
        frame_at(time);
    }
    std::optional<config::Workspace> saved_workspace() const {
        // The existence check comes first so that a workspace never written is told apart from
        // whatever the loader would return for a missing file.
        if (!fs::exists(vault_dir() / ".vellumark/workspace.json")) return std::nullopt;
        return config::carregar_workspace(vault_dir()).workspace;
    }
};

TEST_F(AppPeriodic, ANoteEditedWithoutPauseIsWrittenEveryTwoSeconds) {
    put("a.md", "0");
    start_in_vault();
    frame_at(0);
    // The wait starts at 0.5, the first frame that sees the change, and later keys do not push it
    // back. The frame at 2.4 is 1.9 s in and writes nothing; the one at 2.5 reaches 2 s and writes
    // the text of that moment, "4".
    type_at(0.5, "1");
    type_at(1.5, "2");
    type_at(2.4, "3");
    EXPECT_EQ(read("a.md"), "0") << "2 s after the first frame that saw it, not after the last key";
    type_at(2.5, "4");
    EXPECT_EQ(read("a.md"), "4");
    // The write at 2.5 left nothing pending, so a second wait begins here at 3.0. It is still open
    // at 4.9 and ends at 5.0, which writes "7"; "5" and "6" never reach the disk.
    type_at(3.0, "5");
    type_at(4.9, "6");
    EXPECT_EQ(read("a.md"), "4");
    type_at(5.0, "7");
    EXPECT_EQ(read("a.md"), "7");
    frame_at(9);
    EXPECT_FALSE(app->autosave_desde) << "nothing waits";
}

TEST_F(AppPeriodic, AFailedAutosaveIsShownForSixSecondsAndTriedAgain) {
    put("a.md", "0");
    App& a = start_in_vault();
    fail_creating({".a.md."});
    type_at(1, "1");
    // The edit was seen at 1, so the save is tried and fails at 3. The toast then lasts until 3 +
    // 6 = 9, and the text stays pending.
    frame_at(3);
    ASSERT_EQ(a.toasts.size(), 1u);
    EXPECT_DOUBLE_EQ(a.toasts[0].expira, 9);
    EXPECT_TRUE(a.vault->has_pending());
    platform::set_fault_hook({});
    // The frame at 5.5 comes 2 s after this one, so the note is on disk by then even if the
    // failure started a new wait. No new edit is needed for the second try.
    frame_at(3.5);
    frame_at(5.5);
    EXPECT_EQ(read("a.md"), "1");
}

TEST_F(AppPeriodic, AFocusedWindowRescansAtOnceOnAFocusGainThenEveryThreeSeconds) {
    put("a.md", "0");
    App& a = start_in_vault();
    frame_at(0);
    put("novo.md", "x");
    // The interval must be exceeded, not just reached: 3.0 s after the frame at 0 nothing is read,
    // and at 3.01 the new file is found.
    frame_at(3.0);
    EXPECT_FALSE(a.vault->exists("novo.md")) << "not yet more than 3 s";
    frame_at(3.01);
    EXPECT_TRUE(a.vault->exists("novo.md"));

    shell.set_focused(false);
    // A focus gain is a change between frames, so the app must first draw without the focus. The
    // last rescan was at 3.01, which makes one long overdue at 20, and still none happens.
    frame_at(4);
    put("outro.md", "x");
    frame_at(20);
    EXPECT_FALSE(a.vault->exists("outro.md")) << "no rescans without the focus";
    shell.set_focused(true);
    frame_at(20.1);
    EXPECT_TRUE(a.vault->exists("outro.md")) << "a focus gain rescans at once";
    put("terceiro.md", "x");
    // The rescan on the focus gain at 20.1 also restarts the interval: 23.1 is 3 s later and too
    // early, 23.2 is past it.
    frame_at(23.1);
    EXPECT_FALSE(a.vault->exists("terceiro.md"));
    frame_at(23.2);
    EXPECT_TRUE(a.vault->exists("terceiro.md"));
}

TEST_F(AppPeriodic, AVaultAboveFiveThousandEntriesRescansEveryFifteenSeconds) {
    // The limit is tested from both sides: 5000 entries still take the short interval and 5001
    // take the long one.
    for (const std::size_t entries : {std::size_t(5000), std::size_t(5001)}) {
        SCOPED_TRACE(entries);
        // The second pass must start from an empty folder, or files of the first pass would count
        // towards its entries.
        fs::remove_all(vault_dir());
        for (std::size_t i = 0; i < entries; ++i) put("n" + std::to_string(i) + ".txt", "");
        App& a = start_in_vault();
        ASSERT_EQ(a.vault->entries().size(), entries);
        // The first pass leaves the clock at 15.01. Setting it back lets both passes measure their
        // intervals from the frame at 0.
        shell.set_time(0);
        frame_at(0);
        put("n0.txt", "mudou");
        // At 3.01 the small vault has read the new text, while the large one still shows the empty
        // text. The large one changes between 15.0 and 15.01, since its interval must be exceeded
        // too.
        frame_at(3.01);
        const bool small = entries <= 5000;
        EXPECT_EQ(a.vault->text("n0.txt"), small ? "mudou" : "");
        frame_at(15.0);
        EXPECT_EQ(a.vault->text("n0.txt"), small ? "mudou" : "");
        frame_at(15.01);
        EXPECT_EQ(a.vault->text("n0.txt"), "mudou");
    }
}

TEST_F(AppPeriodic, AWindowWithAVaultAsksForItsDutiesEveryPointSevenSecondsAndOneWithoutNone) {
    App& a = start_in_vault();
    frame_at(1);
    ASSERT_TRUE(gui::duties_due(context));
    // The frame at 1 asks for 1 + 0.7. The comparison has a tolerance because 0.7 has no exact
    // binary value.
    EXPECT_NEAR(*gui::duties_due(context), 1.7, 1e-9);
    EXPECT_FALSE(context.repaint_requests()->peek()) << "and for no frame";
    a.vault.reset();
    // The duties asked for at 1.7 have come due by 1.8, and starting a round takes that request
    // away. Anything due after the frame at 2 would therefore have been asked for by that frame,
    // with no vault open.
    gui::begin_duties(context, 1.8);
    frame_at(2);
    EXPECT_FALSE(gui::duties_due(context));
    EXPECT_FALSE(context.repaint_requests()->peek());
}

// The loop as the window runs it: frames for input and repaints, the duties alone between them.
class IdleWindow : public AppPeriodic {
protected:
    // Steps until the clock reaches `until`; the frames drawn meanwhile.
    int run_until(double until) {
        const int before = runner.frames();
        // The step limit ends the test with a failure if the clock stops advancing, where an
        // unbounded loop would hang.
        for (int steps = 0; shell.now() < until && steps < 10000; ++steps) {
            // The runner chooses between the two callbacks. Its frame counter is how the tests
            // tell a drawn frame from a round of duties.
            runner.step([this](gui::Context& ctx) { app->frame(ctx); },
                        [this](gui::Context& ctx) { app->duties(ctx); });
        }
        EXPECT_GE(shell.now(), until) << "the loop stopped waking";
        return runner.frames() - before;
    }
};

TEST_F(IdleWindow, DrawsNoFrameWhileItsDutiesStillRescanAndSave) {
    put("a.md", "0");
    start_in_vault();
    // The frames drawn while the window settles are spent before counting begins.
    run_until(2);
    EXPECT_EQ(run_until(12), 0) << "ten idle seconds";
    put("b.md", "novo");
    // A rescan is due after 3 s and the duties wake every 0.7 s, so the file is found within about
    // 3.7 s, inside the 4 s given here.
    EXPECT_GE(run_until(16), 1) << "a file found on disk is shown";
    EXPECT_TRUE(app->vault->exists("b.md"));
    EXPECT_EQ(run_until(26), 0);
    // The text changes without an event, so only a round of duties can notice it. At most 0.7 s to
    // notice, 2 s of waiting and 0.7 s to the next round make 3.4 s, which fits before 30.
    ASSERT_FALSE(app->vault->set_text("a.md", "1"));
    EXPECT_GE(run_until(30), 1) << "the saved state is shown";
    EXPECT_EQ(read("a.md"), "1") << "saved with no input";
    EXPECT_FALSE(app->vault->has_pending());
    EXPECT_EQ(run_until(40), 0);
}

TEST_F(IdleWindow, AFocusedCaretDrawsOnlyTheFramesOfItsBlink) {
    start_in_vault();
    app->left_open = true;
    app->left_view = app::LeftPanel::Search;
    app->session->search->search_focus_request = true;
    run_until(2);
    // Every half second the caret shows or hides.
    const int frames = run_until(12);
    // Ten seconds at one change per half second make 20 frames. One more or less is allowed for
    // where the blink stands when counting starts.
    EXPECT_GE(frames, 19);
    EXPECT_LE(frames, 21);
}

TEST_F(AppPeriodic, ClosingReportsEveryProblemJoinedByOneSpaceColoursFirst) {
    put("a.md", "0");
    fs::create_directories(vault_dir() / "Pasta");
    App& a = start_in_vault();
    // The colour is set before the fault hook, so it reaches the disk and the later path change is
    // the one left pending.
    a.definir_cor_pasta("Pasta", folder_colors::Cor{1, 2, 3});
    fail_creating({".pastas-cores.json.", ".a.md."});
    a.mudar_estrutura({folder_colors::Op::Recaminhar{"Pasta", "Outra"}});
    ASSERT_EQ(a.cores.pendentes.size(), 1u);
    ASSERT_FALSE(a.vault->set_text("a.md", "1"));
    // Closing tries both the pending colour change and the unsaved note. Both fail, and the result
    // carries one text for the two.
    const auto problems = a.try_close();
    ASSERT_TRUE(problems);
    const std::string colours =
        "As mudanças de cores de pastas não foram gravadas. Elas serão descartadas se você "
        "escolher Fechar sem salvar.";
    EXPECT_TRUE(problems->starts_with(colours + " ")) << *problems;
    // The search starts after the colours' text, so a match proves that the note is named in the
    // second part.
    EXPECT_NE(problems->find("a.md", colours.size()), std::string::npos) << "then the flush's";
    EXPECT_TRUE(a.splash.done);

    // The system's close request is held and the dialog shows the problems.
    shell.push(gui::event::CloseRequested{});
    frame_at(1);
    EXPECT_FALSE(runner.closed());
    ASSERT_TRUE(a.modal);
    EXPECT_EQ(std::get<app::modais::SaveFailed>(*a.modal).problems, *problems);
    EXPECT_FALSE(a.modal_aberto) << "drawn in the same frame, which took the one-shot flag";

    platform::set_fault_hook({});
    // With creation working again the same call writes what was pending and returns no problem, so
    // a close that was held can be tried again.
    EXPECT_FALSE(a.try_close());
    EXPECT_EQ(read("a.md"), "1");
}

TEST_F(AppPeriodic, TheScreenshotModeReportsNothingAndWritesNeitherWorkspaceNorPreferences) {
    put("a.md", "0");
    App& shot = start({.vault = vault_dir(), .screenshot = dir / "x.png"});
    ASSERT_FALSE(shot.vault->set_text("a.md", "1"));
    // The hook is in place for try_close alone, so its empty result means that the failure went
    // unreported, not that the note was saved. The write happens in on_exit, after the hook is
    // gone.
    fail_creating({".a.md."});
    EXPECT_FALSE(shot.try_close());
    platform::set_fault_hook({});
    // A changed setting gives on_exit something to write, which makes the missing config.json
    // meaningful.
    shot.config.settings.dark = false;
    shot.on_exit();
    EXPECT_EQ(read("a.md"), "1") << "its documents are written all the same";
    EXPECT_FALSE(saved_workspace());
    EXPECT_FALSE(fs::exists(dir / "Vellumark/config.json"));
}

TEST_F(AppPeriodic, AfterCloseWithoutSavingOnlyTheWorkspaceIsWritten) {
    put("a.md", "0");
    App& a = start_in_vault();
    a.open("a.md", false);
    const std::string config_before = dir.read("Vellumark/config.json");
    // Set before the edit, so the autosave never gets a chance. The frame at 4 comes 3 s after the
    // change was seen, past the usual 2 s, and a.md keeps "0".
    a.descartar = true;
    type_at(1, "1");
    frame_at(4);
    EXPECT_FALSE(a.autosave_desde) << "the autosave stops";
    a.config.settings.dark = false;
    a.on_exit();
    EXPECT_EQ(read("a.md"), "0");
    ASSERT_TRUE(saved_workspace());
    EXPECT_EQ(saved_workspace()->tabs, std::vector<std::string>{"a.md"});
    EXPECT_EQ(dir.read("Vellumark/config.json"), config_before);
}

TEST_F(AppPeriodic, TheExitWritesTheDocumentsTheWorkspaceAndThePreferences) {
    put("a.md", "0");
    put("Pasta/b.md", "0");
    App& a = start_in_vault();
    a.open("a.md", false);
    a.push_tab(app::Graph{"a.md"});
    a.push_tab(app::NewTabPage{});
    a.tabs.edit(0).reading = true;
    // The middle of three tabs, so a saved index that fell back to the first or the last tab would
    // be noticed.
    a.active = 1;
    a.session->tree->expanded = {"Pasta"};
    a.session->tree->tree_sort = ui_panels::OrdemArvore::ModificadoAntigo;
    a.left_open = false;
    a.right_open = true;
    a.left_width = 250;
    a.terminal.visivel = true;
    a.terminal.posicao = ui_terminal::PosicaoTerminal::Embaixo;
    a.terminal.altura = 300;
    ASSERT_FALSE(a.vault->set_text("a.md", "1"));
    a.config.settings.dark = false;
    a.on_exit();
    EXPECT_EQ(read("a.md"), "1");
    const auto w = saved_workspace();
    ASSERT_TRUE(w);
    // A graph is stored under the marker "::graph" without the path it held. The reading flags run
    // parallel to this list, one for each tab.
    EXPECT_EQ(w->tabs, (std::vector<std::string>{"a.md", "::graph", ""}));
    EXPECT_EQ(w->reading, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(w->active, 1u);
    EXPECT_EQ(w->expanded, std::vector<std::string>{"Pasta"});
    // The sort order is stored as a number and the terminal position as a word. Both belong to the
    // file format, so changing either mapping would alter the meaning of workspaces already
    // written.
    EXPECT_EQ(w->sort, 3u);
    EXPECT_FALSE(w->left_open);
    EXPECT_TRUE(w->right_open);
    EXPECT_FLOAT_EQ(w->left_width, 250);
    EXPECT_EQ(w->recent, std::vector<std::string>{"a.md"});
    EXPECT_TRUE(w->terminal_aberto);
    EXPECT_EQ(w->terminal_posicao, "embaixo");
    EXPECT_FLOAT_EQ(w->terminal_altura, 300);
    const auto saved = config::AppConfig::deserialize(dir.read("Vellumark/config.json"));
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->settings.dark);
}

TEST_F(AppPeriodic, TheOldBookmarksStayInTheWorkspaceUntilAFavouritesFileTakesOver) {
    config::Workspace w;
    w.bookmarks = {"a.md"};
    fs::create_directories(vault_dir() / ".vellumark");
    // The old workspace must be on disk before the app starts, because the bookmarks are taken
    // from it when the vault opens.
    dir.write("cofre/.vellumark/workspace.json", config::escrever_workspace(w));
    put("a.md", "0");
    put("b.md", "0");
    App& a = start_in_vault();
    EXPECT_TRUE(a.favoritos.mostrados.contem("a.md"));
    EXPECT_EQ(a.workspace_state().bookmarks, std::vector<std::string>{"a.md"});
    // This change writes a favourites file. From then on the workspace state no longer carries the
    // list, so the two cannot disagree.
    a.toggle_bookmark("b.md");
    EXPECT_TRUE(a.workspace_state().bookmarks.empty()) << "held by the file now";

    // A vault whose favourites file cannot be used keeps its old list as it was read.
    config::Workspace other;
    other.bookmarks = {"x.md"};
    fs::create_directories(dir / "outro/.vellumark");
    dir.write("outro/.vellumark/workspace.json", config::escrever_workspace(other));
    // Text that is not valid JSON makes the favourites file unusable. The vault opens all the
    // same, and the old list must stay in the workspace state or the next write would lose it.
    dir.write("outro/.vellumark/favoritos.json", "{ nada");
    ASSERT_FALSE(a.tentar_abrir_cofre(dir / "outro"));
    EXPECT_EQ(a.workspace_state().bookmarks, std::vector<std::string>{"x.md"});
}

TEST_F(AppPeriodic, ChangedPreferencesAreSavedByTheVaultWindowOnceSeen) {
    App& a = start_in_vault();
    frame_at(1);
    a.config.settings.accent_hue = 30;
    // The frame that notices the changed hue also writes it. Preferences have no 2 s wait as notes
    // do, and a cleared prefs_mudaram means nothing is left to save.
    frame_at(1.1);
    EXPECT_FALSE(a.prefs_mudaram);
    const auto saved = config::AppConfig::deserialize(dir.read("Vellumark/config.json"));
    ASSERT_TRUE(saved);
    EXPECT_FLOAT_EQ(saved->settings.accent_hue, 30);
}

TEST_F(AppPeriodic, AWindowWithoutAVaultSavesItsPreferencesAtExit) {
    App& a = start();
    a.splash.done = true;
    a.config.settings.zoom = 1.5;
    // No frame runs in this test, so on_exit is what writes the new zoom.
    a.on_exit();
    const auto saved = config::AppConfig::deserialize(dir.read("Vellumark/config.json"));
    ASSERT_TRUE(saved);
    EXPECT_FLOAT_EQ(saved->settings.zoom, 1.5);
}

}  // namespace
