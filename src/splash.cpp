/*
 * Runs the start-up splash one frame at a time, until its time is up or a key or button is
 * pressed. Each frame it looks for a press, takes the input away from what lies behind, paints,
 * and asks for the next frame. The step returns true once the splash is out of the way and false
 * while it still holds the screen.
 */
#include "splash.h"

#include <algorithm>

#include "app.h"
#include "gui/core/context.h"
#include "gui/widgets/widgets_text.h"

namespace splash {

float Splash::alpha(double now) const {
    if (fixed || !start || done) return 1.0f;
    // With a start at 10.0, a clock of 11.05 gives (10 - 11.05 + 1.2) / 0.3 = 0.5.
    return float(std::clamp((*start - now + DURACAO) / ESMAECER, 0.0, 1.0));
}

namespace {

constexpr float LOGO_HEIGHT = 120;
constexpr float LOGO_ABOVE_CENTRE = 83;
constexpr float NAME_BELOW_LOGO = 143;  // from the logo's centre to the name's centre
constexpr float NAME_SIZE = 28;

// Releases and pointer movement do not count, only a key or button going down.
bool any_press(const gui::Events& events) {
    bool pressed = false;
    events.for_each([&](gui::EventRef, const gui::Event& e) {
        if (const auto* key = std::get_if<gui::event::Key>(&e)) pressed = pressed || key->pressed;
        if (const auto* button = std::get_if<gui::event::PointerButton>(&e)) {
            pressed = pressed || button->pressed;
        }
    });
    return pressed;
}

// Takes every event out of the frame, so that nothing behind the splash sees one; the window's
// own picture, which no user made, stays for the capture.
void discard_input(gui::Events& events) {
    events.for_each([&](gui::EventRef ref, const gui::Event& e) {
        if (!std::holds_alternative<gui::event::Picture>(e)) events.consume(ref);
    });
}

void paint(gui::Context& ctx, const brand::Brand& brand, const theme::Palette& dark, float alpha) {
    const gui::Painter painter = ctx.layer_painter(gui::Order::Background);
    const gui::Rect screen = ctx.screen();
    // Painted without `alpha`: the background stays solid while the logo and name fade over it.
    painter.rect_filled(screen, {}, dark.bg);
    const gui::Vec2 centre = screen.center();
    const gui::Vec2 logo_centre{centre.x, centre.y - LOGO_ABOVE_CENTRE};
    if (brand.logo) {
        const float width = brand::logo_size(*brand.logo, LOGO_HEIGHT);
        brand::paint(painter, *brand.logo,
                     gui::Rect::from_center(logo_centre, {width, LOGO_HEIGHT}), alpha);
    }
    gui::TextEngine& text = gui::text_engine(ctx);
    const auto galley = text.layout(gui::LayoutJob::single_section(
        "Vellumark", gui::TextFormat::simple(theme::bold(NAME_SIZE))));
    // Measured from the logo's centre even when there is no logo, so the name keeps its place.
    const gui::Vec2 name_centre{centre.x, logo_centre.y + NAME_BELOW_LOGO};
    const gui::Vec2 size = galley->rect().size();
    text.paint(painter, *galley, name_centre - size / 2, dark.text.gamma_multiply(alpha));
}

}  // namespace

}  // namespace splash

namespace app {

bool App::splash_step(gui::Context& ctx) {
    if (splash.done) return true;
    if (!splash.start) splash.start = clock;
    // A fixed splash skips this exit and ends only on a press.
    if (!splash.fixed && clock - *splash.start >= DURACAO_SPLASH) return true;
    gui::Events& events = ctx.input().events;
    // Has to read the events before `discard_input` consumes them, the ending press included.
    const bool ended = splash::any_press(events);
    splash::discard_input(events);
    if (ended) {
        splash.done = true;
        return true;
    }
    splash::paint(ctx, brand, theme::palette(true, config.settings.accent_hue),
                  splash.alpha(clock));
    // The fade needs new frames even when no input arrives.
    ctx.request_repaint();
    periodic(ctx);
    screenshot_step(ctx);
    return false;
}

}  // namespace app
