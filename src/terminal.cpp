/*
 * Runs a shell by trying candidates in order until one gives a back end. A start settles the
 * working folder, gets the candidate list, and commits its result to the session only once a
 * candidate has opened. The start number goes into the launch and comes back with each message,
 * which lets `drenar` tell the current shell's exit from an earlier one's. Back ends hold shared
 * copies of the channel, so it outlives a restart for any late message.
 */
#include "terminal.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <variant>

#include "launch.h"
#include "platform/unicode.h"

namespace terminal {

namespace fs = std::filesystem;
namespace unicode = platform::unicode;
using shells::Shell;
using shells::TipoShell;

namespace {

constexpr std::string_view PROMPT_NA_PASTA_DO_USUARIO =
    "O Prompt de Comando começou na pasta do usuário.";

// Steps by the decoded length, so a character of several bytes is tested whole and white space
// beyond ASCII is found too. Empty text has none.
bool tem_espaco_branco(std::string_view texto) {
    for (std::size_t i = 0; i < texto.size();) {
        const auto lido = unicode::decode_at(texto, i);
        if (unicode::is_white_space(lido.value)) return true;
        i += lido.length;
    }
    return false;
}

// The back end puts the program at the head of a command line as it is, so a path with white
// space goes quoted.
std::string programa_de(std::string_view caminho) {
    if (!tem_espaco_branco(caminho)) return std::string(caminho);
    return fmt::format("\"{}\"", caminho);
}

std::string juntados(const std::vector<std::string>& textos) {
    std::string saida;
    for (const std::string& texto : textos) {
        if (!saida.empty()) saida += ' ';
        saida += texto;
    }
    return saida;
}

}  // namespace

// `raizes_` reads the member `ambiente_`, because the parameter has already been moved from. This
// rests on `ambiente_` being declared first in the class: members are initialised in declaration
// order.
Sessao::Sessao(std::shared_ptr<gui::RepaintRequests> contexto, fs::path pasta, TipoShell preferido,
               Ambiente ambiente)
    : ambiente_(std::move(ambiente)),
      contexto_(std::move(contexto)),
      canal_(std::make_shared<platform::Channel<gui::term::Message>>()),
      raizes_(shells::Raizes::do_sistema(ambiente_.regras, ambiente_.variavel)),
      pasta_(std::move(pasta)),
      preferido_(preferido) {}

std::expected<Sessao, std::string> Sessao::abrir(std::shared_ptr<gui::RepaintRequests> contexto,
                                                 fs::path pasta, TipoShell preferido,
                                                 Ambiente ambiente) {
    Sessao sessao(std::move(contexto), std::move(pasta), preferido, std::move(ambiente));
    if (auto iniciada = sessao.iniciar(); !iniciada) return std::unexpected(iniciada.error());
    return sessao;
}

Sessao::Sessao(Sessao&&) noexcept = default;
Sessao& Sessao::operator=(Sessao&&) noexcept = default;
Sessao::~Sessao() {
    encerrar();
}

// An empty value names no folder: a shell asked to start there would not start at all.
std::optional<fs::path> Sessao::pasta_do_usuario() const {
    auto valor = ambiente_.variavel(std::string(ambiente_.regras.variavel_usuario).c_str());
    if (!valor || valor->empty()) return std::nullopt;
    return fs::path(std::move(*valor));
}

// Uses the vault folder only if its path classifies, is not special and leads to a directory; the
// first test to fail gives the reason. A network vault with a known user folder warns "O cofre
// está em um caminho de rede. O terminal começou na pasta do usuário." Without a user folder,
// `pasta` stays empty.
Sessao::PastaDeTrabalho Sessao::pasta_de_trabalho(const std::optional<fs::path>& usuario) const {
    std::string motivo;
    const auto classificado =
        launch::classificar(pasta_, ambiente_.regras.caminhos_windows, *ambiente_.disco);
    if (!classificado) {
        motivo = fmt::format("O caminho do cofre não é aceito pelo terminal ({}).",
                             classificado.error());
    } else if (classificado->especial) {
        motivo = "O cofre está em um caminho de rede.";
    } else if (const auto info = ambiente_.disco->metadados(classificado->caminho);
               !info || !info->e_pasta) {
        motivo = "A pasta do cofre não está acessível.";
    } else {
        return {.pasta = classificado->caminho};
    }
    return {
        .pasta = usuario,
        .aviso = fmt::format("{} O terminal começou {}.", motivo,
                             usuario ? "na pasta do usuário" : "no diretório padrão"),
    };
}

std::expected<std::unique_ptr<gui::term::Backend>, std::string> Sessao::iniciar_shell(
    const Shell& shell, std::uint64_t numero, std::optional<fs::path> pasta) const {
    gui::term::Sender emissor = canal_;
    const auto info = ambiente_.disco->metadados(shell.caminho);
    if (!info || !info->e_arquivo) return std::unexpected("arquivo não encontrado");
    const std::string& caminho = shell.caminho.native();
    if (!unicode::is_valid_utf8(caminho)) {
        return std::unexpected("o caminho do shell não é texto e não pode ser usado");
    }
    // The length is given because a view made from the literal alone would stop at the null and
    // search for quotes only. A quote inside the path would close too early the quotes that
    // `programa_de` puts around it.
    if (caminho.find_first_of(std::string_view("\"\0", 2)) != std::string::npos) {
        return std::unexpected("o caminho do shell contém aspas ou byte nulo");
    }
    return ambiente_.criar_backend({
        .start = numero,
        .repaint = contexto_,
        .sender = std::move(emissor),
        .program = programa_de(caminho),
        .arguments = shells::argumentos(shell.tipo, ambiente_.regras),
        .folder = std::move(pasta),
    });
}

// Changes no member until a candidate opens, so a failure leaves the number, warnings and shell as
// they were.
std::expected<void, std::string> Sessao::iniciar() {
    const auto usuario = pasta_do_usuario();
    PastaDeTrabalho trabalho = pasta_de_trabalho(usuario);
    const std::vector<Shell> lista = ambiente_.candidatos(preferido_, raizes_);
    if (lista.empty()) {
        return std::unexpected(
            fmt::format("Nenhum shell foi encontrado: {} estão ausentes ou inacessíveis.",
                        ambiente_.regras.procurados_e));
    }
    // All candidates of one start share this number, which is kept only on success: from 0, a
    // failed first candidate and a working second give start 1.
    const std::uint64_t numero = inicio_ + 1;
    std::vector<std::string> falhas;
    for (const Shell& candidato : lista) {
        const bool prompt_na_pasta_do_usuario = candidato.tipo == TipoShell::PromptDeComando &&
                                                ambiente_.regras.prompt_na_pasta_do_usuario;
        auto pasta = prompt_na_pasta_do_usuario ? pasta_do_usuario() : trabalho.pasta;
        const bool pasta_do_usuario_definida = pasta.has_value();
        auto aberto = iniciar_shell(candidato, numero, std::move(pasta));
        if (!aberto) {
            falhas.push_back(fmt::format(
                "{} não abriu ({}).", shells::nome(candidato, ambiente_.regras), aberto.error()));
            continue;
        }
        // From here on the list also takes notices about the shell that did open, after the
        // failures of those tried before it.
        if (auto troca = shells::aviso_de_troca(preferido_, candidato, ambiente_.regras)) {
            falhas.push_back(std::move(*troca));
        }
        if (prompt_na_pasta_do_usuario && pasta_do_usuario_definida) {
            falhas.emplace_back(PROMPT_NA_PASTA_DO_USUARIO);
        }
        inicio_ = numero;
        backend_ = std::move(*aberto);
        shell_ = candidato;
        ativo_ = true;
        avisos_.clear();
        // The folder warning comes first, then the messages in the order they arose. Moving it out
        // inside the loop is fine because the function returns right after.
        if (trabalho.aviso) avisos_.push_back(std::move(*trabalho.aviso));
        std::ranges::move(falhas, std::back_inserter(avisos_));
        return {};
    }
    return std::unexpected("Nenhum shell abriu. " + juntados(falhas));
}

std::expected<void, std::string> Sessao::reiniciar() {
    // If the new start fails, the session stays inactive with no back end, but keeps the last
    // number and shell.
    ativo_ = false;
    backend_.reset();
    return iniciar();
}

void Sessao::encerrar() {
    ativo_ = false;
    backend_.reset();
}

// Empties the channel and drops what is not an exit. With start 2 running, an exit numbered 1 is
// ignored. The `ativo_` test covers a repeated exit and one that arrives after `encerrar`, when
// the number still matches. The back end is kept after an exit.
std::vector<Evento> Sessao::drenar() {
    std::vector<Evento> eventos;
    for (const auto& [numero, evento] : canal_->take_all()) {
        if (numero == inicio_ && ativo_ &&
            std::holds_alternative<gui::term::events::Exited>(evento)) {
            ativo_ = false;
            eventos.push_back({});
        }
    }
    return eventos;
}

void Sessao::redimensionar(gui::Vec2 area, gui::Vec2 celula) {
    if (backend_) backend_->resize(area, celula);
}

gui::term::Backend* Sessao::backend() const {
    return backend_.get();
}
const std::optional<Shell>& Sessao::shell() const {
    return shell_;
}
bool Sessao::ativo() const {
    return ativo_;
}
std::uint64_t Sessao::inicio() const {
    return inicio_;
}
std::vector<std::string> Sessao::tomar_avisos() {
    return std::exchange(avisos_, {});
}

std::vector<gui::term::Binding> atalhos() {
    using gui::term::KeyTrigger;
    using gui::term::PointerTrigger;
    // The toolkit's command modifier is Ctrl on the platforms this runs on; both stay listed so
    // that a platform where they differ loses neither.
    constexpr gui::Modifiers COMANDO = gui::CTRL_KEY;
    // 0x15 is the control code of U: 0x55 with only its low five bits kept.
    return {
        {PointerTrigger{gui::PointerButton::Primary, gui::CTRL_KEY}, gui::term::bound::Ignore{}},
        {PointerTrigger{gui::PointerButton::Primary, COMANDO}, gui::term::bound::Ignore{}},
        {KeyTrigger{gui::Key::U, gui::CTRL_KEY}, gui::term::bound::SendBytes{"\x15"}},
    };
}

}  // namespace terminal
