// The window frame's own pieces: the small icon button shared by the frame and the views, the
// drag area and window buttons of the borderless window, and the starter screen that a vault
// window shows while no vault is open.
#pragma once

#include <cstddef>
#include <string_view>

#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "icons.h"
#include "theme.h"

namespace ui_chrome {

// What makes an icon button's id unique in the window: a text, a pair of texts (a vault's
// buttons keyed by its path) or a text with an index (rows and repeated tools).
class ChaveBotao {
  public:
    ChaveBotao(std::string_view texto) : id_(gui::Id::make("icon-button", texto)) {}
    ChaveBotao(std::string_view texto, std::string_view outro)
        : id_(gui::Id::make("icon-button", texto, outro)) {}
    ChaveBotao(std::string_view texto, std::size_t indice)
        : id_(gui::Id::make("icon-button", texto, indice)) {}
    gui::Id id() const { return id_; }

  private:
    gui::Id id_;
};

inline constexpr gui::Vec2 ICON_BUTTON_SIZE{28, 26};
// The resize edges' width inside the window's border.
inline constexpr float RESIZE_BAND = 4;

// A built-in icon in a 28 x 26 box centred on `centre`; takes no room in the region's layout.
// `ativo` is the caller's on or open state; an empty tooltip shows none.
gui::Response icon_button(gui::Ui& ui, const theme::Palette& palette, gui::Vec2 centre,
                          icons::Icon icon, std::string_view tooltip, const ChaveBotao& chave,
                          bool ativo);

// The region that moves the window; a double click maximises or restores it. Registered before
// the strip's other widgets, which then take the pointer first.
void drag_area(gui::Ui& ui, gui::Rect rect);

// Minimise, maximise or restore, and close, at the right end of a 40-point strip along the top
// of `rect`.
void window_controls(gui::Ui& ui, const theme::Palette& palette, gui::Rect rect);

// The width of the starter's left column for a window `largura` wide.
float largura_da_coluna(float largura);
// The logo's height and its gap below the window band, for a main area `altura` high.
float altura_do_logo(float altura);
float folga_do_logo(float altura);
// The width of the starter's choices in a main area `largura` wide, grown where the widest text
// beside its button (`texto` wide) needs more, as far as the area allows.
float largura_das_escolhas(float largura, float texto = 0);

// One line of text laid out in `font`, its point `pivot` (0 to 1 on each axis) at `ancora`;
// returns where it went.
gui::Rect texto(gui::Ui& ui, std::string_view palavras, gui::FontId font, gui::Color cor,
                gui::Vec2 ancora, gui::Vec2 pivot);

}  // namespace ui_chrome
