// The git baseline service behind `alteracoes::Consulta`: a worker thread, "consulta-git", runs
// the last-commit queries one after another, and a small cache on the UI side records their
// answers per note. Requests that pile up while git is slow are coalesced so that only the newest
// for a note runs; answers to an older request are thrown away; a request unanswered for 60 s is
// given up; the cache keeps at most 64 notes and 8 MiB of committed text.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "alteracoes.h"
#include "alteracoes_git.h"
#include "platform/channel.h"

namespace alteracoes {

// A request, UI to worker.
struct Pedido {
    std::filesystem::path raiz;
    std::string rel;
    std::uint64_t versao = 0;
};

// An answer, worker to UI, with the request it answers.
struct Resposta {
    Referencia referencia;
    std::filesystem::path raiz;
    std::string rel;
    std::uint64_t versao = 0;
};

// What the cache knows of one note.
struct Entrada {
    std::optional<std::uint64_t> pedida;  // the version last asked for
    std::optional<Referencia> resultado;  // the last answer recorded
    std::optional<Instante> desde;        // when the pending request was sent
    std::uint64_t versao = 0;             // answers and failures recorded
    std::uint64_t uso = 0;                // the cache's clock at the last answer
    bool pendente = false;
};

inline constexpr std::size_t MAX_ENTRADAS = 64;
inline constexpr std::size_t LIMITE_DO_CACHE = 8 * 1024 * 1024;
inline constexpr std::chrono::seconds ESPERA_NA_FILA{60};

// The answers per (vault root, vault path), both compared exactly.
class Cache {
public:
    const Entrada* achar(const std::filesystem::path& raiz, std::string_view rel) const;
    // Whether a request must go out for `versao`: none asked yet, another version asked, or
    // `forcar` with nothing pending. When it must, the entry (made if new) becomes pending.
    bool pedir(const std::filesystem::path& raiz, std::string_view rel, std::uint64_t versao,
               bool forcar, Instante agora);
    void esquecer(const std::filesystem::path& raiz, std::string_view rel);
    // Records the answer when it is for the version last asked; drops it otherwise.
    void receber(const std::filesystem::path& raiz, std::string_view rel, std::uint64_t versao,
                 Referencia resultado);
    // Fails every pending request with `texto`, or with `idade_minima` only those sent at least
    // that many whole seconds before `agora`.
    void falhar_pendentes(std::string_view texto, Instante agora,
                          std::optional<std::chrono::seconds> idade_minima = std::nullopt);
    // While over 64 entries or 8 MiB of committed text, drops the least recently answered entry
    // that is not pending.
    void podar();

    std::size_t tamanho() const { return entradas_.size(); }
    std::uint64_t relogio() const { return relogio_; }

private:
    struct Chave {
        std::filesystem::path raiz;
        std::string rel;
    };
    struct Vista {
        const std::filesystem::path& raiz;
        std::string_view rel;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const Chave& chave) const {
            return (*this)(Vista{chave.raiz, chave.rel});
        }
        std::size_t operator()(const Vista& vista) const;
    };
    struct Igual {
        using is_transparent = void;
        static Vista vista(const Chave& chave) { return {chave.raiz, chave.rel}; }
        static Vista vista(const Vista& vista) { return vista; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return vista(a).rel == vista(b).rel && vista(a).raiz == vista(b).raiz;
        }
    };

    Entrada* achar_mut(const std::filesystem::path& raiz, std::string_view rel);
    void falhar(Entrada& entrada, std::string_view texto);

    std::unordered_map<Chave, Entrada, Hash, Igual> entradas_;
    std::uint64_t relogio_ = 0;
    std::size_t pendentes_ = 0;  // so that a frame with nothing pending looks at no entry
};

// The query the worker runs; `consultar` in the program.
using Consultor =
    std::function<Referencia(const std::filesystem::path& raiz, std::string_view rel)>;

// The service's UI side over the ends of its two channels: `iniciar_consulta` hands it those of
// the worker it starts; the tests may hand it their own.
std::unique_ptr<Consulta> consulta_sobre(platform::Sender<Pedido> pedidos,
                                         platform::Receiver<Resposta> respostas, Relogio relogio);

// The service with its query and its clock given: the tests' way in.
std::expected<std::unique_ptr<Consulta>, std::string> iniciar_consulta(Repintar repintar,
                                                                       Consultor consultor,
                                                                       Relogio relogio);

}  // namespace alteracoes
