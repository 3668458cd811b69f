// Following a clicked link: a note opens through the queue, an address of a web or mail scheme
// goes to the desktop's opener as written, any other scheme is refused, a tag shows its search.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "app_fixture.h"
#include "reading.h"

namespace {

using markdown::LinkKind;

// Hands links to reading::follow inside a frame, as if clicked in the note "d/a.md", and then
// looks at where the effect landed. Notes and tags leave an action in app->actions, accepted
// addresses leave an OpenUrl command in the shell, and refused ones leave a toast. The tests also
// check that the other outlets stayed empty.
class Follow : public AppFixture {
protected:
    void SetUp() override { start_in_vault(); }
    void follow(const LinkKind& link, bool ctrl) {
        runner.frame([&](gui::Context& ctx) { reading::follow(*app, ctx, link, "d/a.md", ctrl); });
    }
    // Gathers the addresses from the shell's commands in order; those of earlier frames are still
    // there, which lets a test follow several links and compare the whole list at the end.
    std::vector<std::string> opened() const {
        std::vector<std::string> urls;
        for (const gui::WindowCommand& c : shell.commands()) {
            if (const auto* open = std::get_if<gui::command::OpenUrl>(&c))
                urls.push_back(open->url);
        }
        return urls;
    }
};

TEST_F(Follow, ANoteLinkOpensFromTheNoteItIsIn) {
    follow(LinkKind::Note{"b#Parte"}, false);
    follow(LinkKind::Note{"c"}, true);
    ASSERT_EQ(app->actions.size(), 2u);
    const auto* first = std::get_if<app::acoes::OpenLink>(&app->actions[0]);
    const auto* second = std::get_if<app::acoes::OpenLink>(&app->actions[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->target, "b#Parte");
    EXPECT_EQ(first->from, "d/a.md");
    EXPECT_FALSE(first->new_tab);
    EXPECT_EQ(second->target, "c");
    EXPECT_TRUE(second->new_tab) << "Ctrl opens a new tab";
    EXPECT_TRUE(opened().empty());
}

TEST_F(Follow, AddressesOfWebAndMailOpenAsWritten) {
    // The upper-case scheme is accepted like the others, and the address keeps its case.
    for (const char* url : {"https://a.org/X", "HTTPS://A.org", "http://a.org", "mailto:a@b.org"}) {
        follow(LinkKind::Url{url}, false);
    }
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://a.org/X", "HTTPS://A.org",
                                                  "http://a.org", "mailto:a@b.org"}));
    EXPECT_TRUE(toasts().empty());
}

TEST_F(Follow, OtherSchemesAreRefused) {
    for (const char* url : {"ftp://a.org", "file:///etc/passwd", "javascript:x"}) {
        // Cleared on each round so that the comparison sees the toast of this address alone.
        app->toasts.clear();
        follow(LinkKind::Url{url}, false);
        EXPECT_EQ(toasts(), (std::vector<std::string>{"Esse tipo de link não é aberto."})) << url;
    }
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(app->actions.empty());
}

TEST_F(Follow, ATagShowsItsSearch) {
    // Ctrl is held here, and the tag still gives a single search action.
    follow(LinkKind::Tag{"proj/a"}, true);
    ASSERT_EQ(app->actions.size(), 1u);
    const auto* search = std::get_if<app::acoes::ShowSearch>(&app->actions[0]);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->query, "tag:#proj/a");
}

}  // namespace
