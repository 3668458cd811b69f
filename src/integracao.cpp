// Index:
//   [SECTION] Registry access: the shared key test, the unavailable registry, the one in memory
//   [SECTION] The executable's path
//   [SECTION] The groups' values and removal steps
//   [SECTION] State, activation and removal
//   [SECTION] The system's default-apps settings
#include "integracao.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>

#include "launch.h"
#include "platform/ascii.h"
#include "platform/unicode.h"

namespace integracao {

namespace {

namespace fs = std::filesystem;
namespace ascii = platform::ascii;
namespace unicode = platform::unicode;

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Registry access
// ---------------------------------------------------------------------------------------------

bool dentro(std::string_view chave, std::string_view base) {
    // The length test comes first, so the byte read at `base.size()` exists. It also means a key
    // is not under itself. The backslash test keeps siblings apart: `software\classes\.mdx` starts
    // with `software\classes\.md`, but the next byte is `x`, so it is not inside. Callers fold the
    // case of both texts beforehand.
    return chave.size() > base.size() && chave.starts_with(base) && chave[base.size()] == '\\';
}

namespace {

// Returns the bare `std::unexpected`, which converts to both `Lido` and `Feito`, so one helper
// serves reads, writes and removals.
std::unexpected<Erro> sem_registro() {
    return std::unexpected(Erro{std::string(INDISPONIVEL)});
}

}  // namespace

// Fails instead of giving an empty optional, so that "no registry" is not mistaken for "no such
// value".
Lido RegistroIndisponivel::ler(std::string_view, std::string_view) const {
    return sem_registro();
}

Feito RegistroIndisponivel::gravar(std::string_view, std::string_view, std::string_view) {
    return sem_registro();
}

// The removals fail here as well, although the interface lets them succeed when there is nothing
// to remove.
Feito RegistroIndisponivel::apagar_valor(std::string_view, std::string_view) {
    return sem_registro();
}

Feito RegistroIndisponivel::apagar_arvore(std::string_view) {
    return sem_registro();
}

Feito RegistroIndisponivel::apagar_chave_se_vazia(std::string_view) {
    return sem_registro();
}

namespace {

// The real registry cuts a text at a NUL, so such a text would name another key or value.
bool tem_nulo(std::initializer_list<std::string_view> textos) {
    // A `string_view` carries its length, so the search covers the whole text and goes on past an
    // embedded NUL.
    return std::ranges::any_of(textos, [](std::string_view t) { return t.contains('\0'); });
}

std::unexpected<Erro> byte_nulo() {
    return std::unexpected(Erro{"texto com byte nulo não é aceito no registro"});
}

// The map key of a value. Folding both parts is what makes the store case-insensitive, so each
// lookup in `valores` has to go through here: (`Software\Classes\.MD`, `Icon`) becomes
// (`software\classes\.md`, `icon`).
std::pair<std::string, std::string> endereco(std::string_view chave, std::string_view nome) {
    return {unicode::to_lower(chave), unicode::to_lower(nome)};
}

}  // namespace

Lido RegistroMemoria::ler(std::string_view chave, std::string_view nome) const {
    // Tested before the arguments, so with the switch on even a text with a NUL gets the simulated
    // failure.
    if (falhar_leitura) return std::unexpected(Erro{"falha simulada na leitura"});
    if (tem_nulo({chave, nome})) return byte_nulo();
    const auto achado = valores.find(endereco(chave, nome));
    // Absence is a success holding nothing; `estado` relies on telling it apart from a failed
    // read.
    if (achado == valores.end()) return std::nullopt;
    return achado->second;
}

Feito RegistroMemoria::gravar(std::string_view chave, std::string_view nome,
                              std::string_view valor) {
    if (tem_nulo({chave, nome, valor})) return byte_nulo();
    // Only successful writes are counted, so a limit of 2 lets two writes through and fails the
    // third and those after it, while 0 fails the first. A refused write changes neither the
    // values nor the keys.
    if (falhar_gravacao_apos && gravacoes >= *falhar_gravacao_apos) {
        return std::unexpected(Erro{"falha simulada na gravação"});
    }
    ++gravacoes;
    auto lugar = endereco(chave, nome);
    // A view into `lugar`, so it must not be used after `lugar` is moved into the map below.
    const std::string_view caminho = lugar.first;
    // Records each ancestor by cutting at every backslash: `software\classes\.md` adds `software`
    // and `software\classes` here, then the full key after the loop. Keys already in the set are
    // left as they are.
    for (auto barra = caminho.find('\\'); barra != std::string_view::npos;
         barra = caminho.find('\\', barra + 1)) {
        chaves.emplace(caminho.substr(0, barra));
    }
    chaves.emplace(caminho);
    valores.insert_or_assign(std::move(lugar), std::string(valor));
    return {};
}

// Leaves the key in `chaves` even when its last value goes; removing the emptied key is a separate
// step, `apagar_chave_se_vazia`.
Feito RegistroMemoria::apagar_valor(std::string_view chave, std::string_view nome) {
    if (tem_nulo({chave, nome})) return byte_nulo();
    valores.erase(endereco(chave, nome));
    return {};
}

Feito RegistroMemoria::apagar_arvore(std::string_view chave) {
    if (tem_nulo({chave})) return byte_nulo();
    // Stored keys are in lower case and `dentro` compares bytes, so the argument has to be folded
    // first.
    const std::string base = unicode::to_lower(chave);
    const auto na_arvore = [&](std::string_view k) { return k == base || dentro(k, base); };
    // Values and keys go together, so no value is left whose key is no longer in `chaves`. The
    // ancestors of the removed key stay.
    std::erase_if(valores, [&](const auto& valor) { return na_arvore(valor.first.first); });
    std::erase_if(chaves, na_arvore);
    return {};
}

Feito RegistroMemoria::apagar_chave_se_vazia(std::string_view chave) {
    if (tem_nulo({chave})) return byte_nulo();
    const std::string base = unicode::to_lower(chave);
    // A key that does not exist counts as done.
    if (!chaves.contains(base)) return {};
    const bool tem_valor =
        std::ranges::any_of(valores, [&](const auto& valor) { return valor.first.first == base; });
    // Looks at the keys and not at the values, because a subkey without values of its own still
    // keeps its parent alive.
    const bool tem_subchave =
        std::ranges::any_of(chaves, [&](std::string_view k) { return dentro(k, base); });
    // Only this key goes, not a parent that becomes empty with it; a caller that wants both must
    // ask for the child first.
    if (!tem_valor && !tem_subchave) chaves.erase(base);
    return {};
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The executable's path
// ---------------------------------------------------------------------------------------------

namespace {

bool e_separador_windows(char c) {
    return c == '\\' || c == '/';
}

// Windows reads a forward slash as a backslash, so both count as separators.
bool duas_barras_windows(std::string_view texto) {
    return texto.size() >= 2 && e_separador_windows(texto[0]) && e_separador_windows(texto[1]);
}

bool absoluto(std::string_view texto, bool regras_windows) {
    if (!regras_windows) return texto.starts_with('/');
    // Needs the separator after the colon: `C:\x` and `c:/x` pass, while `C:x` depends on the
    // drive's current folder and does not. The length is tested before the bytes are read.
    const bool unidade = texto.size() >= 3 && ascii::is_alpha(texto[0]) && texto[1] == ':' &&
                         e_separador_windows(texto[2]);
    // Two leading separators count as absolute here so that `exe_texto` can refuse them later with
    // a message of their own.
    return unidade || duas_barras_windows(texto);
}

// A quote or a percent sign would change the registered command line; control characters would
// hide what it runs.
bool caractere_proibido(char32_t c) {
    // Takes a decoded code point, not a byte: the range 0x80 to 0x9F holds control characters as
    // code points, but the same bytes occur inside ordinary UTF-8 letters, such as `À`, stored as
    // C3 80.
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == '"' || c == '%';
}

}  // namespace

// The checks run in a fixed order and the first to fail gives the message: complete path, valid
// UTF-8, forbidden characters, network path. The text comes back unchanged, and the command lines
// are built on the promise that it holds no quote or percent sign.
std::expected<std::string, std::string> exe_texto(const fs::path& executavel, bool regras_windows) {
    const std::string& texto = executavel.native();
    if (!absoluto(texto, regras_windows)) {
        return std::unexpected(fmt::format("O caminho do executável precisa ser completo: {}",
                                           launch::visivel(texto)));
    }
    // Must precede the loop below, so that decoding meets only well-formed sequences.
    if (!unicode::is_valid_utf8(texto)) {
        return std::unexpected(
            std::string("O caminho do executável não é UTF-8 e não pode ser registrado."));
    }
    for (std::size_t i = 0; i < texto.size();) {
        const auto lido = unicode::decode_at(texto, i);
        if (caractere_proibido(lido.value)) {
            return std::unexpected(std::string(
                "O caminho do executável contém aspas, % ou caractere de controle, e não pode ser "
                "registrado."));
        }
        // Advances by the whole sequence, so the next round starts at a character boundary.
        i += lido.length;
    }
    // Applies under Windows rules only: `\\server\share\app.exe` is refused here, while
    // `//opt/app` is accepted under POSIX rules.
    if (regras_windows && duas_barras_windows(texto)) {
        return std::unexpected(std::string(
            "O executável está em um caminho de rede ou especial. Copie o Vellumark para uma "
            "pasta deste computador."));
    }
    return texto;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The groups' values and removal steps
// ---------------------------------------------------------------------------------------------

namespace {

// The menu shown on a folder itself; `FUNDO` is the one shown on the empty background of an open
// folder. Both keys belong to this program alone, so removal can delete them whole.
constexpr std::string_view PASTA = R"(Software\Classes\Directory\shell\Vellumark)";
constexpr std::string_view FUNDO = R"(Software\Classes\Directory\Background\shell\Vellumark)";
constexpr std::string_view PROGID = R"(Software\Classes\Vellumark.Markdown)";
constexpr std::string_view APLICATIVO = R"(Software\Classes\Applications\Vellumark.exe)";
constexpr std::string_view CAPACIDADES = R"(Software\Vellumark\Capabilities)";
// This key and the next are shared with other programs, so removal takes out only the value named
// after this program's ProgID.
constexpr std::string_view PROGIDS_MD = R"(Software\Classes\.md\OpenWithProgids)";
constexpr std::string_view PROGIDS_MARKDOWN = R"(Software\Classes\.markdown\OpenWithProgids)";
constexpr std::string_view REGISTRADOS = R"(Software\RegisteredApplications)";
// Has to equal the last component of `PROGID`, since the extension keys and the file associations
// refer to the class by this name.
constexpr std::string_view NOME_PROGID = "Vellumark.Markdown";
constexpr std::string_view ROTULO_DO_MENU = "Abrir com Vellumark";

// The key whose stored command tells which program the group starts.
std::string comando_principal(Grupo grupo) {
    // Gives `Software\Classes\Directory\shell\Vellumark\command` for the folders and
    // `Software\Classes\Vellumark.Markdown\shell\open\command` for Markdown. `estado` compares it
    // as text with the entries' keys, so both must be spelled alike.
    return fmt::format(R"({}\{})", grupo == Grupo::Pastas ? PASTA : PROGID,
                       grupo == Grupo::Pastas ? "command" : R"(shell\open\command)");
}

std::string sob(std::string_view chave, std::string_view subchave) {
    return fmt::format(R"({}\{})", chave, subchave);
}

// Gives six entries, three for each of the two menus. `exe` goes between quotes without escaping,
// so it must have passed `exe_texto`.
std::vector<Entrada> entradas_de_pastas(std::string_view exe) {
    // The shell replaces `%V` with the folder's path; the quotes keep a path with spaces in one
    // argument.
    const std::string comando = fmt::format(R"("{}" --abrir-cofre "%V")", exe);
    // The number after the comma picks the icon by its index, here the first one in the
    // executable.
    const std::string icone = fmt::format(R"("{}",0)", exe);
    std::vector<Entrada> lista;
    for (const auto chave : {PASTA, FUNDO}) {
        const std::string base(chave);
        lista.push_back({base, "", std::string(ROTULO_DO_MENU)});
        lista.push_back({base, "Icon", icone});
        lista.push_back({sob(base, "command"), "", comando});
    }
    return lista;
}

std::vector<Entrada> entradas_de_markdown(std::string_view exe) {
    const std::string comando = fmt::format(R"("{}" --editar "%1")", exe);
    const std::string icone = fmt::format(R"("{}",0)", exe);
    const std::string progid(NOME_PROGID);
    const std::string suportados = sob(APLICATIVO, "SupportedTypes");
    const std::string associacoes = sob(CAPACIDADES, "FileAssociations");
    // The extension keys hold an empty value whose name is the ProgID, while the associations are
    // named after the extension and hold the ProgID as text. The entry in `RegisteredApplications`
    // holds the path of the capabilities key and comes last, so it points to a key already filled.
    return {
        {std::string(PROGID), "", "Documento Markdown"},
        {sob(PROGID, "DefaultIcon"), "", icone},
        {sob(PROGID, R"(shell\open\command)"), "", comando},
        {std::string(PROGIDS_MD), progid, ""},
        {std::string(PROGIDS_MARKDOWN), progid, ""},
        {std::string(APLICATIVO), "FriendlyAppName", "Vellumark"},
        {sob(APLICATIVO, R"(shell\open\command)"), "", comando},
        {suportados, ".md", ""},
        {suportados, ".markdown", ""},
        {std::string(CAPACIDADES), "ApplicationName", "Vellumark"},
        {std::string(CAPACIDADES), "ApplicationDescription", "Notas em Markdown"},
        {associacoes, ".md", progid},
        {associacoes, ".markdown", progid},
        {std::string(REGISTRADOS), "Vellumark", std::string(CAPACIDADES)},
    };
}

constexpr std::array REMOCOES_DE_PASTAS{
    Remocao{Operacao::ApagarArvore, PASTA, ""},
    Remocao{Operacao::ApagarArvore, FUNDO, ""},
};

// The order matters, because a key is removed only when empty: first the program's own values go,
// then `OpenWithProgids`, then the extension key above it. Checked the other way round, `.md`
// would still have a subkey and would stay. Likewise `Software\Vellumark` comes after its
// `Capabilities` tree.
constexpr std::array REMOCOES_DE_MARKDOWN{
    Remocao{Operacao::ApagarArvore, PROGID, ""},
    Remocao{Operacao::ApagarArvore, APLICATIVO, ""},
    Remocao{Operacao::ApagarArvore, CAPACIDADES, ""},
    Remocao{Operacao::ApagarValor, PROGIDS_MD, NOME_PROGID},
    Remocao{Operacao::ApagarValor, PROGIDS_MARKDOWN, NOME_PROGID},
    Remocao{Operacao::ApagarChaveSeVazia, PROGIDS_MD, ""},
    Remocao{Operacao::ApagarChaveSeVazia, PROGIDS_MARKDOWN, ""},
    Remocao{Operacao::ApagarChaveSeVazia, R"(Software\Classes\.md)", ""},
    Remocao{Operacao::ApagarChaveSeVazia, R"(Software\Classes\.markdown)", ""},
    Remocao{Operacao::ApagarValor, REGISTRADOS, "Vellumark"},
    Remocao{Operacao::ApagarChaveSeVazia, R"(Software\Vellumark)", ""},
};

std::vector<Entrada> entradas_de(Grupo grupo, std::string_view exe) {
    return grupo == Grupo::Pastas ? entradas_de_pastas(exe) : entradas_de_markdown(exe);
}

}  // namespace

std::expected<std::vector<Entrada>, std::string> entradas(Grupo grupo, const fs::path& executavel,
                                                          bool regras_windows) {
    const auto exe = exe_texto(executavel, regras_windows);
    if (!exe) return std::unexpected(exe.error());
    return entradas_de(grupo, *exe);
}

// The span points into constant arrays that live as long as the program, so callers may keep it. A
// value added to a group's entries needs a step here that removes it.
std::span<const Remocao> remocoes(Grupo grupo) {
    if (grupo == Grupo::Pastas) return REMOCOES_DE_PASTAS;
    return REMOCOES_DE_MARKDOWN;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] State, activation and removal
// ---------------------------------------------------------------------------------------------

namespace {

// Texts of different lengths are unequal. `C:\V\APP.EXE` matches `c:\v\app.exe`, but a slash in
// place of a backslash counts as a difference.
bool iguais_sem_caixa_ascii(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, ascii::to_lower, ascii::to_lower);
}

// The program a stored command line starts: the quoted text at its start, or else a first word
// that names an ".exe"; none when the command reads as neither.
std::optional<std::string_view> programa_do_comando(std::string_view comando) {
    // Skips leading blanks; a blank command becomes an empty word below and yields no program.
    const auto inicio = std::ranges::find_if_not(comando, ascii::is_space) - comando.begin();
    comando.remove_prefix(inicio);
    if (comando.starts_with('"')) {
        // Searches from after the opening quote. In `"C:\V\a.exe" --editar "%1"` the closing quote
        // is at index 11, so the 10 characters from index 1 are the program. Without a closing
        // quote there is no telling where the path ends.
        const auto fecho = comando.find('"', 1);
        if (fecho == std::string_view::npos) return std::nullopt;
        return comando.substr(1, fecho - 1);
    }
    const auto fim = std::ranges::find_if(comando, ascii::is_space) - comando.begin();
    const auto palavra = comando.substr(0, fim);
    constexpr std::string_view EXE = ".exe";
    // The length test keeps the subtraction from wrapping round on a short word. An unquoted
    // `C:\Program Files\a.exe` gives the word `C:\Program`, which is rejected here instead of
    // being reported as a program.
    const bool nomeia_exe =
        palavra.size() >= EXE.size() &&
        iguais_sem_caixa_ascii(palavra.substr(palavra.size() - EXE.size()), EXE);
    if (!nomeia_exe) return std::nullopt;
    return palavra;
}

std::unexpected<std::string> falha(std::string mensagem) {
    return std::unexpected(std::move(mensagem));
}

}  // namespace

// Reads each value of the group once and counts how many exist and how many match exactly. The
// first read that fails ends it with an error, since the counts would no longer tell the state.
Situacao estado(const Registro& registro, Grupo grupo, const fs::path& executavel,
                bool regras_windows) {
    if (!registro.disponivel()) return Situacao::Erro{std::string(INDISPONIVEL)};
    const auto exe = exe_texto(executavel, regras_windows);
    if (!exe) return Situacao::Erro{exe.error()};
    const std::string principal = comando_principal(grupo);
    std::size_t presentes = 0;
    std::size_t iguais = 0;
    std::optional<std::string> outro;
    const auto lista = entradas_de(grupo, *exe);
    for (const auto& entrada : lista) {
        const auto lido = registro.ler(entrada.chave, entrada.nome);
        if (!lido) {
            return Situacao::Erro{fmt::format(R"(Não foi possível ler HKCU\{}: {})", entrada.chave,
                                              lido.error().texto)};
        }
        if (!*lido) continue;
        ++presentes;
        const std::string& guardado = **lido;
        // Compared byte for byte, so a path that differs only in case is present but not equal,
        // and the group comes out as partial.
        if (guardado == entrada.valor) {
            ++iguais;
            continue;
        }
        // Only the default value of the main command key can reveal another program; a different
        // icon or label elsewhere just makes the group partial.
        if (entrada.chave != principal || !entrada.nome.empty()) continue;
        const auto programa = programa_do_comando(guardado);
        // The same program with other arguments, or a command that cannot be read, also ends as
        // partial. The name is copied because the view points into `lido`, which ends with this
        // round.
        if (programa && !iguais_sem_caixa_ascii(*programa, *exe)) outro = std::string(*programa);
    }
    // Tested before the counts, or a group that starts another program would be reported as merely
    // partial. For the six folder values, six equal ones then mean active, four present mean
    // partial and none means inactive.
    if (outro) return Situacao::OutroExecutavel{std::move(*outro)};
    if (iguais == lista.size()) return Situacao::Ativa{};
    if (presentes > 0) return Situacao::Parcial{};
    return Situacao::Inativa{};
}

std::expected<void, std::string> ativar(Registro& registro, Grupo grupo, const fs::path& executavel,
                                        bool regras_windows) {
    // Checks the path before it asks whether the registry is available, so a refused path gives
    // its own message on any system.
    const auto lista = entradas(grupo, executavel, regras_windows);
    if (!lista) return falha(lista.error());
    if (!registro.disponivel()) return falha(std::string(INDISPONIVEL));
    // Must be taken before the first write, which would itself make the group exist. A state that
    // could not be read counts as existing, so a failed write then never removes values that may
    // have been there before.
    const bool existia = !std::holds_alternative<Situacao::Inativa>(
        estado(registro, grupo, executavel, regras_windows));
    for (const auto& entrada : *lista) {
        const auto gravado = registro.gravar(entrada.chave, entrada.nome, entrada.valor);
        if (gravado) continue;
        std::string mensagem = fmt::format(R"(Não foi possível gravar HKCU\{}: {}.)", entrada.chave,
                                           gravado.error().texto);
        // Values written before the failure stay in place, so the shell is notified here too.
        if (existia) {
            registro.avisar_shell();
            return falha(mensagem + " A integração ficou parcial; use Remover para limpar.");
        }
        // Can run every removal step, because removing a value that was never written succeeds.
        // `remover` also notifies the shell, so this path does not.
        const auto desfeito = remover(registro, grupo);
        if (desfeito) return falha(mensagem + " As alterações feitas até aqui foram desfeitas.");
        return falha(
            fmt::format("{} Não foi possível desfazer tudo: {}", mensagem, desfeito.error()));
    }
    registro.avisar_shell();
    return {};
}

namespace {

// Passes `nome` on only for `ApagarValor`; the other two operations act on the key as a whole.
Feito executar(Registro& registro, const Remocao& passo) {
    switch (passo.operacao) {
        case Operacao::ApagarArvore:
            return registro.apagar_arvore(passo.chave);
        case Operacao::ApagarValor:
            return registro.apagar_valor(passo.chave, passo.nome);
        case Operacao::ApagarChaveSeVazia:
            return registro.apagar_chave_se_vazia(passo.chave);
    }
    // Reached only by a value outside the enumeration, since each named operation returns above.
    return {};
}

}  // namespace

std::expected<void, std::string> remover(Registro& registro, Grupo grupo) {
    if (!registro.disponivel()) return falha(std::string(INDISPONIVEL));
    std::vector<std::string> falhas;
    // A failed step is recorded and the next ones still run, so one locked key does not keep the
    // rest of the group registered.
    for (const auto& passo : remocoes(grupo)) {
        const auto feito = executar(registro, passo);
        if (!feito)
            falhas.push_back(fmt::format(R"(HKCU\{}: {})", passo.chave, feito.error().texto));
    }
    // Sent even after failures, because other steps may have changed something.
    registro.avisar_shell();
    if (falhas.empty()) return {};
    // Joins the failures into one message, in the order of the steps, as in `HKCU\A: x; HKCU\B:
    // y`.
    return falha(fmt::format("Não foi possível remover tudo: {}", fmt::join(falhas, "; ")));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The system's default-apps settings
// ---------------------------------------------------------------------------------------------

namespace {

// A program name to look for in each folder, with the one argument it is started with.
struct Candidato {
    std::string_view nome;
    std::string_view argumento;
};

// The order decides only within one folder: `systemsettings` in an earlier folder wins over
// `gnome-control-center` in a later one.
constexpr std::array CANDIDATOS{
    Candidato{"gnome-control-center", "default-apps"},
    Candidato{"systemsettings", "kcm_componentchooser"},
};

}  // namespace

bool e_executavel(const fs::path& caminho) {
    const auto info = platform::stat(caminho);
    // The mask covers the execute bits of owner, group and others, and any one of them is enough.
    // The start can therefore still fail for the current user. A path that cannot be examined
    // counts as not executable.
    return info && info->type == platform::FileType::File && (info->permissions & 0111) != 0;
}

// The probe must hold a callable, since calling an empty `std::function` throws.
std::optional<ProgramaDeConfiguracoes> programa_de_aplicativos_padrao(std::string_view path,
                                                                      const Sondagem& existe) {
    // Splits at the colons. For `/a:/b`, of size 5, the entries are 0 to 2 and 3 to 5, and then
    // `inicio` becomes 6 and ends the loop. An empty text gives one empty entry, which is skipped.
    for (std::size_t inicio = 0; inicio <= path.size();) {
        auto fim = path.find(':', inicio);
        if (fim == std::string_view::npos) fim = path.size();
        const auto pasta = path.substr(inicio, fim - inicio);
        // Advanced before the `continue` below; otherwise a skipped entry would be read again
        // forever.
        inicio = fim + 1;
        if (!pasta.starts_with('/')) continue;
        for (const auto& candidato : CANDIDATOS) {
            fs::path programa = fs::path(pasta) / candidato.nome;
            if (!existe(programa)) continue;
            return ProgramaDeConfiguracoes{std::move(programa), {std::string(candidato.argumento)}};
        }
    }
    return std::nullopt;
}

std::expected<void, std::string> abrir_aplicativos_padrao(std::string_view path,
                                                          const Sondagem& existe,
                                                          const platform::ProcessStarter& iniciar) {
    // Puts the same opening sentence before both possible reasons: no program found, or one that
    // did not start.
    const auto nao_abriu = [](std::string_view motivo) {
        return falha(fmt::format(
            "Não foi possível abrir as configurações de aplicativos padrão: {}", motivo));
    };
    const auto escolhido = programa_de_aplicativos_padrao(path, existe);
    if (!escolhido)
        return nao_abriu("nenhum programa de configurações foi encontrado neste sistema");
    // Only the first program found is tried; when it fails to start, the search does not go on to
    // the next candidate.
    const auto iniciado = iniciar(escolhido->programa, escolhido->argumentos);
    if (!iniciado) return nao_abriu(iniciado.error().message);
    return {};
}

}  // namespace integracao
