// Folder colours: the tint the user gives a vault folder, kept per vault in
// ".vellumark/pastas-cores.json" (one of the stores of `armazenamento`), with the colour helpers
// the file tree and the favourites panel draw with: the text form of a colour, the contrast ratio
// and the blend that keeps a tint readable on the panel's background.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "armazenamento.h"

namespace folder_colors {

inline constexpr std::size_t MAX_CORES = 2000;

struct Cor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    auto operator<=>(const Cor&) const = default;
};

// Vault folder path to colour, ordered byte-wise by path (the order of the file, too).
struct Cores {
    std::map<std::string, Cor, std::less<>> mapa;

    std::optional<Cor> get(std::string_view caminho) const;
    // Removes the path's entry and those of every path under it.
    void remover_subarvore(std::string_view caminho);

    // Forgiving: unusable entries are dropped and flagged (see `armazenamento::Dados`).
    static std::optional<armazenamento::Interpretado<Cores>> interpretar(std::string_view bytes);
    std::expected<std::string, std::string> serializar() const;

    bool operator==(const Cores&) const = default;
};

// One change of the colours. Paths are not validated: callers pass vault paths of folders.
struct Op {
    struct Definir {
        std::string caminho;
        Cor cor;
    };
    struct Remover {
        std::string caminho;
    };
    struct RemoverSubarvore {  // a folder was deleted
        std::string caminho;
    };
    struct Recaminhar {  // a folder was renamed or moved: its colours and those under it follow
        std::string antigo;
        std::string novo;
    };

    std::variant<Definir, Remover, RemoverSubarvore, Recaminhar> acao;

    // True when the colours changed.
    bool aplicar(Cores& cores) const;
};

// What opening a vault finds. `existe`: something was found at the file's path (false also when
// the side folder itself cannot be used).
struct Carga {
    Cores cores;
    std::optional<std::string> aviso;
    bool existe = false;
};

Carga carregar(const std::filesystem::path& raiz);

struct Alteracao {
    Cores cores;                            // after a write, exactly what is on disk
    std::optional<std::string> preservado;  // file name of the copy the old file was moved to
};

// The store's change routine for the colours: `ops` are replayed in order on a fresh read of the
// file (on `base` when there is no usable file) and the result is written when one of them
// changed something or when `forcar` asks for the file regardless (to recreate a file that
// vanished). A failure is its message alone.
std::expected<Alteracao, std::string> alterar_base(
    const std::filesystem::path& raiz, const Cores& base, std::span<const Op> ops, bool forcar,
    const platform::WallClock& relogio = platform::system_clock());

// "#" and two upper-case hexadecimal digits per channel: (62, 99, 221) gives "#3E63DD".
std::string hex(Cor cor);
// Six hexadecimal digits of either case, "#" optional, white space around allowed.
std::optional<Cor> parse_hex(std::string_view texto);

// The contrast ratio of two colours, 1 to 21, in either order.
float contraste(Cor a, Cor b);
// `cor` when its contrast with `fundo` reaches `minimo`, else the first blend toward black (on a
// light background) or white (on a dark one) that does.
Cor legivel(Cor cor, Cor fundo, float minimo);

}  // namespace folder_colors
