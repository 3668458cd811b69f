/*
 * Words the reasons why a note has no committed text, and starts the two background services with
 * their real work functions. Each one-argument starter forwards to an overload that also takes the
 * functions to run, so the services themselves know no concrete query, clock or comparison.
 */
#include "alteracoes.h"

#include <fmt/format.h>

#include <chrono>

#include "alteracoes_comparacao.h"
#include "alteracoes_consulta.h"
#include "alteracoes_git.h"

namespace alteracoes {

std::string Motivo::exibicao() const {
    switch (tipo) {
        case Tipo::GitAusente:
            return "Git não encontrado (fora do cofre)";
        case Tipo::SemRepositorio:
            return "a pasta não é um repositório Git";
        case Tipo::SemCommit:
            return "o repositório ainda não tem commit";
        case Tipo::ForaDoCommit:
            return "o arquivo não está no último commit";
        case Tipo::Binario:
            return "o conteúdo do commit é binário ou não é UTF-8";
        case Tipo::Grande:
            return "o conteúdo do commit é grande demais";
        case Tipo::Demorou:
            return "a consulta ao Git demorou demais";
        // Leaves the switch for the return below, the only one that uses `texto`; a type added
        // without a case would end there too.
        case Tipo::Falha:
            break;
    }
    return fmt::format("falha na consulta ao Git: {}", texto);
}

// The steady clock never goes back when the system time is changed, so intervals measured with it
// stay valid.
std::expected<std::unique_ptr<Consulta>, std::string> iniciar_consulta(Repintar repintar) {
    return iniciar_consulta(
        std::move(repintar),
        [](const std::filesystem::path& raiz, std::string_view rel) {
            return consultar(raiz, rel);
        },
        [] { return std::chrono::steady_clock::now(); });
}

// The comparison runs on the worker's thread; if it throws, the worker answers with the coarse
// comparison instead.
std::expected<std::unique_ptr<Comparador>, std::string> iniciar_comparador(Repintar repintar) {
    return iniciar_comparador(
        std::move(repintar),
        [](std::string_view base, std::string_view atual) { return comparar(base, atual); });
}

}  // namespace alteracoes
