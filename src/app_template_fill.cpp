// A template's placeholders filled.
#include "app_template_fill.h"

#include <re2/re2.h>

#include "app_dates.h"
#include "platform/ascii.h"
#include "platform/regex.h"
#include "platform/unicode.h"

namespace app {

namespace {

const RE2& placeholder_re() {
    static const RE2 re = [] {
        // RE2's own `\s` covers ASCII white space only, hence the class taken from the platform's
        // regex header.
        const std::string espaco = std::string(platform::regex::WHITE_SPACE_CLASS) + "*";
        // Group 1 is the name, group 2 the optional pattern after ":", which cannot contain "}".
        return std::string("(?i)\\{\\{") + espaco + "(title|date|time)" + espaco +
               "(?::([^}]*))?\\}\\}";
    }();
    return re;
}

}  // namespace

// Copies the text between matches and writes each value straight to `out`, so a title that itself
// contains "{{date}}" is not expanded again. With "a {{title}} b", `copiado` goes from 0 to 11 and
// the tail " b" is added last.
std::string apply_template(std::string_view text, std::string_view title,
                           std::string_view date_pattern, std::string_view time_pattern,
                           const platform::WallClock& relogio) {
    std::string out;
    std::size_t copiado = 0;
    platform::regex::for_each_match(placeholder_re(), text, [&](auto groups) {
        const std::size_t inicio = groups[0].data() - text.data();
        out += text.substr(copiado, inicio - copiado);
        copiado = inicio + groups[0].size();
        const std::string nome =
            platform::ascii::lowered(std::string_view(groups[1].data(), groups[1].size()));
        const std::string_view proprio =
            platform::unicode::trim(std::string_view(groups[2].data(), groups[2].size()));
        if (nome == "title") {
            out += title;
        } else {
            // A missing or blank pattern falls back to the caller's: "{{date: }}" uses
            // `date_pattern`.
            const std::string_view padrao = !proprio.empty() ? proprio
                                            : nome == "date" ? date_pattern
                                                             : time_pattern;
            out += format_date(padrao, relogio);
        }
    });
    // Without a match `copiado` is still 0 and this copies the whole text.
    out += text.substr(copiado);
    return out;
}

}  // namespace app
