/*
 * Finds and checks the folder a store's file lives in, reads the file within a byte limit, and
 * moves an unusable one aside or back. The header's templates drive it: pasta_do_cofre gives the
 * folder, ler_limitado the bytes, guardar_arquivo runs before a write that would replace unusable
 * content, and desfazer_gravacao calls restaurar_preservado when that write fails. No state is
 * kept between calls, so each result must be handed on by the caller. Failures come back as
 * values, either a platform error or a finished sentence for the user.
 */
#include "armazenamento.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/unicode.h"
#include "vault_paths.h"
#include "vault_root.h"

namespace armazenamento {

namespace fs = std::filesystem;

namespace {

// Counted in bytes, so a path with accented letters reaches it with fewer than 1024 characters.
constexpr std::size_t MAX_CAMINHO = 1024;
// Bounds the search in guardar_arquivo: at most 1000 names are tried for one time stamp.
constexpr int MAX_CONTADOR = 1000;

// Covers the C0 controls, then DEL with the C1 block. It takes a code point because C1 characters
// such as U+0085 span two bytes in UTF-8.
bool controle(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Valid UTF-8 without control characters; a path that JSON cannot hold faithfully is refused.
bool texto_limpo(std::string_view texto) {
    for (std::size_t i = 0; i < texto.size();) {
        const auto byte = static_cast<unsigned char>(texto[i]);
        if (byte < 0x80) {  // the common case, without decoding
            if (controle(byte)) return false;
            ++i;
            continue;
        }
        const platform::unicode::Decoded c = platform::unicode::decode_at(texto, i);
        if (!c.valid || controle(c.value)) return false;
        // Reached only for a valid sequence, so the step lands on the next character: "é" is two
        // bytes and moves i by 2.
        i += c.length;
    }
    return true;
}

// The first copy carries no number: with base "favoritos" and stamp S, counter 1 gives
// favoritos.preservado-S.json and counter 2 gives favoritos.preservado-S-2.json.
std::string nome_preservado(const ArquivoDoCofre& d, const std::string& carimbo, int contador) {
    if (contador == 1) return fmt::format("{}.preservado-{}.json", d.base_preservado, carimbo);
    return fmt::format("{}.preservado-{}-{}.json", d.base_preservado, carimbo, contador);
}

std::string msg_guardar(const ArquivoDoCofre& d, const platform::OsError& erro) {
    return fmt::format(
        "Não foi possível guardar o arquivo {} antes de gravar ({}). Nada foi gravado.",
        d.qualificador, motivo(erro));
}

}  // namespace

bool caminho_valido(std::string_view caminho) {
    // The empty test must stay first, since front() and back() below are undefined on an empty
    // view.
    if (caminho.empty() || caminho.size() > MAX_CAMINHO) return false;
    if (caminho.find(':') != std::string_view::npos) return false;
    if (caminho.front() == '/' || caminho.back() == '/') return false;
    // check_rel answers with a problem, so an empty answer means the path is acceptable.
    return texto_limpo(caminho) && !vault::check_rel(caminho);
}

bool pertence(std::string_view caminho, std::string_view pasta) {
    if (!caminho.starts_with(pasta)) return false;
    // Equal sizes are settled first, which keeps the index in range. For "a/b", index 3 holds "/"
    // in "a/b/c" but "c" in "a/bc". An empty pasta matches only an empty path or one starting with
    // "/", so it does not stand for the vault root.
    return caminho.size() == pasta.size() || caminho[pasta.size()] == '/';
}

// Only the length of `antigo` is used, so call `pertence` first; substr throws if `antigo` is
// longer than the path. Renaming "a/b" to "x" turns "a/b/c" into "x/c", and "a/b" itself into "x".
std::string recaminha(std::string_view caminho, std::string_view antigo, std::string_view novo) {
    std::string resultado(novo);
    resultado += caminho.substr(antigo.size());
    return resultado;
}

std::string motivo(const platform::OsError& erro) {
    return std::string(platform::worded(erro, {.not_found = "arquivo ou pasta não encontrado",
                                               .permission = "sem permissão",
                                               .already_exists = "nome já existe",
                                               .not_regular = "não é um arquivo comum",
                                               .other = "erro de leitura ou gravação"}));
}

std::string link_msg(const ArquivoDoCofre& descritor) {
    return fmt::format(
        "A pasta ou o arquivo {} é um link ou junção. Ele não é lido nem alterado; use uma pasta "
        "e um arquivo comuns.",
        descritor.qualificador);
}

std::expected<fs::path, PastaInutil> pasta_lateral(const fs::path& raiz, PastaLigada ligada) {
    using Causa = PastaInutil::Causa;
    fs::path pasta = raiz / ".vellumark";
    if (ligada == PastaLigada::Recusada) {
        // lstat examines the entry itself, so a link to a folder is not taken for a folder. A
        // plain file of that name is reported as Ligada too. An absent folder passes, because
        // `alterar` creates it before writing.
        if (auto info = platform::lstat(pasta); info) {
            if (!info->is_dir()) return std::unexpected(PastaInutil{Causa::Ligada});
        } else if (info.error().kind != platform::ErrorKind::NotFound) {
            return std::unexpected(PastaInutil{Causa::Inacessivel, info.error()});
        }
    }
    auto raiz_canonica = platform::canonical(raiz);
    if (!raiz_canonica) {
        return std::unexpected(PastaInutil{Causa::CofreNaoLocalizado, raiz_canonica.error()});
    }
    // Still needed when links are accepted, as the lstat test above is then skipped.
    if (!vault::inside_root(*raiz_canonica, pasta)) {
        return std::unexpected(PastaInutil{Causa::ForaDoCofre});
    }
    return pasta;
}

std::expected<fs::path, std::string> pasta_do_cofre(const fs::path& raiz,
                                                    const ArquivoDoCofre& descritor) {
    using Causa = PastaInutil::Causa;
    auto pasta = pasta_lateral(raiz, PastaLigada::Recusada);
    if (pasta) return std::move(*pasta);
    const PastaInutil& inutil = pasta.error();
    switch (inutil.causa) {
        case Causa::Ligada:
            return std::unexpected(link_msg(descritor));
        case Causa::Inacessivel:
            return std::unexpected(fmt::format("Não foi possível acessar a pasta {} ({}).",
                                               descritor.qualificador, motivo(inutil.erro)));
        case Causa::CofreNaoLocalizado:
            return std::unexpected(
                fmt::format("Não foi possível localizar o cofre ({}).", motivo(inutil.erro)));
        case Causa::ForaDoCofre:
            // Shares the return after the switch. With no default label, compilers can warn when a
            // new Causa has no case.
            break;
    }
    return std::unexpected(
        fmt::format("A pasta {} aponta para fora do cofre; nada foi lido nem gravado.",
                    descritor.qualificador));
}

std::expected<std::string, std::string> guardar_arquivo(const fs::path& pasta,
                                                        const fs::path& arquivo,
                                                        const ArquivoDoCofre& descritor,
                                                        const platform::WallClock& relogio) {
    // Taken once, so every candidate name shares the stamp and only the counter tells them apart.
    const std::string carimbo = platform::format_local_time(relogio(), "%Y%m%d-%H%M%S");
    for (int contador = 1; contador <= MAX_CONTADOR; ++contador) {
        std::string nome = nome_preservado(descritor, carimbo, contador);
        const fs::path copia = pasta / nome;
        auto ligado = platform::hard_link(arquivo, copia);
        if (!ligado) {
            // Only a taken name is worth another try; any other error ends the search.
            if (ligado.error().kind == platform::ErrorKind::AlreadyExists) continue;
            return std::unexpected(msg_guardar(descritor, ligado.error()));
        }
        // At this point the content has two names, and removing the original completes the move.
        // If that fails, the new name is dropped again and the caller must not go on to write.
        if (auto removido = platform::remove_file(arquivo); !removido) {
            (void)platform::remove_file(copia);
            return std::unexpected(msg_guardar(descritor, removido.error()));
        }
        return nome;
    }
    return std::unexpected(fmt::format(
        "Não foi possível achar um nome livre para guardar o arquivo {}. Nada foi gravado.",
        descritor.qualificador));
}

bool restaurar_preservado(const fs::path& pasta, const fs::path& arquivo, std::string_view nome) {
    const fs::path copia = pasta / nome;
    // Linking fails if `arquivo` exists again, so a file put there meanwhile is not replaced and
    // the copy stays where it is.
    if (!platform::hard_link(copia, arquivo)) return false;
    // Should this fail, the content merely exists under both names.
    (void)platform::remove_file(copia);
    return true;
}

Versao ler_versao(const nlohmann::json& raiz, std::uint64_t atual,
                  std::initializer_list<std::string_view> conhecidas) {
    const auto versao = raiz.find("versao");
    // find gives end() on JSON that is not an object, so an array or a number stops here. So does
    // a "versao" of -1, 1.0 or "1", without being called newer.
    if (versao == raiz.end() || !versao->is_number_unsigned()) return {.algum_invalido = true};
    const std::uint64_t numero = versao->get<std::uint64_t>();
    // Decided before the keys are looked at, so a newer file with unfamiliar keys is still
    // reported as newer. With `atual` 1, version 2 sets both flags and version 0 only the first.
    if (numero != atual) return {.algum_invalido = true, .mais_nova = numero > atual};
    // "versao" is visited as well, so `conhecidas` must include it or every file is flagged.
    for (const auto& item : raiz.items()) {
        if (std::find(conhecidas.begin(), conhecidas.end(), item.key()) == conhecidas.end()) {
            return {.algum_invalido = true};
        }
    }
    return {};
}

LeituraLimitada ler_limitado(const fs::path& caminho, std::size_t limite,
                             platform::LastLink ultimo_link) {
    using L = LeituraLimitada;
    auto info = ultimo_link == platform::LastLink::Refuse ? platform::lstat(caminho)
                                                          : platform::stat(caminho);
    if (!info) {
        if (info.error().kind == platform::ErrorKind::NotFound) return {L::NaoExiste{}};
        return {L::Erro{info.error()}};
    }
    if (info->is_link()) return {L::Link{}};
    // A folder is never read, and a pipe, a socket or a device never opened: reading one could
    // block the window, or never end.
    if (info->type != platform::FileType::File) return {L::Erro{platform::not_a_file()}};
    // A file of exactly `limite` bytes is accepted. Testing the size here avoids loading an
    // oversized file at all.
    if (info->size > limite) return {L::Grande{info->size}};
    // The limit and the link rule are passed again because the file may have changed since it was
    // examined.
    auto bytes = platform::read_bounded(caminho, limite, ultimo_link);
    if (!bytes) {
        // A link put in the file's place since it was examined.
        if (bytes.error().kind == platform::ErrorKind::Link) return {L::Link{}};
        return {L::Erro{bytes.error()}};
    }
    if (bytes->size() > limite) return {L::Grande{bytes->size()}};  // it grew meanwhile
    return {L::Dados{std::move(*bytes)}};
}

namespace detail {

// Here `motivo` is text already worded and hides the function of that name, which the next two
// functions call on the raw error.
std::string msg_ler(const ArquivoDoCofre& d, std::string_view motivo) {
    return fmt::format("Não foi possível ler {} ({}). Nada foi gravado.", d.descricao, motivo);
}

std::string msg_criar_pasta(const ArquivoDoCofre& d, const platform::OsError& erro) {
    return fmt::format("Não foi possível criar a pasta {} ({}). Nada foi gravado.", d.qualificador,
                       motivo(erro));
}

std::string desfazer_gravacao(const ArquivoDoCofre& d, const platform::OsError& erro,
                              const fs::path& pasta, const fs::path& arquivo,
                              const std::optional<std::string>& preservado) {
    const std::string inicio =
        fmt::format("Não foi possível gravar {} ({}).", d.descricao, motivo(erro));
    if (!preservado) return inicio + " Nada foi gravado.";
    // Restoring comes before the wording, since the message depends on whether it worked;
    // otherwise the copy's name is given so that the user can find it.
    if (restaurar_preservado(pasta, arquivo, *preservado)) {
        return inicio + " O arquivo anterior foi restaurado.";
    }
    return fmt::format("{} O arquivo anterior foi guardado como \"{}\".", inicio, *preservado);
}

}  // namespace detail

}  // namespace armazenamento
