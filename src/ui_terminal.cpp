#include "ui_terminal.h"

#include <algorithm>
#include <array>

#include "app.h"
#include "platform/ascii.h"

namespace ui_terminal {

bool linguagem_envia(std::string_view lang) {
    constexpr std::array<std::string_view, 6> PALAVRAS = {"ps1",  "cmd",   "bat",
                                                          "pwsh", "shell", "powershell"};
    return std::ranges::find(PALAVRAS, platform::ascii::lowered(lang)) != PALAVRAS.end();
}

}  // namespace ui_terminal

namespace app {

// The header, the shell's view and the messages come with the terminal session; the frame
// already gives the panel its place and size.
void App::ui_terminal_corpo(gui::Ui&, gui::Rect, bool) {}

}  // namespace app
