// The line comparison and its worker "comparacao-alteracoes".
//
// Index:
//   [SECTION] Lines
//   [SECTION] Search
//   [SECTION] Marks
//   [SECTION] Comparison
//   [SECTION] Worker
#include "alteracoes_comparacao.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/channel.h"
#include "platform/error_text.h"

namespace alteracoes {

// [SECTION] Lines

namespace {

// Eight bytes at a time: a note of 4 MiB is counted more than once per comparison.
std::size_t quebras(std::string_view texto) {
    constexpr std::uint64_t UNS = 0x0101010101010101;
    constexpr std::uint64_t ALTOS = 0x8080808080808080;
    constexpr std::uint64_t BAIXOS = 0x7F7F7F7F7F7F7F7F;
    std::size_t total = 0;
    std::size_t i = 0;
    for (; i + 8 <= texto.size(); i += 8) {
        std::uint64_t palavra;
        std::memcpy(&palavra, texto.data() + i, sizeof palavra);
        const std::uint64_t x = palavra ^ (UNS * '\n');  // a zero byte where a line feed was
        const std::uint64_t nao_zeros = (((x & BAIXOS) + BAIXOS) | x) & ALTOS;
        // One bit a line feed at the bottom of its byte; the multiplication adds the bytes up
        // in the top one (a call to popcount where the processor's instruction is not assumed).
        total += static_cast<std::size_t>((((~nao_zeros & ALTOS) >> 7) * UNS) >> 56);
    }
    for (; i < texto.size(); ++i) total += texto[i] == '\n' ? 1 : 0;
    return total;
}

}  // namespace

std::size_t contar_linhas(std::string_view texto) {
    return quebras(texto) + (!texto.empty() && texto.back() != '\n' ? 1 : 0);
}

std::vector<Linha> linhas(std::string_view texto) {
    std::vector<Linha> achadas;
    achadas.reserve(contar_linhas(texto));
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        const void* quebra = std::memchr(texto.data() + inicio, '\n', texto.size() - inicio);
        if (!quebra) {
            achadas.push_back({texto.substr(inicio), false});
            break;
        }
        const auto fim = static_cast<std::size_t>(static_cast<const char*>(quebra) - texto.data());
        achadas.push_back({texto.substr(inicio, fim - inicio), true});
        inicio = fim + 1;
    }
    return achadas;
}

namespace {

struct HashDaLinha {
    std::size_t operator()(const Linha& linha) const {
        return std::hash<std::string_view>{}(linha.texto) ^ static_cast<std::size_t>(linha.quebra);
    }
};

}  // namespace

Ids ids(std::span<const Linha> base, std::span<const Linha> atual) {
    std::unordered_map<Linha, std::uint32_t, HashDaLinha> vistos;
    vistos.reserve(base.size() + atual.size());
    const auto numerar = [&vistos](std::span<const Linha> texto) {
        std::vector<std::uint32_t> numeros;
        numeros.reserve(texto.size());
        for (const Linha& linha : texto) {
            numeros.push_back(
                vistos.try_emplace(linha, static_cast<std::uint32_t>(vistos.size())).first->second);
        }
        return numeros;
    };
    Ids feitos;
    feitos.base = numerar(base);
    feitos.atual = numerar(atual);
    return feitos;
}

// [SECTION] Search

namespace {

// The furthest x reached on each diagonal k = x − y, for k in −(n + m + 1) .. n + m + 1.
class Diagonais {
public:
    explicit Diagonais(std::int64_t limite)
        : deslocamento_(limite), v_(static_cast<std::size_t>(2 * limite + 1), 0) {}
    std::int64_t& operator[](std::int64_t k) {
        return v_[static_cast<std::size_t>(k + deslocamento_)];
    }

private:
    std::int64_t deslocamento_;
    std::vector<std::int64_t> v_;
};

// The diagonals after each pass d, for k in −d .. d, kept one after the other: pass d starts
// at d², the sum of the lengths before it.
class Fotos {
public:
    void guardar(Diagonais& v, std::int64_t d) {
        for (std::int64_t k = -d; k <= d; k += 1) valores_.push_back(v[k]);
    }
    bool tem(std::int64_t d) const {
        return static_cast<std::size_t>((d + 1) * (d + 1)) <= valores_.size();
    }
    std::int64_t em(std::int64_t d, std::int64_t k) const {
        return valores_[static_cast<std::size_t>(d * d + k + d)];
    }

private:
    std::vector<std::int64_t> valores_;
};

bool desce(std::int64_t k, std::int64_t d, auto&& valor) {
    return k == -d || (k != d && valor(k - 1) < valor(k + 1));
}

// Walks back from (n, m) at distance `d` over the passes' diagonals; none when a diagonal leaves
// its pass's range or a pass is missing.
std::optional<std::vector<Op>> refazer(const Fotos& fotos, std::int64_t d, std::int64_t x,
                                       std::int64_t y) {
    std::vector<Op> invertido;
    for (; d > 0; --d) {
        if (!fotos.tem(d - 1)) return std::nullopt;
        const std::int64_t k = x - y;
        const auto anterior = [&](std::int64_t j) { return fotos.em(d - 1, j); };
        const bool desceu = desce(k, d, anterior);
        const std::int64_t k_anterior = desceu ? k + 1 : k - 1;
        if (k_anterior < -(d - 1) || k_anterior > d - 1) return std::nullopt;
        const std::int64_t x_anterior = anterior(k_anterior);
        const std::int64_t y_anterior = x_anterior - k_anterior;
        const std::int64_t inicio_da_cobra = desceu ? x_anterior : x_anterior + 1;
        for (std::int64_t i = inicio_da_cobra; i < x; ++i) invertido.push_back(Op::Igual);
        invertido.push_back(desceu ? Op::Inserida : Op::Removida);
        x = x_anterior;
        y = y_anterior;
    }
    for (std::int64_t i = 0; i < x; ++i) invertido.push_back(Op::Igual);
    std::ranges::reverse(invertido);
    return invertido;
}

}  // namespace

std::optional<std::vector<Op>> myers(std::span<const std::uint32_t> a,
                                     std::span<const std::uint32_t> b) {
    const auto n = static_cast<std::int64_t>(a.size());
    const auto m = static_cast<std::int64_t>(b.size());
    Diagonais v(n + m + 1);
    Fotos fotos;
    std::uint64_t passos = 0;
    for (std::int64_t d = 0; d <= n + m; ++d) {
        for (std::int64_t k = -d; k <= d; k += 2) {
            if (++passos > MAX_PASSOS) return std::nullopt;
            std::int64_t x =
                desce(k, d, [&](std::int64_t j) { return v[j]; }) ? v[k + 1] : v[k - 1] + 1;
            std::int64_t y = x - k;
            while (x < n && y < m &&
                   a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) {
                ++x;
                ++y;
                ++passos;
            }
            v[k] = x;
            if (x >= n && y >= m) {
                if (passos > MAX_PASSOS) return std::nullopt;
                return refazer(fotos, d, x, y);
            }
        }
        if (passos > MAX_PASSOS || d == MAX_DISTANCIA) return std::nullopt;
        fotos.guardar(v, d);
    }
    return std::nullopt;
}

bool script_valido(std::span<const Op> script, std::span<const std::uint32_t> a,
                   std::span<const std::uint32_t> b) {
    std::size_t i = 0;
    std::size_t j = 0;
    for (const Op op : script) {
        switch (op) {
            case Op::Igual:
                if (i >= a.size() || j >= b.size() || a[i] != b[j]) return false;
                ++i;
                ++j;
                break;
            case Op::Removida:
                if (i >= a.size()) return false;
                ++i;
                break;
            case Op::Inserida:
                if (j >= b.size()) return false;
                ++j;
                break;
        }
    }
    return i == a.size() && j == b.size();
}

// [SECTION] Marks

std::vector<Op> simples(std::size_t n, std::size_t m) {
    std::vector<Op> script(n, Op::Removida);
    script.insert(script.end(), m, Op::Inserida);
    return script;
}

Diff classificar(std::span<const Op> script, std::size_t atuais, bool aproximado) {
    Diff diff;
    diff.marcas.assign(atuais, std::nullopt);
    diff.aproximado = aproximado;
    std::size_t j = 0;
    for (std::size_t i = 0; i < script.size();) {
        if (script[i] == Op::Igual) {
            ++j;
            ++i;
            continue;
        }
        std::size_t removidas = 0;
        std::size_t inseridas = 0;
        for (; i < script.size() && script[i] != Op::Igual; ++i) {
            (script[i] == Op::Removida ? removidas : inseridas) += 1;
        }
        const std::size_t modificadas = std::min(removidas, inseridas);
        for (std::size_t t = 0; t < inseridas && j + t < atuais; ++t) {
            diff.marcas[j + t] = t < modificadas ? Marca::Modificada : Marca::Adicionada;
        }
        if (removidas > inseridas)
            diff.remocoes.push_back({j + inseridas + 1, removidas - inseridas});
        j += inseridas;
    }
    return diff;
}

// [SECTION] Comparison

Diff comparar_simples(std::string_view base, std::string_view atual) {
    const std::size_t atuais = contar_linhas(atual);
    return classificar(simples(contar_linhas(base), atuais), atuais, true);
}

namespace {

// A text without its byte-order mark and with CRLF line ends as LF; copied only when changed.
class Preparado {
public:
    explicit Preparado(std::string_view texto) {
        if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);
        texto_ = texto;
        if (texto.find("\r\n") == std::string_view::npos) return;
        proprio_.reserve(texto.size());
        for (std::size_t i = 0; i < texto.size(); ++i) {
            if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') continue;
            proprio_ += texto[i];
        }
        texto_ = proprio_;
    }
    Preparado(const Preparado&) = delete;
    Preparado& operator=(const Preparado&) = delete;
    std::string_view texto() const { return texto_; }

private:
    std::string proprio_;
    std::string_view texto_;
};

}  // namespace

namespace {

constexpr std::size_t BLOCO = 256;

std::size_t prefixo_comum(std::string_view a, std::string_view b) {
    const std::size_t menor = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i + BLOCO <= menor && std::memcmp(a.data() + i, b.data() + i, BLOCO) == 0) i += BLOCO;
    while (i < menor && a[i] == b[i]) ++i;
    return i;
}

std::size_t sufixo_comum(std::string_view a, std::string_view b) {
    const std::size_t menor = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i + BLOCO <= menor && std::memcmp(a.data() + a.size() - i - BLOCO,
                                             b.data() + b.size() - i - BLOCO, BLOCO) == 0) {
        i += BLOCO;
    }
    while (i < menor && a[a.size() - 1 - i] == b[b.size() - 1 - i]) ++i;
    return i;
}

// The two texts cut at line boundaries into a common start of `inicio` whole lines, the two
// middles, and a common end of `fim` whole lines: only lines known to be equal are cut away, so
// the lines of the middles, compared as lines, finish the job.
struct Cortes {
    std::size_t inicio = 0;
    std::size_t fim = 0;
    std::size_t quebras_do_fim = 0;
    std::string_view meio_base;
    std::string_view meio_atual;
};

Cortes cortar(std::string_view base, std::string_view atual) {
    Cortes cortes;
    // A line wholly inside the common bytes, its line feed too, is the same line in both.
    const std::size_t comum = prefixo_comum(base, atual);
    const std::size_t ultima_quebra =
        comum == 0 ? std::string_view::npos : base.rfind('\n', comum - 1);
    const std::size_t depois = ultima_quebra == std::string_view::npos ? 0 : ultima_quebra + 1;
    cortes.inicio = quebras(base.substr(0, depois));
    base.remove_prefix(depois);
    atual.remove_prefix(depois);
    // From the end, whole lines begin after a line feed that both hold at the same distance.
    const std::size_t final = sufixo_comum(base, atual);
    const std::size_t quebra = base.find('\n', base.size() - final);
    const std::size_t corte = quebra == std::string_view::npos ? base.size() : quebra + 1;
    const std::string_view fim = base.substr(corte);
    cortes.fim = contar_linhas(fim);
    cortes.quebras_do_fim = quebras(fim);
    cortes.meio_base = base.substr(0, corte);
    cortes.meio_atual = atual.substr(0, atual.size() - fim.size());
    return cortes;
}

}  // namespace

Diff comparar(std::string_view base_original, std::string_view atual_original) {
    const Preparado base(base_original);
    const Preparado atual(atual_original);
    const Cortes cortes = cortar(base.texto(), atual.texto());
    const std::size_t todas_as_quebras = 2 * (cortes.inicio + cortes.quebras_do_fim) +
                                         quebras(cortes.meio_base) + quebras(cortes.meio_atual);
    if (todas_as_quebras > MAX_QUEBRAS) return comparar_simples(base.texto(), atual.texto());
    const std::vector<Linha> de_base = linhas(cortes.meio_base);
    const std::vector<Linha> de_atual = linhas(cortes.meio_atual);

    // Lines are equal exactly when their ids are, so the rest of the common start and end is
    // set aside on the lines themselves and only the middle is interned.
    const std::size_t menor = std::min(de_base.size(), de_atual.size());
    std::size_t p = 0;
    while (p < menor && de_base[p] == de_atual[p]) ++p;
    std::size_t s = 0;
    while (s < menor - p && de_base[de_base.size() - 1 - s] == de_atual[de_atual.size() - 1 - s]) {
        ++s;
    }
    const std::span<const Linha> meio_base(de_base.data() + p, de_base.size() - p - s);
    const std::span<const Linha> meio_atual(de_atual.data() + p, de_atual.size() - p - s);
    const Ids meio = ids(meio_base, meio_atual);

    std::optional<std::vector<Op>> achado = myers(meio.base, meio.atual);
    if (achado && !script_valido(*achado, meio.base, meio.atual)) achado.reset();
    const bool aproximado = !achado;
    const std::vector<Op> do_meio =
        achado ? std::move(*achado) : simples(meio.base.size(), meio.atual.size());

    const std::size_t antes = cortes.inicio + p;
    const std::size_t depois = s + cortes.fim;
    std::vector<Op> script;
    script.reserve(antes + do_meio.size() + depois);
    script.insert(script.end(), antes, Op::Igual);
    script.insert(script.end(), do_meio.begin(), do_meio.end());
    script.insert(script.end(), depois, Op::Igual);
    return classificar(script, cortes.inicio + de_atual.size() + cortes.fim, aproximado);
}

// [SECTION] Worker

namespace {

Diff comparar_protegido(const Comparacoes& comparacoes, const Trabalho& trabalho) {
    try {
        return comparacoes(*trabalho.base, *trabalho.atual);
    } catch (...) {
        return comparar_simples(*trabalho.base, *trabalho.atual);
    }
}

// Waits for a job, keeps only the newest of those already waiting, compares and answers. Ends
// when the service is dropped, when its answer finds nobody, or when not even the coarse
// comparison can be made (the service then refuses every later job).
void trabalhar(platform::Receiver<Trabalho> trabalhos, platform::Sender<Comparacao> resultados,
               const Repintar& repintar, const Comparacoes& comparacoes) {
    // Linux keeps 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), "comparacao-alte");
    for (;;) {
        auto recebido = trabalhos.receive();
        if (!recebido) return;
        Trabalho trabalho = std::move(*recebido);
        for (Trabalho& mais_novo : trabalhos.take_all()) trabalho = std::move(mais_novo);
        std::shared_ptr<const Diff> diff;
        try {
            diff = std::make_shared<const Diff>(comparar_protegido(comparacoes, trabalho));
        } catch (...) {
            return;
        }
        if (!resultados.send({std::move(trabalho.id), std::move(diff)})) return;
        repintar();
    }
}

class ComparadorDeLinhas final : public Comparador {
public:
    ComparadorDeLinhas(platform::Sender<Trabalho> trabalhos,
                       platform::Receiver<Comparacao> resultados)
        : trabalhos_(std::move(trabalhos)), resultados_(std::move(resultados)) {}

    bool pedir(IdTrabalho id, Texto base, Texto atual) override {
        return trabalhos_.send({std::move(id), std::move(base), std::move(atual)});
    }
    std::optional<Comparacao> ler() override {
        std::vector<Comparacao> chegados = resultados_.take_all();
        if (chegados.empty()) return std::nullopt;
        return std::move(chegados.back());
    }

private:
    platform::Sender<Trabalho> trabalhos_;
    platform::Receiver<Comparacao> resultados_;
};

}  // namespace

std::unique_ptr<Comparador> comparador_sobre(platform::Sender<Trabalho> trabalhos,
                                             platform::Receiver<Comparacao> resultados) {
    return std::make_unique<ComparadorDeLinhas>(std::move(trabalhos), std::move(resultados));
}

std::expected<std::unique_ptr<Comparador>, std::string> iniciar_comparador(
    Repintar repintar, Comparacoes comparacoes) {
    auto [trabalhos, recebidos] = platform::make_channel<Trabalho>();
    auto [resultados, recebidas] = platform::make_channel<Comparacao>();
    try {
        std::thread(trabalhar, std::move(recebidos), std::move(resultados), std::move(repintar),
                    std::move(comparacoes))
            .detach();
    } catch (const std::system_error& erro) {
        return std::unexpected(platform::error_text(platform::os_error(erro.code().value())));
    }
    return comparador_sobre(std::move(trabalhos), std::move(recebidas));
}

}  // namespace alteracoes
