// Widgets: sizes from their text (or image) and the style, values changed by clicks, drags and
// keys, and the colour conversions of the picker.
#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>

#include "gui/widgets/widgets.h"
#include "harness.h"

namespace gui {
namespace {

using testing::Harness;

// Shared by every frame of a test, so that the area, and the widgets in it, are the same ones from
// frame to frame.
const Id area_id = Id::make("test-area");

// Runs one frame with the content in an 800 by 600 area at the origin. The content writes the
// responses to variables of the test, which reads them once this returns. A click queued on the
// harness is seen by the next call, so a test first runs a frame to learn where a widget lies,
// then clicks, then runs another.
void in_area(Harness& h, const std::function<void(Ui&)>& content) {
    h.frame([&](Context& ctx) {
        show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{800, 600}}, content);
    });
}

TEST(Widgets, ButtonsAreTheirTextPlusPaddingAndSmallOnesHaveNoneVertically) {
    Harness h;
    Response normal, small, wide;
    Vec2 text;
    in_area(h, [&](Ui& ui) {
        // Measured in the same frame and in the button's own text style, so the expected sizes
        // hold for whatever font is loaded.
        text = text_size(*layout_widget_text(ui, "Salvar", TextStyle::Button));
        normal = button(ui, "Salvar");
        small = small_button(ui, "Salvar");
        wide = button(ui, "Salvar", {.min_size = {300, 40}});
    });
    // A default Spacing stands for the style in use: the sizes below hold only while the harness
    // keeps the default spacing.
    const Spacing sp;
    EXPECT_FLOAT_EQ(normal.rect.width(), text.x + 2 * sp.button_padding.x);
    EXPECT_FLOAT_EQ(normal.rect.height(),
                    std::max(text.y + 2 * sp.button_padding.y, sp.interact_size.y));
    EXPECT_FLOAT_EQ(small.rect.height(), text.y);
    EXPECT_EQ(wide.rect.size(), (Vec2{300, 40}));
}

TEST(Widgets, CheckboxFlipsOnEachClickAndSaysItChanged) {
    Harness h;
    bool on = false;
    ValueResponse r;
    auto frame = [&] { in_area(h, [&](Ui& ui) { r = checkbox(ui, on, "Mostrar a barra"); }); };
    frame();
    EXPECT_FALSE(r.changed);
    h.click(r.rect.center());
    frame();
    EXPECT_TRUE(on);
    EXPECT_TRUE(r.changed);
    // Two points inside the right edge, which is the end of the label and far from the box.
    h.click({r.rect.max.x - 2, r.rect.center().y});  // the text counts too
    frame();
    EXPECT_FALSE(on);
    // A frame without input: the change is reported in the frame of the click and not again.
    frame();
    EXPECT_FALSE(r.changed);
}

TEST(Widgets, SliderFollowsThePointerWithinItsRangeAndTheArrowKeys) {
    Harness h;
    float value = 0.5f;
    ValueResponse r;
    auto frame = [&] { in_area(h, [&](Ui& ui) { r = slider(ui, value, 0, 2, {.width = 208}); }); };
    frame();
    // The slider's own geometry, repeated here: the handle's centre runs from one radius inside
    // the left edge to one radius inside the right one. If the widget changes its handle, these
    // two lines must follow.
    const float radius = r.rect.height() / 2.5f;
    const float rail = r.rect.width() - 2 * radius;
    // Three quarters along a range of 0 to 2 is 1.5.
    h.press({r.rect.min.x + radius + rail * 0.75f, r.rect.center().y});
    frame();
    EXPECT_NEAR(value, 1.5f, 1e-4);
    EXPECT_TRUE(r.changed);
    // The button is still held, so the drag goes on outside the widget and the value stops at the
    // end of the range.
    h.move({r.rect.max.x + 100, r.rect.center().y});
    frame();
    EXPECT_FLOAT_EQ(value, 2);
    h.release({r.rect.max.x + 100, r.rect.center().y});
    frame();
    // The arrow keys below need the focus, which the drag must have left on the slider.
    ASSERT_TRUE(r.has_focus);
    // Two presses in one frame both count: 2 becomes 1.96, so each takes off 0.02, a hundredth of
    // the range.
    h.key(Key::ArrowLeft);
    h.key(Key::ArrowLeft);
    frame();
    EXPECT_NEAR(value, 1.96f, 1e-4);
}

TEST(Widgets, ASteppedSliderStopsOnWholeStepsAndItsNumberTakesTheRoomOfTheWidestValue) {
    Harness h;
    float value = 16;
    ValueResponse r;
    float text_width = 0;
    auto frame = [&] {
        in_area(h, [&](Ui& ui) {
            r = slider(ui, value, 10, 30, {.width = 200, .step = 1, .show_value = true});
            // "30" is the widest value of the range. The room kept for the number must not depend
            // on the current value, or the rail would change length during a drag.
            text_width = text_size(*layout_widget_text(ui, "30", TextStyle::Body)).x;
        });
    };
    frame();
    EXPECT_FLOAT_EQ(r.rect.width(), 200) << "the number is inside the widget's width";
    const float radius = r.rect.height() / 2.5f;
    // From the right edge inwards: the number, the gap between items, then the handle's radius.
    const float rail_max =
        r.rect.max.x - text_width - style(h.context)->spacing.item_spacing.x - radius;
    const float rail = rail_max - (r.rect.min.x + radius);
    struct Case {
        float t;  // along the rail
        float expected;
    };
    // Each point is rounded to the nearest whole step: 0.37 of the rail is 10 + 0.37 * 20 = 17.4,
    // so 17, and 0.99 is 29.8, so 30.
    const Case cases[] = {{0.5f, 20}, {0.37f, 17}, {0.0f, 10}, {1.0f, 30}, {0.99f, 30}};
    for (const Case& c : cases) {
        h.press({r.rect.min.x + radius + rail * c.t, r.rect.center().y});
        frame();
        // Released at the same point, so that the next case begins with a press of its own and not
        // as a drag from this one.
        h.release({r.rect.min.x + radius + rail * c.t, r.rect.center().y});
        frame();
        EXPECT_FLOAT_EQ(value, c.expected) << c.t;
    }
    h.click({r.rect.max.x - 1, r.rect.center().y});
    frame();
    EXPECT_FLOAT_EQ(value, 30) << "over the number: the rail's end";
    h.key(Key::ArrowLeft);
    h.key(Key::ArrowLeft);
    frame();
    EXPECT_FLOAT_EQ(value, 28) << "the arrows move by a step";

    // Halfway between two steps: rounding belongs to changes made by the pointer or the keys, and
    // merely showing the slider must not alter the caller's value.
    value = 12.5f;
    frame();
    EXPECT_FLOAT_EQ(value, 12.5f) << "a value set elsewhere stays as it is";
    EXPECT_FLOAT_EQ(r.rect.width(), 200);
}

TEST(Widgets, SeparatorSpansTheColumnWithoutWideningIt) {
    Harness h;
    Rect line, column;
    in_area(h, [&](Ui& ui) {
        ui.vertical([&](Ui& col) {
            // Gives the column its width of 50 before the separator is added. The column is
            // measured after it, so a separator that asked for more room would show up there.
            col.allocate_space({50, 10});
            line = separator(col).rect;
            column = col.min_rect();
        });
    });
    EXPECT_FLOAT_EQ(line.height(), 6);
    EXPECT_FLOAT_EQ(column.width(), 50);
}

TEST(Widgets, SelectableAndImageTakeTheClick) {
    Harness h;
    RecordingTextures textures;
    const TextureId texture = textures.create(Image::filled(4, 4, 255, 0, 0, 255), {});
    Response pick, picture;
    auto frame = [&] {
        in_area(h, [&](Ui& ui) {
            pick = selectable(ui, true, "Tema escuro");
            // The size shown is the one asked for, not the 4 by 4 pixels of the texture, and the
            // clicks come from the sense passed here.
            picture = image(ui, texture, {64, 32}, {.sense = Sense::clickable()});
        });
    };
    frame();
    EXPECT_EQ(picture.rect.size(), (Vec2{64, 32}));
    h.click(pick.rect.center());
    frame();
    EXPECT_TRUE(pick.clicked);
    h.click(picture.rect.center());
    frame();
    EXPECT_TRUE(picture.clicked);
}

TEST(Widgets, AnImageButtonIsItsImagePaddedAndDrawsItInTheMiddle) {
    Harness h;
    const TextureId texture = h.textures.create(Image::filled(4, 4, 255, 0, 0, 255), {});
    const Spacing sp;
    Response plain, roomy;
    in_area(h, [&](Ui& ui) { plain = image_button(ui, texture, {24, 24}); });
    EXPECT_EQ(plain.rect.size(),
              (Vec2{24 + 2 * sp.button_padding.x,
                    std::max(24 + 2 * sp.button_padding.y, sp.interact_size.y)}));
    auto frame = [&] {
        in_area(h, [&](Ui& ui) {
            roomy = image_button(ui, texture, {24, 24}, {.min_size = {60, 50}});
        });
    };
    frame();
    EXPECT_EQ(roomy.rect.size(), (Vec2{60, 50}));
    // Finds the image by its texture in the last frame's output, where only the roomy button draws
    // it. The 24 by 24 image must keep its size and be centred in the 60 by 50 button, not
    // stretched to fill it.
    const std::optional<Rect> drawn = testing::drawn_with(h.runner.last_output(), texture);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->size(), (Vec2{24, 24}));
    EXPECT_EQ(drawn->center(), roomy.rect.center());
    h.click(roomy.rect.center());
    frame();
    EXPECT_TRUE(roomy.clicked);
}

TEST(Widgets, ASelectableOfAGivenSizeTakesExactlyThatRoomAndItsClicks) {
    Harness h;
    Response shorter, longer;
    auto frame = [&] {
        in_area(h, [&](Ui& ui) {
            // Both labels get the same size, so neither a short text shrinks the row nor a long
            // one widens it or wraps it to a second line.
            shorter = selectable(ui, false, "Sobre", {.size = Vec2{166, 28}});
            longer = selectable(ui, false, "Um nome bem mais longo", {.size = Vec2{166, 28}});
        });
    };
    frame();
    EXPECT_EQ(shorter.rect.size(), (Vec2{166, 28}));
    EXPECT_EQ(longer.rect.size(), (Vec2{166, 28}));
    h.click({shorter.rect.max.x - 2, shorter.rect.center().y});
    frame();
    EXPECT_TRUE(shorter.clicked) << "the room past the text is the selectable's too";
}

TEST(Widgets, TextHandedOverOutlivesItsStringAndIsCopiedWithIt) {
    // Forty characters are more than the usual string implementations keep inside the object, so
    // the move hands over a heap buffer.
    const std::string long_words(40, 'x');
    std::string handed = long_words;
    WidgetText text(std::move(handed));
    // Writes new letters into the moved-from string: a text that still looked at it would now read
    // as y's.
    handed.assign(40, 'y');
    const WidgetText copy = text.with_color(Color::white());
    // Replaces the text the copy was made from. The copy must keep the words alive by itself.
    text = WidgetText("outra");
    EXPECT_EQ(copy.text, long_words);
    EXPECT_EQ(text.text, "outra");

    const std::string shown = "Sincronização da pasta";
    const WidgetText looked_at(shown);
    // A string that is not moved in is only looked at, so it has to outlive the WidgetText.
    EXPECT_EQ(looked_at.text.data(), shown.data());  // the caller's words, not a copy
}

// Greys and black have no hue of their own and black has no saturation either, yet each must come
// back exactly, as must a mixed colour whose channels depend on rounding.
TEST(ColorPicker, HsvRoundTripsEveryPrimaryAndGrey) {
    for (const Color c :
         {Color::rgb(255, 0, 0), Color::rgb(0, 255, 0), Color::rgb(0, 0, 255),
          Color::rgb(255, 255, 0), Color::rgb(0, 255, 255), Color::rgb(255, 0, 255),
          Color::rgb(160, 160, 160), Color::rgb(0, 0, 0), Color::rgb(18, 99, 201)}) {
        EXPECT_EQ(from_hsv(to_hsv(c)), c) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    EXPECT_FLOAT_EQ(to_hsv(Color::rgb(0, 255, 255)).h, 180);
    // Hue is in degrees and wraps: 480 is the same as 120, green.
    EXPECT_EQ(from_hsv({360 + 120, 1, 1}), Color::rgb(0, 255, 0));
}

TEST(ColorPicker, DraggingOnTheSquareSetsSaturationAndValueKeepingTheHue) {
    Harness h;
    Color color = Color::rgb(160, 160, 160);
    ValueResponse r;
    Rect square;
    auto frame = [&] {
        in_area(h, [&](Ui& ui) {
            r = color_picker_rgb(ui, color);
            // The area starts at the origin and the picker is the first thing in it, so its square
            // does too, with sides of twice the slider width.
            square = Rect::from_size(
                {0, 0}, {ui.spacing().slider_width * 2, ui.spacing().slider_width * 2});
        });
    };
    frame();
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(color, Color::rgb(160, 160, 160));

    // Hue bar at a third of its width: green.
    const float side = square.width();
    // Five points below the square lies the hue bar. The colour is still grey, which cannot hold a
    // hue, so the picker has to remember the chosen one apart from the colour.
    h.press({side / 3 + 0.5f, side + 5});
    frame();
    h.release({side / 3 + 0.5f, side + 5});
    frame();
    // Top-right corner of the square: full saturation and value of that hue.
    h.click({side - 0.5f, 0.5f});
    frame();
    EXPECT_TRUE(r.changed);
    // The click is half a point inside the corner, so saturation and value fall just short of
    // full; hence the tolerances.
    EXPECT_NEAR(color.g, 255, 2);
    EXPECT_LT(color.r, 8);
    EXPECT_LT(color.b, 8);
    // Bottom edge: black, and the hue is kept for the next drag.
    h.click({side / 2, side - 0.5f});
    frame();
    EXPECT_LT(color.g, 4);
    // The colour is black now and says nothing of its hue: only the remembered one can bring the
    // green back.
    h.click({side - 0.5f, 0.5f});
    frame();
    EXPECT_NEAR(color.g, 255, 2);
}

}  // namespace
}  // namespace gui
