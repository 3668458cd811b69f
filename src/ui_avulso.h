// The stand-alone file window: one Markdown file outside any vault, opened as a one-file vault.
// Its slot in `App` and the actions its own controls queue; the window itself is drawn by
// `App::ui_avulso`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace ui_avulso {

struct Aberto {
    std::filesystem::path caminho;     // the one-file vault's root joined with the file's name
    std::string nome;                  // the file's name, its path inside the one-file vault
    std::optional<std::string> aviso;  // the last failed save's message
};
// A file on a network share, waiting for the user to confirm opening it.
struct NaRede {
    std::filesystem::path caminho;
};
struct Falhou {
    std::filesystem::path caminho;
    std::string erro;
};
using Avulso = std::variant<Aberto, NaRede, Falhou>;

enum class ModoNota : std::uint8_t { Leitura, Edicao, CodigoFonte };

namespace acoes {
struct Salvar {
    bool operator==(const Salvar&) const = default;
};
struct Modo {
    ModoNota modo = ModoNota::Edicao;
    bool operator==(const Modo&) const = default;
};
struct PedirFechar {
    bool operator==(const PedirFechar&) const = default;
};
struct FecharSemSalvar {
    bool operator==(const FecharSemSalvar&) const = default;
};
struct SalvarEFechar {
    bool operator==(const SalvarEFechar&) const = default;
};
struct CancelarFechar {
    bool operator==(const CancelarFechar&) const = default;
};
struct AbrirNaRede {
    bool operator==(const AbrirNaRede&) const = default;
};
}  // namespace acoes

// One action of the window's own controls, run at the end of the frame.
using AcaoAvulso =
    std::variant<acoes::Salvar, acoes::Modo, acoes::PedirFechar, acoes::FecharSemSalvar,
                 acoes::SalvarEFechar, acoes::CancelarFechar, acoes::AbrirNaRede>;

}  // namespace ui_avulso
