// The session's ties to the real computer, kept apart so that the session's tests, which bring
// their own, link without the pseudo terminal.
#include "terminal.h"

namespace terminal {

Ambiente Ambiente::real() {
    return {
        .variavel = shells::variavel_do_processo,
        .criar_backend = gui::term::start,
        .candidatos =
            [](shells::TipoShell preferido, const shells::Raizes& raizes) {
                return shells::candidatos(preferido, raizes);
            },
        .regras = shells::Regras::da_plataforma(),
        .disco = std::make_shared<launcher::DiscoReal>(),
    };
}

}  // namespace terminal
