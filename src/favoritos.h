// The vault's favourites: paths pinned by the user, loose or sorted into named groups that can be
// collapsed, kept in ".vellumark/favoritos.json" (one of the stores of `armazenamento`).
//
// Every change is an `Op`, naming favourites by path and groups by name, never by position, so
// that a window can replay its pending operations on a file another window changed meanwhile:
// each either still applies or is refused with a message.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "armazenamento.h"

namespace favoritos {

inline constexpr std::size_t MAX_FAVORITOS = 2000;
inline constexpr std::size_t MAX_GRUPOS = 200;
inline constexpr std::size_t MAX_NOME_GRUPO = 120;  // characters

struct Grupo {
    std::string nome;  // trimmed, unique among the groups ignoring case
    std::vector<std::string> itens;
    bool recolhido = false;

    bool operator==(const Grupo&) const = default;
};

// Invariants kept by reading and by every operation: each path passes
// `armazenamento::caminho_valido` and occurs once in the whole structure; at most
// `MAX_FAVORITOS` favourites and `MAX_GRUPOS` groups.
struct Favoritos {
    std::vector<std::string> soltos;  // outside any group, in the user's order
    std::vector<Grupo> grupos;

    std::optional<std::size_t> indice_grupo(std::string_view nome) const;
    std::vector<std::string> todos() const;  // loose first, then each group's items
    std::size_t total() const;
    bool contem(std::string_view caminho) const;
    // Removes every occurrence of the path; true when there was one.
    bool retirar(std::string_view caminho);

    // Forgiving: unusable entries are dropped and flagged (see `armazenamento::Dados`).
    static std::optional<armazenamento::Interpretado<Favoritos>> interpretar(
        std::string_view bytes);
    std::expected<std::string, std::string> serializar() const;

    bool operator==(const Favoritos&) const = default;
};

// The trimmed group name, or the message that refuses it. Groups named exactly `ignorar` (the
// group being renamed) take no part in the uniqueness test.
std::expected<std::string, std::string> validar_nome(std::string_view nome,
                                                     const Favoritos& favoritos,
                                                     std::optional<std::string_view> ignorar);

// Where `Op::Mover` puts a favourite: before `antes_de`, or at the end without it.
struct Destino {
    struct Soltos {
        std::optional<std::string> antes_de;
    };
    struct Grupo {
        std::string nome;
        std::optional<std::string> antes_de;
    };
    std::variant<Soltos, Grupo> lugar;
};

// One change of the favourites; a plain value, kept pending and replayed as needed.
struct Op {
    struct Adicionar {
        std::string caminho;
    };
    struct Remover {
        std::string caminho;
    };
    struct RemoverSubarvore {  // the path and every path under it (a file or folder was deleted)
        std::string caminho;
    };
    struct Recaminhar {  // a file or folder was renamed or moved
        std::string antigo;
        std::string novo;
    };
    struct Mover {
        std::string caminho;
        Destino destino;
    };
    struct Subir {
        std::string caminho;
    };
    struct Descer {
        std::string caminho;
    };
    struct CriarGrupo {
        std::string nome;
    };
    struct RenomearGrupo {
        std::string antigo;
        std::string novo;
    };
    struct ExcluirGrupo {  // its items join the end of the loose list
        std::string nome;
    };
    struct SubirGrupo {
        std::string nome;
    };
    struct DescerGrupo {
        std::string nome;
    };
    struct MoverGrupo {  // to the end without `antes_de`
        std::string nome;
        std::optional<std::string> antes_de;
    };
    struct RecolherGrupo {
        std::string nome;
        bool recolhido = false;
    };

    std::variant<Adicionar, Remover, RemoverSubarvore, Recaminhar, Mover, Subir, Descer, CriarGrupo,
                 RenomearGrupo, ExcluirGrupo, SubirGrupo, DescerGrupo, MoverGrupo, RecolherGrupo>
        acao;

    // Applies the operation: whether anything changed, or the refusal, which leaves `favoritos`
    // exactly as it was.
    std::expected<bool, std::string> aplicar(Favoritos& favoritos) const;
    // The operation itself, on a copy that `aplicar` discards after a refusal.
    std::expected<void, std::string> aplicar_em(Favoritos& favoritos) const;
};

// What opening a vault finds.
struct Carga {
    Favoritos atuais;                 // to show
    Favoritos base;                   // starting point of the next change without a usable file
    std::vector<std::string> legado;  // the workspace's old flat list, as given
    std::optional<std::string> aviso;
    bool existe = false;      // something was found at the file's path
    bool leitura_ok = false;  // the file was read and used, or there is no file
};

// Loads the favourites of the vault at `raiz`; `legado` is the workspace's old "bookmarks" list,
// taken over while the vault has no usable file. It never fails; problems arrive in `aviso`.
Carga carregar(const std::filesystem::path& raiz, const std::vector<std::string>& legado);

// The store's change routine for the favourites.
template <armazenamento::Mudanca<Favoritos> F>
std::expected<armazenamento::Alteracao<Favoritos>, armazenamento::Falha> alterar(
    const std::filesystem::path& raiz, const Favoritos& base, F&& mudar,
    const platform::WallClock& relogio = platform::system_clock()) {
    return armazenamento::alterar(raiz, armazenamento::ARQUIVO_FAVORITOS, Favoritos(base),
                                  std::forward<F>(mudar), relogio);
}

}  // namespace favoritos
