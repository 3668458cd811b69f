// The shells the terminal can run, as the user chooses them in the terminal's settings.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The two system folders under which shells are looked for.
struct Raizes {
    std::filesystem::path programas;
    std::filesystem::path sistema;
    // The folders of the platform this runs on.
    static Raizes do_sistema();
};

// One shell found on this computer; never of the automatic kind.
struct Shell {
    std::filesystem::path caminho;
    TipoShell tipo = TipoShell::PromptDeComando;
    bool operator==(const Shell&) const = default;
};

// The kinds in the order a start tries them: the preferred one first.
std::vector<TipoShell> ordem_de_tentativa(TipoShell preferido);
// The newest PowerShell 7 executable under `raizes.programas`; none when there is none.
std::optional<std::filesystem::path> pwsh_mais_recente(const Raizes& raizes);
// The shells that exist, in trial order, each kind at most once.
std::vector<Shell> candidatos(TipoShell preferido, const Raizes& raizes);
// Said when the preferred shell was not the one that started; none otherwise.
std::optional<std::string> aviso_de_troca(TipoShell preferido, const Shell& usado);

}  // namespace shells
