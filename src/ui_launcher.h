// The launcher window's drawing: its form, its button, the Enter filter that keeps the Enter
// closing the folder picker from confirming, and the overlay shown while a folder is dragged
// over a window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "launcher.h"
#include "theme.h"

namespace ui_launcher {

// Takes every Enter key event, pressed or released, out of `events`, so that the path field
// never sees one; says whether a fresh press was among them.
bool filtra_enter(launcher::GuardaEnter& guarda, gui::Events& events);

// A button of the launcher: sensed (and focusable) also when disabled; the caller ignores a
// disabled click.
gui::Response botao(gui::Ui& ui, const theme::Palette& palette, gui::Rect rect,
                    std::string_view rotulo, std::string_view id, bool habilitado, bool primario);

// The drag-over overlay on the foreground layer, with the hovered path when there is one.
void desenhar_arrasto(gui::Context& ctx, const theme::Palette& palette,
                      const std::optional<std::string>& caminho);

}  // namespace ui_launcher
