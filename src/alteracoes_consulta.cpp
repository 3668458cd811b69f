// The baseline query service: its cache on the UI side and its worker "consulta-git".
//
// Index:
//   [SECTION] Cache
//   [SECTION] Worker
//   [SECTION] Service
#include "alteracoes_consulta.h"

#include <pthread.h>

#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/channel.h"
#include "platform/error_text.h"

namespace alteracoes {

namespace fs = std::filesystem;

// [SECTION] Cache

std::size_t Cache::Hash::operator()(const Vista& vista) const {
    // The root is hashed with `fs::hash_value`, which agrees with the path equality `Igual` uses.
    // A `Chave` is hashed through a `Vista`, so a borrowed lookup and the stored key get the same
    // hash.
    const std::size_t raiz = fs::hash_value(vista.raiz);
    // The shifts and additions make the two hashes play different parts; a plain xor would give
    // zero whenever they were equal.
    return raiz ^ (std::hash<std::string_view>{}(vista.rel) + 0x9e3779b97f4a7c15 + (raiz << 6) +
                   (raiz >> 2));
}

const Entrada* Cache::achar(const fs::path& raiz, std::string_view rel) const {
    // The lookup borrows both parts and builds no `Chave`. The pointer returned stays good across
    // insertions, since map nodes do not move, but not past the erasure of that entry.
    const auto achada = entradas_.find(Vista{raiz, rel});
    return achada == entradas_.end() ? nullptr : &achada->second;
}

Entrada* Cache::achar_mut(const fs::path& raiz, std::string_view rel) {
    const auto achada = entradas_.find(Vista{raiz, rel});
    return achada == entradas_.end() ? nullptr : &achada->second;
}

bool Cache::pedir(const fs::path& raiz, std::string_view rel, std::uint64_t versao, bool forcar,
                  Instante agora) {
    Entrada* entrada = achar_mut(raiz, rel);
    if (!entrada) entrada = &entradas_.try_emplace(Chave{raiz, std::string(rel)}).first->second;
    // With version 3 pending, asking for 3 again sends nothing, even forced, while asking for 4
    // sends at once; the answer to 3 is then dropped in `receber`. A new entry has no `pedida`, so
    // it is sent.
    const bool enviar =
        !entrada->pedida || *entrada->pedida != versao || (forcar && !entrada->pendente);
    if (!enviar) return false;
    // `pendentes_` counts entries, not requests: a newer version that replaces a pending one must
    // not be counted twice.
    if (!entrada->pendente) ++pendentes_;
    entrada->pedida = versao;
    entrada->pendente = true;
    entrada->desde = agora;
    return true;
}

void Cache::esquecer(const fs::path& raiz, std::string_view rel) {
    const auto achada = entradas_.find(Vista{raiz, rel});
    if (achada == entradas_.end()) return;
    // The count has to fall before the entry goes, or `falhar_pendentes` would keep scanning for a
    // request nobody holds.
    if (achada->second.pendente) --pendentes_;
    entradas_.erase(achada);
}

void Cache::receber(const fs::path& raiz, std::string_view rel, std::uint64_t versao,
                    Referencia resultado) {
    ++relogio_;
    Entrada* entrada = achar_mut(raiz, rel);
    // It answers a request that was forgotten or superseded.
    if (!entrada || entrada->pedida != versao) return;
    // The entry may no longer be pending: `falhar` leaves `pedida` in place, so a late answer to a
    // request already given up is still accepted and replaces the failure.
    if (entrada->pendente) --pendentes_;
    entrada->pendente = false;
    entrada->desde.reset();
    entrada->resultado = std::move(resultado);
    ++entrada->versao;
    entrada->uso = relogio_;
    // The entry just answered has the highest `uso` and is the last candidate to go, but it can
    // go; `entrada` must not be used after this call.
    podar();
}

void Cache::falhar(Entrada& entrada, std::string_view texto) {
    // The entry must be pending, as the count falls without a test. `uso` is left alone: a failure
    // does not make an entry recent, and one never answered stays at 0, first to be dropped.
    --pendentes_;
    entrada.pendente = false;
    entrada.desde.reset();
    entrada.resultado = falha(std::string(texto));
    ++entrada.versao;
}

void Cache::falhar_pendentes(std::string_view texto, Instante agora,
                             std::optional<std::chrono::seconds> idade_minima) {
    if (pendentes_ == 0) return;
    for (auto& [chave, entrada] : entradas_) {
        if (!entrada.pendente) continue;
        // The cast drops the fraction: with a minimum of 60 s, a request sent 59.9 s ago counts as
        // 59 and is kept.
        if (idade_minima && (!entrada.desde || std::chrono::duration_cast<std::chrono::seconds>(
                                                   agora - *entrada.desde) < *idade_minima)) {
            continue;
        }
        falhar(entrada, texto);
    }
}

void Cache::podar() {
    // Only committed text has weight here; other results count as zero bytes. The total is taken
    // afresh after each removal.
    const auto texto_guardado = [this] {
        std::size_t total = 0;
        for (const auto& [chave, entrada] : entradas_) {
            if (entrada.resultado) {
                if (const auto* texto = std::get_if<std::string>(&*entrada.resultado)) {
                    total += texto->size();
                }
            }
        }
        return total;
    };
    while (entradas_.size() > MAX_ENTRADAS || texto_guardado() > LIMITE_DO_CACHE) {
        auto mais_antiga = entradas_.end();
        for (auto it = entradas_.begin(); it != entradas_.end(); ++it) {
            // Dropping a pending entry would leave its answer with nowhere to go and `pendentes_`
            // too high. The map can therefore exceed `MAX_ENTRADAS` while requests are out.
            if (it->second.pendente) continue;
            if (mais_antiga == entradas_.end() || it->second.uso < mais_antiga->second.uso) {
                mais_antiga = it;
            }
        }
        if (mais_antiga == entradas_.end()) return;  // every entry is pending
        entradas_.erase(mais_antiga);
    }
}

// [SECTION] Worker

namespace {

struct ChaveDoLote {
    fs::path raiz;
    std::string rel;
    bool operator==(const ChaveDoLote&) const = default;
};
struct HashDoLote {
    std::size_t operator()(const ChaveDoLote& chave) const {
        return fs::hash_value(chave.raiz) ^ std::hash<std::string>{}(chave.rel);
    }
};

Referencia consultar_protegido(const Consultor& consultor, const ChaveDoLote& chave) {
    // An exception leaving the thread function would end the whole program. Turned into an answer,
    // it also frees the note from waiting for its timeout.
    try {
        return consultor(chave.raiz, chave.rel);
    } catch (...) {
        return falha("consulta interrompida");
    }
}

// Waits for a request, takes every one already waiting (a later one for the same note replaces
// the earlier one's version) and answers each note once. Ends when the service is dropped, or
// when its answer finds nobody.
void trabalhar(platform::Receiver<Pedido> pedidos, platform::Sender<Resposta> respostas,
               const Repintar& repintar, const Consultor& consultor) {
    pthread_setname_np(pthread_self(), "consulta-git");
    for (;;) {
        auto primeiro = pedidos.receive();
        if (!primeiro) return;
        std::unordered_map<ChaveDoLote, std::uint64_t, HashDoLote> lote;
        lote[{std::move(primeiro->raiz), std::move(primeiro->rel)}] = primeiro->versao;
        for (Pedido& pedido : pedidos.take_all()) {
            // With (a, 1), (b, 1), (a, 2) waiting, the batch becomes a at 2 and b at 1: two
            // queries instead of three, in no particular order.
            lote[{std::move(pedido.raiz), std::move(pedido.rel)}] = pedido.versao;
        }
        for (auto& [chave, versao] : lote) {
            Referencia referencia = consultar_protegido(consultor, chave);
            if (!respostas.send({std::move(referencia), chave.raiz, chave.rel, versao})) return;
            // The repaint is asked for after the send, so that the frame it causes finds the
            // answer in the channel.
            repintar();
        }
    }
}

// [SECTION] Service

class ConsultaGit final : public Consulta {
public:
    ConsultaGit(platform::Sender<Pedido> pedidos, platform::Receiver<Resposta> respostas,
                Relogio relogio)
        : pedidos_(std::move(pedidos)),
          respostas_(std::move(respostas)),
          relogio_(std::move(relogio)) {}

    void pedir(const fs::path& raiz, std::string_view rel, std::uint64_t versao,
               bool forcar) override {
        if (!cache_.pedir(raiz, rel, versao, forcar, relogio_())) return;
        if (!pedidos_.send({raiz, std::string(rel), versao})) {
            // The version was just stored as `pedida`, so `receber` accepts this failure and the
            // note stops being pending at once.
            cache_.receber(raiz, rel, versao, falha("consulta indisponível"));
        }
    }
    // The pointer leads into the cache, and any later call on the service may remove or replace
    // what it points to. While a newer request is pending, the previous result is still given.
    const Referencia* ler(const fs::path& raiz, std::string_view rel) override {
        atualizar();
        const Entrada* entrada = cache_.achar(raiz, rel);
        return entrada && entrada->resultado ? &*entrada->resultado : nullptr;
    }
    // This counts the results recorded for the note, not the version asked for; it is 0 for an
    // unknown or still unanswered note, and starts over if the entry was dropped.
    std::uint64_t versao(const fs::path& raiz, std::string_view rel) override {
        atualizar();
        const Entrada* entrada = cache_.achar(raiz, rel);
        return entrada ? entrada->versao : 0;
    }
    bool pendente(const fs::path& raiz, std::string_view rel) override {
        atualizar();
        const Entrada* entrada = cache_.achar(raiz, rel);
        return entrada && entrada->pendente;
    }
    void esquecer(const fs::path& raiz, std::string_view rel) override {
        cache_.esquecer(raiz, rel);
    }

private:
    void atualizar() {
        // Answers already waiting are recorded first, so neither of the two failures below
        // overwrites a note whose answer has arrived.
        for (Resposta& resposta : respostas_.take_all()) {
            cache_.receber(resposta.raiz, resposta.rel, resposta.versao,
                           std::move(resposta.referencia));
        }
        const Instante agora = relogio_();
        if (respostas_.closed()) cache_.falhar_pendentes("consulta indisponível", agora);
        cache_.falhar_pendentes("tempo esgotado na fila", agora, ESPERA_NA_FILA);
    }

    platform::Sender<Pedido> pedidos_;
    platform::Receiver<Resposta> respostas_;
    Relogio relogio_;
    Cache cache_;
};

}  // namespace

std::unique_ptr<Consulta> consulta_sobre(platform::Sender<Pedido> pedidos,
                                         platform::Receiver<Resposta> respostas, Relogio relogio) {
    return std::make_unique<ConsultaGit>(std::move(pedidos), std::move(respostas),
                                         std::move(relogio));
}

std::expected<std::unique_ptr<Consulta>, std::string> iniciar_consulta(Repintar repintar,
                                                                       Consultor consultor,
                                                                       Relogio relogio) {
    auto [pedidos, recebidos] = platform::make_channel<Pedido>();
    auto [respostas, recebidas] = platform::make_channel<Resposta>();
    try {
        // The thread keeps its own copies of the callbacks, and the references `trabalhar` takes
        // are bound to those, so they outlive this function although the thread is detached.
        std::thread(trabalhar, std::move(recebidos), std::move(respostas), std::move(repintar),
                    std::move(consultor))
            .detach();
    } catch (const std::system_error& erro) {
        return std::unexpected(platform::error_text(platform::os_error(erro.code().value())));
    }
    return consulta_sobre(std::move(pedidos), std::move(recebidas), std::move(relogio));
}

}  // namespace alteracoes
