// Notes of every kind of block for the benchmarks of the Markdown reader and the editor's
// operations.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `piece` repeated until the text holds at least `size` bytes.
inline std::string repeated(std::string_view piece, std::size_t size) {
    std::string out;
    out.reserve(size + piece.size());
    while (out.size() < size) out += piece;
    return out;
}

// At least `size` bytes of pieces of 17 lines, each a heading, a paragraph, lists, a task, a
// callout, a table, a fenced code block, an embed and a rule.
inline std::string mixed_note(std::size_t size) {
    return repeated(
        "# Título da seção\n"
        "Um parágrafo com palavras, números como 3.14 e 1,000, e acentuação.\n"
        "uma segunda linha do parágrafo | com barra\n"
        "- item de lista\n"
        "  - [x] tarefa feita\n"
        "1. numerado\n"
        "> [!NOTE]- Atenção\n"
        "> corpo da nota\n"
        "| a | b | c |\n"
        "|:--|:-:|--:|\n"
        "| 1 | 2 | 3 |\n"
        "```python\n"
        "def f(x): return 'a' # c\n"
        "```\n"
        "![[imagem.png]]\n"
        "---\n\n",
        size);
}
