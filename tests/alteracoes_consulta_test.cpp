// The baseline service: when a request goes out, which answers are recorded, what fails a
// request, the cache's bounds, and the worker that coalesces requests, with a query held on a
// latch and a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "alteracoes_consulta.h"
#include "alteracoes_printing.h"
#include "child_processes.h"

namespace alteracoes {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The vault half of the key under which answers are kept, the note's relative path being the other
// half. The held query below ignores it.
const fs::path RAIZ = "/cofre";

// Polls a condition that another thread will make true, and returns false after ten seconds rather
// than hanging the run. It uses the real clock, never the test's.
template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    // One last look, in case the condition became true while this thread slept past the deadline.
    return done();
}

// A monotonic clock that moves only when the test says.
struct RelogioDeTeste {
    // Shared, so that every function handed out by funcao reads the same counter and sees each
    // later advance.
    std::shared_ptr<std::atomic<std::int64_t>> ns = std::make_shared<std::atomic<std::int64_t>>(0);
    alteracoes::Relogio funcao() const {
        // Captures the pointer and not this object, so the function stays valid even if the clock
        // struct goes first.
        return [ns = ns] { return Instante(std::chrono::nanoseconds(ns->load())); };
    }
    void avancar(std::chrono::nanoseconds passo) const { ns->fetch_add(passo.count()); }
};

// ---- The UI side over channels the test holds as the worker's ends

struct Canais {
    RelogioDeTeste relogio;
    // Both worker ends are optional so that a test can destroy one halfway with reset(), which
    // closes that channel as a worker's end would.
    std::optional<platform::Receiver<Pedido>> pedidos;
    std::optional<platform::Sender<Resposta>> respostas;
    std::unique_ptr<Consulta> consulta;

    // Crosses two channels: the service gets the sending end of the requests and the receiving end
    // of the answers, and the test keeps the opposite ends and plays the worker.
    Canais() {
        auto [envio, recebimento] = platform::make_channel<Pedido>();
        auto [resposta, recebidas] = platform::make_channel<Resposta>();
        pedidos.emplace(std::move(recebimento));
        respostas.emplace(std::move(resposta));
        consulta = consulta_sobre(std::move(envio), std::move(recebidas), relogio.funcao());
    }
    // The versions of the requests that went out since the last look.
    std::vector<std::uint64_t> enviados() {
        std::vector<std::uint64_t> versoes;
        // Taking the requests empties the channel, so a test that skips a look finds the older
        // versions in the next one too.
        for (const Pedido& pedido : pedidos->take_all()) versoes.push_back(pedido.versao);
        return versoes;
    }
    void responder(std::string rel, std::uint64_t versao, Referencia referencia) {
        // Needs the answers' sender still in place, so call it before respostas.reset(). A failed
        // ASSERT here leaves only this helper, and the test goes on.
        ASSERT_TRUE(respostas->send({std::move(referencia), RAIZ, std::move(rel), versao}));
    }
    // Null means that no answer is recorded for the note. A recorded failure is an answer too and
    // comes back as a Referencia.
    const Referencia* ler(std::string_view rel = "a.md") { return consulta->ler(RAIZ, rel); }
};

// The last argument of pedir is the forced flag. Three requests for version 1, the third forced,
// send just one message while it is pending. Once answered, an unforced repeat sends nothing and a
// forced one sends version 1 again.
TEST(ConsultaPedidos, OneRequestPerVersionAndAForcedOneOnlyWhenNothingIsPending) {
    Canais c;
    c.consulta->pedir(RAIZ, "a.md", 1, false);
    c.consulta->pedir(RAIZ, "a.md", 1, false);
    c.consulta->pedir(RAIZ, "a.md", 1, true);
    EXPECT_EQ(c.enviados(), std::vector<std::uint64_t>{1}) << "the same version is on its way";
    EXPECT_TRUE(c.consulta->pendente(RAIZ, "a.md"));

    c.responder("a.md", 1, Referencia("texto"));
    EXPECT_EQ(*c.ler(), Referencia("texto"));
    c.consulta->pedir(RAIZ, "a.md", 1, false);
    EXPECT_EQ(c.enviados(), std::vector<std::uint64_t>{}) << "answered: the answer stays";
    c.consulta->pedir(RAIZ, "a.md", 1, true);
    EXPECT_EQ(c.enviados(), std::vector<std::uint64_t>{1}) << "forced after the answer";
    EXPECT_EQ(*c.ler(), Referencia("texto")) << "the old answer stays readable meanwhile";
}

TEST(ConsultaPedidos, AnAnswerForAVersionNoLongerAskedIsDropped) {
    Canais c;
    // This counts the answers recorded for the note and is not the version that was asked. Zero
    // means none so far.
    EXPECT_EQ(c.consulta->versao(RAIZ, "a.md"), 0u);
    c.consulta->pedir(RAIZ, "a.md", 1, false);
    c.consulta->pedir(RAIZ, "a.md", 2, false);
    EXPECT_EQ(c.enviados(), (std::vector<std::uint64_t>{1, 2}));
    c.responder("a.md", 1, Referencia("velho"));
    // Version 2 has replaced version 1 as the one awaited, so the older text is not shown even for
    // a moment.
    EXPECT_EQ(c.ler(), nullptr);
    EXPECT_EQ(c.consulta->versao(RAIZ, "a.md"), 0u) << "a stale answer counts nothing";
    EXPECT_TRUE(c.consulta->pendente(RAIZ, "a.md"));
    c.responder("a.md", 2, Referencia("novo"));
    EXPECT_EQ(*c.ler(), Referencia("novo"));
    // The answer was for version 2, yet the count is 1, because the stale one before it was not
    // recorded.
    EXPECT_EQ(c.consulta->versao(RAIZ, "a.md"), 1u);
    EXPECT_FALSE(c.consulta->pendente(RAIZ, "a.md"));
    // Each note and each vault on its own, by the exact values.
    c.responder("a.md", 2, Referencia("de novo"));
    // No ler comes in between, so versao itself takes in the answers waiting in the channel. A
    // second answer to the version last asked is recorded again and counted.
    EXPECT_EQ(c.consulta->versao(RAIZ, "a.md"), 2u);
    // Paths are compared as written: a trailing slash or another letter case makes a different
    // key.
    EXPECT_EQ(c.consulta->versao("/cofre/", "a.md"), 0u);
    EXPECT_EQ(c.consulta->versao(RAIZ, "A.md"), 0u);
}

TEST(ConsultaPedidos, AForgottenNotesLateAnswerIsDroppedAndItStartsAfresh) {
    Canais c;
    c.consulta->pedir(RAIZ, "a.md", 1, false);
    // Forgetting removes the pending state along with the note, so the answer to version 1 finds
    // nothing waiting for it.
    c.consulta->esquecer(RAIZ, "a.md");
    c.responder("a.md", 1, Referencia("tarde"));
    EXPECT_EQ(c.ler(), nullptr);
    EXPECT_EQ(c.consulta->versao(RAIZ, "a.md"), 0u);
    EXPECT_FALSE(c.consulta->pendente(RAIZ, "a.md"));
    c.consulta->pedir(RAIZ, "a.md", 1, false);
    // Both requests show because nobody looked in between. Version 1 can go out twice without
    // being forced because no memory of the first is left.
    EXPECT_EQ(c.enviados(), (std::vector<std::uint64_t>{1, 1})) << "asked again from scratch";
}

TEST(ConsultaPedidos, ARequestPendingSixtySecondsIsGivenUp) {
    Canais c;
    c.consulta->pedir(RAIZ, "a.md", 1, false);
    // One millisecond short of the limit. The next step lands on exactly 60 seconds, which already
    // counts as expired.
    c.relogio.avancar(59s + 999ms);
    EXPECT_TRUE(c.consulta->pendente(RAIZ, "a.md"));
    EXPECT_EQ(c.consulta->versao(RAIZ, "a.md"), 0u);
    c.relogio.avancar(1ms);
    EXPECT_EQ(*c.ler(), Referencia(falha("tempo esgotado na fila")));
    // Giving up records a failure as an answer, so the count moves just as for an answer that
    // arrived.
    EXPECT_EQ(c.consulta->versao(RAIZ, "a.md"), 1u);
    EXPECT_FALSE(c.consulta->pendente(RAIZ, "a.md"));
    c.consulta->pedir(RAIZ, "a.md", 1, false);
    // The single entry is the request from the start of the test, and the repeat added nothing: a
    // timeout is not retried until the version changes or the request is forced.
    EXPECT_EQ(c.enviados(), std::vector<std::uint64_t>{1}) << "the same version is not asked again";
    c.responder("a.md", 1, Referencia("afinal"));
    EXPECT_EQ(*c.ler(), Referencia("afinal")) << "a late answer to the asked version still counts";
}

TEST(ConsultaPedidos, AWorkerThatIsGoneFailsRequestsAtOnce) {
    Canais c;
    c.consulta->pedir(RAIZ, "pendente.md", 1, false);
    // Destroys the receiving end of the requests, so the next send fails and pedir records the
    // failure without waiting for the sixty seconds.
    c.pedidos.reset();
    c.consulta->pedir(RAIZ, "a.md", 1, false);
    EXPECT_EQ(*c.ler(), Referencia(falha("consulta indisponível")));
    EXPECT_EQ(c.consulta->versao(RAIZ, "a.md"), 1u);
    EXPECT_TRUE(c.consulta->pendente(RAIZ, "pendente.md")) << "its answer may still come";

    c.responder("pendente.md", 1, Referencia("última"));
    // The answer was queued before the close and must still be delivered. A reader that checked
    // for the closed channel first would lose it.
    c.respostas.reset();
    EXPECT_EQ(*c.ler("pendente.md"), Referencia("última")) << "what came is taken first";
    // With both channels closed, the new version turns into a failure that replaces the text read
    // just before.
    c.consulta->pedir(RAIZ, "pendente.md", 2, false);
    EXPECT_EQ(*c.ler("pendente.md"), Referencia(falha("consulta indisponível")));
}

TEST(ConsultaPedidos, NoAnswerOnceTheAnswersChannelClosed) {
    Canais c;
    c.consulta->pedir(RAIZ, "a.md", 1, false);
    c.consulta->pedir(RAIZ, "b.md", 1, false);
    // Nothing was queued, so the closed channel means that no pending note can be answered any
    // more, and each one reads as failed at once.
    c.respostas.reset();
    EXPECT_EQ(*c.ler("a.md"), Referencia(falha("consulta indisponível")));
    EXPECT_EQ(*c.ler("b.md"), Referencia(falha("consulta indisponível")));
}

// ---- The cache's bounds

TEST(ConsultaCache, SixtyFiveAnsweredNotesDropTheLeastRecentlyAnsweredNeverAPendingOne) {
    Cache cache;
    // A single fixed instant, so the sixty-second limit plays no part in the cache tests.
    const Instante agora;
    const auto nota = [](int i) { return "n" + std::to_string(i) + ".md"; };
    // Being pending, this entry cannot be dropped, but it does count towards the limit of 64: with
    // the 64 answered notes below there are 65 entries, one too many.
    ASSERT_TRUE(cache.pedir(RAIZ, "pendente.md", 1, false, agora));
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(cache.pedir(RAIZ, nota(i), 1, false, agora));
        cache.receber(RAIZ, nota(i), 1, Referencia("x"));
    }
    // 65 entries: the first answered goes, the pending one, older still, stays.
    EXPECT_EQ(cache.tamanho(), 64u);
    EXPECT_EQ(cache.achar(RAIZ, nota(0)), nullptr);
    EXPECT_NE(cache.achar(RAIZ, "pendente.md"), nullptr);
    EXPECT_NE(cache.achar(RAIZ, nota(1)), nullptr);

    // Answered again, a note is recent: the next one is dropped instead.
    cache.pedir(RAIZ, nota(1), 2, false, agora);
    // The second answer moves n1 to the recent end and leaves n2 as the oldest answered. The entry
    // for n64 then makes 65 again, and n2 is the one to go.
    cache.receber(RAIZ, nota(1), 2, Referencia("y"));
    cache.pedir(RAIZ, "n64.md", 1, false, agora);
    cache.receber(RAIZ, "n64.md", 1, Referencia("z"));
    EXPECT_NE(cache.achar(RAIZ, nota(1)), nullptr);
    EXPECT_EQ(cache.achar(RAIZ, nota(2)), nullptr);
}

TEST(ConsultaCache, EightMebibytesOfCommittedTextAtMost) {
    Cache cache;
    const Instante agora;
    // 3 MiB each: two notes make 6 MiB and fit under 8, the third makes 9 and pushes out the first
    // answered.
    const std::string tres(3 << 20, 'a');
    for (const char* nota : {"a.md", "b.md", "c.md"}) {
        cache.pedir(RAIZ, nota, 1, false, agora);
        cache.receber(RAIZ, nota, 1, Referencia(tres));
    }
    EXPECT_EQ(cache.achar(RAIZ, "a.md"), nullptr) << "9 MiB in all: the oldest goes";
    EXPECT_NE(cache.achar(RAIZ, "b.md"), nullptr);
    EXPECT_NE(cache.achar(RAIZ, "c.md"), nullptr);
    // Failures weigh nothing.
    cache.pedir(RAIZ, "d.md", 1, false, agora);
    cache.receber(RAIZ, "d.md", 1, falha("x"));
    // The notes b, c and d. The failure is kept as an entry without costing b its place.
    EXPECT_EQ(cache.tamanho(), 3u);
}

TEST(ConsultaCache, EveryEntryPendingStopsThePruning) {
    Cache cache;
    const Instante agora;
    // Pending entries may exceed the limit of 64, as dropping one would lose track of a request
    // already sent.
    for (int i = 0; i < 70; ++i) cache.pedir(RAIZ, std::to_string(i), 1, false, agora);
    // Once answered, "0" is the only entry that can be dropped, so it goes at once, fresh answer
    // and all. The 69 left are still over the limit, and the pruning must stop there instead of
    // looping.
    cache.receber(RAIZ, "0", 1, Referencia("x"));
    EXPECT_EQ(cache.tamanho(), 69u) << "only the answered one could go";
    EXPECT_EQ(cache.achar(RAIZ, "0"), nullptr);
    // This note was never asked for, so its answer creates no entry, yet it still advances the
    // cache's clock from 1 to 2.
    cache.receber(RAIZ, "nenhum", 1, Referencia("x"));
    EXPECT_EQ(cache.tamanho(), 69u) << "pruning stops when all are pending";
    EXPECT_EQ(cache.relogio(), 2u) << "every answer counts the clock, dropped ones too";
}

// ---- The worker

// A query held until the test lets each one through; it records what it was asked, answers
// "texto de <nota>", and throws for a note named "lança.md".
class ConsultaPresa {
public:
    Consultor consultor() {
        // The query holds its own reference to the state, so a worker still inside it can outlive
        // this object.
        return [estado = estado_](const fs::path&, std::string_view rel) {
            std::unique_lock lock(estado->mutex);
            estado->pedidas.emplace_back(rel);
            estado->mudou.notify_all();
            // Waiting gives up the mutex, so the test can still read the list and add permits
            // while the query is held.
            estado->mudou.wait(lock, [&] { return estado->liberadas > 0; });
            // Each query uses up one permit. Permits add up, so a test may hand them out before
            // the queries start.
            --estado->liberadas;
            // Thrown after the permit is taken and the note recorded, so a failing query counts
            // like any other. The lock is released as the exception leaves.
            if (rel == "lança.md") throw std::runtime_error("falhou");
            return Referencia("texto de " + std::string(rel));
        };
    }
    void liberar(int n = 1) {
        std::lock_guard lock(estado_->mutex);
        estado_->liberadas += n;
        // Wakes every waiter, because the held queries and iniciadas share one condition variable
        // and a single wake-up could reach the wrong one.
        estado_->mudou.notify_all();
    }
    // Waits until `n` queries have started.
    bool iniciadas(std::size_t n) {
        std::unique_lock lock(estado_->mutex);
        return estado_->mudou.wait_for(lock, 10s, [&] { return estado_->pedidas.size() >= n; });
    }
    std::vector<std::string> pedidas() {
        std::lock_guard lock(estado_->mutex);
        // Returns a copy made under the mutex, as the worker may be adding to the list.
        return estado_->pedidas;
    }
    // Lets any query still held finish. Without this, a worker left on the latch would wait
    // forever and its thread would never end.
    ~ConsultaPresa() { liberar(1'000'000); }

private:
    struct Estado {
        std::mutex mutex;
        std::condition_variable mudou;
        std::vector<std::string> pedidas;
        int liberadas = 0;
    };
    std::shared_ptr<Estado> estado_ = std::make_shared<Estado>();
};

struct Servico {
    // Declared before the service, so it is destroyed after it: the service is dropped first, then
    // the latch opens for a query still running.
    ConsultaPresa presa;
    std::shared_ptr<std::atomic<int>> repinturas = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<Consulta> consulta;

    Servico() {
        // The callback captures the counter's shared pointer, not this struct, so the worker may
        // still call it after the struct is gone.
        auto iniciada = iniciar_consulta([r = repinturas] { ++*r; }, presa.consultor(),
                                         [] { return std::chrono::steady_clock::now(); });
        EXPECT_TRUE(iniciada);
        consulta = std::move(*iniciada);
    }
    const Referencia* esperar(std::string_view rel) {
        const Referencia* lida = nullptr;
        // The answer comes from another thread, so this polls ler until it shows up. After ten
        // seconds it records a failure and returns null.
        EXPECT_TRUE(eventually([&] { return (lida = consulta->ler(RAIZ, rel)) != nullptr; }));
        return lida;
    }
};

TEST(ConsultaWorker, RequestsQueuedWhileBusyRunOncePerNoteWithTheNewestVersion) {
    Servico s;
    s.consulta->pedir(RAIZ, "ocupa.md", 1, false);
    // Makes sure the worker has taken the first request and is held in it. Otherwise some of the
    // ten below could be served before the rest are queued.
    ASSERT_TRUE(s.presa.iniciadas(1));
    // At least one and not exactly one, since dropping a service does not wait for its worker and
    // one from an earlier test may still be ending.
    EXPECT_GE(std::ranges::count(thread_names(), "consulta-git"), 1);
    for (std::uint64_t versao = 1; versao <= 10; ++versao) {
        s.consulta->pedir(RAIZ, "a.md", versao, false);
    }
    // Two queries are expected and the third permit is spare: if the ten requests were not merged,
    // another query for a.md could run and show up in the list.
    s.presa.liberar(3);
    EXPECT_EQ(*s.esperar("a.md"), Referencia("texto de a.md"));
    // Only an answer to version 10, the last one asked, is recorded, so a count of 1 shows that
    // the single run carried the newest version.
    EXPECT_EQ(s.consulta->versao(RAIZ, "a.md"), 1u);
    EXPECT_EQ(s.presa.pedidas(), (std::vector<std::string>{"ocupa.md", "a.md"}));
    // Waits because the answer can be readable before the callback has run. The two are for
    // ocupa.md and a.md.
    EXPECT_TRUE(eventually([&] { return s.repinturas->load() == 2; })) << "one per answer";
}

TEST(ConsultaWorker, AQueryThatThrowsIsAnsweredAndTheNextOneServed) {
    Servico s;
    s.presa.liberar(2);
    s.consulta->pedir(RAIZ, "lança.md", 1, false);
    // The user sees a fixed reason and not the exception's own text. The next request shows that
    // the worker thread survived the throw.
    EXPECT_EQ(*s.esperar("lança.md"), Referencia(falha("consulta interrompida")));
    s.consulta->pedir(RAIZ, "a.md", 1, false);
    EXPECT_EQ(*s.esperar("a.md"), Referencia("texto de a.md"));
}

TEST(ConsultaWorker, ANewServiceAsksEveryNoteAgain) {
    auto servico = std::make_unique<Servico>();
    servico->presa.liberar(1);
    servico->consulta->pedir(RAIZ, "a.md", 1, false);
    ASSERT_TRUE(servico->esperar("a.md"));
    // The new service is built before the old one is destroyed, so for a moment both exist. The
    // null answer below shows that they share no cache.
    servico = std::make_unique<Servico>();
    EXPECT_EQ(servico->consulta->ler(RAIZ, "a.md"), nullptr);
    servico->presa.liberar(1);
    servico->consulta->pedir(RAIZ, "a.md", 1, false);
    EXPECT_EQ(*servico->esperar("a.md"), Referencia("texto de a.md"));
    // This is the new service's own list, so the note appears once although it was asked in both.
    EXPECT_EQ(servico->presa.pedidas(), std::vector<std::string>{"a.md"});
}

TEST(ConsultaWorker, DroppedWhileAQueryRunsTheWorkerEndsAfterIt) {
    ConsultaPresa presa;
    // Watches the worker from outside: it expires when the last copy of the repaint callback is
    // destroyed.
    std::weak_ptr<int> vivo;
    {
        auto guardado = std::make_shared<int>(0);
        vivo = guardado;
        auto iniciada = iniciar_consulta([guardado] {}, presa.consultor(),
                                         [] { return std::chrono::steady_clock::now(); });
        ASSERT_TRUE(iniciada);
        (*iniciada)->pedir(RAIZ, "a.md", 1, false);
        // The service must be dropped while the query is held. Without this wait the worker might
        // not have started it yet.
        ASSERT_TRUE(presa.iniciadas(1));
    }
    // The block has released the local pointer and the service, so only the worker can still hold
    // the callback. Getting here with the query held also shows that dropping the service does not
    // wait for it.
    EXPECT_FALSE(vivo.expired()) << "the query in hand goes on";
    presa.liberar();
    EXPECT_TRUE(eventually([&] { return vivo.expired(); })) << "its answer finds nobody: it ends";
}

}  // namespace
}  // namespace alteracoes
