/*
 * Turns a typed, picked or dropped path into a verdict on whether it can open as a folder. Path
 * text goes through launch::classificar, and an ordinary path is then probed through a Disco;
 * network and long-form paths are held back from that probe until confirmar. Lancador keeps the
 * text, the text last checked, the classified path and the resulting Estado together, and
 * atualizar is what brings them back in step after texto changes. Dropped paths take a separate
 * route that keeps no state and ends in a Soltura.
 */
#include "launcher.h"

#include <sys/stat.h>

#include <system_error>

#include "launch.h"
#include "platform/unicode.h"

namespace launcher {

platform::Result<Metadados> DiscoReal::metadados(const std::filesystem::path& caminho) const {
    const auto info = platform::stat(caminho);
    if (!info) return std::unexpected(info.error());
    // A mode of 0555 lacks the S_IWUSR bit, so somente_leitura comes out true; 0755 has it and
    // gives false.
    return Metadados{
        .e_pasta = info->is_dir(),
        .e_arquivo = info->type == platform::FileType::File,
        .somente_leitura = (info->permissions & S_IWUSR) == 0,
    };
}

platform::Status DiscoReal::pode_listar(const std::filesystem::path& caminho) const {
    return platform::can_list(caminho);
}

std::optional<std::filesystem::path> DiscoReal::diretorio_atual() const {
    // With an error_code, current_path reports a failure, such as a deleted working directory,
    // here instead of throwing.
    std::error_code erro;
    auto atual = std::filesystem::current_path(erro);
    if (erro) return std::nullopt;
    return atual;
}

}  // namespace launcher

namespace launcher {

namespace {

std::string_view aparado(std::string_view texto) {
    constexpr std::string_view BRANCOS = " \t\r\n\v\f";
    const auto inicio = texto.find_first_not_of(BRANCOS);
    if (inicio == std::string_view::npos) return {};
    // For "  ab " the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
    return texto.substr(inicio, texto.find_last_not_of(BRANCOS) - inicio + 1);
}

// Serves failures of both the metadata query and the listing probe, so a folder that vanishes
// between the two still reads as NaoEncontrada.
Estado do_erro(const platform::OsError& erro) {
    switch (erro.kind) {
        case platform::ErrorKind::NotFound:
            return {estados::NaoEncontrada{}};
        case platform::ErrorKind::Permission:
            return {estados::SemPermissao{}};
        default:
            return {estados::Invalido{}};
    }
}

}  // namespace

std::optional<std::string> Estado::mensagem() const {
    using namespace estados;
    // The explicit return type is needed because the branches yield literals, a string and
    // nullopt.
    return std::visit(
        [](const auto& v) -> std::optional<std::string> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Vazio>) {
                return "Escolha ou cole o caminho de uma pasta.";
            } else if constexpr (std::is_same_v<T, Erro>) {
                return v.mensagem;
            } else if constexpr (std::is_same_v<T, Rede>) {
                return "Caminho de rede: ele só será verificado ao clicar em Abrir cofre.";
            } else if constexpr (std::is_same_v<T, FormatoLongo>) {
                return "Caminho em formato longo do Windows (\\\\?\\): ele só será verificado "
                       "ao clicar em Abrir cofre.";
            } else if constexpr (std::is_same_v<T, NaoEncontrada>) {
                return "A pasta não foi encontrada. Confira o caminho.";
            } else if constexpr (std::is_same_v<T, SemPermissao>) {
                return "Sem permissão para ler esta pasta.";
            } else if constexpr (std::is_same_v<T, Arquivo>) {
                return "Este caminho é um arquivo. Informe uma pasta.";
            } else if constexpr (std::is_same_v<T, Invalido>) {
                return "O caminho não é válido.";
            } else {
                // Only Pronta reaches this branch; a new state without somente_leitura would fail
                // to compile here until it gets a branch of its own.
                if (v.somente_leitura) return "Sem permissão de escrita: não será possível salvar.";
                return std::nullopt;
            }
        },
        valor);
}

bool Estado::abrivel() const {
    return e<estados::Rede>() || e<estados::FormatoLongo>() || e<estados::Pronta>();
}

// Vazio is neither falha nor abrivel: an empty field cannot be opened, yet it is no error.
bool Estado::falha() const {
    return e<estados::Erro>() || e<estados::NaoEncontrada>() || e<estados::SemPermissao>() ||
           e<estados::Arquivo>() || e<estados::Invalido>();
}

Estado verificar(const std::filesystem::path& caminho, const Disco& disco) {
    const auto meta = disco.metadados(caminho);
    if (!meta) return do_erro(meta.error());
    if (meta->e_arquivo) return {estados::Arquivo{}};
    if (!meta->e_pasta) return {estados::Invalido{}};
    // Metadata can succeed on a folder whose contents may not be read, so listing is tried
    // separately. A read-only folder still ends as Pronta, with its flag set.
    if (const auto listar = disco.pode_listar(caminho); !listar) return do_erro(listar.error());
    return {estados::Pronta{meta->somente_leitura}};
}

Lancador Lancador::com_caminho(std::string texto, const Disco& disco, bool regras_windows) {
    Lancador lancador{.texto = std::move(texto), .regras_windows = regras_windows};
    // texto_verificado is still unset here, so this first check runs even for an empty texto.
    lancador.atualizar(disco);
    lancador.foco = lancador.estado.abrivel();
    return lancador;
}

void Lancador::atualizar(const Disco& disco) {
    if (texto_verificado == texto) return;
    // Cleared first so that blank or refused text leaves no earlier path for confirmar to open.
    caminho.reset();
    // Trimming only decides blankness; classificar receives the text as typed.
    if (aparado(texto).empty()) {
        estado = {estados::Vazio{}};
    } else if (auto classificado = launch::classificar(texto, regras_windows, disco);
               !classificado) {
        estado = {estados::Erro{std::move(classificado.error())}};
    } else {
        if (!classificado->especial) {
            estado = verificar(classificado->caminho, disco);
        } else if (classificado->rede) {
            estado = {estados::Rede{}};
        } else {
            estado = {estados::FormatoLongo{}};
        }
        // Moved only after verificar has used it, and kept even when that check failed, so
        // confirmar can probe the same path again.
        caminho = std::move(classificado->caminho);
    }
    texto_verificado = texto;
    erro.reset();
}

std::optional<std::filesystem::path> Lancador::confirmar(const Disco& disco) {
    atualizar(disco);
    if (!caminho) return std::nullopt;
    // Probes even if atualizar just did, since the disk may have changed while the text did not.
    // verificar never yields Rede or FormatoLongo, so past this point abrivel means Pronta.
    estado = verificar(*caminho, disco);
    erro.reset();
    if (!estado.abrivel()) return std::nullopt;
    return caminho;
}

std::expected<void, std::string> Lancador::depois_do_seletor(const std::filesystem::path& pasta,
                                                             const Disco& disco) {
    // Tested before any member is touched, so a refusal leaves the launcher as it was.
    if (!platform::unicode::is_valid_utf8(pasta.native())) {
        return std::unexpected(
            "O nome contém caracteres que não podem ser verificados com segurança; renomeie a "
            "pasta ou o arquivo.");
    }
    texto = pasta.native();
    enter = GuardaEnter::EsperandoSoltar;
    atualizar(disco);
    foco = estado.abrivel();
    return {};
}

// One path that classificar refuses rejects the whole drop, whatever came before it. Otherwise
// exactly one folder must remain: a folder and two files give Abrir with one notice, two files
// alone give Recusa.
Soltura avaliar_soltura(const std::vector<std::filesystem::path>& caminhos, const Disco& disco,
                        bool regras_windows) {
    if (caminhos.empty()) return solturas::Nada{};
    std::vector<std::filesystem::path> pastas;
    bool ignorado = false;
    for (const std::filesystem::path& caminho : caminhos) {
        auto classificado = launch::classificar(caminho, regras_windows, disco);
        if (!classificado) return solturas::Recusa{std::move(classificado.error())};
        // Special paths count as folders without being probed.
        if (classificado->especial) {
            pastas.push_back(std::move(classificado->caminho));
            continue;
        }
        const auto meta = disco.metadados(classificado->caminho);
        // A path whose metadata cannot be read is set aside just like a file.
        if (meta && meta->e_pasta) {
            pastas.push_back(std::move(classificado->caminho));
        } else {
            ignorado = true;
        }
    }
    if (pastas.empty()) return solturas::Recusa{"Solte uma pasta para abrir como cofre."};
    // Entries are counted, not compared, so the same folder listed twice is refused too.
    if (pastas.size() > 1) return solturas::Recusa{"Solte uma pasta por vez."};
    solturas::Abrir abrir{.pasta = std::move(pastas.front())};
    if (ignorado) {
        abrir.avisos.push_back(
            "Os arquivos soltos foram ignorados; a pasta foi aberta como cofre.");
    }
    return abrir;
}

}  // namespace launcher
