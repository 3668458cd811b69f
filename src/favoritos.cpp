/*
 * Keeps the favourite paths of a vault, some loose and some in named groups: reads them from JSON,
 * edits them and writes them back. Reading is tolerant, dropping bad entries and raising a flag,
 * while writing refuses a list that is over its limits. Each edit is an Op whose variant is
 * dispatched to one of the helpers below; it runs on a copy that replaces the original only on
 * success. The helpers count on a path occurring once across all lists and on group names being
 * unique regardless of case. Loading falls back to the workspace's old flat list when the file
 * gives no data.
 */
#include "favoritos.h"

#include <algorithm>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "config.h"
#include "platform/unicode.h"

namespace favoritos {

namespace {

using armazenamento::ARQUIVO_FAVORITOS;
using armazenamento::caminho_valido;
using armazenamento::Interpretado;
using nlohmann::json;

constexpr std::string_view BOM = "\xEF\xBB\xBF";
// Written into the file, and compared on reading to tell whether the file comes from a newer
// program.
constexpr std::uint64_t VERSAO = 1;

// Returns a view into the same bytes, so the input must outlive the result. A text without the
// mark comes back whole.
std::string_view sem_bom(std::string_view bytes) {
    if (bytes.starts_with(BOM)) bytes.remove_prefix(BOM.size());
    return bytes;
}

// ---- Group names

const std::string NOME_REPETIDO = "Já existe um grupo com esse nome.";

// The rules of a name that do not depend on the other groups: the trimmed name or the message.
std::expected<std::string_view, std::string> forma_do_nome(std::string_view nome) {
    // The result is a view into `nome`; callers copy it before that text goes away.
    const std::string_view aparado = platform::unicode::trim(nome);
    // A name made of white space alone is empty once trimmed and is refused here.
    if (aparado.empty()) return std::unexpected("Digite um nome para o grupo.");
    // The limit counts characters, not bytes: "São" counts as 3 although it takes 4 bytes in
    // UTF-8.
    if (platform::unicode::count_chars(aparado) > MAX_NOME_GRUPO) {
        return std::unexpected(
            fmt::format("O nome do grupo pode ter até {} caracteres.", MAX_NOME_GRUPO));
    }
    for (std::size_t i = 0; i < aparado.size();) {
        const auto c = platform::unicode::decode_at(aparado, i);
        // Refuses the control ranges U+0000 to U+001F and U+007F to U+009F. Line breaks at the
        // ends are gone with the trimming, so this concerns those inside the name, as in "a\nb".
        if (c.value <= 0x1F || (c.value >= 0x7F && c.value <= 0x9F)) {
            return std::unexpected(
                "O nome do grupo não pode ter quebras de linha nem caracteres de controle.");
        }
        i += c.length;
    }
    return aparado;
}

// ---- Reading

// The paths taken so far, shared by the loose list and every group: the first occurrence wins.
class Tomados {
public:
    // Whether `valor` is a path that may stay; if so it is taken.
    bool tomar(const json& valor) {
        if (!valor.is_string()) return false;
        const std::string& caminho = valor.get_ref<const std::string&>();
        // One set serves all lists, so the limit is on their sum and not on each list. A refused
        // path is not recorded.
        if (!caminho_valido(caminho) || caminhos_.size() >= MAX_FAVORITOS) return false;
        // The insertion reports false for a path already held, which is how a repeated one is
        // refused.
        return caminhos_.insert(caminho).second;
    }

private:
    std::unordered_set<std::string> caminhos_;
};

// Appends the accepted paths in file order. A refused entry costs only itself: it is skipped and
// the flag raised, and the flag is not lowered here, so one variable can gather the result of
// several calls. The callers have already checked that `lista` is an array.
void ler_caminhos(const json& lista, Tomados& tomados, std::vector<std::string>& destino,
                  bool& algum_invalido) {
    for (const json& valor : lista) {
        if (tomados.tomar(valor)) {
            destino.push_back(valor.get<std::string>());
        } else {
            algum_invalido = true;
        }
    }
}

// One element of "grupos"; nothing when the whole group is dropped.
// One element of "grupos"; nothing when the whole group is dropped. `nomes` holds the
// lower-cased names of the groups kept so far.
std::optional<Grupo> ler_grupo(const json& objeto, const std::unordered_set<std::string>& nomes,
                               Tomados& tomados, bool& algum_invalido) {
    if (!objeto.is_object()) return std::nullopt;
    for (const auto& [chave, valor] : objeto.items()) {
        // An unknown key does not drop the group; it only raises the flag, since the key is not
        // kept in the data that was read.
        if (chave != "nome" && chave != "itens" && chave != "recolhido") algum_invalido = true;
    }
    Grupo grupo;
    if (const auto recolhido = objeto.find("recolhido"); recolhido != objeto.end()) {
        if (recolhido->is_boolean()) {
            grupo.recolhido = recolhido->get<bool>();
        } else {
            // A value of the wrong type leaves the group at its default state and keeps the rest
            // of it.
            algum_invalido = true;
        }
    }
    const auto nome = objeto.find("nome");
    std::string_view escrito;  // a missing or non-text name counts as empty
    if (nome != objeto.end() && nome->is_string()) escrito = nome->get_ref<const std::string&>();
    auto forma = forma_do_nome(escrito);
    // The name is judged before any path is read, so a dropped group takes no paths, and a later
    // group may still claim them.
    if (!forma || nomes.contains(platform::unicode::to_lower(*forma))) return std::nullopt;
    grupo.nome = std::string(*forma);
    const auto itens = objeto.find("itens");
    // This too comes before the paths are taken. An empty array is accepted and gives an empty
    // group.
    if (itens == objeto.end() || !itens->is_array()) return std::nullopt;
    ler_caminhos(*itens, tomados, grupo.itens, algum_invalido);
    return grupo;
}

// ---- Operations

using Lista = std::vector<std::string>;

// The first occurrence of a path: the loose list first, then each group in order.
struct Posicao {
    // Points into the Favoritos that was searched, so it holds only while its groups are neither
    // added, removed nor reordered.
    Lista* lista;
    std::size_t indice;
};

// Compares paths exactly. The pointer returned lets callers edit the list in place without knowing
// whether it is the loose one or a group's.
std::optional<Posicao> achar(Favoritos& f, std::string_view caminho) {
    auto em = [&](Lista& lista) -> std::optional<Posicao> {
        const auto it = std::ranges::find(lista, caminho);
        if (it == lista.end()) return std::nullopt;
        return Posicao{&lista, static_cast<std::size_t>(it - lista.begin())};
    };
    if (auto p = em(f.soltos)) return p;
    for (Grupo& g : f.grupos) {
        if (auto p = em(g.itens)) return p;
    }
    return std::nullopt;
}

// Visits the loose list first and then the groups in order. Re-keying makes two passes and pairs
// them by this order, so it must stay the same from one call to the next.
template <class Fn>
void cada_lista(Favoritos& f, Fn&& fn) {
    fn(f.soltos);
    for (Grupo& g : f.grupos) fn(g.itens);
}

const std::string GRUPO_SUMIU = "O grupo não existe mais.";
const std::string CAMINHO_RECUSADO = "Este caminho não pode ser favorito.";

// Turns a missing group into the error message shown to the user. The name must match exactly,
// case included.
std::expected<std::size_t, std::string> achar_grupo(const Favoritos& f, std::string_view nome) {
    if (auto i = f.indice_grupo(nome)) return *i;
    return std::unexpected(GRUPO_SUMIU);
}

using Resultado = std::expected<void, std::string>;

Resultado adicionar(Favoritos& f, const Op::Adicionar& op) {
    if (!caminho_valido(op.caminho)) return std::unexpected(CAMINHO_RECUSADO);
    // A path that is already a favourite, loose or in a group, counts as success and stays where
    // it is. Testing this before the limit lets the call succeed on a full list too.
    if (f.contem(op.caminho)) return {};
    if (f.total() >= MAX_FAVORITOS) {
        return std::unexpected(
            fmt::format("Há mais de {} favoritos. Nada foi alterado; remova alguns para continuar.",
                        MAX_FAVORITOS));
    }
    f.soltos.push_back(op.caminho);
    return {};
}

// Filters the loose list and every group; a group left without items remains. Finding nothing to
// remove is still a success.
Resultado remover_subarvore(Favoritos& f, const Op::RemoverSubarvore& op) {
    cada_lista(f, [&](Lista& lista) {
        std::erase_if(lista,
                      [&](const std::string& c) { return armazenamento::pertence(c, op.caminho); });
    });
    return {};
}

// Re-keyed favourites keep their places. Any other occurrence of a path that a re-keyed one now
// holds is dropped, so a path still occurs once, and a re-keyed path that may no longer be stored
// (too long) is dropped like any invalid entry. Re-keying is one-to-one, so re-keyed paths never
// clash among themselves.
Resultado recaminhar(Favoritos& f, const Op::Recaminhar& op) {
    if (!caminho_valido(op.novo)) return std::unexpected(CAMINHO_RECUSADO);
    if (op.novo == op.antigo) return {};
    // True when the new path lies under the old one, as in moving "a" to "a/b". A favourite equal
    // to the new path is then itself among those to be re-keyed and must not be erased as a
    // leftover.
    const bool novo_dentro = armazenamento::pertence(op.novo, op.antigo);
    std::unordered_set<std::string> recaminhados;
    std::vector<std::vector<bool>> marcas;  // per list, per item: re-keyed
    cada_lista(f, [&](Lista& lista) {
        if (!novo_dentro) std::erase(lista, op.novo);
        // Sized after the erasure above, so that index i means the same item here and in the
        // second pass.
        std::vector<bool>& marca = marcas.emplace_back(lista.size(), false);
        for (std::size_t i = 0; i < lista.size(); ++i) {
            if (!armazenamento::pertence(lista[i], op.antigo)) continue;
            lista[i] = armazenamento::recaminha(lista[i], op.antigo, op.novo);
            // Records the path in its new form, which is what the second pass compares the
            // untouched items with.
            recaminhados.insert(lista[i]);
            marca[i] = true;
        }
    });
    if (recaminhados.empty()) return {};
    // Counts the lists in step with the first pass, so each one gets its own marks.
    std::size_t k = 0;
    cada_lista(f, [&](Lista& lista) {
        const std::vector<bool>& marca = marcas[k++];
        Lista mantida;
        for (std::size_t i = 0; i < lista.size(); ++i) {
            // The mark tells two equal paths apart. Moving "a" to "b" with favourites "a/x" and
            // "b/x" turns the first into "b/x"; it is marked and stays, while the old "b/x" is
            // unmarked and goes.
            const bool fica =
                marca[i] ? caminho_valido(lista[i]) : !recaminhados.contains(lista[i]);
            if (fica) mantida.push_back(std::move(lista[i]));
        }
        lista = std::move(mantida);
    });
    return {};
}

// Gives the list the destination names, or null with `erro` filled when its group is gone. The
// pointer leads into `f` and lasts only while the groups stay in place.
Lista* lista_destino(Favoritos& f, const Destino& destino, std::string& erro) {
    if (std::holds_alternative<Destino::Soltos>(destino.lugar)) return &f.soltos;
    const auto i = f.indice_grupo(std::get<Destino::Grupo>(destino.lugar).nome);
    if (!i) {
        erro = GRUPO_SUMIU;
        return nullptr;
    }
    return &f.grupos[*i].itens;
}

// Both kinds of destination carry this field. The lambda spells out its reference return type
// because a deduced one would be a copy, and the function would then return a reference to a
// temporary.
const std::optional<std::string>& antes_de(const Destino& destino) {
    return std::visit(
        [](const auto& lugar) -> const std::optional<std::string>& { return lugar.antes_de; },
        destino.lugar);
}

// Every check comes before the first change, so a refused move leaves the lists as they were. A
// destination without a reference item means the end of its list.
Resultado mover(Favoritos& f, const Op::Mover& op) {
    const std::optional<Posicao> origem = achar(f, op.caminho);
    if (!origem) return std::unexpected("Este favorito não está mais na lista.");
    std::string erro;
    Lista* destino = lista_destino(f, op.destino, erro);
    if (!destino) return std::unexpected(erro);
    const std::optional<std::string>& referencia = antes_de(op.destino);
    // Placing an item before itself changes nothing, and after the removal below it could no
    // longer be found as a reference.
    if (referencia == op.caminho) return {};
    if (referencia && std::ranges::find(*destino, *referencia) == destino->end()) {
        return std::unexpected("O item de referência não está mais no destino. Nada foi movido.");
    }
    origem->lista->erase(origem->lista->begin() + static_cast<std::ptrdiff_t>(origem->indice));
    // Searched again after the removal, which shifts the items when both lists are the same.
    // Moving a before c in [a, b, c] leaves [b, c], finds c at index 1 and gives [b, a, c].
    const auto onde = referencia ? std::ranges::find(*destino, *referencia) : destino->end();
    destino->insert(onde, op.caminho);
    return {};
}

// Swaps within the item's own list and does not carry it into a neighbouring group. An item at the
// end it is moving towards stays put, and a path that is no longer a favourite is ignored, where
// moving by destination reports an error.
Resultado trocar_vizinho(Favoritos& f, std::string_view caminho, bool para_cima) {
    const std::optional<Posicao> p = achar(f, caminho);
    if (!p) return {};
    Lista& lista = *p->lista;
    if (para_cima && p->indice > 0) std::swap(lista[p->indice], lista[p->indice - 1]);
    if (!para_cima && p->indice + 1 < lista.size())
        std::swap(lista[p->indice], lista[p->indice + 1]);
    return {};
}

Resultado criar_grupo(Favoritos& f, const Op::CriarGrupo& op) {
    // With no group to ignore, the name is compared with all the existing ones.
    auto nome = validar_nome(op.nome, f, std::nullopt);
    if (!nome) return std::unexpected(nome.error());
    if (f.grupos.size() >= MAX_GRUPOS) {
        return std::unexpected(
            fmt::format("Há mais de {} grupos. Remova alguns para continuar.", MAX_GRUPOS));
    }
    // The new group goes last, empty and expanded, under the trimmed name.
    f.grupos.push_back(Grupo{std::move(*nome), {}, false});
    return {};
}

Resultado renomear_grupo(Favoritos& f, const Op::RenomearGrupo& op) {
    auto i = achar_grupo(f, op.antigo);
    if (!i) return std::unexpected(i.error());
    if (op.novo == op.antigo) return {};
    // The group's own name is left out of the comparison, so changing only its case, "Casa" to
    // "casa", is allowed.
    auto nome = validar_nome(op.novo, f, op.antigo);
    if (!nome) return std::unexpected(nome.error());
    f.grupos[*i].nome = std::move(*nome);
    return {};
}

Resultado excluir_grupo(Favoritos& f, const Op::ExcluirGrupo& op) {
    auto i = achar_grupo(f, op.nome);
    if (!i) return std::unexpected(i.error());
    // The group is moved out first because its items are still needed after it leaves the vector.
    Grupo grupo = std::move(f.grupos[*i]);
    f.grupos.erase(f.grupos.begin() + static_cast<std::ptrdiff_t>(*i));
    // The items join the end of the loose list in their order. The total does not change, so no
    // limit needs checking.
    std::ranges::move(grupo.itens, std::back_inserter(f.soltos));
    return {};
}

// A group at the end it is moving towards stays put. Unlike the swap of items, a missing group is
// an error.
Resultado trocar_grupo(Favoritos& f, std::string_view nome, bool para_cima) {
    auto i = achar_grupo(f, nome);
    if (!i) return std::unexpected(i.error());
    if (para_cima && *i > 0) std::swap(f.grupos[*i], f.grupos[*i - 1]);
    if (!para_cima && *i + 1 < f.grupos.size()) std::swap(f.grupos[*i], f.grupos[*i + 1]);
    return {};
}

Resultado mover_grupo(Favoritos& f, const Op::MoverGrupo& op) {
    auto i = achar_grupo(f, op.nome);
    if (!i) return std::unexpected(i.error());
    if (op.antes_de == op.nome) return {};
    // Checked before anything is taken out. The reference differs from the moved group at this
    // point, so it is still there after the removal.
    if (op.antes_de && !f.indice_grupo(*op.antes_de)) {
        return std::unexpected("O grupo de referência não existe mais. Nada foi movido.");
    }
    Grupo grupo = std::move(f.grupos[*i]);
    f.grupos.erase(f.grupos.begin() + static_cast<std::ptrdiff_t>(*i));
    // The position is looked up after the removal because indices may have shifted. Moving A
    // before C in [A, B, C] leaves [B, C] with C at 1, giving [B, A, C]; the earlier index 2 would
    // have put A after C.
    const std::size_t onde = op.antes_de ? *f.indice_grupo(*op.antes_de) : f.grupos.size();
    f.grupos.insert(f.grupos.begin() + static_cast<std::ptrdiff_t>(onde), std::move(grupo));
    return {};
}

Resultado recolher_grupo(Favoritos& f, const Op::RecolherGrupo& op) {
    auto i = achar_grupo(f, op.nome);
    if (!i) return std::unexpected(i.error());
    // Sets the state given instead of toggling it, so repeating the operation changes nothing.
    f.grupos[*i].recolhido = op.recolhido;
    return {};
}

// ---- Loading

// The workspace's old list, taken over while the vault has no usable file.
struct Migracao {
    Favoritos favoritos;
    // Entries left out for any reason: a path that is not valid, a repeated one, or one beyond the
    // limit.
    std::size_t ignorados = 0;
};

// Copies the usable paths into the loose list in their old order and creates no groups.
Migracao migrar(const std::vector<std::string>& legado) {
    Migracao m;
    // Holds views into `legado`, which outlives it, so the strings are not copied for the
    // comparison.
    std::unordered_set<std::string_view> vistos;
    for (const std::string& caminho : legado) {
        const bool cabe = m.favoritos.soltos.size() < MAX_FAVORITOS;
        if (caminho_valido(caminho) && cabe && vistos.insert(caminho).second) {
            m.favoritos.soltos.push_back(caminho);
        } else {
            ++m.ignorados;
        }
    }
    return m;
}

}  // namespace

// ---- Favoritos

std::optional<std::size_t> Favoritos::indice_grupo(std::string_view nome) const {
    // The comparison is exact, although two groups may not have names that differ only in case. An
    // operation must therefore carry the name as it is stored.
    for (std::size_t i = 0; i < grupos.size(); ++i) {
        if (grupos[i].nome == nome) return i;
    }
    return std::nullopt;
}

std::vector<std::string> Favoritos::todos() const {
    std::vector<std::string> lista = soltos;
    for (const Grupo& g : grupos) lista.insert(lista.end(), g.itens.begin(), g.itens.end());
    return lista;
}

std::size_t Favoritos::total() const {
    std::size_t n = soltos.size();
    for (const Grupo& g : grupos) n += g.itens.size();
    return n;
}

bool Favoritos::contem(std::string_view caminho) const {
    if (std::ranges::find(soltos, caminho) != soltos.end()) return true;
    return std::ranges::any_of(grupos, [&](const Grupo& g) {
        return std::ranges::find(g.itens, caminho) != g.itens.end();
    });
}

// Erases the path from every list and tells whether it was in one. Groups that become empty stay.
bool Favoritos::retirar(std::string_view caminho) {
    std::size_t removidos = std::erase(soltos, caminho);
    for (Grupo& g : grupos) removidos += std::erase(g.itens, caminho);
    return removidos > 0;
}

std::optional<Interpretado<Favoritos>> Favoritos::interpretar(std::string_view bytes) {
    // A whole "versao" beyond 64 bits must still read as newer than this program's.
    const auto documento = config::ler_json(sem_bom(bytes), config::InteirosGrandes::NoLimite);
    // No value means the document as a whole cannot be used; smaller faults further down only
    // raise the flag and keep the rest.
    if (!documento || !documento->is_object()) return std::nullopt;
    const json& raiz = *documento;
    const auto soltos = raiz.find("soltos");
    const auto grupos = raiz.find("grupos");
    // Both lists are required, even when empty, so an object such as {} is refused.
    if (soltos == raiz.end() || !soltos->is_array() || grupos == raiz.end() ||
        !grupos->is_array()) {
        return std::nullopt;
    }
    Interpretado<Favoritos> lido;
    const armazenamento::Versao versao =
        armazenamento::ler_versao(raiz, VERSAO, {"versao", "soltos", "grupos"});
    // Assigned before the lists are read, since those steps can only raise the flag further.
    lido.algum_invalido = versao.algum_invalido;
    lido.mais_nova = versao.mais_nova;
    Tomados tomados;
    // The loose list is read first and shares its record of paths with the groups, so a path found
    // in both stays loose and is dropped from the group.
    ler_caminhos(*soltos, tomados, lido.dados.soltos, lido.algum_invalido);
    std::unordered_set<std::string> nomes;
    for (const json& objeto : *grupos) {
        // Groups beyond the limit are skipped together, and the flag tells that something was left
        // out.
        if (lido.dados.grupos.size() >= MAX_GRUPOS) {
            lido.algum_invalido = true;
            break;
        }
        auto grupo = ler_grupo(objeto, nomes, tomados, lido.algum_invalido);
        if (grupo) {
            // Only a kept group reserves its name, so a dropped one does not block a later group
            // of the same name.
            nomes.insert(platform::unicode::to_lower(grupo->nome));
            lido.dados.grupos.push_back(std::move(*grupo));
        } else {
            lido.algum_invalido = true;
        }
    }
    return lido;
}

std::expected<std::string, std::string> Favoritos::serializar() const {
    // A list exactly at the limit can still be written; only one above it is refused.
    if (total() > MAX_FAVORITOS) {
        return std::unexpected(
            fmt::format("Há mais de {} favoritos. Nada foi gravado; remova alguns para continuar.",
                        MAX_FAVORITOS));
    }
    json lista_grupos = json::array();
    for (const Grupo& g : grupos) {
        lista_grupos.push_back({{"itens", g.itens}, {"nome", g.nome}, {"recolhido", g.recolhido}});
    }
    const json raiz = {{"grupos", std::move(lista_grupos)}, {"soltos", soltos}, {"versao", VERSAO}};
    // Indents by two spaces and leaves accented letters unescaped. Bytes that are not valid UTF-8
    // become the replacement character, where the library's default would be to throw.
    std::string bytes = raiz.dump(2, ' ', false, json::error_handler_t::replace);
    // Measured on the finished text, since indentation and escaping count towards the file's size.
    if (bytes.size() > ARQUIVO_FAVORITOS.limite) {
        return std::unexpected(fmt::format(
            "Os favoritos passariam do limite de {} bytes. Nada foi gravado; remova alguns para "
            "continuar.",
            ARQUIVO_FAVORITOS.limite));
    }
    return bytes;
}

// ---- Group names

std::expected<std::string, std::string> validar_nome(std::string_view nome,
                                                     const Favoritos& favoritos,
                                                     std::optional<std::string_view> ignorar) {
    auto aparado = forma_do_nome(nome);
    if (!aparado) return std::unexpected(aparado.error());
    // Names are compared in lower case, so "Projetos" and "PROJETOS" clash. The name is stored
    // with the case it was typed in.
    const std::string minusculo = platform::unicode::to_lower(*aparado);
    for (const Grupo& g : favoritos.grupos) {
        // The group to ignore is found by its exact stored name.
        if (ignorar && g.nome == *ignorar) continue;
        if (platform::unicode::to_lower(g.nome) == minusculo) {
            return std::unexpected(NOME_REPETIDO);
        }
    }
    // The trimmed name is a view of the caller's text, so it is copied for the result.
    return std::string(*aparado);
}

// ---- Operations

std::expected<void, std::string> Op::aplicar_em(Favoritos& f) const {
    // One overload for each alternative of the variant, so an operation without one fails to
    // compile. All of them edit the Favoritos they are given directly.
    struct Visitante {
        Favoritos& f;
        Resultado operator()(const Adicionar& op) { return adicionar(f, op); }
        Resultado operator()(const Remover& op) {
            // Removing a path that is not a favourite is still a success, so the returned bool is
            // not used.
            f.retirar(op.caminho);
            return {};
        }
        Resultado operator()(const RemoverSubarvore& op) { return remover_subarvore(f, op); }
        Resultado operator()(const Recaminhar& op) { return recaminhar(f, op); }
        Resultado operator()(const Mover& op) { return mover(f, op); }
        Resultado operator()(const Subir& op) { return trocar_vizinho(f, op.caminho, true); }
        Resultado operator()(const Descer& op) { return trocar_vizinho(f, op.caminho, false); }
        Resultado operator()(const CriarGrupo& op) { return criar_grupo(f, op); }
        Resultado operator()(const RenomearGrupo& op) { return renomear_grupo(f, op); }
        Resultado operator()(const ExcluirGrupo& op) { return excluir_grupo(f, op); }
        Resultado operator()(const SubirGrupo& op) { return trocar_grupo(f, op.nome, true); }
        Resultado operator()(const DescerGrupo& op) { return trocar_grupo(f, op.nome, false); }
        Resultado operator()(const MoverGrupo& op) { return mover_grupo(f, op); }
        Resultado operator()(const RecolherGrupo& op) { return recolher_grupo(f, op); }
    };
    return std::visit(Visitante{f}, acao);
}

// Works on a copy, so an error leaves the caller's data untouched. The bool tells whether anything
// differs afterwards: moving the first item up succeeds and gives false.
std::expected<bool, std::string> Op::aplicar(Favoritos& favoritos) const {
    Favoritos copia = favoritos;
    if (auto feito = aplicar_em(copia); !feito) return std::unexpected(feito.error());
    // Must be compared before the copy is moved from.
    const bool mudou = copia != favoritos;
    favoritos = std::move(copia);
    return mudou;
}

// ---- Loading

Carga carregar(const std::filesystem::path& raiz, const std::vector<std::string>& legado) {
    // Done before the file is read, because the text handed to the loader depends on whether old
    // favourites are there to show.
    Migracao migrada = migrar(legado);
    const std::string sufixo =
        migrada.favoritos.soltos.empty()
            ? ""
            : " Os favoritos antigos do espaço de trabalho continuam listados.";
    auto carregado = armazenamento::carregar<Favoritos>(raiz, ARQUIVO_FAVORITOS, sufixo);

    Carga carga;
    // Without a usable file, the old flat list stands in.
    carga.atuais = carregado.dados ? std::move(*carregado.dados) : std::move(migrada.favoritos);
    // Starts equal to the current data, as a separate copy that later edits of the current data do
    // not touch.
    carga.base = carga.atuais;
    carga.legado = legado;
    carga.aviso = std::move(carregado.aviso);
    // Skipped entries matter only when no file existed and the old list was really taken over; the
    // message then replaces the loader's own.
    if (carregado.sem_arquivo() && migrada.ignorados > 0) {
        carga.aviso = fmt::format(
            "{} favorito(s) antigo(s) com caminho inválido não foram migrados.", migrada.ignorados);
    }
    carga.existe = carregado.existe;
    carga.leitura_ok = carregado.leitura_ok;
    return carga;
}

}  // namespace favoritos
