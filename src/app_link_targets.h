// Where a link leads: the line its fragment names in a note, and the vault path a missing note
// it names is created at.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vault.h"

namespace app {

// The body line (0-based, as the editor's pending line counts it) that a link's fragment names
// in a note: "^id" the first line ending with it, anything else the first heading equal to it
// in ASCII letters of any case; none when nothing matches.
std::optional<std::size_t> linha_do_fragmento(std::string_view text, const vault::Meta& meta,
                                              std::string_view fragment);

inline constexpr std::string_view LINK_INVALIDO =
    "Esse link não aponta para um nome de arquivo válido.";

// The vault path a missing note named by a link is created at: its trailing ".md" removed (all
// of them), a name without "/" put into `pasta_nova` (the folder of new notes), one with "/"
// taken from the root, ".md" added. `LINK_INVALIDO` for a "." or ".." component or a last one
// that is no valid file name; what else the path holds is the vault's to refuse.
std::expected<std::string, std::string> caminho_do_link(std::string_view name,
                                                        std::string_view pasta_nova);

}  // namespace app
