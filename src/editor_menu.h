// The editor's actions as the context menu and the formatting toolbar name them: an editing
// operation, or cut, copy, paste, select all, or an insert dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "editor_ops.h"

namespace editor_menu {

enum class ModoColar : std::uint8_t { Normal = 0, TextoSimples = 1 };
enum class Dialogo : std::uint8_t { Link = 0, LinkExterno = 1, Imagem = 2, Tabela = 3, Emoji = 4 };

namespace acoes {
struct Cortar {
    std::string texto;  // the selected text
    bool operator==(const Cortar&) const = default;
};
struct Copiar {
    std::string texto;  // the selected text
    bool operator==(const Copiar&) const = default;
};
struct Colar {
    ModoColar modo = ModoColar::Normal;
    bool operator==(const Colar&) const = default;
};
struct SelecionarTudo {
    bool operator==(const SelecionarTudo&) const = default;
};
struct AbrirDialogo {
    Dialogo dialogo = Dialogo::Link;
    bool operator==(const AbrirDialogo&) const = default;
};
}  // namespace acoes

// One editor action. Its number is the operation's own for an operation (0 to 22), then 23 cut,
// 24 copy, 25 paste, 26 select all and 27 an insert dialog.
struct Acao : std::variant<editor_ops::Op, acoes::Cortar, acoes::Copiar, acoes::Colar,
                           acoes::SelecionarTudo, acoes::AbrirDialogo> {
    using Op = editor_ops::Op;
    using Cortar = acoes::Cortar;
    using Copiar = acoes::Copiar;
    using Colar = acoes::Colar;
    using SelecionarTudo = acoes::SelecionarTudo;
    using Dialogo = acoes::AbrirDialogo;
    using variant::variant;

    template <class Kind>
    bool is() const {
        return std::holds_alternative<Kind>(*this);
    }
    std::size_t numero() const {
        if (const auto* op = std::get_if<Op>(this)) return op->number();
        return editor_ops::OP_COUNT - 1 + index();
    }
};

}  // namespace editor_menu
