/*
 * Judges the paths a user gives, turns the program's arguments into a launch plan and starts the
 * extra windows as separate processes. `interpretar` lets `ler_argumentos` gather requests and
 * option values, then sends each request through `resolver`, which classifies the path and picks a
 * window from disk metadata or, for special paths, from the name alone. Classification hands back
 * either a `Classificado` or a finished message, so the first broken rule ends the judgement and
 * its text lands in the plan's warnings. No state is kept between calls; questions about the disk
 * go through the `Disco` passed down. Text must be proven valid UTF-8 before the character tests
 * run on it.
 */
#include "launch.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "launcher.h"
#include "platform/ascii.h"
#include "platform/unicode.h"
#include "vault_paths.h"

// Index
// [SECTION] Classification of user-supplied paths
// [SECTION] Command line and launch plan

namespace launch {

// [SECTION] Classification of user-supplied paths

namespace {

namespace fs = std::filesystem;
namespace ascii = platform::ascii;
namespace unicode = platform::unicode;
using Resultado = std::expected<Classificado, std::string>;

// Shown when the argument or the current folder is not valid UTF-8 under the Windows rules; it
// quotes no path.
constexpr std::string_view NOME_INSEGURO =
    "O nome contém caracteres que não podem ser verificados com segurança; renomeie a pasta ou "
    "o arquivo.";
constexpr std::string_view BYTE_NULO = "O caminho contém um byte nulo e não é aceito.";
constexpr std::string_view VAZIO = "Informe o caminho de uma pasta.";
// Also used in the middle of longer messages, followed by " Recebido: " and the text, so it has to
// stay a complete sentence.
constexpr std::string_view DICA =
    "Informe a unidade, como C:\\, ou o endereço \\\\servidor\\compartilhamento.";
constexpr std::string_view SEM_PASTA_ATUAL =
    "Não foi possível obter a pasta atual; informe o caminho completo, como C:\\pasta.";

// Copies the message, so the error owns its text and the caller may pass a view of a temporary.
std::unexpected<std::string> recusa(std::string_view mensagem) {
    return std::unexpected(std::string(mensagem));
}

// Refuses `texto` for `motivo`, showing the text as judged.
std::unexpected<std::string> recusa(std::string_view motivo, std::string_view texto) {
    // `motivo` goes in unescaped: a reason that quotes part of the path must have put it through
    // `visivel` already.
    return std::unexpected(fmt::format("{}: {}", motivo, visivel(texto)));
}

// Covers the controls below 0x20, DEL (0x7F) and the block 0x80 to 0x9F, but not the space.
bool e_controle(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Both ends belong to the range, so a single character has `primeiro` equal to `ultimo`.
struct Faixa {
    char32_t primeiro;
    char32_t ultimo;
};

// Characters that draw nothing or reorder what is drawn: a name holding one can pass for
// another name on screen.
constexpr std::array<Faixa, 16> FORMATACAO_INVISIVEL{{
    {0x00AD, 0x00AD},
    {0x0600, 0x0605},
    {0x061C, 0x061C},
    {0x06DD, 0x06DD},
    {0x070F, 0x070F},
    {0x180E, 0x180E},
    {0x200B, 0x200F},
    {0x2028, 0x202E},
    {0x2060, 0x2064},
    {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},
    {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

// NUL included: `visivel` escapes it too, while classification reports it first.
bool e_invisivel(char32_t c) {
    return e_controle(c) || std::ranges::any_of(FORMATACAO_INVISIVEL, [c](Faixa faixa) {
               return c >= faixa.primeiro && c <= faixa.ultimo;
           });
}

// Calls `f` with each character of valid UTF-8 text until it returns true; true if it did.
template <class F>
bool algum_caractere(std::string_view texto, F f) {
    // The step is the decoded length, so a multi-byte character is tested once and its later bytes
    // are not taken for characters of their own.
    for (std::size_t i = 0; i < texto.size();) {
        const auto lido = unicode::decode_at(texto, i);
        if (f(lido.value)) return true;
        i += lido.length;
    }
    return false;
}

// The size test guards the three indexes. "C:" and "C:pasta" fail because they lack the backslash
// that makes the path absolute, and so does "C:/pasta" until its slashes have been converted.
bool comeca_com_unidade(std::string_view texto) {
    return texto.size() >= 3 && ascii::is_alpha(texto[0]) && texto[1] == ':' && texto[2] == '\\';
}

// Keeps empty pieces: "a\b\" gives "a", "b" and "". Even an empty text gives one piece, which is
// why `barra_dupla` may read `pecas[0]` unchecked. The pieces are views into `texto` and must not
// outlive it.
std::vector<std::string_view> cortar(std::string_view texto, char separador) {
    std::vector<std::string_view> pecas;
    for (std::size_t inicio = 0;;) {
        const auto fim = texto.find(separador, inicio);
        // On the last piece `fim` is npos, and `substr` cuts the oversized length down to the end
        // of the text.
        pecas.push_back(texto.substr(inicio, fim - inicio));
        if (fim == std::string_view::npos) return pecas;
        inicio = fim + 1;
    }
}

// The separator depends on whether anything was written yet, so an empty first piece would vanish
// without one; callers pass no empty names.
std::string unir(std::span<const std::string_view> pecas, char separador) {
    std::string saida;
    for (const auto peca : pecas) {
        if (!saida.empty()) saida += separador;
        saida += peca;
    }
    return saida;
}

// Resolves "." and ".." among the names after `raiz` without asking the disk, so links are not
// followed. A rooted path never climbs above its root; a bare one keeps its leading "..".
std::string normalizar(std::string_view raiz, std::string_view resto, char separador) {
    // `nomes` works as a stack. With the root "C:\" and the rest "a\.\b\..\c", it grows to a, b,
    // drops b, then takes c, giving "C:\a\c". Empty pieces are skipped, so doubled and trailing
    // separators disappear.
    std::vector<std::string_view> nomes;
    for (const auto peca : cortar(resto, separador)) {
        if (peca.empty() || peca == ".") continue;
        if (peca == "..") {
            // Only a real name can be cancelled. In the bare path "../../x" the second ".." finds
            // another ".." on top, so both are kept.
            if (!nomes.empty() && nomes.back() != "..") {
                nomes.pop_back();
                continue;
            }
            // At the root there is nothing left to climb, so "/../a" becomes "/a".
            if (!raiz.empty()) continue;
        }
        nomes.push_back(peca);
    }
    return std::string(raiz) + unir(nomes, separador);
}

// A NUL first, then the first control or invisible formatting character, in valid UTF-8 text.
std::optional<std::string> caractere_recusado(std::string_view texto) {
    if (texto.find('\0') != std::string_view::npos) return std::string(BYTE_NULO);
    std::optional<std::string> falha;
    algum_caractere(texto, [&](char32_t c) {
        if (!e_invisivel(c)) return false;
        std::string caractere;
        unicode::append_utf8(caractere, c);
        falha = fmt::format(
            "O caminho contém um caractere de controle ou de formatação invisível ({}) e não é "
            "aceito: {}",
            visivel(caractere), visivel(texto));
        return true;
    });
    return falha;
}

// Returns a copy rather than a view, so `sem_aspas` can assign the result over the string it
// passed in.
std::string aparado(std::string_view texto) {
    return std::string(unicode::trim(texto));
}

// Strips surrounding pairs of double quotes. With `reparar_final`, trailing quotes without an
// opening one stand for a final backslash: the Windows command line reads the argument
// "C:\pasta\" as C:\pasta" because the backslash escapes the closing quote.
std::string sem_aspas(std::string texto, bool reparar_final) {
    // Repeats until a pass changes nothing, because removing one pair can uncover spaces and then
    // another pair: `" "C:\a" "` becomes `"C:\a"` and then `C:\a`. No pass makes the text longer,
    // so the loop ends.
    for (;;) {
        const std::string antes = texto;
        // The size test keeps a lone quote from counting as its own pair. Such a quote becomes a
        // single backslash when `reparar_final` is set and otherwise stays, and the callers refuse
        // either result.
        if (texto.size() >= 2 && texto.front() == '"' && texto.back() == '"') {
            texto = texto.substr(1, texto.size() - 2);
        } else if (reparar_final && texto.ends_with('"')) {
            while (texto.ends_with('"')) texto.pop_back();
            // `C:\pasta"` turns into `C:\pasta\`; a text that already ends in a backslash gets no
            // second one.
            if (!texto.ends_with('\\')) texto += '\\';
        }
        texto = aparado(texto);
        if (texto == antes) return texto;
    }
}

// Returns the reason a single name is refused, or nothing when it passes. The colon comes first to
// get its own message: on Windows a colon after a file name selects an alternate data stream.
std::optional<std::string> regras_do_componente(std::string_view peca) {
    if (peca.find(':') != std::string_view::npos) return "':' só é aceito na unidade";
    constexpr std::string_view PROIBIDOS = "<>\"|?*";
    if (algum_caractere(peca, [&](char32_t c) {
            // The `c < 0x80` test must precede the cast: U+013F cut down to one byte would be
            // 0x3F, the question mark, and an ordinary letter would be refused.
            return e_controle(c) || (c < 0x80 && PROIBIDOS.find(char(c)) != PROIBIDOS.npos);
        })) {
        return "O nome contém caracteres não permitidos";
    }
    if (vault::reserved_name(peca)) {
        return fmt::format("Nome reservado pelo Windows no caminho: {}", visivel(peca));
    }
    return std::nullopt;
}

// `texto` begins with a drive letter, a colon and a backslash.
Resultado caminho_local(std::string_view texto) {
    // Names are checked before ".." is resolved, so `C:\a?\..\b` is refused although "a?" would
    // not appear in the result. The first three characters are the root and skip the rules, which
    // would reject their colon.
    for (const auto peca : cortar(texto.substr(3), '\\')) {
        if (peca.empty() || peca == "." || peca == "..") continue;
        if (auto falha = regras_do_componente(peca)) return recusa(*falha, texto);
    }
    // `especial` stays false, which later sends the path to the disk check in `janela_no_disco`.
    return Classificado{.caminho = normalizar(texto.substr(0, 3), texto.substr(3), '\\')};
}

// Works from a list of what is allowed: letters and digits of any script plus four signs. The last
// test needs at least one character other than a dot, which rules out ".", ".." and an empty name.
bool servidor_valido(std::string_view servidor) {
    constexpr std::string_view PERMITIDOS = "-_.$";
    const bool caracteres_validos = !algum_caractere(servidor, [&](char32_t c) {
        const bool permitido = unicode::is_alphabetic(c) || unicode::is_numeric(c) ||
                               (c < 0x80 && PERMITIDOS.find(char(c)) != PERMITIDOS.npos);
        return !permitido;
    });
    return caracteres_validos && servidor.find_first_not_of('.') != std::string_view::npos;
}

// Works from a list of what is forbidden, so a share name may hold spaces and other signs that a
// server name may not.
bool compartilhamento_valido(std::string_view nome) {
    constexpr std::string_view PROIBIDOS = "<>:\"/\\|?*";
    const bool recusado = algum_caractere(nome, [&](char32_t c) {
        return e_controle(c) || (c < 0x80 && PROIBIDOS.find(char(c)) != PROIBIDOS.npos);
    });
    return !recusado && nome != "." && nome != "..";
}

// `pecas` follow the leading double backslash (or the long network prefix) of `texto`.
Resultado caminho_de_rede(std::string_view texto, std::span<const std::string_view> pecas) {
    std::vector<std::string_view> partes;
    // Dropping empty pieces makes repeated and trailing backslashes harmless: `\\srv\\dados\`
    // still yields exactly "srv" and "dados". The count below must come after this.
    std::ranges::copy_if(pecas, std::back_inserter(partes), [](auto p) { return !p.empty(); });
    if (partes.size() < 2) {
        return recusa("Endereço de rede incompleto (falta o servidor ou o compartilhamento)",
                      texto);
    }
    const auto servidor = partes[0];
    const auto compartilhamento = partes[1];
    if (!servidor_valido(servidor)) return recusa("Nome de servidor inválido", texto);
    if (!compartilhamento_valido(compartilhamento)) {
        return recusa("Nome de compartilhamento inválido", texto);
    }
    // The server and the share form the root and stay at the bottom of the stack. Unlike a local
    // path, one that climbs past them is refused: in `\\srv\dados\a\..\..` the first ".." removes
    // "a" and the second finds only two entries.
    std::vector<std::string_view> pilha{servidor, compartilhamento};
    for (const auto peca : std::span(partes).subspan(2)) {
        if (auto falha = regras_do_componente(peca)) return recusa(*falha, texto);
        if (peca == ".") continue;
        if (peca == "..") {
            if (pilha.size() <= 2) {
                return recusa("O caminho sobe acima da raiz do compartilhamento de rede", texto);
            }
            pilha.pop_back();
            continue;
        }
        pilha.push_back(peca);
    }
    // The two root names also face the common rules, which add the reserved-name check. As this
    // runs last, a bad name further along the path is reported first.
    for (const auto raiz : {servidor, compartilhamento}) {
        if (auto falha = regras_do_componente(raiz)) return recusa(*falha, texto);
    }
    // Rebuilt from the parts, so `\\?\UNC\srv\dados` and `\\srv\dados` both come out as
    // `\\srv\dados`.
    return Classificado{.caminho = "\\\\" + unir(pilha, '\\'), .especial = true, .rede = true};
}

// `texto` begins with two backslashes: a network path, a long form or a device path.
Resultado barra_dupla(std::string_view texto) {
    constexpr std::string_view DISPOSITIVO = "Caminhos de dispositivo não são aceitos";
    const auto pecas = cortar(texto.substr(2), '\\');
    if (pecas[0] == ".") return recusa(DISPOSITIVO, texto);
    // Any first piece other than "." or "?" is taken as a server name.
    if (pecas[0] != "?") return caminho_de_rede(texto, pecas);
    if (pecas.size() > 1 && pecas[1] == "UNC") {
        return caminho_de_rede(texto, std::span(pecas).subspan(2));
    }
    constexpr std::string_view LONGO = "\\\\?\\";
    // The prefix test is needed although `pecas[0]` is already "?": the text may be just `\\?`,
    // three characters long, and `substr(4)` on it would throw.
    if (texto.starts_with(LONGO) && comeca_com_unidade(texto.substr(LONGO.size()))) {
        auto local = caminho_local(texto.substr(LONGO.size()));
        // The path loses its long prefix but keeps this mark, so the disk is not asked about it
        // later.
        if (local) local->especial = true;
        return local;
    }
    return recusa(DISPOSITIVO, texto);
}

std::expected<std::string, std::string> juntar_a_pasta_atual(std::string_view relativo,
                                                             const launcher::Disco& disco) {
    const auto atual = disco.diretorio_atual();
    if (!atual) return recusa(SEM_PASTA_ATUAL);
    // The folder is a copy whose trailing separators are removed before one is added back: `C:\`
    // and "notas" give `C:\notas`. Any ".." in `relativo` is left for the caller's path rules to
    // resolve.
    std::string pasta = atual->native();
    if (!unicode::is_valid_utf8(pasta)) return recusa(NOME_INSEGURO);
    while (pasta.ends_with('\\') || pasta.ends_with('/')) pasta.pop_back();
    return pasta + '\\' + std::string(relativo);
}

Resultado absoluto_windows(std::string_view texto) {
    if (texto.starts_with("\\\\")) return barra_dupla(texto);
    if (comeca_com_unidade(texto)) return caminho_local(texto);
    // Reached only through a joined path, when the current folder has neither a drive nor a double
    // backslash: "/tmp" with "notas" gives "/tmp\notas", which is refused.
    return recusa(fmt::format("Caminho não aceito: {}", visivel(texto)));
}

Resultado classificar_windows(std::string_view bruto, const launcher::Disco& disco) {
    if (!unicode::is_valid_utf8(bruto)) return recusa(NOME_INSEGURO);
    // Tested on the raw text, before trimming, so a control character at either end is refused
    // instead of being left to the trimming.
    if (auto falha = caractere_recusado(bruto)) return recusa(*falha);
    std::string texto = sem_aspas(aparado(bruto), true);
    // Must precede the prefix tests below, which look only for backslashes; this is how "C:/notas"
    // and "//srv/dados" are recognised.
    std::ranges::replace(texto, '/', '\\');
    // Without this an empty text would be joined to the current folder and stand for it.
    if (texto.empty()) return recusa(VAZIO);
    if (texto.find('"') != std::string::npos) {
        return recusa(fmt::format("O caminho contém aspas, que não são permitidas em nomes: {}",
                                  visivel(texto)));
    }
    if (texto.starts_with("\\\\") || comeca_com_unidade(texto)) return absoluto_windows(texto);
    // One leading backslash means the root of whichever drive is current, so the user is asked to
    // name the drive. "/notas" ends up here too.
    if (texto.starts_with('\\')) {
        return recusa(fmt::format("{} Recebido: {}", DICA, visivel(texto)));
    }
    // "C:notas" is relative to that drive's own current folder. Full drive paths have already
    // returned above. The cast matters where `char` is signed: bytes from 0x80 up would be
    // negative and pass the comparison.
    const bool ascii_e_dois_pontos =
        static_cast<unsigned char>(texto[0]) < 0x80 && texto.size() >= 2 && texto[1] == ':';
    if (ascii_e_dois_pontos) {
        return recusa(fmt::format("Caminho relativo à unidade não é aceito; {} Recebido: {}", DICA,
                                  visivel(texto)));
    }
    const auto junto = juntar_a_pasta_atual(texto, disco);
    if (!junto) return std::unexpected(junto.error());
    // The joined path goes through the same rules as a typed one, so the names of the current
    // folder are checked as well.
    return absoluto_windows(*junto);
}

// Shared by readable and non-UTF-8 names, so it handles bytes only and decodes nothing. Neither
// `especial` nor `rede` is set here: under the POSIX rules every accepted path is an ordinary one.
Resultado absoluto_posix(const fs::path& caminho, const launcher::Disco& disco) {
    fs::path absoluto = caminho;
    if (caminho.is_relative()) {
        const auto atual = disco.diretorio_atual();
        if (!atual) return recusa(SEM_PASTA_ATUAL);
        absoluto = *atual / caminho;
    }
    const std::string_view texto = absoluto.native();
    // Just one slash counts as the root; further ones give empty pieces that `normalizar` skips,
    // so "//srv/a" becomes "/srv/a".
    const std::string_view raiz = texto.starts_with('/') ? "/" : "";
    return Classificado{.caminho = normalizar(raiz, texto.substr(raiz.size()), '/')};
}

// A NUL is refused even in a name that is not UTF-8: the system would read the path only up
// to it, and so open another file.
Resultado classificar_posix(const fs::path& caminho, const launcher::Disco& disco) {
    const std::string& bruto = caminho.native();
    if (bruto.find('\0') != std::string::npos) return recusa(BYTE_NULO);
    // Names that are not UTF-8 are legal here and are kept byte for byte.
    if (!unicode::is_valid_utf8(bruto)) return absoluto_posix(caminho, disco);
    if (auto falha = caractere_recusado(bruto)) return recusa(*falha);
    // The final-quote repair is off, since it belongs to Windows argument parsing; `/tmp/a"` keeps
    // its quote and is refused below.
    const std::string texto = sem_aspas(aparado(bruto), false);
    if (texto.empty()) return recusa(VAZIO);
    if (texto.find('"') != std::string::npos) {
        return recusa(fmt::format("O caminho contém aspas, que não são permitidas em nomes: {}",
                                  visivel(texto)));
    }
    return absoluto_posix(texto, disco);
}

}  // namespace

std::expected<Classificado, std::string> classificar(const std::filesystem::path& caminho,
                                                     bool regras_windows,
                                                     const launcher::Disco& disco) {
    return regras_windows ? classificar_windows(caminho.native(), disco)
                          : classificar_posix(caminho, disco);
}

// The result is for display only. A backslash in the text is not escaped itself, so the output
// cannot be turned back into the original path.
std::string visivel(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size();) {
        const auto lido = unicode::decode_at(texto, i);
        if (!lido.valid) {
            // Validity is tested first: the decoder's replacement value goes out in place of the
            // broken bytes, which keeps the message valid UTF-8.
            unicode::append_utf8(saida, lido.value);
        } else if (e_invisivel(lido.value)) {
            saida += fmt::format("\\u{{{:04X}}}", static_cast<std::uint32_t>(lido.value));
        } else {
            saida += texto.substr(i, lido.length);
        }
        i += lido.length;
    }
    return saida;
}

// Judges the name alone, so a folder called "x.md" also counts. With a trailing separator
// `filename()` would be empty; classified paths have had theirs removed.
bool e_markdown(const std::filesystem::path& caminho) {
    return vault::markdown_file_name(caminho.filename().native());
}

std::string erro_de_leitura(const platform::OsError& erro, std::string_view caminho_visivel) {
    // The path, and for any other kind the system's description of the error.
    constexpr platform::WordsByKind PALAVRAS{
        .not_found = "Caminho não encontrado: {}",
        .permission = "Sem permissão para ler: {}",
        .other = "Não foi possível ler o caminho {}: {}",
    };
    // Both arguments are always passed, and a template with one placeholder ignores the second.
    // The path is an argument and not part of the template, so braces in a file name are printed
    // as they are.
    return fmt::format(fmt::runtime(platform::worded(erro, PALAVRAS)), caminho_visivel,
                       erro.message);
}

// [SECTION] Command line and launch plan

namespace {

// One path as typed, not yet classified; `resolver` does that later.
struct Requisicao {
    Pedido pedido;
    fs::path caminho;
};

// While arguments are being read, `plano` collects only option values and warnings; its windows
// are filled in by `interpretar`.
struct Leitura {
    std::vector<Requisicao> requisicoes;
    Plano plano;
};

// Reads the arguments into requests and option values; only missing values warn here.
Leitura ler_argumentos(std::span<const std::string> argumentos) {
    Leitura leitura;
    Plano& plano = leitura.plano;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& argumento = argumentos[i];
        const std::string* proximo = i + 1 < argumentos.size() ? &argumentos[i + 1] : nullptr;
        // Moves the loop index too, so the value is not read again as a bare path. The next
        // argument is taken whatever it looks like: "--editar --view" asks for a file named
        // "--view".
        const auto tomar_proximo = [&]() -> const std::string* {
            if (proximo != nullptr) ++i;
            return proximo;
        };
        if (!unicode::is_valid_utf8(argumento)) {
            // Never an option: a name that is not text can only be a path.
            if (!argumento.empty()) leitura.requisicoes.push_back({Pedido::Automatico, argumento});
        } else if (argumento == "--abrir-cofre" || argumento == "--editar") {
            const bool cofre = argumento == "--abrir-cofre";
            // An empty value still becomes a request, and classification then refuses it with a
            // message, whereas an empty bare argument is skipped.
            if (const std::string* valor = tomar_proximo()) {
                leitura.requisicoes.push_back(
                    {cofre ? Pedido::AbrirCofre : Pedido::Editar, *valor});
            } else {
                plano.avisos.emplace_back(
                    cofre ? "--abrir-cofre precisa do caminho de uma pasta."
                          : "--editar precisa do caminho de um arquivo .md ou .markdown.");
            }
        } else if (argumento == "--vault" || argumento == "--screenshot") {
            // The last occurrence wins, even without a value: "--vault a --vault" ends with none.
            // "--view" and "--size" behave alike, and an unreadable size also clears an earlier
            // one. These paths are stored as typed, without classification.
            auto& campo = argumento == "--vault" ? plano.vault : plano.screenshot;
            const std::string* valor = tomar_proximo();
            campo = valor ? std::optional<fs::path>(*valor) : std::nullopt;
        } else if (argumento == "--view") {
            const std::string* valor = tomar_proximo();
            plano.view = valor ? std::optional(unicode::decode_lossy(*valor)) : std::nullopt;
        } else if (argumento == "--size") {
            const std::string* valor = tomar_proximo();
            plano.size = valor ? ler_tamanho(unicode::decode_lossy(*valor)) : std::nullopt;
        } else if (!argumento.empty() && !argumento.starts_with('-')) {
            // Unknown options are passed over, so a bare path starting with "-" has to be written
            // as "./-notas" or given through "--editar" or "--abrir-cofre".
            leitura.requisicoes.push_back({Pedido::Automatico, argumento});
        }
    }
    return leitura;
}

// Component by component, so that a trailing separator makes no difference.
bool mesmo_caminho(const fs::path& a, const fs::path& b) {
    auto ia = a.begin();
    auto ib = b.begin();
    // Iterating a path that ends in a separator yields an empty last component; skipping it makes
    // "/a/b/" equal to "/a/b".
    const auto pula_vazios = [](fs::path::iterator& it, const fs::path& p) {
        while (it != p.end() && it->empty()) ++it;
    };
    for (;;) {
        pula_vazios(ia, a);
        pula_vazios(ib, b);
        // Both must end together, so "/a" does not match "/a/b".
        if (ia == a.end() || ib == b.end()) return ia == a.end() && ib == b.end();
        // Compares exact text without asking the disk: names differing in letter case, or a link
        // and its target, count as different paths.
        if (ia->native() != ib->native()) return false;
        ++ia;
        ++ib;
    }
}

constexpr std::string_view SO_MARKDOWN = "O Quick Editor só abre arquivos .md e .markdown: {}";

// The window a classified ordinary path asks for, judged by what is on the disk.
std::expected<Janela, std::string> janela_no_disco(Pedido pedido, const fs::path& caminho,
                                                   bool markdown, std::string_view mostrado,
                                                   const launcher::Disco& disco) {
    // Comes before the disk is asked, so a wrong extension is reported even when the file does not
    // exist.
    if (pedido == Pedido::Editar && !markdown) {
        return std::unexpected(fmt::format(fmt::runtime(SO_MARKDOWN), mostrado));
    }
    const auto info = disco.metadados(caminho);
    if (!info) return std::unexpected(erro_de_leitura(info.error(), mostrado));
    switch (pedido) {
        case Pedido::AbrirCofre:
            if (info->e_pasta) return Janela::cofre(caminho);
            // The second wording covers entries that are neither folder nor regular file, such as
            // a device.
            return std::unexpected(
                info->e_arquivo
                    ? fmt::format("--abrir-cofre precisa de uma pasta; {} é um arquivo.", mostrado)
                    : fmt::format("--abrir-cofre precisa de uma pasta; {} não é uma pasta.",
                                  mostrado));
        case Pedido::Editar:
            if (info->e_arquivo) return Janela::editor(caminho);
            return std::unexpected(fmt::format(
                "O Quick Editor precisa de um arquivo .md ou .markdown; {} não é um arquivo.",
                mostrado));
        case Pedido::Automatico:
            // The folder test comes first, so a folder named "notas.md" opens as a vault and not
            // in the editor.
            if (info->e_pasta) return Janela::cofre(caminho);
            if (info->e_arquivo && markdown) return Janela::editor(caminho);
            return std::unexpected(fmt::format(
                "Tipo de caminho não suportado (use uma pasta ou um arquivo .md ou .markdown): {}",
                mostrado));
    }
    // Reached only by a value outside the three enumerators.
    return std::unexpected(std::string());
}

// A network or long-form path is judged by its name alone: the disk is never asked, so an
// unreachable share cannot hold up the start.
std::expected<Janela, std::string> janela_especial(Pedido pedido, const fs::path& caminho,
                                                   bool markdown, std::string_view mostrado) {
    switch (pedido) {
        case Pedido::AbrirCofre:
            return Janela::cofre(caminho);
        case Pedido::Editar:
            if (!markdown) return std::unexpected(fmt::format(fmt::runtime(SO_MARKDOWN), mostrado));
            return Janela::editor(caminho);
        case Pedido::Automatico:
            // With nothing but the name to go by, `\\srv\dados\nota.md` opens the editor and any
            // other name is taken for a vault.
            return markdown ? Janela::editor(caminho) : Janela::cofre(caminho);
    }
    return std::unexpected(std::string());
}

std::expected<Janela, std::string> resolver(const Requisicao& requisicao,
                                            const launcher::Disco& disco, bool regras_windows) {
    const auto classificado = classificar(requisicao.caminho, regras_windows, disco);
    if (!classificado) return std::unexpected(classificado.error());
    // From here on the classified path is used, so the window and the messages show the absolute,
    // resolved form and not what was typed.
    const fs::path& caminho = classificado->caminho;
    const bool markdown = e_markdown(caminho);
    const std::string mostrado = visivel(caminho.native());
    if (classificado->especial) {
        return janela_especial(requisicao.pedido, caminho, markdown, mostrado);
    }
    return janela_no_disco(requisicao.pedido, caminho, markdown, mostrado, disco);
}

std::optional<float> ler_lado(std::string_view texto) {
    texto = unicode::trim(texto);
    // `from_chars` rejects a leading plus, so one is removed; "++5" still fails.
    if (texto.starts_with('+')) texto.remove_prefix(1);
    float valor = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // The number has to use up the whole text: "800px" reads as 800 but stops before "px" and
    // gives none. Exponents are accepted, so "1e3" is 1000.
    if (erro != std::errc() || fim != texto.data() + texto.size() || texto.empty()) {
        return std::nullopt;
    }
    // `from_chars` also reads "inf" and "nan". The finite test is what stops NaN, for which both
    // comparisons are false.
    if (!std::isfinite(valor) || valor <= 0 || valor > MAIOR_LADO) return std::nullopt;
    return valor;
}

}  // namespace

Janela Plano::principal() const {
    // Guards `front()`, since a plan has no windows when nothing was requested or every request
    // was refused.
    return janelas.empty() ? Janela::padrao() : janelas.front();
}

std::optional<Tamanho> ler_tamanho(std::string_view texto) {
    const auto x = texto.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto largura = ler_lado(texto.substr(0, x));
    // Everything after the first "x" must be a single number, so "1024x800x2" fails on "800x2".
    const auto altura = ler_lado(texto.substr(x + 1));
    if (!largura || !altura) return std::nullopt;
    return Tamanho{*largura, *altura};
}

Plano interpretar(std::span<const std::string> argumentos, const launcher::Disco& disco,
                  bool regras_windows) {
    Leitura leitura = ler_argumentos(argumentos);
    Plano& plano = leitura.plano;
    for (const Requisicao& requisicao : leitura.requisicoes) {
        // Counts stored windows, so refused and repeated requests use up no place. Exactly 16
        // windows give no warning; it appears once a further request follows, even a repeated one,
        // because that request is no longer resolved.
        if (plano.janelas.size() == MAX_JANELAS) {
            plano.avisos.push_back(fmt::format(
                "São aceitos no máximo {} caminhos por chamada; os demais foram ignorados.",
                MAX_JANELAS));
            break;
        }
        auto janela = resolver(requisicao, disco, regras_windows);
        if (!janela) {
            plano.avisos.push_back(std::move(janela.error()));
            continue;
        }
        // Compares classified paths, so "a" and "./a" are one window. The kind counts too: the
        // same path as vault and as editor stays two windows.
        const bool repetida = std::ranges::any_of(plano.janelas, [&](const Janela& outra) {
            return outra.tipo == janela->tipo && mesmo_caminho(outra.caminho, janela->caminho);
        });
        if (!repetida) plano.janelas.push_back(std::move(*janela));
    }
    // `plano` is a reference into the local `leitura`, so without the move the whole plan would be
    // copied.
    return std::move(plano);
}

Plano interpretar(std::span<const std::string> argumentos) {
    constexpr bool REGRAS_WINDOWS = false;  // the rules of the platform the program runs on
    // The temporary disk object lives until the call returns, which is enough because the plan
    // stores only values.
    return interpretar(argumentos, launcher::DiscoReal(), REGRAS_WINDOWS);
}

std::vector<std::string> abrir_com(const std::filesystem::path& executavel,
                                   std::span<const Janela> janelas,
                                   const platform::ProcessStarter& iniciar) {
    std::vector<std::string> avisos;
    for (const Janela& janela : janelas) {
        // The ordinary window has no path to pass on. Every other window in the span gets a
        // process, so a caller that shows `principal()` itself must leave that one out.
        if (janela.tipo == Janela::Tipo::Padrao) continue;
        const char* opcao = janela.tipo == Janela::Tipo::Cofre ? "--abrir-cofre" : "--editar";
        // The option names the kind already decided, so the new process does not have to choose
        // between vault and editor again. Option and path travel as separate arguments, which is
        // the form `ler_argumentos` reads.
        const auto iniciado = iniciar(executavel, {opcao, janela.caminho.native()});
        if (!iniciado) {
            // A failure is only recorded, and the loop goes on to the remaining windows.
            avisos.push_back(fmt::format("Não foi possível abrir outra janela do Vellumark: {}",
                                         iniciado.error().message));
        }
    }
    return avisos;
}

std::vector<std::string> abrir_em_novos_processos(const std::filesystem::path& executavel,
                                                  std::span<const Janela> janelas) {
    return abrir_com(executavel, janelas, &criar_processo);
}

platform::Status criar_processo(const std::filesystem::path& programa,
                                const std::vector<std::string>& argumentos) {
    // The value returned on success is dropped; callers learn only whether the start worked and,
    // if not, the system error.
    const auto iniciado = platform::start_process(programa, argumentos);
    if (!iniciado) return std::unexpected(iniciado.error());
    return {};
}

}  // namespace launch
