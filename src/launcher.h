// The launcher: the small window that confirms a folder before it opens as a vault.
// Its file-system questions go through `Disco`, so that the checks and the classification of
// user-supplied paths can be tested with a scripted disk.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/fs.h"

namespace launcher {

struct Metadados {
    bool e_pasta = false;
    bool e_arquivo = false;
    bool somente_leitura = false;
};

// The file-system probe. Implementations answer from the real disk or from a script.
class Disco {
public:
    virtual ~Disco() = default;
    virtual platform::Result<Metadados> metadados(const std::filesystem::path& caminho) const = 0;
    // Success when the folder can be opened for listing.
    virtual platform::Status pode_listar(const std::filesystem::path& caminho) const = 0;
    virtual std::optional<std::filesystem::path> diretorio_atual() const = 0;
};

// Answers from the real file system; holds no state.
class DiscoReal final : public Disco {
public:
    // Links are followed. Only a regular file counts as a file: a pipe, socket or device is
    // neither a file nor a folder, so nothing later blocks opening it. A file is read-only
    // when its owner may not write it, the file's own mark whoever asks.
    platform::Result<Metadados> metadados(const std::filesystem::path& caminho) const override;
    platform::Status pode_listar(const std::filesystem::path& caminho) const override;
    std::optional<std::filesystem::path> diretorio_atual() const override;
};

}  // namespace launcher

namespace launcher {

// The status of the typed path, in this order.
namespace estados {
struct Vazio {};
struct Erro {
    std::string mensagem;
};
struct Rede {};
struct FormatoLongo {};
struct NaoEncontrada {};
struct SemPermissao {};
struct Arquivo {};
struct Invalido {};
struct Pronta {
    bool somente_leitura = false;
};
}  // namespace estados

struct Estado {
    std::variant<estados::Vazio, estados::Erro, estados::Rede, estados::FormatoLongo,
                 estados::NaoEncontrada, estados::SemPermissao, estados::Arquivo, estados::Invalido,
                 estados::Pronta>
        valor;

    template <class T>
    bool e() const {
        return std::holds_alternative<T>(valor);
    }
    // The status line's text; none only for a writable folder.
    std::optional<std::string> mensagem() const;
    // The button may open it: a network or long-form path (checked on confirming) or a folder.
    bool abrivel() const;
    // A refusal, a missing or unreadable folder, a file or anything else that is no folder.
    bool falha() const;
};

// The state of a local path, asked of the probe.
Estado verificar(const std::filesystem::path& caminho, const Disco& disco);

// The Enter guard: the Enter that closed the folder picker is still down when the launcher
// sees its release, and must not confirm.
enum class GuardaEnter { Inicial, Pronto, EsperandoSoltar };

struct Lancador {
    std::string texto;
    std::optional<std::string> texto_verificado;
    std::optional<std::filesystem::path> caminho;
    std::optional<std::string> erro;
    Estado estado;
    std::optional<bool> foco;  // false: the path field, true: the "Abrir cofre" button
    GuardaEnter enter = GuardaEnter::Inicial;
    // The path rules it classifies with, kept from its making.
    bool regras_windows = false;

    static Lancador com_caminho(std::string texto, const Disco& disco, bool regras_windows);
    // Checks again only when the text changed since the last check.
    void atualizar(const Disco& disco);
    // A fresh check of the classified path, network and long-form ones included; the folder to
    // open when it is one.
    std::optional<std::filesystem::path> confirmar(const Disco& disco);
    // The folder the picker chose; a refusal's text when its name cannot be checked.
    std::expected<void, std::string> depois_do_seletor(const std::filesystem::path& pasta,
                                                       const Disco& disco);
};

// The verdict on what was dropped on a window.
namespace solturas {
struct Nada {};
struct Abrir {
    std::filesystem::path pasta;
    std::vector<std::string> avisos;
};
struct Recusa {
    std::string mensagem;
};
}  // namespace solturas
using Soltura = std::variant<solturas::Nada, solturas::Abrir, solturas::Recusa>;

Soltura avaliar_soltura(const std::vector<std::filesystem::path>& caminhos, const Disco& disco,
                        bool regras_windows);

}  // namespace launcher
