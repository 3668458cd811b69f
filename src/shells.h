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

inline constexpr std::array<std::string_view, 4> TEXTOS_DA_PREFERENCIA{"automatico", "powershell7",
                                                                       "windows_powershell", "cmd"};

// The text the preference "terminal_shell" stores for a kind.
constexpr std::string_view texto_da_preferencia(TipoShell tipo) {
    return TEXTOS_DA_PREFERENCIA[static_cast<std::size_t>(tipo)];
}
// The whole text compared exactly: any other text, the empty one too, is the automatic kind.
constexpr TipoShell tipo_da_preferencia(std::string_view texto) {
    for (std::size_t i = 1; i < TEXTOS_DA_PREFERENCIA.size(); ++i) {
        if (TEXTOS_DA_PREFERENCIA[i] == texto) return static_cast<TipoShell>(i);
    }
    return TipoShell::Automatico;
}

}  // namespace shells
