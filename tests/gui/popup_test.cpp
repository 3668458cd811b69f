// Pop-ups, context menus with submenus, drop-down lists and tooltips, driven by synthetic
// pointer and key events.
#include <gtest/gtest.h>

#include "gui/widgets/popup.h"
#include "gui/widgets/widgets.h"
#include "harness.h"

namespace gui {
namespace {

using testing::Harness;

const Id area_id = Id::make("test-area");
const Id popup_id = Id::make("test-popup");

// Runs one frame with an area that starts at the origin, so positions inside it are also screen
// positions and can be given to the pointer as they are.
void in_area(Harness& h, const std::function<void(Ui&)>& content) {
    h.frame([&](Context& ctx) {
        show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{800, 600}}, content);
    });
}

// A button that toggles a popup, kept together with the harness so that the state lasts over
// several frames. Options are to be set before open(). The responses keep their last values, so
// inside.rect still has its old position after the popup has closed.
struct ButtonWithPopup {
    Harness h;
    PopupOptions options;
    Response opener;
    Response inside;
    bool shown = false;

    void frame() {
        in_area(h, [&](Ui& ui) {
            ui.add_space(40);
            opener = button(ui, "Abrir");
            // Toggling comes before popup_for, so the popup shows in the very frame of the click.
            if (opener.clicked) toggle_popup(ui.ctx(), popup_id);
            shown = popup_for(ui, popup_id, opener, options, [&](Ui& inner) {
                // A label made clickable, so that a test can see whether the content received a
                // click.
                inside = label(inner, "Conteúdo do menu", {.sense = Sense::clickable()});
            });
        });
    }
    // Expects a closed popup, since the click toggles it. The first frame finds the button's
    // place, the second handles the click and the last draws the popup once more after its
    // opening. A failed ASSERT returns from this function only; the calling test is marked as
    // failed but runs on.
    void open() {
        frame();
        h.click(opener.rect.center());
        frame();
        ASSERT_TRUE(shown);
        frame();
    }
};

TEST(Popup, OpensBelowItsOpenerAtLeastAsWide) {
    ButtonWithPopup p;
    p.options.min_width = 150;
    p.open();
    const auto rect = p.h.context.area_rect(popup_id);
    ASSERT_TRUE(rect);
    // The popup's top edge touches the opener's bottom edge, with no gap.
    EXPECT_FLOAT_EQ(rect->min.y, p.opener.rect.max.y);
    EXPECT_FLOAT_EQ(rect->min.x, p.opener.rect.min.x);
    EXPECT_GE(rect->width(), 150);
    EXPECT_GT(p.inside.rect.min.y, p.opener.rect.max.y);
}

TEST(Popup, ClosesOnAClickOutsideButNotInside) {
    ButtonWithPopup p;
    p.open();
    p.h.click(p.inside.rect.center());
    p.frame();
    EXPECT_TRUE(is_popup_open(p.h.context, popup_id));
    // This point lies outside both the popup and its opener.
    p.h.click({700, 500});
    p.frame();
    EXPECT_FALSE(is_popup_open(p.h.context, popup_id));
    // The popup is already closed in the state after the click, but shown is checked only in the
    // frame that follows.
    p.frame();
    EXPECT_FALSE(p.shown);
}

TEST(Popup, ClosesOnEscapeAndOnTheOpenerAgain) {
    ButtonWithPopup p;
    p.open();
    p.h.key(Key::Escape);
    p.frame();
    EXPECT_FALSE(is_popup_open(p.h.context, popup_id));

    p.open();
    // This press is outside the popup and on the opener at once. If the outside press closed it
    // and the button then toggled it, it would open again; the second frame would bring that to
    // light.
    p.h.click(p.opener.rect.center());
    p.frame();
    p.frame();
    EXPECT_FALSE(is_popup_open(p.h.context, popup_id));
}

TEST(Popup, AnyClickClosesWhenAskedAndNothingButTheOwnerOtherwise) {
    ButtonWithPopup any;
    any.options.close = PopupClose::OnAnyClick;
    any.open();
    any.h.click(any.inside.rect.center());
    any.frame();
    EXPECT_TRUE(any.inside.clicked);  // the content saw the click first
    EXPECT_FALSE(is_popup_open(any.h.context, popup_id));

    ButtonWithPopup owner;
    // Both ways of closing are switched off, so a click outside and Escape in the same frame must
    // leave the popup open.
    owner.options = {.close = PopupClose::OnlyByOwner, .close_on_escape = false};
    owner.open();
    owner.h.click({700, 500});
    owner.h.key(Key::Escape);
    owner.frame();
    EXPECT_TRUE(is_popup_open(owner.h.context, popup_id));
}

TEST(Popup, OpeningAnotherPopupClosesTheFirst) {
    ButtonWithPopup p;
    p.open();
    // Opened between two frames and never shown by anyone. Opening it is enough to displace the
    // first one, as only one popup is open at a time.
    open_popup(p.h.context, Id::make("other"));
    p.frame();
    EXPECT_FALSE(p.shown);
}

TEST(Popup, APopupItsOwnerStoppedShowingStaysClosed) {
    ButtonWithPopup p;
    p.open();
    // The popup is open but popup_for is not called for it in this frame, which counts as closing
    // it. Offering it again in the next frame must not bring it back.
    in_area(p.h, [](Ui&) {});  // the owner is not drawn in this frame
    p.frame();
    EXPECT_FALSE(p.shown);
    EXPECT_FALSE(any_popup_open(p.h.context));
}

TEST(Popup, MayFirstShowInTheFrameAfterItWasOpened) {
    Harness h;
    bool shown = false;
    Response opener;
    auto frame = [&] {
        in_area(h, [&](Ui& ui) {
            // Drawn before its opener, as an overlay would be.
            shown = popup_for(ui, popup_id, opener, {}, [](Ui& inner) { label(inner, "Lista"); });
            // The click is seen after popup_for has already run, so the popup misses the frame in
            // which it is opened. That one frame must not be taken for an owner that stopped
            // showing it. The last frame checks that it also stays open once it has been shown.
            opener = button(ui, "Abrir");
            if (opener.clicked) open_popup(ui.ctx(), popup_id);
        });
    };
    frame();
    h.click(opener.rect.center());
    frame();
    EXPECT_FALSE(shown);
    frame();
    EXPECT_TRUE(shown);
    frame();
    EXPECT_TRUE(shown);
}

TEST(Popup, AboveItsOpenerItsBottomMeetsTheOpenersTop) {
    ButtonWithPopup p;
    p.options.placement = PopupPlacement::Above;
    p.open();
    p.frame();
    const auto rect = p.h.context.area_rect(popup_id);
    ASSERT_TRUE(rect);
    // Kept on the screen: where there is no room above, it goes no higher than the top.
    EXPECT_FLOAT_EQ(rect->max.y, std::max(p.opener.rect.min.y, rect->height()));
    EXPECT_FLOAT_EQ(rect->min.x, p.opener.rect.min.x);
}

TEST(Popup, ALongPopupStopsShortOfTheScreenHeightAndScrolls) {
    Harness h;  // 600 high
    Response opener;
    Rect last;
    auto frame = [&] {
        in_area(h, [&](Ui& ui) {
            opener = button(ui, "Abrir");
            if (opener.clicked) toggle_popup(ui.ctx(), popup_id);
            popup_for(ui, popup_id, opener, {}, [&](Ui& inner) {
                for (int i = 0; i < 100; ++i)
                    last = label(inner, "Linha " + std::to_string(i)).rect;
            });
        });
    };
    frame();
    h.click(opener.rect.center());
    frame();
    frame();
    const auto rect = h.context.area_rect(popup_id);
    ASSERT_TRUE(rect);
    // The height is capped at 592, so with its bottom at 600 the popup starts at 8.
    EXPECT_FLOAT_EQ(rect->height(), 600 - 8);
    EXPECT_FLOAT_EQ(rect->max.y, 600);  // kept on the screen, so it moved up over its opener
    // Before scrolling, the last of the hundred lines is laid out below the screen.
    EXPECT_GT(last.max.y, 600);

    // The pointer has to be over the popup for the scroll to go to its content.
    h.move(rect->center());
    // Far more than the content's length, so the scrolling stops at the end whatever the height of
    // a line.
    h.shell.push(event::Scroll{{0, -100000}, {}});
    // One second in steps of a sixtieth gives a smoothed scroll the time to come to rest.
    for (int i = 0; i < 60; ++i) {
        frame();
        h.advance(1.0 / 60);
    }
    EXPECT_LE(last.max.y, rect->max.y);
    // The last line ends within 40 of the popup's bottom, so the content did not scroll past its
    // end.
    EXPECT_GT(last.max.y, rect->max.y - 40);
}

// A field with a context menu: "Copiar", a submenu "Mais" holding "Colar", and "Excluir".
struct Menu {
    // The responses are written only while their part of the menu is shown and otherwise keep
    // their old values, so the flags tell whether it is open. Choices add up in chosen over all
    // frames.
    Harness h;
    Response field;
    Response copy, paste, remove;
    bool sub_open = false;
    bool menu_shown = false;
    std::vector<std::string> chosen;

    void frame() {
        in_area(h, [&](Ui& ui) {
            field = ui.allocate_response({400, 300}, Sense::clickable(), Id::make("field"));
            // Cleared in each frame, because submenu is not called when the menu is closed and the
            // old value would remain.
            sub_open = false;
            menu_shown = context_menu(ui, field, [&](Ui& menu) {
                copy = menu_item(menu, "Copiar");
                if (copy.clicked) chosen.push_back("Copiar");
                sub_open = submenu(menu, "Mais", [&](Ui& sub) {
                    paste = menu_item(sub, "Colar");
                    if (paste.clicked) {
                        chosen.push_back("Colar");
                        // "Colar" closes the menu itself. The other two lines only note the
                        // choice, and a test relies on that difference.
                        close_popup(sub.ctx());
                    }
                });
                remove = menu_item(menu, "Excluir");
                if (remove.clicked) chosen.push_back("Excluir");
            });
        });
    }
};

TEST(ContextMenu, OpensAtThePointerAndASubmenuOpensOnHover) {
    Menu m;
    m.frame();
    m.h.click({120, 80}, PointerButton::Secondary);
    m.frame();
    ASSERT_TRUE(m.menu_shown);
    m.frame();
    // The menu's corner is at the pointer, so its first line starts one margin further in.
    EXPECT_FLOAT_EQ(m.copy.rect.min.y, 80 + Style{}.spacing.menu_margin.y);
    EXPECT_FLOAT_EQ(m.copy.rect.min.x, 120 + Style{}.spacing.menu_margin.x);
    EXPECT_FALSE(m.sub_open);

    // The header of "Mais" lies between "Copiar" and "Excluir".
    const Vec2 header{m.copy.rect.center().x, (m.copy.rect.max.y + m.remove.rect.min.y) / 2};
    m.h.move(header);
    m.frame();
    EXPECT_TRUE(m.sub_open);
    m.frame();
    EXPECT_GT(m.paste.rect.min.x, m.copy.rect.max.x - 1);  // beside the menu

    m.h.move(m.paste.rect.center());
    m.frame();
    EXPECT_TRUE(m.sub_open);  // leaving the header for the submenu keeps it open
    m.h.click(m.paste.rect.center());
    m.frame();
    EXPECT_EQ(m.chosen, std::vector<std::string>{"Colar"});
    m.frame();
    EXPECT_FALSE(m.menu_shown);
}

// Content that grows past the width the menu had (as a menu whose lines keep their width
// from frame to frame does when it first opens) asks for the frame that shows it whole.
TEST(ContextMenu, ContentWiderThanItsRoomAsksForAnotherFrame) {
    Harness h;
    Response field;
    float min_width = 0;
    auto frame = [&] {
        in_area(h, [&](Ui& ui) {
            field = ui.allocate_response({400, 300}, Sense::clickable(), Id::make("field"));
            context_menu(ui, field, [&](Ui& menu) {
                // Read through the captured reference, so changing min_width between frames widens
                // the content of a menu that is already open.
                menu.set_min_width(min_width);
                menu_item(menu, "Copiar");
            });
        });
    };
    // True when a repaint is wanted now or earlier. A request for a later time, or none at all,
    // counts as settled; peek leaves the request where it is.
    const auto frame_due = [&] {
        const auto due = h.context.repaint_requests()->peek();
        return due && *due <= h.shell.now();
    };
    frame();
    h.click({120, 80}, PointerButton::Secondary);
    frame();
    frame();
    frame();
    ASSERT_FALSE(frame_due()) << "settled";
    // The menu's area has an id derived from its field's, so each field has a menu of its own.
    const float settled = h.context.area_rect(field.id.with("gui.context_menu"))->width();
    // The first frame with the new width still has the old room and must ask for another. The
    // second shows the wider menu and must ask for nothing more, or the repaints would never end.
    min_width = 300;
    frame();
    EXPECT_TRUE(frame_due());
    frame();
    EXPECT_GT(h.context.area_rect(field.id.with("gui.context_menu"))->width(), settled + 100);
    EXPECT_FALSE(frame_due());
}

TEST(ContextMenu, HoveringAnotherLineClosesTheSubmenu) {
    Menu m;
    m.frame();
    m.h.click({120, 80}, PointerButton::Secondary);
    m.frame();
    m.frame();
    m.h.move({m.copy.rect.center().x, (m.copy.rect.max.y + m.remove.rect.min.y) / 2});
    m.frame();
    m.frame();
    ASSERT_TRUE(m.sub_open);
    // "Mais" is drawn before "Excluir", so the line now under the pointer comes after the submenu
    // in the frame. The result is read after a second frame.
    m.h.move(m.remove.rect.center());
    m.frame();
    m.frame();
    EXPECT_FALSE(m.sub_open);
    m.h.click(m.remove.rect.center());
    m.frame();
    EXPECT_EQ(m.chosen, std::vector<std::string>{"Excluir"});
    EXPECT_TRUE(m.menu_shown);  // a line closes the menu only when its owner says so
}

TEST(ContextMenu, ClosesOnAClickOutsideAndEscape) {
    Menu m;
    m.frame();
    m.h.click({120, 80}, PointerButton::Secondary);
    m.frame();
    m.frame();
    // Outside the field of 400 x 300 as well as the menu, so the click reaches neither.
    m.h.click({600, 500});
    m.frame();
    m.frame();
    EXPECT_FALSE(m.menu_shown);

    m.h.click({120, 80}, PointerButton::Secondary);
    m.frame();
    m.frame();
    m.h.key(Key::Escape);
    m.frame();
    m.frame();
    EXPECT_FALSE(m.menu_shown);
}

TEST(DropDown, ChoosingAnOptionStoresItAndClosesTheList) {
    Harness h;
    // Each pair holds the stored value and the text shown for it; selection compares the stored
    // one.
    const std::vector<std::pair<std::string, std::string>> options = {
        {"nome", "Nome"}, {"modificado", "Data de modificação"}, {"criado", "Data de criação"}};
    std::string value = "nome";
    Response box;
    std::vector<Response> rows;
    auto frame = [&] {
        in_area(h, [&](Ui& ui) {
            std::string shown;
            for (const auto& [stored, text] : options) {
                if (stored == value) shown = text;
            }
            // Cleared outside the list's callback, so rows left empty after a frame mean that the
            // list was not shown.
            rows.clear();
            box = combo_box(ui, "ordem", shown, 200, [&](Ui& list) {
                for (const auto& [stored, text] : options) {
                    const Response r = selectable(list, stored == value, text);
                    // The box's text was looked up earlier in the frame, so it follows the new
                    // value in the next one.
                    if (r.clicked) value = stored;
                    rows.push_back(r);
                }
            });
        });
    };
    frame();
    EXPECT_FLOAT_EQ(box.rect.width(), 200);
    h.click(box.rect.center());
    frame();
    frame();
    ASSERT_EQ(rows.size(), 3u);
    // A row fills the list's width less a margin on each side, and the list is at least as wide as
    // its box.
    EXPECT_GE(rows[1].rect.width(), 200 - 2 * Style{}.spacing.menu_margin.x);
    h.click(rows[2].rect.center());
    frame();
    EXPECT_EQ(value, "criado");
    frame();
    EXPECT_TRUE(rows.empty());
}

TEST(DropDown, AnEntryWiderThanTheBoxWidensTheListInsteadOfBeingCut) {
    Harness h;
    const std::string longer = "Uma opção muito mais longa que a caixa";
    std::vector<Response> rows;
    Response box;
    auto frame = [&] {
        in_area(h, [&](Ui& ui) {
            rows.clear();
            box = combo_box(ui, "larga", "Curta", 120, [&](Ui& list) {
                rows.push_back(selectable(list, true, "Curta"));
                rows.push_back(selectable(list, false, longer));
            });
        });
    };
    frame();
    h.click(box.rect.center());
    // The extra frames let the list take the width of its longest entry after it opens.
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(rows.size(), 2u);
    // The list's area is found under the same name that was given to combo_box.
    const std::optional<Rect> list = h.context.area_rect(combo_popup_id("larga"));
    ASSERT_TRUE(list);
    EXPECT_GT(list->width(), 120 + 20);
    EXPECT_LE(rows[1].rect.max.x, list->max.x) << "the long entry lies inside the list";
    EXPECT_FLOAT_EQ(rows[0].rect.width(), rows[1].rect.width()) << "the short one spans it too";
    EXPECT_FLOAT_EQ(box.rect.width(), 120) << "the box keeps its width";
}

TEST(Tooltip, ShowsOnADisabledButtonOnceThePointerRests) {
    Harness h;
    Response r;
    bool tip = false;
    auto frame = [&] {
        // Cleared in each frame, as the callback runs only while the tooltip is shown.
        tip = false;
        in_area(h, [&](Ui& ui) {
            ui.disable();
            r = button(ui, "Negrito");
            tooltip_on_hover(ui, r, [&](Ui& inner) {
                tip = true;
                label(inner, "Selecione um texto primeiro.");
            });
        });
    };
    frame();
    EXPECT_FALSE(r.enabled);
    h.move(r.rect.center());
    frame();
    EXPECT_TRUE(r.hovered);
    EXPECT_FALSE(tip);
    h.advance(0.3);
    frame();
    EXPECT_FALSE(tip);
    h.move(r.rect.center() + Vec2{1, 0});  // moving starts the wait again
    frame();
    // The wait restarted with the move, so only 0.3 of it has passed. Counted from the first hover
    // it would be 0.6, enough to show the tooltip, as the next step proves.
    h.advance(0.3);
    frame();
    EXPECT_FALSE(tip);
    h.advance(0.3);
    frame();
    EXPECT_TRUE(tip);
    // A disabled button still reports hovering, for its tooltip, but not clicks.
    h.click(r.rect.center());
    frame();
    EXPECT_FALSE(r.clicked);

    h.move({700, 500});
    frame();
    EXPECT_FALSE(tip);
}

TEST(Tooltip, AsksForAFrameWhenTheDelayEnds) {
    Harness h;
    Response r;
    auto frame = [&] {
        in_area(h, [&](Ui& ui) {
            r = button(ui, "Salvar");
            tooltip_on_hover(ui, r, "Salvar a nota");
        });
    };
    frame();
    h.move(r.rect.center());
    frame();
    const auto due = h.context.repaint_requests()->peek();
    ASSERT_TRUE(due);
    // A resting pointer sends no events, so without this request no frame might be drawn when the
    // delay ends, and the tooltip would wait for the next input.
    EXPECT_NEAR(*due, h.shell.now() + Style{}.tooltip_delay, 1e-6);
}

}  // namespace
}  // namespace gui
