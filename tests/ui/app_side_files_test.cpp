// Favourites, folder colours and preferences as the window writes them: a change that cannot be
// written stays pending (shown at once, tried again 5 s later), another window's changes
// survive, and a side file deleted meanwhile is written again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_folder_colour_panel.h"
#include "platform/fs.h"

namespace {

namespace fs = std::filesystem;
using app::App;

// Fixture for the side files in .vellumark and for the preferences. A test breaks writing with
// fail_creating, changes something, and uses heal and later frames to see whether the change was
// kept and written.
class AppSideFiles : public AppFixture {
protected:
    ~AppSideFiles() override { platform::set_fault_hook({}); }

    App& start_with_folders() {
        put("a.md", "# A");
        put("b.md", "# B");
        fs::create_directories(vault_dir() / "Pasta/Sub");
        return start_in_vault();
    }
    // Every attempt to create a file whose name holds `part` fails, until `heal`.
    static void fail_creating(std::string part) {
        // The name is searched anywhere, so the part given matches the file itself as well as a
        // temporary one with more characters around its name.
        platform::set_fault_hook([part](platform::FsOp op, const fs::path& at) {
            return op == platform::FsOp::Create &&
                           at.filename().string().find(part) != std::string::npos
                       ? std::optional(platform::os_error(EACCES))
                       : std::nullopt;
        });
    }
    static void heal() { platform::set_fault_hook({}); }
    std::string favourites_file() const { return read(".vellumark/favoritos.json"); }
    // Counts by beginning because an error toast goes on with details of the failure that a test
    // does not fix.
    std::size_t count_toasts(std::string_view prefix) const {
        std::size_t n = 0;
        for (const std::string& text : toasts()) n += text.starts_with(prefix) ? 1 : 0;
        return n;
    }
};

TEST_F(AppSideFiles, AFavouriteThatCannotBeWrittenShowsAtOnceAndIsWrittenByARetry) {
    App& a = start_with_folders();
    fail_creating("favoritos.json");
    // Puts the clock at 1, which makes the first retry due at 6.
    frame_at(1);
    a.toggle_bookmark("a.md");
    EXPECT_TRUE(a.favoritos.mostrados.contem("a.md"));
    EXPECT_TRUE(has_toast("Adicionado aos favoritos."));
    // One toast tells of the failure and another still says the favourite was added, since the
    // list shown has it. The failure is the first of the two.
    EXPECT_EQ(count_toasts("Não foi possível"), 1u) << toasts().front();
    EXPECT_TRUE(toasts().front().ends_with(
        " A mudança fica pendente; nova tentativa automática em instantes."));

    a.toggle_bookmark("b.md");
    EXPECT_EQ(count_toasts("Não foi possível"), 1u) << "a second failure in a row is not shown";
    frame_at(5.9);
    EXPECT_EQ(a.favoritos.pendentes.size(), 2u) << "not before 5 s";
    heal();
    // The retry happens when the 5 s are reached, not passed: 1 + 5 = 6. Both pending changes are
    // written together.
    frame_at(6.0);
    EXPECT_TRUE(a.favoritos.pendentes.empty());
    EXPECT_TRUE(has_toast("Os favoritos foram gravados."));
    EXPECT_NE(favourites_file().find("a.md"), std::string::npos);
    EXPECT_NE(favourites_file().find("b.md"), std::string::npos);

    // With nothing pending any more, a change goes straight to the file again.
    a.toggle_bookmark("a.md");
    EXPECT_TRUE(has_toast("Removido dos favoritos."));
    EXPECT_EQ(favourites_file().find("a.md"), std::string::npos);
}

TEST_F(AppSideFiles, TwoWindowsOnOneVaultKeepEachOthersChanges) {
    App& first = start_with_folders();
    // The second window must open before the first one changes anything, so that it starts from a
    // list without a.md. Writing that old list as it stands would erase the first window's
    // favourite.
    auto second = std::make_unique<App>(context, app::Partida{.vault = vault_dir()});
    first.toggle_bookmark("a.md");
    second->toggle_bookmark("b.md");
    EXPECT_NE(favourites_file().find("a.md"), std::string::npos);
    EXPECT_NE(favourites_file().find("b.md"), std::string::npos);
    EXPECT_TRUE(second->favoritos.mostrados.contem("a.md")) << "read again before writing";

    first.definir_cor_pasta("Pasta", folder_colors::Cor{1, 2, 3});
    // Colours follow the same rule, even for a folder inside the one coloured by the other window.
    second->definir_cor_pasta("Pasta/Sub", folder_colors::Cor{4, 5, 6});
    const std::string colours = read(".vellumark/pastas-cores.json");
    EXPECT_NE(colours.find("\"Pasta\""), std::string::npos);
    EXPECT_NE(colours.find("\"Pasta/Sub\""), std::string::npos);
}

TEST_F(AppSideFiles, APendingChangeWhoseGroupWentIsSkippedAndCounted) {
    App& a = start_with_folders();
    ASSERT_FALSE(a.gravar_favoritos(favoritos::Op{favoritos::Op::CriarGrupo{"Trabalho"}}, false));
    fail_creating("favoritos.json");
    // The write fails but the call returns no error: the group exists in the list shown, so the
    // change is valid and waits.
    ASSERT_FALSE(a.gravar_favoritos(
        favoritos::Op{favoritos::Op::RenomearGrupo{"Trabalho", "Estudos"}}, false));
    ASSERT_FALSE(a.gravar_favoritos(favoritos::Op{favoritos::Op::Remover{"nunca.md"}}, false));
    EXPECT_EQ(a.favoritos.pendentes.size(), 2u);
    heal();
    // Another window deletes the group meanwhile.
    App other(context, app::Partida{.vault = vault_dir()});
    ASSERT_FALSE(
        other.gravar_favoritos(favoritos::Op{favoritos::Op::ExcluirGrupo{"Trabalho"}}, false));
    // Called directly, without waiting the 5 s. Each pending change is applied to what the file
    // holds now: the rename no longer finds "Trabalho" and is counted, the removal of nunca.md has
    // nothing to do and is not.
    a.tentar_favoritos_pendentes();
    EXPECT_TRUE(a.favoritos.pendentes.empty());
    EXPECT_TRUE(a.favoritos.mostrados.grupos.empty()) << "what the file holds now";
    EXPECT_TRUE(
        has_toast("1 mudança(s) pendente(s) de favoritos não puderam ser aplicadas, "
                  "porque o item ou o grupo não existe mais."))
        << "the removal of a favourite already gone changes nothing and counts for nothing";
}

TEST_F(AppSideFiles, AnOperationTheStoreRefusesIsNeitherShownNorKept) {
    App& a = start_with_folders();
    const auto refused =
        a.gravar_favoritos(favoritos::Op{favoritos::Op::RenomearGrupo{"Nada", "Outro"}}, false);
    // A refusal is returned to the caller, unlike a failed write, which returns nothing and leaves
    // the change pending. Kept here, it would be refused at every retry.
    ASSERT_TRUE(refused);
    EXPECT_TRUE(a.favoritos.pendentes.empty());
    EXPECT_TRUE(a.favoritos.mostrados.grupos.empty());
}

TEST_F(AppSideFiles, OnlyFoldersOfTheVaultTakeAColour) {
    App& a = start_with_folders();
    // The three refused kinds: the vault's root, a file, and a path that does not exist.
    for (const char* path : {"", "a.md", "nada"}) {
        a.toasts.clear();
        a.definir_cor_pasta(path, folder_colors::Cor{1, 2, 3});
        EXPECT_EQ(toasts(), std::vector<std::string>{"Só pastas do cofre podem ter cor."}) << path;
    }
    a.definir_cor_pasta("Pasta", folder_colors::Cor{1, 2, 3});
    EXPECT_EQ(a.cores.mostradas.get("Pasta"), (folder_colors::Cor{1, 2, 3}));
    // No colour means removing the one the folder has.
    a.definir_cor_pasta("Pasta", std::nullopt);
    EXPECT_FALSE(a.cores.mostradas.get("Pasta"));
}

TEST_F(AppSideFiles, AColourChoiceThatCannotBeWrittenIsReportedAndNotApplied) {
    App& a = start_with_folders();
    fail_creating("pastas-cores.json");
    a.definir_cor_pasta("Pasta", folder_colors::Cor{1, 2, 3});
    // A colour the user picks can simply be picked again, so a failed write drops it. Changes of
    // structure, in the next test, are kept instead.
    EXPECT_FALSE(a.cores.mostradas.get("Pasta"));
    EXPECT_TRUE(a.cores.pendentes.empty());
    EXPECT_EQ(a.toasts.size(), 1u);
}

TEST_F(AppSideFiles, AStructuralChangeOfTheColoursStaysPendingUntilARetryWritesIt) {
    App& a = start_with_folders();
    a.definir_cor_pasta("Pasta", folder_colors::Cor{1, 2, 3});
    fail_creating("pastas-cores.json");
    frame_at(1);
    // The folder has already moved when the colours are told, so this change cannot be taken back.
    // It is shown and kept until the file accepts it.
    a.mudar_estrutura({folder_colors::Op::Recaminhar{"Pasta", "Nova"}});
    EXPECT_EQ(a.cores.mostradas.get("Nova"), (folder_colors::Cor{1, 2, 3})) << "shown at once";
    ASSERT_EQ(a.cores.pendentes.size(), 1u);
    EXPECT_EQ(count_toasts("A operação no arquivo foi feita, mas as cores das pastas não puderam "
                           "ser gravadas: "),
              1u);
    // The retry due at 6 fails again and sets the next one to 6 + 5 = 11.
    frame_at(6);
    EXPECT_EQ(a.cores.pendentes.size(), 1u) << "failing still";
    EXPECT_DOUBLE_EQ(a.cores.tentar_em, 11);
    heal();
    frame_at(11);
    EXPECT_TRUE(a.cores.pendentes.empty());
    EXPECT_TRUE(has_toast("As cores das pastas foram gravadas."));
    EXPECT_NE(read(".vellumark/pastas-cores.json").find("\"Nova\""), std::string::npos);
}

TEST_F(AppSideFiles, AColourFileDeletedMeanwhileIsWrittenAgainAtClose) {
    App& a = start_with_folders();
    a.definir_cor_pasta("Pasta", folder_colors::Cor{1, 2, 3});
    fs::remove(vault_dir() / ".vellumark/pastas-cores.json");
    // Closing finds the file gone and writes it again from the list in memory. That is no problem
    // to report, so the close may go ahead and a toast tells of it.
    EXPECT_FALSE(a.try_close());
    EXPECT_NE(read(".vellumark/pastas-cores.json").find("\"Pasta\""), std::string::npos);
    EXPECT_TRUE(
        has_toast("O arquivo de cores das pastas havia sumido com o app aberto; ele foi "
                  "recriado com a última lista conhecida."));
}

TEST_F(AppSideFiles, TheCustomColourDialogStartsOnTheFoldersColourOrTheAccent) {
    App& a = start_with_folders();
    // The folder has no colour yet, so the dialog takes the palette's accent.
    a.abrir_cor_personalizada("Pasta");
    ASSERT_TRUE(a.session->colours->cor_dialogo);
    const gui::Color accent = a.palette.accent;
    const folder_colors::Cor expected{accent.r, accent.g, accent.b};
    EXPECT_EQ(a.session->colours->cor_dialogo->cor, expected);
    EXPECT_EQ(a.session->colours->cor_dialogo->text, folder_colors::hex(expected));
    EXPECT_EQ(a.session->colours->cor_dialogo->text, "#8A5CF5") << "upper-case hexadecimal";
    EXPECT_FALSE(a.session->colours->cor_dialogo->erro);
    EXPECT_TRUE(a.session->colours->cor_dialogo->focus);
    a.definir_cor_pasta("Pasta", folder_colors::Cor{0xab, 0x0c, 0x01});
    a.abrir_cor_personalizada("Pasta");
    // Each channel takes two digits, so 0x0c becomes "0C" and 0x01 becomes "01".
    EXPECT_EQ(a.session->colours->cor_dialogo->text, "#AB0C01");
}

TEST_F(AppSideFiles, PreferencesThatCannotBeSavedAreTriedAgainAndShownOnce) {
    App& a = start_with_folders();
    frame_at(1);
    fail_creating("config.json");
    a.config.settings.accent_hue = 100;
    // This frame sees the change, tries to write it and fails, which sets the retry to 7.
    frame_at(2);
    EXPECT_TRUE(a.prefs_mudaram);
    EXPECT_EQ(a.toasts.size(), 1u);
    frame_at(4);
    EXPECT_EQ(a.toasts.size(), 1u);
    // The retry at 7 fails too and moves the next one to 12, which is why the healed disk at 7.1
    // is not used yet.
    frame_at(7);
    EXPECT_TRUE(a.toasts.empty()) << "one toast for the run of failures: it has expired, and the "
                                     "failed retry shows none";
    heal();
    frame_at(7.1);
    EXPECT_TRUE(a.prefs_mudaram) << "the retry waits its 5 s";
    frame_at(12);
    EXPECT_FALSE(a.prefs_mudaram);
    // The copy of the saved settings has caught up with the current ones, which is what ends the
    // retries.
    EXPECT_EQ(a.settings_salvas.accent_hue, 100);
    const auto saved = config::AppConfig::deserialize(dir.read("Vellumark/config.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->settings.accent_hue, 100);
}

TEST_F(AppSideFiles, TheScreenshotModeAndTheStandAloneWindowNeverWritePreferences) {
    App& shot = start({.screenshot = dir / "x.png"});
    shot.salvar_preferencias();
    EXPECT_FALSE(fs::exists(dir / "Vellumark/config.json"));
    App& alone = start();
    // Holding any stand-alone state, even a failed one, is enough to keep this window from writing
    // the preferences.
    alone.avulso = ui_avulso::Falhou{"x.md", "erro"};
    alone.salvar_preferencias();
    EXPECT_FALSE(fs::exists(dir / "Vellumark/config.json"));
}

}  // namespace
