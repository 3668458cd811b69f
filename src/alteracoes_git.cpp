// The git runner and its three commands.
//
// Index:
//   [SECTION] Settings
//   [SECTION] Environment
//   [SECTION] Runner
//   [SECTION] Commands
#include <pthread.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "alteracoes_git.h"
#include "platform/ascii.h"
#include "platform/error_text.h"
#include "platform/unicode.h"

// Runs git as a child process to find the commit at HEAD, the blob a path has in a commit, and the
// text of a blob. Each command goes through `rodar` to `executar`, and its output to a parser that
// gives a value or a `Motivo`. `executar` starts git, hands its output pipe to a detached reader
// thread and polls both until one settles the run or the deadline passes. The reader answers once
// over a channel, and `LEITORES_VIVOS`, shared by all runs, limits how many readers may live at
// once. Whatever the result, a git that was started is passed to `encerrar` before `executar`
// returns.
extern char** environ;

namespace alteracoes {

// [SECTION] Settings

Ajustes Ajustes::do_processo() {
    Ajustes ajustes;
    if (const char* path = std::getenv("PATH")) ajustes.path = path;
    // `environ` itself may be null, for instance after `clearenv`. The entries are copied, so
    // later changes to the process environment do not reach these settings.
    for (char** entrada = environ; entrada != nullptr && *entrada != nullptr; ++entrada) {
        ajustes.ambiente.emplace_back(*entrada);
    }
    return ajustes;
}

// [SECTION] Environment

namespace {

// The queries must only read and never wait for a person: no optional locks, no replacement
// objects, no fetching of missing objects, no prompt. The trace settings keep git from writing
// trace output.
constexpr std::array<std::string_view, 8> VARIAVEIS_DO_GIT{
    "GIT_OPTIONAL_LOCKS=0", "GIT_NO_REPLACE_OBJECTS=1",
    "GIT_NO_LAZY_FETCH=1",  "GIT_TERMINAL_PROMPT=0",
    "GIT_TRACE=0",          "GIT_TRACE2=0",
    "GIT_TRACE2_EVENT=0",   "GIT_TRACE2_PERF=0",
};

bool e_do_git(std::string_view variavel) {
    const std::string_view nome = variavel.substr(0, variavel.find('='));
    // The case is ignored and the underscore is required: "Git_Dir=/x" is git's, while "GITK=1"
    // and "GIT=1" are not. An entry without '=' is taken whole as the name.
    return nome.size() >= 4 && platform::ascii::lowered(nome.substr(0, 4)) == "git_";
}

}  // namespace

std::vector<std::string> ambiente_do_git(const std::vector<std::string>& do_programa) {
    std::vector<std::string> ambiente;
    ambiente.reserve(do_programa.size() + VARIAVEIS_DO_GIT.size());
    for (const std::string& variavel : do_programa) {
        // Inherited git variables, such as one naming another repository or index, are left out
        // before the fixed ones are added, so none of them can redirect a query or appear twice.
        if (!e_do_git(variavel)) ambiente.push_back(variavel);
    }
    ambiente.insert(ambiente.end(), VARIAVEIS_DO_GIT.begin(), VARIAVEIS_DO_GIT.end());
    return ambiente;
}

// [SECTION] Runner

std::optional<VagaDeLeitor> VagaDeLeitor::admitir() {
    // One atomic step both takes the place and tells whether there was one, so two admissions
    // never both get the last.
    if (LEITORES_VIVOS.fetch_add(1) >= MAX_LEITORES) {
        // A refused admission takes back its own increment. The count may pass `MAX_LEITORES` for
        // a moment, which can refuse another caller but never admit one too many.
        LEITORES_VIVOS.fetch_sub(1);
        return std::nullopt;
    }
    return VagaDeLeitor();
}

VagaDeLeitor::~VagaDeLeitor() {
    if (ocupada_) LEITORES_VIVOS.fetch_sub(1);
}

void encerrar(platform::Child& filho) {
    filho.end();
}

void leitor(platform::Descriptor saida, std::size_t limite, platform::Sender<Leitura> canal,
            VagaDeLeitor vaga) {
    Leitura leitura;
    leitura.ok = true;
    std::array<char, 65'536> bloco;
    while (leitura.bytes.size() <= limite) {
        // One byte beyond the limit is asked for, enough to prove the excess without reading the
        // rest. With a limit of 10, output of 10 bytes leaves 1 to ask for and meets the end; an
        // eleventh byte makes the size 11 and sets `excedeu`.
        const std::size_t falta = limite + 1 - leitura.bytes.size();
        const ssize_t lidos = ::read(saida.get(), bloco.data(), std::min(falta, bloco.size()));
        if (lidos > 0) {
            leitura.bytes.append(bloco.data(), static_cast<std::size_t>(lidos));
        } else if (lidos == 0) {
            break;
        } else if (errno != EINTR) {
            leitura.ok = false;
            break;
        }
    }
    leitura.excedeu = leitura.bytes.size() > limite;
    (void)canal.send(std::move(leitura));
    // The unit goes back before the pipe closes, as the thread's last acts.
    { auto devolvida = std::move(vaga); }
}

namespace {

// The reader started on a detached thread of its own; the unit comes back with the discarded
// thread's state when it cannot start.
std::optional<std::string> iniciar_leitor(platform::Descriptor saida, std::size_t limite,
                                          platform::Sender<Leitura> canal, VagaDeLeitor vaga) {
    try {
        // The descriptor, sender and place move into the thread, which owns them from then on. The
        // lambda is `mutable` because it moves them out again into `leitor`.
        std::thread([saida = std::move(saida), limite, canal = std::move(canal),
                     vaga = std::move(vaga)]() mutable {
            pthread_setname_np(pthread_self(), "git-leitura");
            leitor(std::move(saida), limite, std::move(canal), std::move(vaga));
        }).detach();
    } catch (const std::system_error& erro) {
        return platform::error_text(platform::os_error(erro.code().value()));
    }
    return std::nullopt;
}

SaidaGit saida_excedida(std::optional<int> codigo) {
    // The bytes read so far are dropped, so that a cut-off text cannot be taken for the whole
    // answer.
    return SaidaGit{.bytes = {}, .codigo = codigo, .excedeu = true};
}

// What the reader's message gives once git has ended with `codigo`.
std::expected<SaidaGit, Motivo> saida_lida(Leitura leitura, std::optional<int> codigo) {
    if (leitura.excedeu) return saida_excedida(codigo);
    if (!leitura.ok) return std::unexpected(falha("leitura da saída do Git"));
    return SaidaGit{.bytes = std::move(leitura.bytes), .codigo = codigo, .excedeu = false};
}

}  // namespace

namespace {

std::expected<platform::Child, Motivo> iniciar_git(const std::filesystem::path& git,
                                                   const std::filesystem::path& pasta,
                                                   const std::vector<std::string>& argumentos,
                                                   const Ajustes& ajustes) {
    // With input and errors on the null device, git can neither wait for input nor block on an
    // error pipe that nobody reads.
    auto iniciado = platform::start_child(git, argumentos,
                                          {.folder = pasta,
                                           .environment = ambiente_do_git(ajustes.ambiente),
                                           .input_and_errors = platform::InputAndErrors::Null,
                                           .output = platform::Output::Pipe,
                                           .group = platform::ProcessGroup::Own});
    if (!iniciado) {
        return std::unexpected(falha(fmt::format("não foi possível iniciar o Git: {}",
                                                 platform::error_text(iniciado.error()))));
    }
    return std::move(*iniciado);
}

// A reader admitted and started on git's output; the end of the channel it answers on.
std::expected<platform::Receiver<Leitura>, Motivo> ler_saida(platform::Child& filho,
                                                             std::size_t limite) {
    platform::Descriptor saida = filho.take_output();
    if (!saida.valid()) return std::unexpected(falha("saída do Git indisponível"));
    // A reader can stay blocked for as long as some process holds the pipe open, and nothing joins
    // it. The place is taken before the thread starts, so blocked readers use up places instead of
    // piling up without end.
    auto vaga = VagaDeLeitor::admitir();
    if (!vaga) return std::unexpected(falha("leituras do Git presas: consulta recusada"));
    auto [envio, recebimento] = platform::make_channel<Leitura>();
    if (auto erro = iniciar_leitor(std::move(saida), limite, std::move(envio), std::move(*vaga))) {
        return std::unexpected(falha(fmt::format("thread de leitura: {}", *erro)));
    }
    return std::move(recebimento);
}

// Watches git and its reader until one of them settles the run. Any way out but git's own end
// leaves git to be ended by the caller.
std::expected<SaidaGit, Motivo> acompanhar(platform::Child& filho,
                                           platform::Receiver<Leitura>& recebimento, Instante prazo,
                                           const Ajustes& ajustes) {
    // Output can be complete before git has exited; it is kept here until the exit code is known,
    // and the channel is not asked again.
    std::optional<Leitura> lida;
    for (;;) {
        if (!lida) {
            if (auto mensagem = recebimento.try_receive()) {
                // There is no point in waiting for git once its output is too long, so no exit
                // code is known here.
                if (mensagem->excedeu) return saida_excedida(std::nullopt);
                if (!mensagem->ok) return std::unexpected(falha("leitura da saída do Git"));
                lida = std::move(*mensagem);
            }
        }
        auto fim = filho.ended();
        if (!fim) {
            return std::unexpected(
                falha(fmt::format("espera do Git: {}", platform::error_text(fim.error()))));
        }
        if (*fim) {
            const std::optional<int> codigo = (*fim)->code;
            // Git may be seen to end before the reader's message arrives, so a missing message
            // gets a short wait of its own instead of counting as a failure.
            if (lida) return SaidaGit{.bytes = std::move(lida->bytes), .codigo = codigo};
            // Output held open by a process git left behind is not waited for long.
            auto mensagem = recebimento.receive_for(ajustes.espera_saida);
            if (!mensagem) return std::unexpected(falha("saída do Git não concluída"));
            return saida_lida(std::move(*mensagem), codigo);
        }
        // The deadline is looked at after git's end, so a run that has finished counts even when
        // the time has just run out.
        if (ajustes.relogio() >= prazo) return std::unexpected(motivo(Motivo::Tipo::Demorou));
        std::this_thread::sleep_for(ajustes.intervalo);
    }
}

}  // namespace

std::expected<SaidaGit, Motivo> executar(const std::filesystem::path& git,
                                         const std::filesystem::path& pasta,
                                         const std::vector<std::string>& argumentos, Instante prazo,
                                         std::size_t limite, const Ajustes& ajustes) {
    // No process is started once the deadline has passed. Commands given the same `Execucao` share
    // one deadline, so a slow one leaves less for the next.
    if (ajustes.relogio() >= prazo) return std::unexpected(motivo(Motivo::Tipo::Demorou));
    auto filho = iniciar_git(git, pasta, argumentos, ajustes);
    if (!filho) return std::unexpected(std::move(filho.error()));
    auto recebimento = ler_saida(*filho, limite);
    if (!recebimento) {
        // Without a reader nobody would empty the pipe, and git could block on it; it is ended
        // before the error is returned.
        encerrar(*filho);
        return std::unexpected(std::move(recebimento.error()));
    }
    auto saida = acompanhar(*filho, *recebimento, prazo, ajustes);
    // Ended already when it exited by itself, and then never signalled.
    encerrar(*filho);
    return saida;
}

// [SECTION] Commands

std::vector<std::string> base_git(const std::filesystem::path& pasta_git) {
    // These options belong to git itself and must stand before the command name, which `comando`
    // appends. The repository is named outright instead of searched for, its configuration cannot
    // start a file monitor, no transport is allowed, and characters such as '*' in a path stand
    // for themselves.
    return {"--git-dir", pasta_git.string(),     "-c",         "core.fsmonitor=false",
            "-c",        "protocol.allow=never", "--no-pager", "--literal-pathspecs"};
}

std::vector<std::string> comando(const std::vector<std::string>& base,
                                 const std::vector<std::string>& proprios) {
    std::vector<std::string> argumentos = base;
    argumentos.insert(argumentos.end(), proprios.begin(), proprios.end());
    return argumentos;
}

bool sha_valido(std::string_view texto) {
    // Full object ids only: 40 hexadecimal digits for SHA-1 or 64 for SHA-256. A shortened id or a
    // name such as "HEAD" is refused.
    return (texto.size() == 40 || texto.size() == 64) &&
           std::ranges::all_of(texto, [](char c) { return platform::ascii::hex_value(c) >= 0; });
}

namespace {

Motivo codigo_inesperado(std::optional<int> codigo) {
    if (!codigo) return falha("o Git terminou sem código");
    return falha(fmt::format("o Git terminou com código {}", *codigo));
}

const Motivo& resposta_inesperada() {
    static const Motivo inesperada = falha("resposta inesperada do Git");
    return inesperada;
}

// The pieces of `texto` between runs of white space.
std::vector<std::string_view> palavras(std::string_view texto) {
    std::vector<std::string_view> achadas;
    std::size_t inicio = 0;
    std::size_t i = 0;
    while (i < texto.size()) {
        const auto c = platform::unicode::decode_at(texto, i);
        const std::size_t proximo = i + static_cast<std::size_t>(c.length);
        if (platform::unicode::is_white_space(c.value)) {
            // For "a  b" the first space closes "a", the second finds `i` equal to `inicio` and
            // adds nothing, and the tail after the loop gives "b". The pieces borrow from `texto`.
            if (i > inicio) achadas.push_back(texto.substr(inicio, i - inicio));
            inicio = proximo;
        }
        i = proximo;
    }
    if (inicio < texto.size()) achadas.push_back(texto.substr(inicio));
    return achadas;
}

// The non-empty records of "-z" output.
std::vector<std::string_view> registros(std::string_view bytes) {
    std::vector<std::string_view> achados;
    for (std::size_t inicio = 0; inicio <= bytes.size();) {
        // A last record without its NUL ends at the end of the bytes. "a", NUL, NUL, "b" gives "a"
        // and "b": the empty record between them is passed over.
        const std::size_t fim = std::min(bytes.find('\0', inicio), bytes.size());
        if (fim > inicio) achados.push_back(bytes.substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    return achados;
}

}  // namespace

std::expected<std::string, Motivo> id_do_head(const SaidaGit& saida) {
    // The missing code is dealt with first, because the tests below read the optional's value.
    if (!saida.codigo) return std::unexpected(codigo_inesperado(saida.codigo));
    if (*saida.codigo == 0 && !saida.excedeu) {
        const std::string texto = platform::unicode::decode_lossy(saida.bytes);
        // Git ends the id with a line feed, which would fail the length test. The result is copied
        // into a string of its own before `texto` goes.
        const std::string_view id = platform::unicode::trim(texto);
        if (!sha_valido(id)) return std::unexpected(resposta_inesperada());
        return std::string(id);
    }
    // With `--verify --quiet`, git exits with 1 and prints nothing when HEAD leads to no commit,
    // as in a new repository. Code 1 with any output is treated as an error.
    if (*saida.codigo == 1 && !saida.excedeu && saida.bytes.empty()) {
        return std::unexpected(motivo(Motivo::Tipo::SemCommit));
    }
    return std::unexpected(codigo_inesperado(saida.codigo));
}

std::expected<std::string, Motivo> id_da_entrada(const SaidaGit& saida, std::string_view rel) {
    // An empty `codigo` also differs from 0, so a git that ended without a code is turned away
    // here too.
    if (saida.codigo != 0 || saida.excedeu) return std::unexpected(codigo_inesperado(saida.codigo));
    const std::vector<std::string_view> achados = registros(saida.bytes);
    // `ls-tree` succeeds and prints nothing for a path the commit does not have, so empty output
    // is an answer, not an error.
    if (achados.empty()) return std::unexpected(motivo(Motivo::Tipo::ForaDoCommit));
    if (achados.size() > 1) return std::unexpected(resposta_inesperada());
    const std::string_view registro = achados.front();
    // A record is "mode type id", a tab and the path. The first tab is the separator, so tabs
    // within the path stay part of it.
    const std::size_t tab = registro.find('\t');
    if (tab == std::string_view::npos) return std::unexpected(resposta_inesperada());
    // Git may match a path differently (another case, say): only the very same bytes count.
    if (registro.substr(tab + 1) != rel) return std::unexpected(motivo(Motivo::Tipo::ForaDoCommit));
    const std::string_view cabecalho = registro.substr(0, tab);
    if (!platform::unicode::is_valid_utf8(cabecalho)) return std::unexpected(resposta_inesperada());
    const std::vector<std::string_view> campos = palavras(cabecalho);
    // "100644 blob" and "100755 blob" with a full id are plain and executable files. A symbolic
    // link (120000), a submodule (160000) or a directory (040000) falls through to the failure
    // below.
    if (campos.size() == 3 && (campos[0] == "100644" || campos[0] == "100755") &&
        campos[1] == "blob" && sha_valido(campos[2])) {
        return std::string(campos[2]);
    }
    return std::unexpected(falha("o arquivo no commit não é um arquivo comum"));
}

std::expected<std::string, Motivo> texto_do_blob(SaidaGit saida) {
    // The excess is tested before the code: git is usually still running when it is found, and the
    // empty code would otherwise hide the real reason.
    if (saida.excedeu) return std::unexpected(motivo(Motivo::Tipo::Grande));
    if (saida.codigo != 0) return std::unexpected(codigo_inesperado(saida.codigo));
    // NUL is valid UTF-8, so it needs a test of its own for content to be taken as binary.
    if (saida.bytes.find('\0') != std::string::npos ||
        !platform::unicode::is_valid_utf8(saida.bytes)) {
        return std::unexpected(motivo(Motivo::Tipo::Binario));
    }
    return std::move(saida.bytes);
}

namespace {

std::expected<SaidaGit, Motivo> rodar(const Execucao& execucao,
                                      const std::vector<std::string>& proprios,
                                      std::size_t limite) {
    return executar(execucao.git, execucao.pasta, comando(execucao.base, proprios), execucao.prazo,
                    limite, execucao.ajustes);
}

}  // namespace

std::expected<std::string, Motivo> commit_head(const Execucao& execucao) {
    auto saida = rodar(execucao, {"rev-parse", "--verify", "--quiet", "HEAD"}, LIMITE_ID);
    if (!saida) return std::unexpected(std::move(saida.error()));
    return id_do_head(*saida);
}

std::expected<std::string, Motivo> entrada_no_commit(const Execucao& execucao,
                                                     std::string_view commit,
                                                     std::string_view rel) {
    // With `-z` git writes the path unquoted, which the exact comparison with `rel` depends on.
    // `--full-tree` takes the path from the root of the tree whatever the folder, and "--" keeps a
    // path that starts with a dash from being read as an option.
    auto saida = rodar(
        execucao, {"ls-tree", "-z", "--full-tree", std::string(commit), "--", std::string(rel)},
        LIMITE_ID);
    if (!saida) return std::unexpected(std::move(saida.error()));
    return id_da_entrada(*saida, rel);
}

std::expected<std::string, Motivo> conteudo_do_blob(const Execucao& execucao,
                                                    std::string_view blob) {
    // `cat-file blob` gives the stored bytes without line-end conversion and fails if the id names
    // another kind of object. Content over `LIMITE_CONTEUDO` comes back as `Grande`.
    auto saida = rodar(execucao, {"cat-file", "blob", std::string(blob)}, LIMITE_CONTEUDO);
    if (!saida) return std::unexpected(std::move(saida.error()));
    return texto_do_blob(std::move(*saida));
}

}  // namespace alteracoes
