// The shells the terminal can run, as the user chooses them in the terminal's settings.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace shells {

// The automatic kind is a choice, never a shell that runs.
enum class TipoShell : std::uint8_t { Automatico, PowerShell7, WindowsPowerShell, PromptDeComando };

inline constexpr std::array<std::string_view, 4> ROTULOS{"Automático", "PowerShell 7",
                                                         "Windows PowerShell", "Prompt de Comando"};

// The name shown to the user.
constexpr std::string_view rotulo(TipoShell tipo) {
    return ROTULOS[static_cast<std::size_t>(tipo)];
}

}  // namespace shells
