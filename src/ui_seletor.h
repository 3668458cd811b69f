// The program's own folder and file chooser as the window draws it: a dialog over everything
// else, with the starting places, the path field (Tab completes it), the list of the folder it
// names (a click types a row's path, a double click enters a folder or chooses a file), the
// reason a folder could not be read or a choice was refused, and the buttons. Its state and
// answer are `seletor_proprio::Seletor`'s.
#pragma once

#include "gui/core/id.h"
#include "seletor_proprio.h"
#include "theme.h"

namespace gui {
class Context;
}

namespace ui_seletor {

inline constexpr gui::Id ID_FUNDO = gui::Id::make("seletor.fundo");
inline constexpr gui::Id ID_JANELA = gui::Id::make("seletor.janela");
inline constexpr gui::Id ID_CAMINHO = gui::Id::make("seletor.caminho");
inline constexpr gui::Id ID_LISTA = gui::Id::make("seletor.lista");

inline constexpr float LARGURA = 520;
inline constexpr float ALTURA_DA_LISTA = 264;
inline constexpr float ALTURA_DA_LINHA = 26;

// One frame of the open chooser, above every other area; no key or text of the frame reaches
// what is drawn after it. `piscar`: whether the field's caret blinks (not in a capture).
void desenhar(gui::Context& ctx, const theme::Palette& palette, seletor_proprio::Seletor& seletor,
              bool piscar);

}  // namespace ui_seletor
