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
