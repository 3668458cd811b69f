/*
 * Opens the shell, which makes a GL context current, before the renderer, toolkit context and
 * runner are constructed; when the shell fails, its message goes back unchanged.
 */
#include "gui/backend/native_window.h"

namespace gui {

std::expected<std::unique_ptr<NativeWindow>, std::string> NativeWindow::open(
    const WindowOptions& options) {
    auto shell = SdlShell::open(options);
    if (!shell) return std::unexpected(shell.error());
    return std::unique_ptr<NativeWindow>(new NativeWindow(std::move(*shell)));
}

NativeWindow::NativeWindow(std::unique_ptr<SdlShell> shell)
    : shell_(std::move(shell)), context_(renderer_), runner_(*shell_, context_, &renderer_) {
    renderer_.attach(context_.draw_shared());
}

}  // namespace gui
