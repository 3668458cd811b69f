/*
 * Converts folder colours between JSON text and a map sorted by path, applies edits to that map,
 * and does the arithmetic that keeps a tint readable. Reading drops bad entries one by one, while
 * writing refuses the whole map once it passes a limit. `alterar_base` gives the store a routine
 * that replays the edits in order; each edit reports whether it changed anything, which together
 * with `forcar` decides if a write is asked for.
 */
#include "folder_colors.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "config.h"
#include "platform/ascii.h"
#include "platform/unicode.h"

namespace folder_colors {

namespace {

using armazenamento::ARQUIVO_CORES;
using armazenamento::Interpretado;
using nlohmann::json;

constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr std::uint64_t VERSAO = 1;

float canal_linear(std::uint8_t v) {
    const float x = static_cast<float>(v) / 255.0f;
    return x <= 0.03928f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

// The weights add up to 1, so black gives 0 and white 1; `contraste` owes its upper end to that:
// 1.05 / 0.05 = 21.
float luminancia(Cor c) {
    return 0.2126f * canal_linear(c.r) + 0.7152f * canal_linear(c.g) + 0.0722f * canal_linear(c.b);
}

std::uint8_t misturar(std::uint8_t canal, std::uint8_t alvo, float t) {
    const float valor =
        (static_cast<float>(alvo) - static_cast<float>(canal)) * t + static_cast<float>(canal);
    // Channel 200 toward 0 with t = 0.25 gives -50 + 200 = 150. The clamp precedes the cast
    // because converting an out-of-range float to a byte is undefined.
    return static_cast<std::uint8_t>(std::clamp(std::round(valor), 0.0f, 255.0f));
}

}  // namespace

// ---- Cores

std::optional<Cor> Cores::get(std::string_view caminho) const {
    const auto it = mapa.find(caminho);
    if (it == mapa.end()) return std::nullopt;
    return it->second;
}

void Cores::remover_subarvore(std::string_view caminho) {
    std::erase_if(
        mapa, [&](const auto& entrada) { return armazenamento::pertence(entrada.first, caminho); });
}

std::optional<Interpretado<Cores>> Cores::interpretar(std::string_view bytes) {
    if (bytes.starts_with(BOM)) bytes.remove_prefix(BOM.size());
    // A whole "versao" beyond 64 bits must still read as newer than this program's.
    const auto documento = config::ler_json(bytes, config::InteirosGrandes::NoLimite);
    if (!documento || !documento->is_object()) return std::nullopt;
    const json& raiz = *documento;
    const auto cores = raiz.find("cores");
    if (cores == raiz.end() || !cores->is_object()) return std::nullopt;
    Interpretado<Cores> lido;
    const armazenamento::Versao versao =
        armazenamento::ler_versao(raiz, VERSAO, {"versao", "cores"});
    lido.algum_invalido = versao.algum_invalido;
    lido.mais_nova = versao.mais_nova;
    for (const auto& [caminho, valor] : cores->items()) {  // byte order of the keys
        const std::optional<Cor> cor =
            valor.is_string() ? parse_hex(valor.get_ref<const std::string&>()) : std::nullopt;
        if (!cor || !armazenamento::caminho_valido(caminho)) {
            lido.algum_invalido = true;
            continue;
        }
        // Tested after the validity check, so dropped entries do not use up the limit. What stays
        // is the first `MAX_CORES` valid paths in byte order.
        if (lido.dados.mapa.size() >= MAX_CORES) {
            lido.algum_invalido = true;
            break;
        }
        lido.dados.mapa.emplace(caminho, *cor);
    }
    return lido;
}

std::expected<std::string, std::string> Cores::serializar() const {
    if (mapa.size() > MAX_CORES) {
        return std::unexpected(fmt::format(
            "Há mais de {} cores de pastas. Nada foi gravado; remova algumas cores para continuar.",
            MAX_CORES));
    }
    json cores = json::object();
    for (const auto& [caminho, cor] : mapa) cores[caminho] = hex(cor);
    const json raiz = {{"cores", std::move(cores)}, {"versao", VERSAO}};
    // With `replace`, invalid UTF-8 becomes the replacement character; the default handler would
    // throw out of a function that reports failures by its return value.
    std::string bytes = raiz.dump(2, ' ', false, json::error_handler_t::replace);
    if (bytes.size() > ARQUIVO_CORES.limite) {
        return std::unexpected(fmt::format(
            "As cores das pastas passariam do limite de {} bytes. Nada foi gravado; remova "
            "algumas cores para continuar.",
            ARQUIVO_CORES.limite));
    }
    return bytes;
}

// ---- Operations

bool Op::aplicar(Cores& cores) const {
    struct Visitante {
        Cores& c;
        bool operator()(const Definir& op) {
            // Setting the colour a folder already has counts as no change, so it asks for no
            // write.
            const auto it = c.mapa.find(op.caminho);
            if (it != c.mapa.end() && it->second == op.cor) return false;
            c.mapa.insert_or_assign(op.caminho, op.cor);
            return true;
        }
        bool operator()(const Remover& op) { return c.mapa.erase(op.caminho) > 0; }
        bool operator()(const RemoverSubarvore& op) {
            const std::size_t antes = c.mapa.size();
            c.remover_subarvore(op.caminho);
            return c.mapa.size() < antes;
        }
        bool operator()(const Recaminhar& op) {
            if (op.antigo == op.novo) return false;
            // Matches are taken out first and put back after the loop. Inserting during it could
            // meet a moved entry again: with "a" renamed to "a/b", the new "a/b" also lies under
            // "a" and would move once more.
            std::vector<std::pair<std::string, Cor>> movidas;
            for (auto it = c.mapa.begin(); it != c.mapa.end();) {
                if (armazenamento::pertence(it->first, op.antigo)) {
                    movidas.emplace_back(armazenamento::recaminha(it->first, op.antigo, op.novo),
                                         it->second);
                    it = c.mapa.erase(it);
                } else {
                    ++it;
                }
            }
            // The moved colours win over any colour their new paths already had.
            for (auto& [caminho, cor] : movidas) c.mapa.insert_or_assign(std::move(caminho), cor);
            return !movidas.empty();
        }
    };
    return std::visit(Visitante{cores}, acao);
}

// ---- Loading and changing

Carga carregar(const std::filesystem::path& raiz) {
    auto carregado = armazenamento::carregar<Cores>(raiz, ARQUIVO_CORES);
    return Carga{std::move(carregado.dados).value_or(Cores{}), std::move(carregado.aviso),
                 carregado.existe};
}

std::expected<Alteracao, std::string> alterar_base(const std::filesystem::path& raiz,
                                                   const Cores& base, std::span<const Op> ops,
                                                   bool forcar,
                                                   const platform::WallClock& relogio) {
    auto reaplicar = [&](Cores& cores) -> std::expected<bool, std::string> {
        bool mudou = false;
        // `aplicar` stands left of `||` so that it runs for every operation; the other way round,
        // the first change would short-circuit the rest away.
        for (const Op& op : ops) mudou = op.aplicar(cores) || mudou;
        return mudou || forcar;
    };
    auto feito = armazenamento::alterar(raiz, ARQUIVO_CORES, Cores(base), reaplicar, relogio);
    if (!feito) return std::unexpected(std::move(feito.error().mensagem));
    return Alteracao{std::move(feito->dados), std::move(feito->preservado)};
}

// ---- Colour helpers

std::string hex(Cor cor) {
    return fmt::format("#{:02X}{:02X}{:02X}", cor.r, cor.g, cor.b);
}

std::optional<Cor> parse_hex(std::string_view texto) {
    texto = platform::unicode::trim(texto);
    if (texto.starts_with('#')) texto.remove_prefix(1);
    // Checked after trimming and dropping one "#", so the short form "#FFF" is refused and the
    // indexes below stay within the text.
    if (texto.size() != 6) return std::nullopt;
    std::uint8_t canais[3];
    for (int i = 0; i < 3; ++i) {
        const int alto = platform::ascii::hex_value(texto[2 * i]);
        const int baixo = platform::ascii::hex_value(texto[2 * i + 1]);
        if (alto < 0 || baixo < 0) return std::nullopt;
        // "3e" gives 3 * 16 + 14 = 62.
        canais[i] = static_cast<std::uint8_t>(alto * 16 + baixo);
    }
    return Cor{canais[0], canais[1], canais[2]};
}

float contraste(Cor a, Cor b) {
    const float la = luminancia(a);
    const float lb = luminancia(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Cor legivel(Cor cor, Cor fundo, float minimo) {
    if (contraste(cor, fundo) >= minimo) return cor;
    // Near a luminance of 0.18, white and black contrast about equally with the background (1.05 /
    // 0.23 = 4.57 and 0.23 / 0.05 = 4.6), so this picks the target with more room.
    const Cor alvo = luminancia(fundo) < 0.18f ? Cor{255, 255, 255} : Cor{0, 0, 0};
    for (int i = 1; i <= 20; ++i) {
        const float t = static_cast<float>(i) / 20.0f;
        // Each step blends from the original `cor`, 5% further toward the target, so the first hit
        // is the step that alters the tint least.
        const Cor mistura{misturar(cor.r, alvo.r, t), misturar(cor.g, alvo.g, t),
                          misturar(cor.b, alvo.b, t)};
        if (contraste(mistura, fundo) >= minimo) return mistura;
    }
    // Reached when even the pure target, already tried at t = 1, stays below `minimo`; the caller
    // then gets less contrast than it asked for.
    return alvo;
}

}  // namespace folder_colors
