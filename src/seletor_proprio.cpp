/*
 * Keeps the state of an in-window folder and file chooser around one editable string, `texto`.
 * `start` stores the request and seeds that text; `itens` then splits it with `partes`, rereads
 * the disk through `listar` when the folder part changed, and narrows the rows by the name part.
 * Clicks, completion and folder creation act by rewriting `texto` too. `confirmar` and `cancelar`
 * end a round through `responder`, and `poll` hands that answer over once. `start` has to come
 * first, because `pedido_` decides what is listed and accepted.
 */
#include "seletor_proprio.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/error_text.h"
#include "platform/fs.h"
#include "platform/unicode.h"

namespace seletor_proprio {

namespace fs = std::filesystem;
namespace uc = platform::unicode;

namespace {

// This text and `NAO_CRIADA` go through `fmt::runtime`, so their placeholders are not checked at
// compile time. A second "{}" in either would throw when the message is built.
constexpr std::string_view NAO_LIDA = "Não foi possível ler a pasta: {}";
constexpr std::string_view SEM_PASTA = "A pasta não existe.";
constexpr std::string_view SEM_ARQUIVO = "O arquivo não existe.";
constexpr std::string_view NAO_E_PASTA = "Isto não é uma pasta.";
constexpr std::string_view NAO_SERVE = "Escolha um arquivo do tipo pedido.";
constexpr std::string_view NAO_CRIADA = "Não foi possível criar a pasta: {}";
constexpr std::string_view SEM_NOME_NOVO = "Digite no caminho o nome da pasta a criar.";
constexpr std::string_view SEM_LUGAR_NOVO = "A pasta onde ela ficaria não existe.";
constexpr std::string_view JA_EXISTE = "Já existe uma pasta ou arquivo com esse nome.";

// The final "/" makes `partes` read the whole text as a folder with an empty name, so the list
// shows what is inside it instead of narrowing its parent.
std::string texto_de_pasta(const fs::path& pasta) {
    std::string texto = pasta.string();
    if (!texto.ends_with('/')) texto += '/';
    return texto;
}

// Hidden names stay hidden, as in the desktop's own choosers.
bool visivel(std::string_view nome) {
    return !nome.starts_with('.');
}

// What a link leads to, followed; anything else as it was listed.
platform::FileType tipo_seguido(const fs::path& caminho, const platform::DirEntry& entrada) {
    // A link whose target cannot be read becomes `Other`, which `listar` drops.
    if (entrada.info.type != platform::FileType::Link) return entrada.info.type;
    const auto seguido = platform::stat(caminho);
    return seguido ? seguido->type : platform::FileType::Other;
}

// The extension is lowercased and compared without its dot, so "Foto.PNG" matches a filter holding
// "png"; the filter's own entries must be lowercase. A name with no dot, or with its last dot in
// front (".png"), has no extension and fails.
bool serve(const platform::ChooserRequest& pedido, std::string_view nome) {
    if (!pedido.filter) return true;
    const std::size_t ponto = nome.rfind('.');
    if (ponto == std::string_view::npos || ponto == 0) return false;
    const std::string extensao = uc::to_lower(nome.substr(ponto + 1));
    return std::ranges::find(pedido.filter->extensions, extensao) !=
           pedido.filter->extensions.end();
}

// Folders before files, each by name with case set aside, then by the bytes.
bool antes(const Item& a, const Item& b) {
    // Relies on the declaration order of `Tipo`: `Acima`, `Pasta`, `Arquivo`. Reordering that enum
    // would reorder the list.
    if (a.tipo != b.tipo) return a.tipo < b.tipo;
    const std::string la = uc::to_lower(a.nome), lb = uc::to_lower(b.nome);
    return la != lb ? la < lb : a.nome < b.nome;
}

bool comeca_com(std::string_view nome, std::string_view prefixo) {
    return uc::to_lower(nome).starts_with(uc::to_lower(prefixo));
}

// The longest start the names share with case set aside, as `a` spells it.
std::string_view inicio_comum(std::string_view a, std::string_view b) {
    // Two indexes are needed because letters that match in lower case can take different byte
    // counts. Stepping by whole decoded characters keeps the cut off the middle of one:
    // "Relatorio" and "relatos" give "Relato".
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const uc::Decoded x = uc::decode_at(a, i), y = uc::decode_at(b, j);
        if (uc::simple_lower(x.value) != uc::simple_lower(y.value)) break;
        i += static_cast<std::size_t>(x.length);
        j += static_cast<std::size_t>(y.length);
    }
    return a.substr(0, i);
}

// This forwarding chooser lets the chain own a chooser that the window also draws.
class Encaminha final : public platform::Chooser {
public:
    explicit Encaminha(std::shared_ptr<Seletor> proprio) : proprio_(std::move(proprio)) {}
    std::expected<void, std::string> start(const platform::ChooserRequest& request) override {
        return proprio_->start(request);
    }
    std::optional<platform::ChooserAnswer> poll() override { return proprio_->poll(); }
    platform::ChooserAnswer wait() override { return proprio_->wait(); }
    bool answers_in_window() const override { return true; }

private:
    std::shared_ptr<Seletor> proprio_;
};

}  // namespace

// [SECTION] The path's parts

fs::path pasta_pessoal() {
    const char* casa = std::getenv("HOME");
    // An empty "HOME" counts as unset.
    return casa && *casa ? fs::path(casa) : fs::path("/");
}

Partes partes(std::string_view texto, const fs::path& casa) {
    std::string completo(texto);
    // With `casa` "/home/u", "~/do" becomes "/home/u/do" and splits into "/home/u/" and "do". A
    // "~" followed by another character is left alone and taken as an ordinary relative name.
    if (completo == "~" || completo.starts_with("~/")) {
        completo = casa.string() + completo.substr(1);
    }
    // Relative and empty texts are placed under `casa`. After this step the text holds at least
    // one "/", so `rfind` below cannot fail.
    if (completo.empty() || completo.front() != '/') completo = texto_de_pasta(casa) + completo;
    const std::size_t barra = completo.rfind('/');
    return {fs::path(completo.substr(0, barra + 1)), completo.substr(barra + 1)};
}

fs::path caminho_do_texto(std::string_view texto, const fs::path& casa) {
    const Partes p = partes(texto, casa);
    // For "/a/b/" the name is empty and the join still ends in "/", which the loop strips to
    // "/a/b". `confirmar` needs that, as `filename` would be empty otherwise. The size test keeps
    // the root "/" whole.
    std::string caminho = (p.pasta / p.nome).string();
    while (caminho.size() > 1 && caminho.ends_with('/')) caminho.pop_back();
    return caminho;
}

// [SECTION] The chooser

Seletor::Seletor(std::function<std::vector<Lugar>()> lugares) : dar_lugares_(std::move(lugares)) {}

std::expected<void, std::string> Seletor::start(const platform::ChooserRequest& request) {
    pedido_ = request;
    lugares_ = dar_lugares_();
    aberto_ = true;
    resposta_.reset();
    recusa.reset();
    // The last place offered (the vault open now) is where the user most likely goes.
    texto = texto_de_pasta(lugares_.empty() ? pasta_pessoal() : lugares_.back().caminho);
    // Both caches are dropped because the new request may want other rows from the same folder. An
    // empty `pasta_` differs from what `partes` returns, so the next `itens` reads the disk.
    filtrados_para_.reset();
    pasta_.clear();
    return {};
}

// The outer optional tells whether there is an answer, the inner one whether something was chosen.
// A cancelled round thus returns a filled optional holding an empty answer, and the following call
// returns nothing.
std::optional<platform::ChooserAnswer> Seletor::poll() {
    return std::exchange(resposta_, std::nullopt);
}

platform::ChooserAnswer Seletor::wait() {
    // No answer yet reads the same as a cancelled one here.
    return poll().value_or(std::nullopt);
}

void Seletor::responder(platform::ChooserAnswer resposta) {
    aberto_ = false;
    resposta_ = std::move(resposta);
}

void Seletor::cancelar() {
    responder(std::nullopt);
}

void Seletor::listar(const fs::path& pasta) {
    // Set before reading, so a folder that fails to list is not tried again at each `itens`, but
    // once another folder has been shown.
    pasta_ = pasta;
    todos_.clear();
    erro_da_pasta_.reset();
    // `pasta` ends in "/", so the first `parent_path` takes off just that slash: "/a/b/" gives
    // "/a/b", then "/a". The root has no relative part and gets no such row. The row is added
    // before reading, which leaves a way up from an unreadable folder.
    const fs::path acima = pasta.parent_path().parent_path();
    if (pasta.has_relative_path()) todos_.push_back({Tipo::Acima, "..", acima});
    auto entradas = platform::list_dir(pasta);
    if (!entradas) {
        erro_da_pasta_ =
            fmt::format(fmt::runtime(NAO_LIDA), platform::error_text(entradas.error()));
        return;
    }
    for (const platform::DirEntry& entrada : *entradas) {
        if (!visivel(entrada.name)) continue;
        // The path keeps the name's raw bytes while `nome` may be a repaired copy for display, so
        // a row with invalid text still leads to its file.
        const fs::path caminho = pasta / entrada.name;
        const platform::FileType tipo = tipo_seguido(caminho, entrada);
        const std::string nome =
            uc::is_valid_utf8(entrada.name) ? entrada.name : uc::decode_lossy(entrada.name);
        if (tipo == platform::FileType::Directory) {
            todos_.push_back({Tipo::Pasta, nome, caminho});
        } else if (tipo == platform::FileType::File && !pedido_.folder &&
                   serve(pedido_, entrada.name)) {
            todos_.push_back({Tipo::Arquivo, nome, caminho});
        }
    }
    std::ranges::sort(todos_, antes);
}

const std::vector<Item>& Seletor::itens() {
    // The rows stay valid for the exact text they were built for. Past this line the text has
    // changed, so the old refusal no longer applies.
    if (filtrados_para_ == texto) return filtrados_;
    recusa.reset();
    const Partes p = partes(texto, pasta_pessoal());
    if (p.pasta != pasta_) listar(p.pasta);
    filtrados_.clear();
    for (const Item& item : todos_) {
        // The row for the folder above shows while no name is being typed; the others must begin
        // with the typed name, which an empty name lets through.
        if (item.tipo == Tipo::Acima ? p.nome.empty() : comeca_com(item.nome, p.nome)) {
            filtrados_.push_back(item);
        }
    }
    filtrados_para_ = texto;
    return filtrados_;
}

void Seletor::marcar(const Item& item) {
    (void)itens();
    texto = item.caminho.string();
    // Marks the current rows as belonging to the new text. Without it the next `itens` would
    // narrow the list to the clicked name. The `itens` call above first brings the rows up to date
    // with the old text.
    filtrados_para_ = texto;
    recusa.reset();
}

void Seletor::abrir(const Item& item) {
    if (item.tipo == Tipo::Arquivo) {
        // A file goes through the typed text and `confirmar`, so it meets the same checks as a
        // typed path and can still be refused.
        marcar(item);
        confirmar();
    } else {
        ir_para(item.caminho);
    }
}

void Seletor::ir_para(const fs::path& pasta) {
    texto = texto_de_pasta(pasta);
    recusa.reset();
}

bool Seletor::completar() {
    const Partes p = partes(texto, pasta_pessoal());
    std::optional<std::string> comum;
    std::size_t achados = 0;
    const Item* unico = nullptr;
    for (const Item& item : itens()) {
        if (item.tipo == Tipo::Acima) continue;
        // The first row's spelling is kept and shortened by each later one. Typing "re" beside
        // "relatorio" and "Relatos" gives "relato".
        comum = comum ? std::string(inicio_comum(*comum, item.nome)) : item.nome;
        // Points into the cached rows, so `itens` must not run again before it is used below.
        unico = &item;
        ++achados;
    }
    if (!comum) return false;
    const std::string antes_texto = texto;
    if (achados == 1) {
        texto =
            unico->tipo == Tipo::Pasta ? texto_de_pasta(unico->caminho) : unico->caminho.string();
    } else if (comum->size() > p.nome.size()) {
        texto = (p.pasta / *comum).string();
    }
    return texto != antes_texto;
}

void Seletor::confirmar() {
    const fs::path caminho = caminho_do_texto(texto, pasta_pessoal());
    // Follows links, so a link to a folder counts as one.
    const auto info = platform::stat(caminho);
    if (pedido_.folder) {
        if (!info) {
            recusa = std::string(SEM_PASTA);
        } else if (!info->is_dir()) {
            recusa = std::string(NAO_E_PASTA);
        } else {
            responder(caminho);
        }
        return;
    }
    if (info && info->is_dir()) {
        ir_para(caminho);
    } else if (!info || info->type != platform::FileType::File) {
        recusa = std::string(SEM_ARQUIVO);
    } else if (!serve(pedido_, caminho.filename().string())) {
        recusa = std::string(NAO_SERVE);
    } else {
        responder(caminho);
    }
}

bool Seletor::pode_criar_pasta() const {
    return pedido_.folder && !por_que_nao_criar();
}

std::optional<std::string> Seletor::por_que_nao_criar() const {
    const Partes p = partes(texto, pasta_pessoal());
    if (p.nome.empty()) return std::string(SEM_NOME_NOVO);
    const auto dentro = platform::stat(p.pasta);
    if (!dentro || !dentro->is_dir()) return std::string(SEM_LUGAR_NOVO);
    // `lstat` looks at the link itself, so a link with a missing target still counts as a name in
    // use.
    if (platform::lstat(p.pasta / p.nome)) return std::string(JA_EXISTE);
    return std::nullopt;
}

void Seletor::criar_pasta() {
    const fs::path caminho = caminho_do_texto(texto, pasta_pessoal());
    if (const platform::Status feita = platform::create_dir(caminho); !feita) {
        recusa = fmt::format(fmt::runtime(NAO_CRIADA), platform::error_text(feita.error()));
        return;
    }
    // The new folder is entered, not answered; choosing it takes a further `confirmar`.
    ir_para(caminho);
}

std::unique_ptr<platform::Chooser> com_o_proprio(std::shared_ptr<Seletor> proprio) {
    std::vector<std::unique_ptr<platform::Chooser>> seletores = platform::desktop_choosers();
    // Goes in last, behind the desktop's choosers, because the order of this vector is the order
    // of preference.
    seletores.push_back(std::make_unique<Encaminha>(std::move(proprio)));
    return platform::first_that_starts(std::move(seletores));
}

}  // namespace seletor_proprio
