// Index:
//   [SECTION] The Explorer integration: states, their text and colour, the requests
//   [SECTION] App: the integration's requests
#include "ui_modals.h"

#include <fmt/format.h>

#include <cstdlib>
#include <utility>

#include "app.h"
#include "launch.h"

namespace ui_modals {

// ---------------------------------------------------------------------------------------------
// [SECTION] The Explorer integration
// ---------------------------------------------------------------------------------------------

namespace {

using integracao::Situacao;

// Joins several lambdas into one overload set for `std::visit`. An alternative that no lambda
// accepts is a compile error, so a new one cannot be forgotten.
template <class... F>
struct Casos : F... {
    using F::operator()...;
};

}  // namespace

integracao::Situacao estado_integracao(const integracao::Registro& registro,
                                       integracao::Grupo grupo,
                                       const std::optional<std::filesystem::path>& executavel,
                                       bool regras_windows) {
    // Tested first because the comparison needs a path; without one the registry is not read.
    if (!executavel) return Situacao::Erro{std::string(SEM_EXECUTAVEL)};
    return integracao::estado(registro, grupo, *executavel, regras_windows);
}

// `OutroExecutavel` and `Erro` add their own detail. An unknown executable, for instance, reads
// "Indisponível: " followed by `SEM_EXECUTAVEL`.
std::string texto_estado(const integracao::Situacao& estado) {
    return std::visit(Casos{
                          [](const Situacao::Inativa&) { return std::string("Não ativada"); },
                          [](const Situacao::Ativa&) { return std::string("Ativada"); },
                          [](const Situacao::Parcial&) { return std::string("Parcial"); },
                          [](const Situacao::OutroExecutavel& outro) {
                              return fmt::format("Aponta para outro caminho: {}",
                                                 launch::visivel(outro.caminho));
                          },
                          [](const Situacao::Erro& erro) {
                              return fmt::format("Indisponível: {}", erro.mensagem);
                          },
                      },
                      estado);
}

gui::Color cor_estado(const integracao::Situacao& estado, const theme::Palette& palette) {
    if (std::holds_alternative<Situacao::Inativa>(estado)) return palette.text_muted;
    if (std::holds_alternative<Situacao::Ativa>(estado)) return palette.success;
    // `Parcial`, `OutroExecutavel` and `Erro` share this colour, as would any alternative added
    // later.
    return palette.highlight_bg;
}

// `Parcial` and `OutroExecutavel` pass here and in `pode_desativar`, so both buttons are enabled
// for them; `Erro` passes in neither.
bool pode_ativar(const integracao::Situacao& estado) {
    return std::holds_alternative<Situacao::Inativa>(estado) ||
           std::holds_alternative<Situacao::Parcial>(estado) ||
           std::holds_alternative<Situacao::OutroExecutavel>(estado);
}

// Differs from `pode_ativar` only in taking `Ativa` in place of `Inativa`.
bool pode_desativar(const integracao::Situacao& estado) {
    return std::holds_alternative<Situacao::Ativa>(estado) ||
           std::holds_alternative<Situacao::Parcial>(estado) ||
           std::holds_alternative<Situacao::OutroExecutavel>(estado);
}

namespace {

using Pendente = std::optional<ConfirmaIntegracao>;
using Toast = std::optional<std::string>;

// Only records the question; the registry is not touched until `confirmar`. Without an executable
// even a removal is refused, and a pending change stays as it was.
Toast pedir(const PedidoIntegracao::Pedir& pedido, Pendente& pendente,
            const ServicosIntegracao& servicos) {
    if (!servicos.executavel) {
        return "Não foi possível localizar o executável deste programa; a integração não foi "
               "alterada.";
    }
    // Replaces any earlier pending change whole, which also drops its error and asks for the focus
    // again.
    pendente = ConfirmaIntegracao{.programa = *servicos.executavel,
                                  .erro = std::nullopt,
                                  .grupo = pedido.grupo,
                                  .ativar = pedido.ativar,
                                  .foco_pendente = true};
    return std::nullopt;
}

// Carries out the pending change and gives a toast only on success.
Toast confirmar(Pendente& pendente, const ServicosIntegracao& servicos) {
    // A second confirmation queued after a successful one finds nothing pending and does nothing.
    if (!pendente) return std::nullopt;
    const auto feito = pendente->ativar
                           ? integracao::ativar(servicos.registro, pendente->grupo,
                                                pendente->programa, servicos.regras_windows)
                           : integracao::remover(servicos.registro, pendente->grupo);
    // The change stays pending with its message, so the same request can be confirmed again or
    // cancelled. No toast is given, as the error is kept in `erro`.
    if (!feito) {
        pendente->erro = feito.error();
        return std::nullopt;
    }
    // Copied before `reset`, which destroys the value it is read from.
    const bool ativou = pendente->ativar;
    pendente.reset();
    return ativou ? "Integração ativada." : "Integração removida.";
}

}  // namespace

// `flag` matters only for the two groups, where any nonzero value activates: `FolderMenu` with 0
// becomes `Pedir{Pastas, false}`.
std::optional<PedidoIntegracao> pedido_integracao(app::IntegrationKind tipo, std::uint8_t flag) {
    using enum app::IntegrationKind;
    switch (tipo) {
        case FolderMenu:
            return PedidoIntegracao::Pedir{integracao::Grupo::Pastas, flag != 0};
        case MarkdownAssociation:
            return PedidoIntegracao::Pedir{integracao::Grupo::Markdown, flag != 0};
        case Confirm:
            return PedidoIntegracao::Confirmar{};
        case Cancel:
            return PedidoIntegracao::Cancelar{};
        case OpenDefaultApps:
            return PedidoIntegracao::AbrirAplicativosPadrao{};
    }
    // Reached when `tipo` holds a number that no enumerator has, which its fixed underlying type
    // allows.
    return std::nullopt;
}

// `pendente` is the only state carried between requests: `Pedir` fills it, `Confirmar` empties it
// on success, and `Cancelar` empties it in any case.
std::optional<std::string> executar_integracao(const PedidoIntegracao& pedido,
                                               std::optional<ConfirmaIntegracao>& pendente,
                                               const ServicosIntegracao& servicos) {
    return std::visit(
        Casos{
            [&](const PedidoIntegracao::Pedir& p) { return pedir(p, pendente, servicos); },
            [&](const PedidoIntegracao::Confirmar&) { return confirmar(pendente, servicos); },
            [&](const PedidoIntegracao::Cancelar&) {
                pendente.reset();
                // `std::visit` needs the same return type from every lambda, hence an empty
                // `Toast` rather than `std::nullopt`.
                return Toast();
            },
            [&](const PedidoIntegracao::AbrirAplicativosPadrao&) {
                // Leaves a pending confirmation alone. Success is silent; a failure's message
                // becomes the toast.
                const auto aberto = servicos.abrir_aplicativos_padrao();
                return aberto ? Toast() : Toast(aberto.error());
            },
        },
        pedido);
}

}  // namespace ui_modals

// ---------------------------------------------------------------------------------------------
// [SECTION] App: the integration's requests
// ---------------------------------------------------------------------------------------------

namespace app {

namespace {

// The program on this system runs by the POSIX path rules.
constexpr bool REGRAS_WINDOWS = false;

// `getenv` gives null for an unset variable, and a view must not be built from null. The view
// points into the environment, so it is used at once and not kept.
std::string_view path_do_sistema() {
    const char* valor = std::getenv("PATH");
    return valor ? valor : "";
}

}  // namespace

// `registro` must be set, as it is dereferenced unchecked once the request is recognised.
void App::run_integracao(const acoes::Integration& acao) {
    const auto pedido = ui_modals::pedido_integracao(acao.kind, acao.flag);
    if (!pedido) return;
    // Holds references to the application's members and a lambda over `this`, so it must not
    // outlive this call.
    const ui_modals::ServicosIntegracao servicos{
        .registro = *registro,
        .executavel = executavel,
        .regras_windows = REGRAS_WINDOWS,
        .abrir_aplicativos_padrao =
            [this] {
                return integracao::abrir_aplicativos_padrao(
                    path_do_sistema(), integracao::e_executavel, iniciar_processo);
            },
    };
    // An empty result means there is nothing to announce: a question was recorded or cancelled, or
    // an error was kept in the confirmation.
    if (auto aviso = ui_modals::executar_integracao(*pedido, confirma_integracao, servicos)) {
        toast(std::move(*aviso));
    }
}

}  // namespace app
