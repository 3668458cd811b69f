// The real window: SDL2 with an OpenGL 3.3 core context, borderless, with the window-manager
// requests that SDL lacks (move and resize by the pointer, staying below other windows) sent
// through X11, and the clipboard read on a worker of its own.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "gui/backend/x11_clipboard.h"
#include "gui/core/window.h"

namespace gui {

class SdlShell final : public Shell {
public:
    // A message in the program's words when no window or GL context can be made.
    static std::expected<std::unique_ptr<SdlShell>, std::string> open(const WindowOptions& options);
    ~SdlShell() override;

    double now() const override;
    bool wait(std::optional<double> until, std::vector<Event>& out) override;
    bool poll(std::vector<Event>& out) override;
    void wake() override;
    void apply(const WindowCommand& command) override;
    Modifiers modifiers() const override;
    float display_scale() const override;
    Vec2 pixel_size() const override;
    WindowInfo info(float pixels_per_point) const override;
    void present() override;

    SDL_Window* window() const { return window_; }

private:
    SdlShell() = default;
    bool translate(const SDL_Event& e, std::vector<Event>& out);
    void take_arrived_pastes(std::vector<Event>& out);
    void start_window_manager_drag(int direction);
    void keep_below_others();
    void set_application_id(const std::string& id);
    void set_icon(std::span<const std::uint8_t> png);
    float window_to_pixels() const;

    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    Uint64 start_ = 0;
    Uint32 wake_event_ = 0;
    std::atomic<bool> wake_pending_{false};
    std::array<SDL_Cursor*, 13> cursors_{};
    mutable float last_pixels_per_point_ = 1;

    std::mutex pastes_mutex_;
    std::vector<std::string> pastes_;
    std::unique_ptr<X11ClipboardReader> clipboard_;
};

}  // namespace gui
