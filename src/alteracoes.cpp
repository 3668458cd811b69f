#include "alteracoes.h"

#include <fmt/format.h>

namespace alteracoes {

namespace {

constexpr std::string_view INDISPONIVEL = "o serviço de alterações do Git não está disponível";

}  // namespace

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
        case Tipo::Falha:
            break;
    }
    return fmt::format("falha na consulta ao Git: {}", texto);
}

std::expected<std::unique_ptr<Consulta>, std::string> iniciar_consulta(Repintar) {
    return std::unexpected(std::string(INDISPONIVEL));
}

std::expected<std::unique_ptr<Comparador>, std::string> iniciar_comparador(Repintar) {
    return std::unexpected(std::string(INDISPONIVEL));
}

}  // namespace alteracoes
