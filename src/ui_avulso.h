// The stand-alone file window: one Markdown file outside any vault, opened as a one-file vault.
// Its slot in `App`, the status an open file shows, the actions its own controls queue, and the
// pure pieces of its drawing; the window itself is drawn by `App::ui_avulso`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "theme.h"

namespace gui {
class Context;
}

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

// What the window shows of an open file, read afresh every frame.
struct Situacao {
    std::string nome;
    std::optional<std::string> aviso;
    bool sujo = false;
    bool ilegivel = false;  // not UTF-8, so read-only
    bool bom = false;
    bool crlf = false;
    bool carregado = false;  // the vault holds the document; the four flags above are its own
    bool sumiu = false;      // the file is no longer on disk
    bool mudou_no_disco = false;
    bool dialogo = false;
    bool operator==(const Situacao&) const = default;
};

enum class ModoNota : std::uint8_t { Leitura, Edicao, CodigoFonte };

// The tab's two flags as one mode: reading first, then source, else editing.
ModoNota modo_de(bool reading, bool source);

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

// The path's last component as text (invalid sequences replaced); the whole path's display form
// when it has none.
std::string nome_do_caminho(const std::filesystem::path& caminho);
// "{} - Vellumark" with the open file's name, else the name in the path.
std::string titulo(const Avulso& avulso);

// ---- Geometry, in points
inline constexpr float ALTURA_DO_TITULO = 40;
inline constexpr float ALTURA_DA_LINHA = 40;  // the tool row under the title bar
inline constexpr float ALTURA_DO_STATUS = 32;
inline constexpr float LARGURA_DO_SELETOR = 270;  // the mode toggle at the row's end
inline constexpr float VAGA = 28;                 // one toolbar button

// The mode toggle's segments, left to right.
struct Segmento {
    std::string_view rotulo;
    float largura;
    ModoNota modo;
};
inline constexpr Segmento SEGMENTOS[] = {
    {"Edição", 70, ModoNota::Edicao},
    {"Código-fonte", 116, ModoNota::CodigoFonte},
    {"Leitura", 84, ModoNota::Leitura},
};

// The toolbar's 28-point slots between the row's left edge + 12 and 8 before the toggle.
std::size_t vagas_da_barra(float esquerda, float direita);

// What the banner under the tool row tells, in order of precedence; none when all is well.
struct Faixa {
    std::string texto;
    bool erro = false;  // the failed save's message (else a warning)
    bool operator==(const Faixa&) const = default;
};
std::optional<Faixa> faixa_de(const Situacao& s);

// The status bar's two texts: the encoding with the line ends, and the saving state.
std::string codificacao(const Situacao& s);
enum class Estado : std::uint8_t { SomenteLeitura, NaoSalvo, TudoSalvo };
Estado estado_de(const Situacao& s);

// The "Alterações não salvas" dialog over the window's centre, moved 40 up, without backdrop;
// what its buttons ask for goes into `pedidas`.
void ui_dialogo_fechar(gui::Context& ctx, std::string_view nome,
                       const std::optional<std::string>& aviso, const theme::Palette& palette,
                       std::vector<AcaoAvulso>& pedidas);

}  // namespace ui_avulso
