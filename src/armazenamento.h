// The machinery shared by the small per-vault JSON stores kept in the vault's ".vellumark"
// folder (favourites, folder colours): descriptors, the classified read, preserved copies and the
// short reasons that the stores' messages, and the workspace file's, give for a failed operation.
//
// No window holds a lock on a store. A change reads the file afresh, lets the caller replay its
// own operations on what was read and replaces the file atomically, so changes made meanwhile by
// another window survive. A file that cannot be used is moved aside to a preserved copy (by hard
// link, which never replaces anything) before it is overwritten, and put back when the write
// fails; a file of a newer format version is never overwritten.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <nlohmann/json_fwd.hpp>

#include "docstore.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace armazenamento {

// The static description of one store.
struct ArquivoDoCofre {
    std::string_view arquivo;          // file name inside ".vellumark"
    std::string_view base_preservado;  // first part of the preserved copies' names
    std::string_view qualificador;     // completes "a pasta" / "o arquivo" in messages
    std::string_view descricao;        // names the stored data in read and write messages
    std::string_view msg_versao_nova;  // the refusal to overwrite a newer file
    std::size_t limite;                // largest accepted file, in bytes
};

inline constexpr ArquivoDoCofre ARQUIVO_FAVORITOS{
    "favoritos.json",
    "favoritos",
    "de favoritos",
    "os favoritos",
    "O arquivo de favoritos é de uma versão mais nova do Vellumark. Ele não será sobrescrito; "
    "nada foi gravado.",
    262'144,
};

inline constexpr ArquivoDoCofre ARQUIVO_CORES{
    "pastas-cores.json",
    "pastas-cores",
    "de cores",
    "as cores das pastas",
    "O arquivo de cores é de uma versão mais nova do Vellumark. Ele não será sobrescrito; nada "
    "foi gravado.",
    262'144,
};

// What a store's data type makes of a whole file. `algum_invalido`: entries were dropped or keys
// not recognised (the file is preserved before it is next overwritten); `mais_nova`: the file
// declares a format version newer than the one written here.
template <class T>
struct Interpretado {
    T dados;
    bool algum_invalido = false;
    bool mais_nova = false;
};

// The format-version check both store files share: a "versao" other than exactly `atual` is
// flagged (a larger one as newer), and so is any top-level key outside `conhecidas`.
struct Versao {
    bool algum_invalido = false;
    bool mais_nova = false;
};
Versao ler_versao(const nlohmann::json& raiz, std::uint64_t atual,
                  std::initializer_list<std::string_view> conhecidas);

// The interface of a store's data type: `interpretar` gives nothing for a file that cannot be
// used at all; `serializar` gives the bytes to write or a complete refusal message.
template <class T>
concept Dados = std::copyable<T> && requires(std::string_view bytes, const T& dados) {
    { T::interpretar(bytes) } -> std::same_as<std::optional<Interpretado<T>>>;
    { dados.serializar() } -> std::same_as<std::expected<std::string, std::string>>;
};

// The outcome of reading a store file.
template <class T>
struct Leitura {
    struct NaoExiste {};
    using Dados = Interpretado<T>;
    struct Invalido {};
    struct Grande {};
    struct Link {};  // a symbolic link or anything else that is not the file itself
    struct Erro {
        std::string motivo;
    };
    std::variant<NaoExiste, Dados, Invalido, Grande, Link, Erro> valor;
};

// A change that went through. When `gravou` is set, `dados` is exactly what is now on disk.
template <class T>
struct Alteracao {
    T dados;
    std::optional<std::string> preservado;  // file name of the copy the old file was moved to
    bool gravou = false;
};

// A change that did not. `repetivel`: the disk failed, so the same change may succeed later;
// false when the store refuses and a retry cannot help.
struct Falha {
    bool repetivel = false;
    std::string mensagem;
};

// Whether a vault path may be stored as a favourite or a coloured folder: 1 to 1024 bytes of
// valid UTF-8, no ":", no "/" at either end, no control character, and a valid vault path.
bool caminho_valido(std::string_view caminho);

// `caminho` is `pasta` or lies under it ("a/bc" does not lie under "a/b").
bool pertence(std::string_view caminho, std::string_view pasta);

// `caminho` (which `pertence` to `antigo`) after `antigo` was renamed or moved to `novo`.
std::string recaminha(std::string_view caminho, std::string_view antigo, std::string_view novo);

// The short reason put in parentheses in the stores' messages, by the kind of the system error.
std::string motivo(const platform::OsError& erro);

std::string link_msg(const ArquivoDoCofre& descritor);

// The vault's side folder `raiz`/".vellumark" (not canonicalised), after checking that it is a
// plain folder (or absent) and lies inside the vault; else the message to show.
std::expected<std::filesystem::path, std::string> pasta_do_cofre(const std::filesystem::path& raiz,
                                                                 const ArquivoDoCofre& descritor);

// Moves `arquivo` aside, inside `pasta`, to the first free preserved name and returns that name.
std::expected<std::string, std::string> guardar_arquivo(
    const std::filesystem::path& pasta, const std::filesystem::path& arquivo,
    const ArquivoDoCofre& descritor, const platform::WallClock& relogio = platform::system_clock());

// Moves the preserved copy `pasta`/`nome` back to `arquivo`; true when it is back.
bool restaurar_preservado(const std::filesystem::path& pasta, const std::filesystem::path& arquivo,
                          std::string_view nome);

namespace detail {

// The classification of a path before its content is read; nothing when it is a plain file no
// larger than `limite`.
enum class Exame { Ausente, Link, Grande, Arquivo };
std::expected<Exame, std::string> examinar(const std::filesystem::path& caminho,
                                           std::size_t limite);

}  // namespace detail

// The bounded, classified read of one store file. It never fails otherwise.
template <Dados T>
Leitura<T> ler_disco(const std::filesystem::path& caminho, std::size_t limite) {
    using L = Leitura<T>;
    auto exame = detail::examinar(caminho, limite);
    if (!exame) return {typename L::Erro{std::move(exame.error())}};
    switch (*exame) {
        case detail::Exame::Ausente:
            return {typename L::NaoExiste{}};
        case detail::Exame::Link:
            return {typename L::Link{}};
        case detail::Exame::Grande:
            return {typename L::Grande{}};
        case detail::Exame::Arquivo:
            break;
    }
    // Read refusing links and anything but a plain file, so that a swap after the examination
    // gives what the examination would have given.
    auto bytes = platform::read_bounded(caminho, limite, platform::LastLink::Refuse);
    if (!bytes && bytes.error().kind == platform::ErrorKind::Link) return {typename L::Link{}};
    if (!bytes) return {typename L::Erro{motivo(bytes.error())}};
    if (bytes->size() > limite) return {typename L::Grande{}};  // it grew since it was examined
    auto lido = T::interpretar(*bytes);
    if (!lido) return {typename L::Invalido{}};
    return {std::move(*lido)};
}

// The change callback: changes the data in place and answers whether the file must be written,
// or refuses the whole change with a message.
template <class F, class T>
concept Mudanca = std::invocable<F&, T&> &&
    std::same_as<std::invoke_result_t<F&, T&>, std::expected<bool, std::string>>;

namespace detail {

// The messages of the write step, shared by every store.
std::string msg_ler(const ArquivoDoCofre& d, std::string_view motivo);
std::string msg_criar_pasta(const ArquivoDoCofre& d, const platform::OsError& erro);
// The write failed: puts the preserved copy back when there is one and words the outcome.
std::string desfazer_gravacao(const ArquivoDoCofre& d, const platform::OsError& erro,
                              const std::filesystem::path& pasta,
                              const std::filesystem::path& arquivo,
                              const std::optional<std::string>& preservado);

}  // namespace detail

// The read-modify-write of one store. `base` is the caller's last known data, used when there is
// no file or when the file cannot be used and is to be replaced. `mudar` is called at most once,
// and only when the folder check and the read allow a change. Nothing on disk changes before the
// callback and the writer have accepted the change.
template <Dados T, Mudanca<T> F>
std::expected<Alteracao<T>, Falha> alterar(
    const std::filesystem::path& raiz, const ArquivoDoCofre& descritor, T base, F&& mudar,
    const platform::WallClock& relogio = platform::system_clock()) {
    using L = Leitura<T>;
    auto recusa = [](std::string mensagem) {
        return std::unexpected(Falha{false, std::move(mensagem)});
    };
    auto repetir = [](std::string mensagem) {
        return std::unexpected(Falha{true, std::move(mensagem)});
    };

    auto pasta = pasta_do_cofre(raiz, descritor);
    if (!pasta) return recusa(std::move(pasta.error()));
    const std::filesystem::path arquivo = *pasta / descritor.arquivo;

    T dados = std::move(base);
    bool preservar = false;
    L lido = ler_disco<T>(arquivo, descritor.limite);
    if (auto* d = std::get_if<typename L::Dados>(&lido.valor)) {
        if (d->mais_nova) return recusa(std::string(descritor.msg_versao_nova));
        dados = std::move(d->dados);
        preservar = d->algum_invalido;
    } else if (std::holds_alternative<typename L::Invalido>(lido.valor) ||
               std::holds_alternative<typename L::Grande>(lido.valor)) {
        preservar = true;
    } else if (std::holds_alternative<typename L::Link>(lido.valor)) {
        return recusa(link_msg(descritor));
    } else if (auto* erro = std::get_if<typename L::Erro>(&lido.valor)) {
        return repetir(detail::msg_ler(descritor, erro->motivo));
    }

    std::expected<bool, std::string> gravar = mudar(dados);
    if (!gravar) return recusa(std::move(gravar.error()));
    if (!*gravar) return Alteracao<T>{std::move(dados), std::nullopt, false};

    auto bytes = dados.serializar();
    if (!bytes) return recusa(std::move(bytes.error()));
    if (auto criada = platform::create_dirs(*pasta); !criada) {
        return repetir(detail::msg_criar_pasta(descritor, criada.error()));
    }
    std::optional<std::string> preservado;
    if (preservar) {
        auto nome = guardar_arquivo(*pasta, arquivo, descritor, relogio);
        if (!nome) return repetir(std::move(nome.error()));
        preservado = std::move(*nome);
    }
    if (auto escrito = docstore::atomic_write(arquivo, *bytes); !escrito) {
        return repetir(
            detail::desfazer_gravacao(descritor, escrito.error(), *pasta, arquivo, preservado));
    }
    return Alteracao<T>{std::move(dados), std::move(preservado), true};
}

}  // namespace armazenamento
