// Dates: the one pattern language of dates written into notes and names, over the local time.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <ctime>

#include "app_dates.h"
#include "platform/unicode.h"

namespace app {

namespace {

// Expands a date pattern in one pass from left to right. The clock is read once and split into
// local time, the texts of the tokens are built up front, and each position is then tried as a
// bracketed literal, a token and a plain character, in that order. Both name tables are indexed
// directly with the C library's zero-based fields, so their order must not change.
constexpr std::array<std::string_view, 12> MESES = {
    "janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
    "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
// Sunday first, as the C library counts the weekdays.
constexpr std::array<std::string_view, 7> DIAS_DA_SEMANA = {
    "domingo",      "segunda-feira", "terça-feira", "quarta-feira",
    "quinta-feira", "sexta-feira",   "sábado"};

struct Token {
    std::string_view nome;
    std::string texto;
};

// Every token's text, in the order the tokens are tried.
std::array<Token, 11> textos_da_hora(const std::tm& hora) {
    const int ano = hora.tm_year + 1900;
    const int mes = hora.tm_mon + 1;
    // The second remainder keeps "YY" from going negative: 2005 gives 05, while year -1 gives -1,
    // then 99.
    return {{
        {"YYYY", fmt::format("{:04}", ano)},
        {"YY", fmt::format("{:02}", (ano % 100 + 100) % 100)},
        {"MMMM", std::string(MESES[hora.tm_mon])},
        {"MM", fmt::format("{:02}", mes)},
        {"dddd", std::string(DIAS_DA_SEMANA[hora.tm_wday])},
        {"DD", fmt::format("{:02}", hora.tm_mday)},
        {"HH", fmt::format("{:02}", hora.tm_hour)},
        {"mm", fmt::format("{:02}", hora.tm_min)},
        {"ss", fmt::format("{:02}", hora.tm_sec)},
        {"D", fmt::format("{}", hora.tm_mday)},
        {"M", fmt::format("{}", mes)},
    }};
}

std::tm hora_local(const platform::WallClock& relogio) {
    const std::time_t agora = static_cast<std::time_t>(relogio());
    std::tm hora{};
    // Fills the caller's struct, not the static buffer that localtime shares between calls.
    localtime_r(&agora, &hora);
    return hora;
}

}  // namespace

std::string format_date(std::string_view pattern, const platform::WallClock& relogio) {
    const std::array<Token, 11> tokens = textos_da_hora(hora_local(relogio));
    std::string out;
    std::size_t at = 0;
    while (at < pattern.size()) {
        // The first "]" closes the literal, so "[a[b]" gives "a[b" and "[]" gives nothing. An
        // unclosed "[" falls through and is copied as text.
        if (pattern[at] == '[') {
            if (const std::size_t fecha = pattern.find(']', at + 1);
                fecha != std::string_view::npos) {
                out += pattern.substr(at + 1, fecha - at - 1);
                at = fecha + 1;
                continue;
            }
        }
        const std::string_view resto = pattern.substr(at);
        // Tokens match inside words too: on the 5th, an unbracketed "Dia" becomes "5ia".
        const auto token =
            std::ranges::find_if(tokens, [&](const Token& t) { return resto.starts_with(t.nome); });
        if (token != tokens.end()) {
            out += token->texto;
            at += token->nome.size();
            continue;
        }
        const std::size_t proximo = platform::unicode::next_boundary(pattern, at);
        out += pattern.substr(at, proximo - at);
        at = proximo;
    }
    return out;
}

}  // namespace app
