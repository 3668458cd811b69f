// Following links: the line a fragment names, the path a missing note is created at and why a
// name is refused.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_link_targets.h"
#include "app_note_body.h"
#include "app_tree_panel.h"

namespace {

// Lines count from zero after the front matter: "# Plano" is 0, "## etapas" 2, the line with
// "^bloco-prop" 4, "## Étapas" 5 and "^bloco1" 6. The two similar headings differ by an accent,
// which shows how far matching ignores case. The Links tests write this same text to disk and
// expect the same numbers.
const std::string plano =
    "---\ntitulo: Plano\n---\n# Plano\n\n## etapas\n\nUma linha ^bloco-prop  \r\n"
    "## Étapas\nfim ^bloco1\n";

TEST(FragmentLine, HeadingsInAnyAsciiCaseBlocksByTheirEnd) {
    const vault::Meta meta = vault::parse_doc(plano, 1).meta;
    struct Case {
        std::string_view fragment;
        // Empty when the fragment names no heading or block.
        std::optional<std::size_t> line;
    };
    // A block id must match whole: "^bloco" begins both ids in the text and finds neither.
    const Case cases[] = {
        {"Etapas", 2},  // ASCII case ignored
        {"ETAPAS", 2},
        {"étapas", std::nullopt},  // but not an accent, nor the case of an accented letter
        {"Étapas", 5},
        {"Plano", 0},
        {"^bloco-prop", 4},  // white space and the carriage return after it
        {"^bloco1", 6},
        {"^bloco", std::nullopt},
        {"Nada", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::linha_do_fragmento(plano, meta, c.fragment), c.line) << c.fragment;
    }
}

TEST(LinkPath, WhereAMissingNoteIsCreated) {
    struct Case {
        std::string_view name, folder;
        std::string_view path;  // empty: refused
    };
    // A name without a slash goes into the given folder, and one with a slash starts at the root.
    // Trailing ".md" endings are dropped before one is added, so "x.md.md" gives "x.md" while
    // "x.txt" becomes "x.txt.md". Parts that are "." or ".." are refused, as is "con", a device
    // name reserved by Windows.
    const Case cases[] = {
        {"Nova ideia", "Inbox", "Inbox/Nova ideia.md"},
        {"Nova ideia", "", "Nova ideia.md"},
        {"pasta/sub/x", "Inbox", "pasta/sub/x.md"},  // from the root, whatever the folder
        {"x.md.md", "", "x.md"},                     // every trailing ".md"
        {"x.md", "Inbox", "Inbox/x.md"},
        {"x.txt", "", "x.txt.md"},
        {"/x", "", "/x.md"},  // the vault refuses it when creating
        {"a//b", "", "a//b.md"},
        {"../x", "", ""},
        {"a/./x", "", ""},
        {"a/..", "", ""},
        {"..", "Inbox", ""},
        {"a/", "", ""},   // an empty last name
        {"a:b", "", ""},  // not a valid file name
        {"con", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const auto path = app::caminho_do_link(c.name, c.folder);
        // The result is either the path or an error text, so a refusal is compared with the exact
        // message and not just with failure.
        if (c.path.empty()) {
            EXPECT_EQ(path, std::unexpected(std::string(app::LINK_INVALIDO))) << c.name;
        } else {
            EXPECT_EQ(path, std::string(c.path)) << c.name;
        }
    }
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// Follows links in an app started in screenshot mode. open_vault puts a small vault of two notes
// in place, and the helpers then read what following a link changed: the note shown, the pending
// jump, the toasts and the files on disk.
class Links : public AppTest {
protected:
    void SetUp() override { start({.screenshot = dir / "shot.png"}); }
    // Sets the active tab's view directly, without going through open_link or another operation
    // under test.
    void show(app::View view) { app->tabs.edit(app->active).view = std::move(view); }
    void open_vault() {
        fs::create_directories(dir / "cofre/Projetos");
        dir.write("cofre/Projetos/Plano.md", plano);
        dir.write("cofre/Outra.md", "[[Plano#Etapas]]");
        // Opened after both notes are on disk, so that it finds them. A failure to open throws
        // from value() and fails the test here.
        app->vault = vault::Vault::open(dir / "cofre").value();
        show(app::FileView{"Outra.md"});
    }
    std::optional<std::string> shown() const { return app->current_file(); }
    // Gives nullopt when the vault has no text for the path, which keeps a missing note apart from
    // an empty one, whose text is "".
    std::optional<std::string> text(const std::string& path) const {
        const auto t = app->vault->text(path);
        return t ? std::optional<std::string>(*t) : std::nullopt;
    }
    std::vector<std::string> toast_texts() const {
        std::vector<std::string> texts;
        for (const app::Toast& t : app->toasts) texts.push_back(t.texto);
        return texts;
    }
    // The line waiting to be scrolled to, or nullopt if there is none. It also checks that the
    // jump belongs to the active tab and the note shown, since a line number means nothing in
    // another note.
    std::optional<std::size_t> jump() const {
        const auto& j = app->session->note->editor.jump_line;
        if (!j) return std::nullopt;
        EXPECT_EQ(j->tab, app->tabs[app->active].id);
        EXPECT_EQ(j->note, shown());
        return j->line;
    }
    // Every file under the test's folder, outside the vault too.
    std::set<std::string> files() const {
        std::set<std::string> all;
        // Walks from the test's folder and not from the vault, so a note created through "../fora"
        // would show up. Folders are not listed.
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
            if (e.is_regular_file()) all.insert(fs::relative(e.path(), dir.path()).string());
        }
        return all;
    }
};

TEST_F(Links, ALinkOpensItsNoteAtTheLineItsFragmentNames) {
    open_vault();
    struct Case {
        std::string_view target, from;
        std::optional<std::size_t> line;
    };
    // The name is found without its folder and with spaces around it ignored. An empty name, as in
    // "#^bloco1", means the note that holds the link. A fragment that names nothing still opens
    // the note, without a jump.
    const Case cases[] = {
        {"Plano#Etapas", "Outra.md", 2},          {" Plano #ETAPAS", "Outra.md", 2},
        {"Plano#Étapas", "Outra.md", 5},          {"Plano#^bloco-prop", "Outra.md", 4},
        {"#^bloco1", "Projetos/Plano.md", 6},      // the holding note itself
        {"Plano#Nada", "Outra.md", std::nullopt},  // at its top
        {"Plano", "Outra.md", std::nullopt},
    };
    for (const Case& c : cases) {
        show(app::FileView{"Outra.md"});
        // Cleared so that no case reads the jump of the one before: "#^bloco1" leaves 6, and
        // "Plano#Nada" right after it must give none.
        app->session->note->editor.jump_line.reset();
        app->open_link(c.target, c.from, false);
        EXPECT_EQ(shown(), "Projetos/Plano.md") << c.target;
        EXPECT_EQ(jump(), c.line) << c.target;
    }
    // The last argument chooses the tab: with false all the cases reused the same one, and the
    // call below with true adds a second.
    EXPECT_EQ(app->tabs.size(), 1u);
    app->open_link("Outra", "Projetos/Plano.md", true);
    EXPECT_EQ(app->tabs.size(), 2u);
    EXPECT_EQ(shown(), "Outra.md");
    EXPECT_TRUE(toast_texts().empty());
}

TEST_F(Links, AMissingNoteIsCreatedWhereTheLinkSays) {
    open_vault();
    app->config.settings.new_note_location = "folder";
    // Spaces and the closing slash are dropped, so the folder used is "Inbox". It does not exist
    // yet and is made along with the first note.
    app->config.settings.new_note_folder = " Inbox/ ";
    struct Case {
        std::string_view target, from, created;
    };
    // The fragment takes no part in the file name, and a name with folders ignores the setting:
    // "pasta/sub/x#Etapas" becomes "pasta/sub/x.md" at the root.
    const Case cases[] = {
        {"Nova ideia", "Outra.md", "Inbox/Nova ideia.md"},
        {"pasta/sub/x#Etapas", "Projetos/Plano.md", "pasta/sub/x.md"},
        {"y.md.md", "Outra.md", "Inbox/y.md"},
    };
    for (const Case& c : cases) {
        app->open_link(c.target, c.from, false);
        EXPECT_EQ(shown(), std::string(c.created)) << c.target;
        EXPECT_EQ(text(std::string(c.created)), "") << c.target;
        EXPECT_TRUE(fs::is_regular_file(dir / "cofre" / std::string(c.created))) << c.target;
        EXPECT_EQ(app->session->note->editor.jump_line, std::nullopt)
            << "an empty note has no heading";
    }
    EXPECT_TRUE(toast_texts().empty());
}

TEST_F(Links, ANameThatIsNoFileNameCreatesNothing) {
    open_vault();
    const std::set<std::string> before = files();
    // These are refused while the path is being worked out, with the link's own message, before
    // the vault is asked to create anything.
    for (std::string_view target : {"../fora", "a/./b", "..", "x/"}) {
        app->toasts.clear();
        app->open_link(target, "Projetos/Plano.md", false);
        EXPECT_EQ(toast_texts(), std::vector<std::string>{std::string(app::LINK_INVALIDO)})
            << target;
    }
    // These two get through the path step, as "/x.md" and "a//b.md", and it is the vault that
    // turns them down, so the message must differ.
    for (std::string_view target : {"/x", "a//b"}) {
        app->toasts.clear();
        app->open_link(target, "Outra.md", false);
        ASSERT_EQ(app->toasts.size(), 1u) << target;
        EXPECT_NE(app->toasts[0].texto, app::LINK_INVALIDO) << "the vault's own message";
    }
    EXPECT_EQ(files(), before);
    EXPECT_EQ(shown(), "Outra.md");
    // With no vault open, following a link to a missing note must write nothing either.
    app->vault.reset();
    app->open_link("Nova", "", false);
    EXPECT_EQ(files(), before);
}

TEST_F(Links, NewNotesTakeFreeNamesAndOpenForEditing) {
    open_vault();
    // Reading mode on and title focus off are the opposite of what a new note needs, so the checks
    // below show that creating it changed both.
    app->tabs.edit(app->active).reading = true;
    app->session->note->editor.focus_title = false;
    app->create_and_open("Projetos", "md", "", true);
    EXPECT_EQ(shown(), "Projetos/Sem título.md");
    EXPECT_FALSE(app->tabs[app->active].reading);
    EXPECT_TRUE(app->session->note->editor.focus_title);
    EXPECT_EQ(app->session->tree->tree_selection, "Projetos/Sem título.md");
    app->config.settings.inline_title = false;
    app->create_and_open("Projetos", "md", "texto", true);
    EXPECT_EQ(shown(), "Projetos/Sem título 1.md");
    EXPECT_EQ(text("Projetos/Sem título 1.md"), "texto");
    // The flag was true after the first creation, so creating a note must also clear it, not just
    // raise it.
    EXPECT_FALSE(app->session->note->editor.focus_title) << "no title shown";
    app->config.settings.inline_title = true;
    // Takes the name "Sem título 2.md", which is why the last note of this test is number 3.
    app->create_and_open("Projetos", "md", "", false);
    EXPECT_FALSE(app->session->note->editor.focus_title) << "not asked for";
    // Queued actions wait for the next frame, so the result is checked after frame() and not right
    // away.
    app->actions.push_back(app::acoes::NewCanvas{});
    frame();
    EXPECT_EQ(shown(), "Sem título.canvas");
    EXPECT_EQ(text("Sem título.canvas"), R"({"nodes":[],"edges":[]})");
    EXPECT_FALSE(app->session->note->editor.focus_title);
    app->config.settings.new_note_location = "current";
    app->run_cmd(context, app::Cmd::CreateNote);
    // The canvas is at the root, so the note goes there too. Its plain name is free: the notes in
    // "Projetos" and the canvas with the same title do not take it.
    EXPECT_EQ(shown(), "Sem título.md") << "the canvas's folder";
    app->actions.push_back(app::acoes::NewNote{"Projetos"});
    frame();
    // The folder given in the action wins over the "current" setting, which would have chosen the
    // root.
    EXPECT_EQ(shown(), "Projetos/Sem título 3.md");
    EXPECT_TRUE(app->session->note->editor.focus_title);
    EXPECT_TRUE(toast_texts().empty());
}

TEST_F(Links, ACreationTheVaultRefusesSaysWhy) {
    open_vault();
    // The folder leads out of the vault: the refusal gives one toast, and the note shown before
    // stays in view.
    app->create_and_open("../fora", "md", "", true);
    ASSERT_EQ(app->toasts.size(), 1u);
    EXPECT_EQ(shown(), "Outra.md");
}

// Needs no vault of its own: the folder comes from two settings and the active tab's view, and all
// three are set again in each round.
TEST_F(Links, TheFolderOfNewNotes) {
    struct Case {
        std::string_view location, folder;
        app::View view;
        std::string_view expected;
    };
    // Backslashes count as slashes and those at the ends are dropped, so "\Diário\Dia\" gives
    // "Diário/Dia". "current" takes the folder of the file shown, or of the graph's centre, and
    // falls back to the root, written "", when there is neither. An unknown location such as
    // "outro" also means the root.
    const Case cases[] = {
        {"root", " Inbox/ ", app::FileView{"Projetos/Plano.md"}, ""},
        {"folder", " Inbox/ ", app::FileView{"Projetos/Plano.md"}, "Inbox"},
        {"folder", "\\Diário\\Dia\\", app::NewTabPage{}, "Diário/Dia"},
        {"current", "Inbox", app::FileView{"Projetos/sub/Plano.md"}, "Projetos/sub"},
        {"current", "Inbox", app::FileView{"Plano.md"}, ""},
        {"current", "Inbox", app::Graph{"Projetos/Plano.md"}, "Projetos"},  // the centre's
        {"current", "Inbox", app::Graph{}, ""},
        {"current", "Inbox", app::NewTabPage{}, ""},
        {"outro", "Inbox", app::FileView{"Projetos/Plano.md"}, ""},
    };
    for (const Case& c : cases) {
        app->config.settings.new_note_location = std::string(c.location);
        app->config.settings.new_note_folder = std::string(c.folder);
        show(c.view);
        EXPECT_EQ(app->new_note_dir(), c.expected) << c.location << " " << c.folder;
    }
}

}  // namespace
