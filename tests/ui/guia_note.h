// A guide note for the pictures of the body layouts: a heading, a pipe table, every inline style,
// a fenced code block and a link, as the sample vault's "Notas/Guia rápido.md" once was.
#pragma once

#include <string_view>

namespace ui_testing {

inline constexpr std::string_view GUIA =
    "# Guia rápido\n"
    "\n"
    "| Ação | Atalho |\n"
    "| --- | --- |\n"
    "| Nova nota | Ctrl+N |\n"
    "| Abrir arquivo | Ctrl+O |\n"
    "| Comandos | Ctrl+P |\n"
    "| Grafo | Ctrl+G |\n"
    "\n"
    "Use **negrito**, *itálico*, ~~riscado~~, ==destaque== e `código`.\n"
    "\n"
    "```cpp\n"
    "int main() {}\n"
    "```\n"
    "\n"
    "Volte para [[Inicio]].";

}  // namespace ui_testing
