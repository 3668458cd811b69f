// The shell integration: the folder menu "Abrir com Vellumark" and the association of Markdown
// files, kept as text values in the current user's registry hive, and the registry access under
// them.
//
// Everything goes through `Registro`, so the rules are pure logic over an interface: the
// in-memory `RegistroMemoria` serves the screenshot mode and the tests, and on a system without
// a Windows registry `RegistroIndisponivel` says so in every answer. Nothing is kept between
// calls: the registry itself is the state.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/process.h"

namespace integracao {

// ---------------------------------------------------------------------------------------------
// [SECTION] Registry access
//
// Keys are relative to the current user's hive ("Software\Classes\.md"), their components
// separated by one backslash; the empty value name is the key's default value; values are texts.
// ---------------------------------------------------------------------------------------------

// A registry failure; its text goes into the integration's messages as it stands.
struct Erro {
    std::string texto;
    bool operator==(const Erro&) const = default;
};

using Lido = std::expected<std::optional<std::string>, Erro>;  // absent: no such key or value
using Feito = std::expected<void, Erro>;

class Registro {
public:
    virtual ~Registro() = default;

    virtual bool disponivel() const = 0;
    virtual Lido ler(std::string_view chave, std::string_view nome) const = 0;
    // Creates the key and its missing ancestors when needed.
    virtual Feito gravar(std::string_view chave, std::string_view nome, std::string_view valor) = 0;
    // The three removals succeed also when there was nothing to remove.
    virtual Feito apagar_valor(std::string_view chave, std::string_view nome) = 0;
    virtual Feito apagar_arvore(std::string_view chave) = 0;
    virtual Feito apagar_chave_se_vazia(std::string_view chave) = 0;
    // Tells the shell that file associations changed.
    virtual void avisar_shell() = 0;
};

// Whether `chave` lies under `base`: it begins with `base` and a backslash (bytes compared).
bool dentro(std::string_view chave, std::string_view base);

inline constexpr std::string_view INDISPONIVEL =
    "O registro do Windows não está disponível neste sistema.";

// This platform's registry: there is none.
class RegistroIndisponivel final : public Registro {
public:
    bool disponivel() const override { return false; }
    Lido ler(std::string_view chave, std::string_view nome) const override;
    Feito gravar(std::string_view chave, std::string_view nome, std::string_view valor) override;
    Feito apagar_valor(std::string_view chave, std::string_view nome) override;
    Feito apagar_arvore(std::string_view chave) override;
    Feito apagar_chave_se_vazia(std::string_view chave) override;
    void avisar_shell() override {}
};

// The registry in memory, case-insensitive like the real one, with switches that make it fail.
class RegistroMemoria final : public Registro {
public:
    // When present, a write fails once `gravacoes` has reached it.
    std::optional<std::uint64_t> falhar_gravacao_apos;
    // Key and name in lower case, the value as written.
    std::map<std::pair<std::string, std::string>, std::string> valores;
    // Every key that exists, in lower case: each key written and all its ancestors.
    std::set<std::string> chaves;
    std::uint64_t gravacoes = 0;  // writes that succeeded
    std::uint64_t avisos_shell = 0;
    bool indisponivel = false;
    bool falhar_leitura = false;

    bool disponivel() const override { return !indisponivel; }
    Lido ler(std::string_view chave, std::string_view nome) const override;
    Feito gravar(std::string_view chave, std::string_view nome, std::string_view valor) override;
    Feito apagar_valor(std::string_view chave, std::string_view nome) override;
    Feito apagar_arvore(std::string_view chave) override;
    Feito apagar_chave_se_vazia(std::string_view chave) override;
    void avisar_shell() override { ++avisos_shell; }
};

// ---------------------------------------------------------------------------------------------
// [SECTION] The integration groups
// ---------------------------------------------------------------------------------------------

enum class Grupo { Pastas, Markdown };

// One value a group writes.
struct Entrada {
    std::string chave;
    std::string nome;  // empty: the key's default value
    std::string valor;
    bool operator==(const Entrada&) const = default;
};

enum class Operacao { ApagarArvore, ApagarValor, ApagarChaveSeVazia };

// One step of a group's removal; `nome` only for `ApagarValor`.
struct Remocao {
    Operacao operacao;
    std::string_view chave;
    std::string_view nome;
    bool operator==(const Remocao&) const = default;
};

namespace situacoes {
struct Inativa {  // none of the group's values exists
    bool operator==(const Inativa&) const = default;
};
struct Ativa {  // every value exists with exactly the expected text
    bool operator==(const Ativa&) const = default;
};
struct Parcial {  // some values exist, but not all as expected
    bool operator==(const Parcial&) const = default;
};
struct OutroExecutavel {  // the group's command starts another program
    std::string caminho;  // as stored
    bool operator==(const OutroExecutavel&) const = default;
};
struct Erro {  // the state could not be told
    std::string mensagem;
    bool operator==(const Erro&) const = default;
};
}  // namespace situacoes

struct Situacao : std::variant<situacoes::Inativa, situacoes::Ativa, situacoes::Parcial,
                               situacoes::OutroExecutavel, situacoes::Erro> {
    using Inativa = situacoes::Inativa;
    using Ativa = situacoes::Ativa;
    using Parcial = situacoes::Parcial;
    using OutroExecutavel = situacoes::OutroExecutavel;
    using Erro = situacoes::Erro;
    using variant::variant;
    bool operator==(const Situacao&) const = default;
};

// The executable's path as the text to register, or why it cannot be registered. The path rules
// are pure text logic, the same on every platform (Windows: a drive path or two leading
// separators is absolute; POSIX: a leading "/"); callers pass the rules of the platform they run
// on. A refused path is refused before any registry access.
std::expected<std::string, std::string> exe_texto(const std::filesystem::path& executavel,
                                                  bool regras_windows);

// The group's values in the order they are written, or the message of `exe_texto`.
std::expected<std::vector<Entrada>, std::string> entradas(Grupo grupo,
                                                          const std::filesystem::path& executavel,
                                                          bool regras_windows);

// The group's removal steps, in the order they run. Shared keys of other programs are only ever
// emptied of this program's own values and removed when nothing else is left in them.
std::span<const Remocao> remocoes(Grupo grupo);

// Only reads the registry.
Situacao estado(const Registro& registro, Grupo grupo, const std::filesystem::path& executavel,
                bool regras_windows);

// Writes every value of the group. A failed write never leaves the group half written unsaid:
// a group that did not exist before is removed again, else the message says it is partial.
std::expected<void, std::string> ativar(Registro& registro, Grupo grupo,
                                        const std::filesystem::path& executavel,
                                        bool regras_windows);

// Runs every removal step, going on after failures, and always notifies the shell.
std::expected<void, std::string> remover(Registro& registro, Grupo grupo);

// ---------------------------------------------------------------------------------------------
// [SECTION] The system's default-apps settings
//
// The Windows settings page has no counterpart here; the desktop's own settings program stands
// in, found only on the absolute entries of "PATH" (an empty or relative entry would run
// whatever lies in the current folder).
// ---------------------------------------------------------------------------------------------

// Whether a path names a program that can be started.
using Sondagem = std::function<bool(const std::filesystem::path&)>;

struct ProgramaDeConfiguracoes {
    std::filesystem::path programa;
    std::vector<std::string> argumentos;
    bool operator==(const ProgramaDeConfiguracoes&) const = default;
};

// A regular file with an execute bit, links followed.
bool e_executavel(const std::filesystem::path& caminho);

// The first known settings program on the absolute entries of `path` (the variable's value), in
// the entries' order; in one folder, the known programs in their order.
std::optional<ProgramaDeConfiguracoes> programa_de_aplicativos_padrao(std::string_view path,
                                                                      const Sondagem& existe);

// Starts the settings program, or gives the message to show.
std::expected<void, std::string> abrir_aplicativos_padrao(std::string_view path,
                                                          const Sondagem& existe,
                                                          const platform::ProcessStarter& iniciar);

}  // namespace integracao
