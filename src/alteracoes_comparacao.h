// The line comparison behind `alteracoes::Comparador`: a worker thread, "comparacao-alteracoes",
// compares a reference text with the current one line by line and gives the marks of the
// current lines and the points where reference lines were removed. Only the newest job is
// computed. The comparison is exact (Myers' O(ND) search over interned lines, the common start
// and end set aside first) within fixed limits; past them it is coarse and says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "alteracoes.h"
#include "platform/channel.h"

namespace alteracoes {

// A job, UI to worker; the worker hands its identity back unchanged.
struct Trabalho {
    IdTrabalho id;
    Texto base;
    Texto atual;
};

// A line of a text, borrowed from it, and whether a line feed ended it: a last line without one
// differs from the same text with one.
struct Linha {
    std::string_view texto;
    bool quebra = false;
    bool operator==(const Linha&) const = default;
};

// One step of an edit script from the reference lines to the current ones.
enum class Op : std::uint8_t { Igual, Removida, Inserida };

inline constexpr std::size_t MAX_QUEBRAS = 300'000;      // line feeds of both texts together
inline constexpr std::uint64_t MAX_PASSOS = 20'000'000;  // of the search
inline constexpr std::int64_t MAX_DISTANCIA = 1'000;     // removed plus inserted lines

// The lines of a text: split at every line feed; a final line feed ends the last line rather
// than starting an empty one. An empty text has none; a text of one line feed has one.
std::vector<Linha> linhas(std::string_view texto);
std::size_t contar_linhas(std::string_view texto);

// Each line as a 32-bit id, equal exactly when the lines are, numbered in order of first sight,
// reference lines first.
struct Ids {
    std::vector<std::uint32_t> base;
    std::vector<std::uint32_t> atual;
};
Ids ids(std::span<const Linha> base, std::span<const Linha> atual);

// The shortest edit script from `a` to `b`, a removal preferred over an insertion where both
// are as short; none when the search gives up (over the step or distance limits).
std::optional<std::vector<Op>> myers(std::span<const std::uint32_t> a,
                                     std::span<const std::uint32_t> b);
// Every `Op::Igual` where both hold the same id, no step past either end, and both ends met.
bool script_valido(std::span<const Op> script, std::span<const std::uint32_t> a,
                   std::span<const std::uint32_t> b);

// The coarse script: every reference line removed, then every current line inserted.
std::vector<Op> simples(std::size_t n, std::size_t m);
// The marks of `atuais` current lines under `script`: in each run of changes, as many lines as
// were removed are modified, the rest added, and surplus removals leave a removal point.
Diff classificar(std::span<const Op> script, std::size_t atuais, bool aproximado);
// Every current line marked, nothing set aside.
Diff comparar_simples(std::string_view base, std::string_view atual);
// The comparison of the two texts, byte-order marks and CRLF line ends aside.
Diff comparar(std::string_view base, std::string_view atual);

// The comparison the worker runs; `comparar` in the program.
using Comparacoes = std::function<Diff(std::string_view base, std::string_view atual)>;

// The service's UI side over the ends of its two channels: `iniciar_comparador` hands it those
// of the worker it starts; the tests may hand it their own.
std::unique_ptr<Comparador> comparador_sobre(platform::Sender<Trabalho> trabalhos,
                                             platform::Receiver<Comparacao> resultados);

// The service with its comparison given: the tests' way in.
std::expected<std::unique_ptr<Comparador>, std::string> iniciar_comparador(Repintar repintar,
                                                                           Comparacoes comparacoes);

}  // namespace alteracoes
