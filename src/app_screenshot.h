// The screenshot mode: the private folder a capture writes in, the PNG, and the names of the
// "--view" scenarios a capture can show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/fs.h"

namespace gui {
struct Image;
}

namespace app {

// The system's temporary folder joined with "vellumark-shot-" and the process id.
std::filesystem::path raiz_da_captura();

// The capture root is a predictable name in a folder every user may write: it is made private
// to this user and without following a link. What is there already is cleared only when it is
// this user's own folder (not a link); otherwise the root is refused and nothing in it is
// written or removed.
bool preparar_raiz(const std::filesystem::path& raiz);

// The folder the capture writes: created (with its ancestors) as needed, then the PNG.
platform::Status gravar_png(const std::filesystem::path& destino, const gui::Image& imagem);

inline constexpr std::uint32_t QUADRO_DA_CAPTURA = 120;
inline constexpr double ESPERA_DO_TERMINAL = 8.0;  // seconds of the clock

// The groups of "--view" scenarios, in the order they are tried.
enum class Grupo { Launcher, Menu, Nota, Cores, Favoritos, Janelas, Terminal, Nomeado };

struct Cenario {
    Grupo grupo;
    std::string base;    // the name without "-light" (the whole name for the named group)
    bool claro = false;  // the light palette after the scenario
    bool operator==(const Cenario&) const = default;
};

// The group a name belongs to, by the first group whose names and conditions it meets (some
// need a screenshot path, some a vault); none for a name in no group.
std::optional<Cenario> ler_cenario(std::string_view nome, bool com_captura, bool com_cofre);

// The options of a "nota" scenario ("nota" and "+"-separated parts, ":" and the vault path):
// a part "sel=A-B" (decimal numbers, each perhaps with a leading "+") selects characters A to B,
// a part "realce=NOME" picks the source colours; the other words count anywhere before the
// colon. None for a name without a colon or not beginning with "nota".
struct OpcoesNota {
    std::string caminho;
    std::optional<std::pair<std::size_t, std::size_t>> sel;
    bool leitura = false;
    bool codigo = false;
    bool margem = false;
    bool foco = false;
    bool claro = false;
    bool sem_barra = false;
    std::optional<std::string> realce;
    bool operator==(const OpcoesNota&) const = default;
};
std::optional<OpcoesNota> ler_opcoes_nota(std::string_view nome);

struct Captura {
    std::optional<std::filesystem::path> png;  // absent outside the mode
    std::uint32_t quadros = 0;
    bool pedida = false;
    // The capture root, once made private to this user: only then is anything written in it
    // or removed with it.
    std::optional<std::filesystem::path> raiz;
};

}  // namespace app
