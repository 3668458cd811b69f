// The machinery shared by the small per-vault JSON stores kept in the vault's ".vellumark"
// folder (favourites, folder colours): descriptors, the loader, the classified read, preserved
// copies and the short reasons that the stores' messages, and the workspace file's, give for a
// failed operation. The bounded read and the side folder's check also serve the preferences and
// the workspace file.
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

// What the loader tells the user of a file found when a vault opens that is not, or not wholly,
// used; every one a whole sentence.
struct AvisosDeCarga {
    std::string_view versao_nova;     // shown as read, never changed
    std::string_view algum_invalido;  // entries dropped: preserved before the next write
    std::string_view invalido;
    std::string_view grande;  // "{}": the limit, not the file's size
    std::string_view erro;    // "{}": the short reason of `motivo`
};

// The static description of one store.
struct ArquivoDoCofre {
    std::string_view arquivo;          // file name inside ".vellumark"
    std::string_view base_preservado;  // first part of the preserved copies' names
    std::string_view qualificador;     // completes "a pasta" / "o arquivo" in messages
    std::string_view descricao;        // names the stored data in read and write messages
    std::string_view msg_versao_nova;  // the refusal to overwrite a newer file
    std::size_t limite;                // largest accepted file, in bytes
    AvisosDeCarga avisos;              // of the loader
};

inline constexpr ArquivoDoCofre ARQUIVO_FAVORITOS{
    "favoritos.json",
    "favoritos",
    "de favoritos",
    "os favoritos",
    "O arquivo de favoritos é de uma versão mais nova do Vellumark. Ele não será sobrescrito; "
    "nada foi gravado.",
    262'144,
    {
        .versao_nova = "O arquivo de favoritos é de uma versão mais nova do Vellumark. Ele não "
                       "será alterado.",
        .algum_invalido = "Algumas entradas do arquivo de favoritos são inválidas ou não são "
                          "reconhecidas. O arquivo será preservado antes de qualquer gravação.",
        .invalido = "O arquivo de favoritos está inválido. Ele será preservado antes de qualquer "
                    "gravação.",
        .grande = "O arquivo de favoritos passou de {} bytes. Ele será preservado antes de "
                  "qualquer gravação.",
        .erro = "Não foi possível ler os favoritos ({}). Eles não serão gravados enquanto o "
                "arquivo não puder ser lido.",
    },
};

inline constexpr ArquivoDoCofre ARQUIVO_CORES{
    "pastas-cores.json",
    "pastas-cores",
    "de cores",
    "as cores das pastas",
    "O arquivo de cores é de uma versão mais nova do Vellumark. Ele não será sobrescrito; nada "
    "foi gravado.",
    262'144,
    {
        .versao_nova = "O arquivo de cores das pastas é de uma versão mais nova do Vellumark. Ele "
                       "não será alterado.",
        .algum_invalido = "Algumas entradas do arquivo de cores das pastas são inválidas ou não "
                          "são reconhecidas. O arquivo será preservado antes de qualquer "
                          "gravação.",
        .invalido = "O arquivo de cores das pastas está inválido. Ele será preservado antes de "
                    "qualquer gravação.",
        .grande = "O arquivo de cores das pastas passou de {} bytes. Ele será preservado antes de "
                  "qualquer gravação.",
        .erro = "Não foi possível ler as cores das pastas ({}). Elas não serão gravadas enquanto "
                "o arquivo não puder ser lido.",
    },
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

// Whether the side folder may be a link or junction. The stores refuse any, even one that leads
// to a folder inside the vault; the workspace file is read and written through such a one.
enum class PastaLigada { Recusada, Aceita };

// Why the side folder may not be used.
struct PastaInutil {
    enum class Causa { Ligada, Inacessivel, CofreNaoLocalizado, ForaDoCofre } causa;
    platform::OsError erro = {};  // of the failed query, when it is not accessible or located
};

// The vault's side folder `raiz`/".vellumark" (not canonicalised), after checking that it lies
// inside the vault and, unless `ligada` accepts it, that it is a plain folder (or absent). The
// folder need not exist yet.
std::expected<std::filesystem::path, PastaInutil> pasta_lateral(const std::filesystem::path& raiz,
                                                                PastaLigada ligada);

// The side folder of a store, refusing a linked one; else the message to show.
std::expected<std::filesystem::path, std::string> pasta_do_cofre(const std::filesystem::path& raiz,
                                                                 const ArquivoDoCofre& descritor);

// Moves `arquivo` aside, inside `pasta`, to the first free preserved name and returns that name.
std::expected<std::string, std::string> guardar_arquivo(
    const std::filesystem::path& pasta, const std::filesystem::path& arquivo,
    const ArquivoDoCofre& descritor, const platform::WallClock& relogio = platform::system_clock());

// Moves the preserved copy `pasta`/`nome` back to `arquivo`; true when it is back.
bool restaurar_preservado(const std::filesystem::path& pasta, const std::filesystem::path& arquivo,
                          std::string_view nome);

// The bounded read of every settings file: the preferences, the workspace and the stores. A
// file larger than the limit is reported, not loaded.
struct LeituraLimitada {
    struct NaoExiste {};
    struct Grande {
        std::uint64_t tamanho = 0;  // as examined, or the bytes read when it grew meanwhile
    };
    struct Dados {
        std::string bytes;
    };
    struct Link {};  // only where links are refused
    struct Erro {
        platform::OsError erro;
    };
    std::variant<NaoExiste, Grande, Dados, Link, Erro> resultado;
};

// Reads a whole file of at most `limite` bytes. With `LastLink::Follow` a link is judged by its
// target; with `LastLink::Refuse` it is a `Link`, also when it was put in the file's place after
// the examination. Anything but a plain file (a folder, a pipe, a device), judged by name and
// again on the opened file, is never read: an `Erro` of kind `NotRegular`.
LeituraLimitada ler_limitado(const std::filesystem::path& caminho, std::size_t limite,
                             platform::LastLink ultimo_link);

// The bounded, classified read of one store file, refusing links. It never fails otherwise.
template <Dados T>
Leitura<T> ler_disco(const std::filesystem::path& caminho, std::size_t limite) {
    using L = Leitura<T>;
    using B = LeituraLimitada;
    B lida = ler_limitado(caminho, limite, platform::LastLink::Refuse);
    if (std::holds_alternative<B::NaoExiste>(lida.resultado)) return {typename L::NaoExiste{}};
    if (std::holds_alternative<B::Grande>(lida.resultado)) return {typename L::Grande{}};
    if (std::holds_alternative<B::Link>(lida.resultado)) return {typename L::Link{}};
    if (auto* erro = std::get_if<B::Erro>(&lida.resultado)) {
        return {typename L::Erro{motivo(erro->erro)}};
    }
    auto lido = T::interpretar(std::get<B::Dados>(lida.resultado).bytes);
    if (!lido) return {typename L::Invalido{}};
    return {std::move(*lido)};
}

// What loading a store gives when a vault opens.
template <class T>
struct Carregado {
    std::optional<T> dados;  // what the file holds, when it could be read (a newer one included)
    std::optional<std::string> aviso;
    bool existe = false;      // something was found at the file's path
    bool leitura_ok = false;  // the file was read and used, or there is no file
    bool sem_arquivo() const { return !existe && leitura_ok; }
};

// Loads a store when a vault opens: the side folder's check, the read, and the descriptor's
// message for each outcome; a folder that cannot be used gives that check's message. `sufixo`
// follows the message of a file found but not used, whose data the caller replaces.
template <Dados T>
Carregado<T> carregar(const std::filesystem::path& raiz, const ArquivoDoCofre& descritor,
                      std::string_view sufixo = {}) {
    using L = Leitura<T>;
    auto pasta = pasta_do_cofre(raiz, descritor);
    if (!pasta) return {.aviso = std::move(pasta.error())};
    L lido = ler_disco<T>(*pasta / descritor.arquivo, descritor.limite);
    if (std::holds_alternative<typename L::NaoExiste>(lido.valor)) return {.leitura_ok = true};
    const AvisosDeCarga& avisos = descritor.avisos;
    if (auto* dados = std::get_if<typename L::Dados>(&lido.valor)) {
        std::optional<std::string> aviso;
        if (dados->mais_nova) {
            aviso = std::string(avisos.versao_nova);
        } else if (dados->algum_invalido) {
            aviso = std::string(avisos.algum_invalido);
        }
        return {std::move(dados->dados), std::move(aviso), true, !dados->mais_nova};
    }
    std::string aviso;
    if (std::holds_alternative<typename L::Invalido>(lido.valor)) {
        aviso = avisos.invalido;
    } else if (std::holds_alternative<typename L::Grande>(lido.valor)) {
        aviso = fmt::format(fmt::runtime(avisos.grande), descritor.limite);
    } else if (std::holds_alternative<typename L::Link>(lido.valor)) {
        aviso = link_msg(descritor);
    } else {
        aviso =
            fmt::format(fmt::runtime(avisos.erro), std::get<typename L::Erro>(lido.valor).motivo);
    }
    aviso += sufixo;
    return {.aviso = std::move(aviso), .existe = true};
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
