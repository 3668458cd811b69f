// The git change marks' services as the margin of the note view meets them: the last committed
// text of a note (or why there is none), the line comparison of a reference text with the
// current one, and the two background services that produce them. The services answer over
// channels that the UI thread drains without waiting; each is started through a replaceable
// starter that hands it a repaint callback, which it may call from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace alteracoes {

// Why git gives no committed text for a note.
struct Motivo {
    enum class Tipo : std::uint8_t {
        GitAusente,
        SemRepositorio,
        SemCommit,
        ForaDoCommit,
        Binario,
        Grande,
        Demorou,
        Falha,  // with a text of its own
    };
    Tipo tipo = Tipo::Falha;
    std::string texto;  // for `Falha` only

    // The text the margin's tooltips show.
    std::string exibicao() const;
    bool operator==(const Motivo&) const = default;
};

// The note's text in the last commit, or why there is none.
using Referencia = std::variant<std::string, Motivo>;

enum class Marca : std::uint8_t { Adicionada, Modificada };

// Lines of the reference removed before line `linha` of the current text (1-based; one past the
// last line is the end of the text).
struct Removido {
    std::size_t linha = 0;
    std::size_t quantidade = 0;
    bool operator==(const Removido&) const = default;
};

// One comparison: a mark or none per line of the current text, the removal points in line
// order, and whether it was coarse because the note is large.
struct Diff {
    std::vector<std::optional<Marca>> marcas;
    std::vector<Removido> remocoes;
    bool aproximado = false;
    bool operator==(const Diff&) const = default;
};

// What a comparison job is for; the service hands it back unchanged with its result.
struct IdTrabalho {
    std::string rel;           // the note's vault path
    std::uint64_t versao = 0;  // the current text's version
    std::uint64_t base = 0;    // the reference's version
    bool operator==(const IdTrabalho&) const = default;
};

struct Comparacao {
    IdTrabalho id;
    std::shared_ptr<const Diff> diff;
};

using Texto = std::shared_ptr<const std::string>;
using Repintar = std::function<void()>;

// The git baseline service: a cache of answers per (vault root, vault path) on the UI side and a
// worker that runs the queries.
class Consulta {
public:
    virtual ~Consulta() = default;
    // Asks for the note's committed text for `versao` (the margin's focus generation) when that
    // version was not asked yet, or `forcar` is set and nothing is pending.
    virtual void pedir(const std::filesystem::path& raiz, std::string_view rel,
                       std::uint64_t versao, bool forcar) = 0;
    // The answer recorded for the note, valid until the next call; none before the first.
    virtual const Referencia* ler(const std::filesystem::path& raiz, std::string_view rel) = 0;
    // How many answers were recorded for the note (0 without any).
    virtual std::uint64_t versao(const std::filesystem::path& raiz, std::string_view rel) = 0;
    // Whether a request for the note is in flight.
    virtual bool pendente(const std::filesystem::path& raiz, std::string_view rel) = 0;
    virtual void esquecer(const std::filesystem::path& raiz, std::string_view rel) = 0;
};

// The line comparison service: only the newest job is computed.
class Comparador {
public:
    virtual ~Comparador() = default;
    // False when the worker is gone and the job was dropped.
    virtual bool pedir(IdTrabalho id, Texto base, Texto atual) = 0;
    // The newest result received, older unread ones dropped; none when nothing arrived.
    virtual std::optional<Comparacao> ler() = 0;
};

// Starters of the two services; an error is the system's message when a worker cannot start.
using IniciaConsulta =
    std::function<std::expected<std::unique_ptr<Consulta>, std::string>(Repintar)>;
using IniciaComparador =
    std::function<std::expected<std::unique_ptr<Comparador>, std::string>(Repintar)>;

// The starters the program uses: the last-commit query of alteracoes_git.h behind the baseline
// service, the line comparison of alteracoes_comparacao.h behind the other.
std::expected<std::unique_ptr<Consulta>, std::string> iniciar_consulta(Repintar repintar);
std::expected<std::unique_ptr<Comparador>, std::string> iniciar_comparador(Repintar repintar);

}  // namespace alteracoes
