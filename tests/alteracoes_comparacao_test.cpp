// The line comparison: the marks and removal points of pairs of texts (one table), the search
// against a plain dynamic-programming reference on random pairs, and the worker that computes
// only the newest job.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "alteracoes_comparacao.h"
#include "alteracoes_printing.h"
#include "child_processes.h"

namespace alteracoes {

namespace {

using namespace std::chrono_literals;
constexpr auto A = Marca::Adicionada;
constexpr auto M = Marca::Modificada;
// Typed as an optional because it stands for a line without a mark; the two marks above convert to
// the same optional type inside a `Diff`.
constexpr std::optional<Marca> _ = std::nullopt;

// Gives `n` different lines, each ended by a line feed: `numeradas(2, "b")` is "b0\nb1\n". Two
// calls with different letter prefixes share no line.
std::string numeradas(std::size_t n, std::string_view prefixo) {
    std::string texto;
    for (std::size_t i = 0; i < n; ++i) texto += std::string(prefixo) + std::to_string(i) + "\n";
    return texto;
}

TEST(Comparar, MarksAndRemovalPointsOfEachPair) {
    struct Caso {
        std::string nome;
        std::string base;
        std::string atual;
        Diff esperado;
    };
    const Caso casos[] = {
        {"iguais", "a\nb\n", "a\nb\n", {{_, _}, {}, false}},
        {"vazios", "", "", {{}, {}, false}},
        {"a última linha removida", "a\nb\n", "a\n", {{_}, {{2, 1}}, false}},
        {"uma linha mudada", "a\nb\nc\n", "a\nB\nc\n", {{_, M, _}, {}, false}},
        {"duas por três", "a\nb\nc\nz\n", "a\nB\nC\nD\nz\n", {{_, M, M, A, _}, {}, false}},
        {"três por duas", "a\nb\nc\nd\nz\n", "a\nB\nC\nz\n", {{_, M, M, _}, {{4, 1}}, false}},
        {"removidas no início", "a\nb\nc\n", "c\n", {{_}, {{1, 2}}, false}},
        {"só a marca de ordem",
         "a\nb\n",
         "\xEF\xBB\xBF"
         "a\nb\n",
         {{_, _}, {}, false}},
        {"só CRLF", "a\r\nb\r\n", "a\nb\n", {{_, _}, {}, false}},
        {"CR sozinho fica", "a\rb\n", "a\nb\n", {{M, A}, {}, false}},
        {"a quebra do fim", "a\nb", "a\nb\n", {{_, M}, {}, false}},
        {"base vazia", "", "a\nb\nc", {{A, A, A}, {}, false}},
        {"atual vazio", "a\nb\nc\n", "", {{}, {{1, 3}}, false}},
        {"uma quebra contra nada", "", "\n", {{A}, {}, false}},
        // Of two scripts as short, the one that removes first: line 2 is added and the
        // reference's first line is removed before line 1.
        {"troca", "a\nb\n", "b\na\n", {{_, A}, {{1, 1}}, false}},
        {"inserida no meio", "a\nc\n", "a\nb\nc\n", {{_, A, _}, {}, false}},
        {"repetidas", "x\nx\nx\n", "x\nx\n", {{_, _}, {{3, 1}}, false}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(comparar(caso.base, caso.atual), caso.esperado);
    }
}

TEST(Comparar, PastTheLimitsTheComparisonIsCoarse) {
    // 150,001 line feeds in each: over 300,000 together.
    const std::string grande = numeradas(150'001, "l");
    std::string outra = grande;
    // Turns the first line "l0" into "lX". An exact comparison would mark that line alone, so
    // marks on every line show that the coarse path was taken.
    outra[1] = 'X';
    const Diff grosseira = comparar(grande, outra);
    EXPECT_TRUE(grosseira.aproximado);
    EXPECT_EQ(grosseira.marcas.size(), 150'001u);
    EXPECT_TRUE(std::ranges::all_of(grosseira.marcas, [](auto m) { return m == M; }))
        << "every current line marked, nothing set aside";
    EXPECT_TRUE(grosseira.remocoes.empty());
    // Sits exactly on the limit, which shows that the limit itself is still allowed.
    EXPECT_FALSE(comparar(numeradas(150'000, "l"), numeradas(150'000, "l")).aproximado)
        << "300,000 line feeds are still compared exactly";

    // 2,000 lines each with only the first and last in common: the search gives up at d = 1,000.
    const std::string base = "primeira\n" + numeradas(1'998, "b") + "última\n";
    // The middles share nothing, so an exact script would need 1,998 removals and 1,998
    // insertions, far past the point of giving up.
    const std::string atual = "primeira\n" + numeradas(1'998, "a") + "última\n";
    const Diff desistiu = comparar(base, atual);
    EXPECT_TRUE(desistiu.aproximado);
    // Stops the test on a wrong size, since `front`, `back` and the iterator arithmetic below need
    // a filled vector.
    ASSERT_EQ(desistiu.marcas.size(), 2'000u);
    // Unlike past the line-feed limit, the common first and last lines are set aside before the
    // search gives up, so they stay unmarked; only the middle becomes coarse.
    EXPECT_EQ(desistiu.marcas.front(), _);
    EXPECT_EQ(desistiu.marcas.back(), _);
    EXPECT_TRUE(std::all_of(desistiu.marcas.begin() + 1, desistiu.marcas.end() - 1,
                            [](auto m) { return m == M; }));
    // 1,000 changes in the middle are still found exactly.
    const std::string quinhentas = "primeira\n" + numeradas(500, "a") + "última\n";
    // 500 removals and 500 insertions make exactly 1,000 changes, the largest number the search
    // still accepts.
    EXPECT_FALSE(comparar("primeira\n" + numeradas(500, "b") + "última\n", quinhentas).aproximado);
}

TEST(Comparar, TheCoarseScriptAndItsMarks) {
    // The coarse script removes the whole reference and then inserts the whole current text,
    // without looking at a single line.
    EXPECT_EQ(simples(2, 1), (std::vector<Op>{Op::Removida, Op::Removida, Op::Inserida}));
    // Two removals pair with two of the three insertions as modified and the third insertion is
    // added, although "a" and "b" are the same in both texts.
    EXPECT_EQ(comparar_simples("a\nb\n", "a\nb\nc"), (Diff{{M, M, A}, {}, true}));
    EXPECT_EQ(comparar_simples("a\nb\nc\n", "a\n"), (Diff{{M}, {{2, 2}}, true}));
    // A run of changes in any order counts its removals and insertions alike.
    const std::vector<Op> mistura{Op::Inserida, Op::Removida, Op::Inserida,
                                  Op::Igual,    Op::Removida, Op::Removida};
    EXPECT_EQ(classificar(mistura, 3, false), (Diff{{M, A, _}, {{4, 2}}, false}));
    // Marks past the current lines are not given.
    EXPECT_EQ(classificar(simples(0, 3), 2, false), (Diff{{A, A}, {}, false}));
}

TEST(Comparar, LinesAndTheirIds) {
    EXPECT_EQ(contar_linhas(""), 0u);
    EXPECT_EQ(contar_linhas("\n"), 1u);
    EXPECT_EQ(contar_linhas("a\nb"), 2u);
    // The flag tells whether a line feed ended the line. An empty line between two line feeds is
    // kept, and only the last line can lack its ending.
    EXPECT_EQ(linhas("a\n\nb"), (std::vector<Linha>{{"a", true}, {"", true}, {"b", false}}));
    const std::vector<Linha> base{{"x", true}, {"y", true}, {"x", false}};
    const std::vector<Linha> atual{{"y", true}, {"z", true}, {"x", true}};
    // Ids are handed out by first appearance, the reference first: "x" is 0, "y" is 1 and the
    // unended "x" is 2. The current text reuses 1 and 0 for the lines it shares, and its new "z"
    // gets 3.
    const Ids feitos = ids(base, atual);
    EXPECT_EQ(feitos.base, (std::vector<std::uint32_t>{0, 1, 2}))
        << "a last line without its line feed is another line";
    EXPECT_EQ(feitos.atual, (std::vector<std::uint32_t>{1, 3, 0}));
}

// ---- The search against a plain reference

// The fewest removals and insertions that turn `a` into `b`.
std::size_t distancia(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    // `lcs[i][j]` is the length of the longest common subsequence of `a` from `i` on and `b` from
    // `j` on. The extra row and column stay zero and stand for an empty rest.
    std::vector<std::vector<std::size_t>> lcs(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // Runs backwards because each cell needs those after it. The test happens before the
    // decrement, so the unsigned index stops at zero without wrapping into the loop.
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            lcs[i][j] =
                a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        }
    }
    // Each kept element saves one removal and one insertion. For {1, 2} and {1, 3} one element is
    // common: 2 + 2 - 2 * 1 = 2 changes.
    return a.size() + b.size() - 2 * lcs[0][0];
}

std::vector<std::uint32_t> aplicar(const std::vector<Op>& script,
                                   const std::vector<std::uint32_t>& a,
                                   const std::vector<std::uint32_t>& b) {
    // Replays the script over `a` to rebuild `b`. The indices are not checked, so the script must
    // not run past either sequence; elements of `a` left unread at the end go unnoticed here.
    std::vector<std::uint32_t> feito;
    std::size_t i = 0;
    std::size_t j = 0;
    for (const Op op : script) {
        // Copies from `a` and not from `b`, so a pair wrongly called equal shows up as a
        // difference in the result.
        if (op == Op::Igual) feito.push_back(a[i++]), ++j;
        if (op == Op::Removida) ++i;
        if (op == Op::Inserida) feito.push_back(b[j++]);
    }
    return feito;
}

TEST(Myers, OnRandomPairsTheScriptIsValidAndAsShortAsThePlainReference) {
    // A fixed seed makes every run repeat the same rounds, so a failing pair can be met again.
    std::mt19937 aleatorio(73);
    for (int rodada = 0; rodada < 3'000; ++rodada) {
        std::uniform_int_distribution<std::size_t> tamanho(0, 12);
        // Even rounds draw from three symbols and odd ones from seven. The fewer the symbols, the
        // more repeats, and so the more alignments of equal length for the search to choose from.
        std::uniform_int_distribution<std::uint32_t> simbolo(0, rodada % 2 == 0 ? 2 : 6);
        std::vector<std::uint32_t> a(tamanho(aleatorio));
        std::vector<std::uint32_t> b(tamanho(aleatorio));
        for (auto& x : a) x = simbolo(aleatorio);
        for (auto& x : b) x = simbolo(aleatorio);
        SCOPED_TRACE(::testing::PrintToString(a) + " -> " + ::testing::PrintToString(b));
        const auto script = myers(a, b);
        ASSERT_TRUE(script) << "small pairs never reach the limits";
        EXPECT_TRUE(script_valido(*script, a, b));
        EXPECT_EQ(aplicar(*script, a, b), b);
        // Only the number of changes is compared with the reference, because a pair can have
        // several shortest scripts.
        EXPECT_EQ(static_cast<std::size_t>(
                      std::ranges::count_if(*script, [](Op op) { return op != Op::Igual; })),
                  distancia(a, b));
    }
}

TEST(Myers, AScriptThatDoesNotFitItsTextsFailsTheCheck) {
    const std::vector<std::uint32_t> a{1, 2};
    const std::vector<std::uint32_t> b{1, 3};
    // Replacing 2 by 3 is a removal followed by an insertion, and it reads both sequences to their
    // end. Each script below breaks one condition.
    EXPECT_TRUE(script_valido(std::vector{Op::Igual, Op::Removida, Op::Inserida}, a, b));
    EXPECT_FALSE(script_valido(std::vector{Op::Igual, Op::Igual}, a, b)) << "2 is not 3";
    EXPECT_FALSE(script_valido(std::vector{Op::Igual, Op::Removida}, a, b)) << "b not ended";
    EXPECT_FALSE(script_valido(std::vector{Op::Removida, Op::Removida, Op::Removida}, a, b));
}

// The comparison as first described: every line of both texts interned, the common start and
// end found on the lines alone.
Diff por_linhas(std::string base, std::string atual) {
    // Both texts were taken by value, so they can be normalised in place.
    for (std::string* texto : {&base, &atual}) {
        if (texto->starts_with("\xEF\xBB\xBF")) texto->erase(0, 3);
        // One pass: "\r\r\n" keeps its first "\r".
        std::string sem_crlf;
        for (std::size_t at = 0; at < texto->size(); ++at) {
            // `compare` gives zero on a match, so this skips the "\r" of a CRLF and lets the next
            // round copy its "\n". Because the result is never scanned again, a "\r" that comes to
            // stand before that "\n" survives.
            if (!texto->compare(at, 2, "\r\n")) continue;
            sem_crlf += (*texto)[at];
        }
        *texto = std::move(sem_crlf);
    }
    const std::vector<Linha> a = linhas(base);
    const std::vector<Linha> b = linhas(atual);
    const std::size_t menor = std::min(a.size(), b.size());
    std::size_t p = 0;
    while (p < menor && a[p] == b[p]) ++p;
    // Bounded by what the common start left over, so that no line is counted twice. For three "x"
    // lines against two, the start takes both and nothing is left for the end.
    std::size_t s = 0;
    while (s < menor - p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
    // Numbered over the whole texts, so equal lines get equal numbers on both sides; the middles
    // are cut from these numbers afterwards.
    const Ids todos = ids(a, b);
    const std::vector<std::uint32_t> meio_a(todos.base.begin() + p, todos.base.end() - s);
    const std::vector<std::uint32_t> meio_b(todos.atual.begin() + p, todos.atual.end() - s);
    const auto achado = myers(meio_a, meio_b);
    std::vector<Op> script(p, Op::Igual);
    // When the search gives up, only the middle falls back to the coarse script; the common start
    // and end stay equal around it.
    const std::vector<Op> meio = achado ? *achado : simples(meio_a.size(), meio_b.size());
    script.insert(script.end(), meio.begin(), meio.end());
    script.insert(script.end(), s, Op::Igual);
    return classificar(script, b.size(), !achado);
}

// The common start and end are set aside on the bytes first; the marks are those of the lines.
TEST(Comparar, OnRandomPairsTheMarksAreThoseOfTheLines) {
    std::mt19937 aleatorio(74);
    // Chosen to trip a comparison by bytes: "a", "ab" and "ba" share beginnings or endings inside
    // a line, and "a\r" yields a lone "\r" or, before a CRLF, "\r\r\n".
    const std::vector<std::string> pedacos{"", "a", "b", "ab", "a\r", "ba"};
    const auto texto = [&] {
        std::string feito = aleatorio() % 5 == 0 ? "\xEF\xBB\xBF" : "";
        const bool crlf = aleatorio() % 4 == 0;
        const std::size_t n = aleatorio() % 9;
        for (std::size_t i = 0; i < n; ++i) {
            feito += pedacos[aleatorio() % pedacos.size()];
            // The last line gets its break only half of the time, so texts with and without a
            // final line feed both occur.
            if (i + 1 < n || aleatorio() % 2 == 0) feito += crlf ? "\r\n" : "\n";
        }
        return feito;
    };
    const auto editar = [&](std::string feito) {
        for (std::size_t edicoes = aleatorio() % 3; edicoes > 0; --edicoes) {
            // May equal the size, which means appending: the branch below then inserts, as there
            // is nothing to erase there. An erasure that reaches past the end is cut to the text
            // by `std::string`.
            const std::size_t em = feito.empty() ? 0 : aleatorio() % (feito.size() + 1);
            if (aleatorio() % 2 == 0 && em < feito.size()) {
                feito.erase(em, 1 + aleatorio() % 3);
            } else {
                feito.insert(em, pedacos[aleatorio() % pedacos.size()] + "\n");
            }
        }
        return feito;
    };
    for (int rodada = 0; rodada < 5'000; ++rodada) {
        const std::string base = texto();
        // One round in three compares two unrelated texts; the others apply at most two small
        // edits, which leaves long common starts and ends to set aside.
        const std::string atual = rodada % 3 == 0 ? texto() : editar(base);
        SCOPED_TRACE(::testing::PrintToString(base) + " -> " + ::testing::PrintToString(atual));
        ASSERT_EQ(comparar(base, atual), por_linhas(base, atual));
    }
}

// ---- The worker

// A comparison held until the test lets it through; it records each pair it compared and
// throws for a current text "lança".
class ComparacaoPresa {
public:
    Comparacoes comparacoes() {
        // The function holds its own share of the state, so a worker still running can use it
        // after this object is gone.
        return [estado = estado_](std::string_view base, std::string_view atual) {
            std::unique_lock lock(estado->mutex);
            // Recorded before the wait, so `iniciadas` can see a job that has begun but is still
            // held.
            estado->feitas.emplace_back(atual);
            estado->mudou.notify_all();
            estado->mudou.wait(lock, [&] { return estado->liberadas > 0; });
            // Spent before the throw, so a failing comparison uses up one permit like any other.
            --estado->liberadas;
            if (atual == "lança") throw std::runtime_error("falhou");
            return comparar(base, atual);
        };
    }
    void liberar(int n) {
        std::lock_guard lock(estado_->mutex);
        // Permits add up and may be given before a job starts; that job then passes without
        // stopping.
        estado_->liberadas += n;
        estado_->mudou.notify_all();
    }
    bool iniciadas(std::size_t n) {
        std::unique_lock lock(estado_->mutex);
        // Gives up after ten seconds and returns false, so a worker that never starts fails the
        // test instead of hanging it.
        return estado_->mudou.wait_for(lock, 10s, [&] { return estado_->feitas.size() >= n; });
    }
    std::vector<std::string> feitas() {
        std::lock_guard lock(estado_->mutex);
        return estado_->feitas;
    }
    // Lets a comparison still waiting finish, so that a test which ends early leaves no worker
    // blocked for good.
    ~ComparacaoPresa() { liberar(1'000'000); }

private:
    struct Estado {
        std::mutex mutex;
        std::condition_variable mudou;
        std::vector<std::string> feitas;
        int liberadas = 0;
    };
    std::shared_ptr<Estado> estado_ = std::make_shared<Estado>();
};

Texto texto(std::string t) {
    return std::make_shared<const std::string>(std::move(t));
}

IdTrabalho id(std::uint64_t versao) {
    return {"a.md", versao, 7};
}

template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    // One last look after the deadline, in case the condition came true during the final sleep.
    return done();
}

struct Servico {
    // Declared first and so destroyed last: the comparador is dropped before the held comparisons
    // are released.
    ComparacaoPresa presa;
    // Shared with the callback, which may still run on the worker after this object has gone.
    std::shared_ptr<std::atomic<int>> repinturas = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<Comparador> comparador;
    Servico() {
        auto iniciado = iniciar_comparador([r = repinturas] { ++*r; }, presa.comparacoes());
        // An `ASSERT_` macro returns from its function and cannot be used in a constructor, so a
        // failed start is only recorded here.
        EXPECT_TRUE(iniciado);
        comparador = std::move(*iniciado);
    }
    // The newest result once `n` have been sent in all.
    std::optional<Comparacao> apos(int n) {
        EXPECT_TRUE(eventually([&] { return repinturas->load() >= n; }));
        return comparador->ler();
    }
};

TEST(ComparadorWorker, OfFiftyJobsQueuedWhileBusyOnlyTheLastIsCompared) {
    Servico s;
    ASSERT_TRUE(s.comparador->pedir(id(0), texto("a\n"), texto("ocupa")));
    // The later jobs must find the worker busy. Without this wait the first job might still be
    // queued and be replaced by a newer one, and "ocupa" would never be compared.
    ASSERT_TRUE(s.presa.iniciadas(1));
    // Linux keeps 15 bytes of a thread's name.
    EXPECT_GE(std::ranges::count(thread_names(), "comparacao-alte"), 1);
    for (std::uint64_t versao = 1; versao <= 50; ++versao) {
        ASSERT_TRUE(s.comparador->pedir(id(versao), texto("a\n"), texto(std::to_string(versao))));
    }
    // One permit for the job in hand and one for the single job expected after it.
    s.presa.liberar(2);
    // Both results wait: the newest is read, the older dropped with it.
    const std::optional<Comparacao> lida = s.apos(2);
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->id, id(50));
    EXPECT_EQ(*lida->diff, (Diff{{M}, {}, false}));
    EXPECT_EQ(s.comparador->ler(), std::nullopt);
    // Records every comparison begun, so the 49 jobs in between were dropped before any work was
    // done on them.
    EXPECT_EQ(s.presa.feitas(), (std::vector<std::string>{"ocupa", "50"}));
}

TEST(ComparadorWorker, AComparisonThatThrowsSendsTheCoarseOneAndTheWorkerGoesOn) {
    Servico s;
    s.presa.liberar(2);
    ASSERT_TRUE(s.comparador->pedir(id(1), texto("a\n"), texto("lança")));
    const auto grosseira = s.apos(1);
    ASSERT_TRUE(grosseira);
    // One line against one is modified in an exact comparison as well; the last field alone tells
    // that the coarse result was sent.
    EXPECT_EQ(*grosseira->diff, (Diff{{M}, {}, true}));
    // Goes to the same worker, which shows that the exception did not end its thread.
    ASSERT_TRUE(s.comparador->pedir(id(2), texto("a\n"), texto("a\n")));
    const auto exata = s.apos(2);
    ASSERT_TRUE(exata);
    EXPECT_EQ(exata->id, id(2));
    EXPECT_EQ(*exata->diff, (Diff{{std::nullopt}, {}, false}));
}

TEST(ComparadorWorker, DroppedTheWorkerEndsAfterTheJobInHand) {
    ComparacaoPresa presa;
    // Watches the worker's life from outside: the callback owns the only lasting share of
    // `guardado`, so the pointer expires once the worker has let go of its callback.
    std::weak_ptr<int> vivo;
    {
        auto guardado = std::make_shared<int>(0);
        vivo = guardado;
        auto iniciado = iniciar_comparador([guardado] {}, presa.comparacoes());
        ASSERT_TRUE(iniciado);
        ASSERT_TRUE((*iniciado)->pedir(id(1), texto(""), texto("x")));
        // The job has to be in hand before the comparador is dropped at the end of this block;
        // otherwise the worker might end without ever taking it.
        ASSERT_TRUE(presa.iniciadas(1));
    }
    EXPECT_FALSE(vivo.expired()) << "the job in hand goes on";
    presa.liberar(1);
    EXPECT_TRUE(eventually([&] { return vivo.expired(); }));
}

TEST(ComparadorWorker, AJobForAWorkerThatIsGoneIsRefused) {
    // Builds the comparador over bare channels with no thread behind them; the test holds the
    // worker's ends and decides when the worker is gone.
    auto [trabalhos, recebidos] = platform::make_channel<Trabalho>();
    auto [resultados, recebidas] = platform::make_channel<Comparacao>();
    auto comparador = comparador_sobre(std::move(trabalhos), std::move(recebidas));
    // Accepted although nobody reads it: a request succeeds as long as the receiving end exists.
    EXPECT_TRUE(comparador->pedir(id(1), texto(""), texto("")));
    { auto gone = std::move(recebidos); }
    EXPECT_FALSE(comparador->pedir(id(2), texto(""), texto("")));
    // No result was ever sent, so reading gives nothing and does not wait.
    EXPECT_EQ(comparador->ler(), std::nullopt);
}

}  // namespace
}  // namespace alteracoes
