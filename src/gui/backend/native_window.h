// A real window with everything wired: the SDL shell, the GL renderer (which also holds the
// textures), the toolkit context and the loop.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "gui/backend/gl_renderer.h"
#include "gui/backend/sdl_shell.h"
#include "gui/core/context.h"
#include "gui/core/runner.h"

namespace gui {

class NativeWindow {
public:
    static std::expected<std::unique_ptr<NativeWindow>, std::string> open(
        const WindowOptions& options);

    SdlShell& shell() { return *shell_; }
    Context& context() { return context_; }
    Runner& runner() { return runner_; }
    Textures& textures() { return renderer_; }
    void run(const Runner::Ui& ui) { runner_.run(ui); }
    void run(const Runner::Ui& ui, const Runner::Duties& duties) { runner_.run(ui, duties); }

private:
    explicit NativeWindow(std::unique_ptr<SdlShell> shell);

    std::unique_ptr<SdlShell> shell_;
    GlRenderer renderer_;
    Context context_;
    Runner runner_;
};

}  // namespace gui
