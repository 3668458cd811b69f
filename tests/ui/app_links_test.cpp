// Following links: the line a fragment names, the path a missing note is created at and why a
// name is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"

namespace {

const std::string plano =
    "---\ntitulo: Plano\n---\n# Plano\n\n## etapas\n\nUma linha ^bloco-prop  \r\n"
    "## Étapas\nfim ^bloco1\n";

TEST(FragmentLine, HeadingsInAnyAsciiCaseBlocksByTheirEnd) {
    const vault::Meta meta = vault::parse_doc(plano, 1).meta;
    struct Case {
        std::string_view fragment;
        std::optional<std::size_t> line;
    };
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
        if (c.path.empty()) {
            EXPECT_EQ(path, std::unexpected(std::string(app::link_invalido))) << c.name;
        } else {
            EXPECT_EQ(path, std::string(c.path)) << c.name;
        }
    }
}

}  // namespace

namespace {

class Links : public AppTest {
protected:
    void SetUp() override { start({.screenshot = dir / "shot.png"}); }
    void show(app::View view) { app->tabs[app->active].view = std::move(view); }
};

TEST_F(Links, TheFolderOfNewNotes) {
    struct Case {
        std::string_view location, folder;
        app::View view;
        std::string_view expected;
    };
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
