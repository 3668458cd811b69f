// Canvas boards generated for benchmarks: cards on a grid of square-ish shape (text cards with a
// few lines of Portuguese, every tenth a file card naming one of `file_count` notes
// "Notas/Nota N.md", every fifteenth a link card, every twentieth a group behind its
// neighbours), some coloured, and arrows between random pairs of cards from random sides. The
// same arguments always give the same text, in the vault's compact form.
#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include <fmt/format.h>

inline constexpr float GENERATED_CARD_STEP_X = 320;
inline constexpr float GENERATED_CARD_STEP_Y = 180;

inline std::string generated_canvas(std::size_t cards, std::size_t arrows,
                                    std::size_t file_count = 100) {
    static constexpr std::string_view SIDES[] = {"top", "right", "bottom", "left"};
    static constexpr std::string_view WORDS[] = {
        "ideia", "reunião",  "próximo", "passo",  "revisão", "canvas", "nota",  "plano",
        "ação",  "pesquisa", "leitura", "tarefa", "projeto", "cartão", "grupo", "ligação"};
    std::mt19937 random(75);
    const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(double(cards) * 0.6)));
    std::string text = R"({"nodes":[)";
    for (std::size_t i = 0; i < cards; ++i) {
        if (i > 0) text += ',';
        const float x = float(i % columns) * GENERATED_CARD_STEP_X;
        const float y = float(i / columns) * GENERATED_CARD_STEP_Y;
        const std::string colour = i % 7 == 3 ? fmt::format(R"(,"color":"{}")", 1 + i % 6) : "";
        if (i % 20 == 19) {
            text += fmt::format(
                R"({{"id":"n{}","type":"group","label":"Grupo {}","x":{},"y":{},"width":600,"height":320{}}})",
                i, i, x - 20, y - 40, colour);
        } else if (i % 10 == 9) {
            text += fmt::format(
                R"({{"id":"n{}","type":"file","file":"Notas/Nota {}.md","x":{},"y":{},"width":260,"height":140{}}})",
                i, i % file_count, x, y, colour);
        } else if (i % 15 == 14) {
            text += fmt::format(
                R"({{"id":"n{}","type":"link","url":"https://exemplo.com.br/{}","x":{},"y":{},"width":260,"height":80{}}})",
                i, i, x, y, colour);
        } else {
            std::string words;
            const std::size_t count = 6 + random() % 18;
            for (std::size_t w = 0; w < count; ++w) {
                words += w == 0 ? "" : (w % 7 == 6 ? "\\n" : " ");
                words += WORDS[random() % std::size(WORDS)];
            }
            text += fmt::format(
                R"({{"id":"n{}","type":"text","text":"{}","x":{},"y":{},"width":260,"height":120{}}})",
                i, words, x, y, colour);
        }
    }
    text += R"(],"edges":[)";
    for (std::size_t i = 0; i < arrows && cards > 1; ++i) {
        if (i > 0) text += ',';
        const std::size_t from = random() % cards;
        // Mostly to a near card, as boards are drawn, now and then across the board.
        const std::size_t near = from + 1 + random() % 3;
        const std::size_t to = (i % 5 == 0 ? random() % cards : near) % cards;
        const std::string label = i % 9 == 0 ? fmt::format(R"(,"label":"passo {}")", i) : "";
        text += fmt::format(
            R"({{"id":"e{}","fromNode":"n{}","fromSide":"{}","toNode":"n{}","toSide":"{}"{}}})", i,
            from, SIDES[random() % 4], to, SIDES[random() % 4], label);
    }
    text += "]}";
    return text;
}
