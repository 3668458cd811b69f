// The modal layer: the settings window with its pages and rows, the dialogs and the picker.
//
// Built so far: the Explorer integration's rules as the settings page sees them (each group's
// state, its text and colour, which of the two buttons is enabled) and the requests that its
// section and its confirmation queue, carried out on the pending confirmation. Drawing the
// section and the confirmation waits for the settings window.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "gui/core/color.h"
#include "integracao.h"
#include "theme.h"

namespace ui_modals {

// ---------------------------------------------------------------------------------------------
// The Explorer integration
// ---------------------------------------------------------------------------------------------

// The reason shown on both rows when the running executable could not be found.
inline constexpr std::string_view SEM_EXECUTAVEL =
    "não foi possível localizar o executável deste programa.";

// A group's state as its row shows it: unavailable when the executable is unknown, else read
// from the registry.
integracao::Situacao estado_integracao(const integracao::Registro& registro,
                                       integracao::Grupo grupo,
                                       const std::optional<std::filesystem::path>& executavel,
                                       bool regras_windows);

std::string texto_estado(const integracao::Situacao& estado);
gui::Color cor_estado(const integracao::Situacao& estado, const theme::Palette& palette);

// Which of the row's buttons the state enables: "Ativar…" and "Desativar…".
bool pode_ativar(const integracao::Situacao& estado);
bool pode_desativar(const integracao::Situacao& estado);

// The change waiting for the user's confirmation; at most one exists.
struct ConfirmaIntegracao {
    std::filesystem::path programa;   // the executable when it was asked, used for every retry
    std::optional<std::string> erro;  // of the last confirmed attempt that failed
    integracao::Grupo grupo = integracao::Grupo::Pastas;
    bool ativar = true;         // false: remove the group
    bool foco_pendente = true;  // "Cancelar" takes the keyboard focus once
    bool operator==(const ConfirmaIntegracao&) const = default;
};

namespace pedidos_integracao {
struct Pedir {  // "Ativar…" or "Desativar…" on a row
    integracao::Grupo grupo;
    bool ativar;
    bool operator==(const Pedir&) const = default;
};
struct Confirmar {
    bool operator==(const Confirmar&) const = default;
};
struct Cancelar {
    bool operator==(const Cancelar&) const = default;
};
struct AbrirAplicativosPadrao {
    bool operator==(const AbrirAplicativosPadrao&) const = default;
};
}  // namespace pedidos_integracao

// One request of the section or the confirmation, carried out when the action queue runs.
struct PedidoIntegracao
    : std::variant<pedidos_integracao::Pedir, pedidos_integracao::Confirmar,
                   pedidos_integracao::Cancelar, pedidos_integracao::AbrirAplicativosPadrao> {
    using Pedir = pedidos_integracao::Pedir;
    using Confirmar = pedidos_integracao::Confirmar;
    using Cancelar = pedidos_integracao::Cancelar;
    using AbrirAplicativosPadrao = pedidos_integracao::AbrirAplicativosPadrao;
    using variant::variant;
    bool operator==(const PedidoIntegracao&) const = default;
};

// The request an `Integration` action carries (its kind and flag); none for an unknown kind.
std::optional<PedidoIntegracao> pedido_integracao(std::uint8_t tipo, std::uint8_t flag);

// What the requests work with, all of it the application's.
struct ServicosIntegracao {
    integracao::Registro& registro;
    const std::optional<std::filesystem::path>& executavel;  // absent: unknown
    bool regras_windows;
    // Starts the system's default-apps settings, or gives the message to show.
    std::function<std::expected<void, std::string>()> abrir_aplicativos_padrao;
};

// Carries out one request on the pending confirmation; gives the toast to show, if any.
std::optional<std::string> executar_integracao(const PedidoIntegracao& pedido,
                                               std::optional<ConfirmaIntegracao>& pendente,
                                               const ServicosIntegracao& servicos);

}  // namespace ui_modals
