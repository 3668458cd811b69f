/*
 * Reads, merges and writes two JSON files: the user's preferences and a vault's workspace state.
 * Text goes through `LeitorSax` under a `Registro`, which names the keys that may not repeat;
 * `ler_registro` then hands the fields to the readers of a static table, so a field's index ties
 * together its key, its reader and its place in the array form. `Prefs::abrir` keeps what it read
 * as `base`, and `Prefs::salvar` takes the lock, reads the file again, merges base, memory and
 * file, writes the result and then renews `base`. The workspace has neither lock nor merge: the
 * saved state replaces the file. In both cases unusable content is copied aside before being
 * replaced, and a file that exists but cannot be read stops the save.
 */
#include "config.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <set>
#include <span>
#include <system_error>
#include <type_traits>

#include "armazenamento.h"
#include "docstore.h"
#include "platform/unicode.h"

// Index
// [SECTION] Reading JSON text: record keys that may not repeat, the nesting limit, positions
// [SECTION] Strict and forgiving readers of values
// [SECTION] Settings
// [SECTION] AppConfig
// [SECTION] The preferences folder, the bounded read and backup copies
// [SECTION] Opening the preferences
// [SECTION] The lock file
// [SECTION] The three-way merge
// [SECTION] Saving the preferences
// [SECTION] The workspace file

namespace config {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] Reading JSON text: record keys that may not repeat, the nesting limit, positions

constexpr std::size_t PROFUNDIDADE_MAXIMA = 127;  // the root counts as one level
constexpr std::string_view BOM = "\xEF\xBB\xBF";

// The keys of a record at one place of a document, in declared order (also the order of the
// record's array form). They may not repeat there; any other key may, its last value kept.
struct Registro {
    // A view, not a copy: the key array must outlive the record, which is why the arrays given
    // here are constants at namespace scope.
    std::span<const std::string_view> campos;
    // SIZE_MAX matches no index, so a record without a nested one answers null from `filho` for
    // whatever field is asked.
    std::size_t campo_aninhado = SIZE_MAX;  // the field that holds a record of its own
    const Registro* aninhado = nullptr;

    // Gives the field's index in declared order, or nothing for a key the record does not declare;
    // such a key is then free to repeat.
    std::optional<std::size_t> indice(std::string_view chave) const {
        const auto it = std::find(campos.begin(), campos.end(), chave);
        if (it == campos.end()) return std::nullopt;
        return static_cast<std::size_t>(it - campos.begin());
    }
    // The nested record applies to one field only. Values under other fields are read with no
    // record, so keys inside them may repeat.
    const Registro* filho(std::size_t campo) const {
        return campo == campo_aninhado ? aninhado : nullptr;
    }
};

std::string posicao(std::string_view texto, std::size_t deslocamento) {
    deslocamento = std::min(deslocamento, texto.size());
    std::size_t linha = 1;
    std::size_t inicio_da_linha = 0;
    for (std::size_t i = 0; i < deslocamento; ++i) {
        if (texto[i] == '\n') {
            ++linha;
            inicio_da_linha = i + 1;
        }
    }
    return fmt::format("linha {}, coluna {}", linha,
                       std::max<std::size_t>(1, deslocamento - inicio_da_linha));
}

// An input iterator over the text that tells how far the parser has read, so that problems
// found in the parser's callbacks can be placed.
class Cursor {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The parser works on its own copies of the iterator, so the position is reported through
    // `lido`, a pointer owned by the caller that must outlive the parse.
    Cursor(const char* atual, const char** lido) : atual_(atual), lido_(lido) {}
    reference operator*() const { return *atual_; }
    Cursor& operator++() {
        *lido_ = ++atual_;
        return *this;
    }
    // Goes through the prefix form, so that this kind of step also records the position.
    Cursor operator++(int) {
        Cursor antes = *this;
        ++*this;
        return antes;
    }
    // Compares the place in the text alone; two cursors over the same text are equal there
    // whatever they have reported.
    bool operator==(const Cursor& outro) const { return atual_ == outro.atual_; }

private:
    const char* atual_;
    const char** lido_;
};

// A number of the text too large for a double, by its place among the text's numbers.
struct Transbordo {
    // Counted from 0 over the numbers of the whole text, in the order in which the parser meets
    // them.
    std::size_t ordem;
    bool negativo;
    bool inteiro;  // written without fraction or exponent
};

// The numbers of a text and what the library's parser reads them as: it refuses a number too
// large for a double, which is valid JSON. Each such number is found here, replaced by a 0 of
// the same length (so that every position stays where it was) and given to the reader as what
// it stands for. The scan splits the text as the parser does wherever the parser goes on.
struct NumerosDoTexto {
    std::vector<Transbordo> transbordos;
    std::string substituto;  // the text with the replacements; empty when there are none
};

bool digito(char c) {
    return c >= '0' && c <= '9';
}

// Returns `i` unchanged when no digit stands there, and the text's size when the digits run to its
// end.
std::size_t depois_dos_digitos(std::string_view texto, std::size_t i) {
    while (i < texto.size() && digito(texto[i])) ++i;
    return i;
}

// The end of the number that begins at `inicio`, and whether it has a fraction or an exponent.
std::pair<std::size_t, bool> fim_do_numero(std::string_view texto, std::size_t inicio) {
    std::size_t i = inicio + (texto[inicio] == '-' ? 1 : 0);
    // A leading zero is a whole integer part by itself, as in JSON: "012" ends after the "0", and
    // "12" would be scanned as another number.
    i = i < texto.size() && texto[i] == '0' ? i + 1 : depois_dos_digitos(texto, i);
    bool real = false;
    // The point belongs to the number only when a digit follows. "1.5e+3" ends at 6 and is real,
    // while "1." ends at 1 and is not.
    if (i + 1 < texto.size() && texto[i] == '.' && digito(texto[i + 1])) {
        i = depois_dos_digitos(texto, i + 1);
        real = true;
    }
    // The exponent is looked at through `j`, and `i` moves only once a digit is found. In "1e+"
    // the end therefore stays after the "1".
    if (i < texto.size() && (texto[i] == 'e' || texto[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < texto.size() && (texto[j] == '+' || texto[j] == '-')) ++j;
        if (j < texto.size() && digito(texto[j])) {
            i = depois_dos_digitos(texto, j);
            real = true;
        }
    }
    return {i, real};
}

bool transborda(std::string_view numero) {
    // Without an exponent, a number of fewer than 309 digits always fits a double.
    constexpr std::size_t DIGITOS_QUE_CABEM = 308;
    if (numero.size() <= DIGITOS_QUE_CABEM &&
        numero.find_first_of("eE") == std::string_view::npos) {
        return false;
    }
    // `strtod` needs a terminated string and the view ends in the middle of the text, hence the
    // copy. The test above avoids it for the usual short numbers.
    const std::string terminado(numero);
    return std::isinf(std::strtod(terminado.c_str(), nullptr));
}

// `ordem` advances for every number scanned, not just for those that overflow, because
// `LeitorSax::numero` counts its calls in the same way and matches the two counts. A number
// skipped or counted twice here would shift the replacements that follow.
NumerosDoTexto numeros_do_texto(std::string_view texto) {
    NumerosDoTexto numeros;
    std::size_t ordem = 0;
    for (std::size_t i = 0; i < texto.size();) {
        const char c = texto[i];
        // Digits inside strings are not numbers to the parser and must not be counted. Skipping
        // the character after a backslash keeps an escaped quotation mark from ending the string
        // early.
        if (c == '"') {  // a string, its escapes skipped whole
            for (++i; i < texto.size() && texto[i] != '"'; ++i) {
                if (texto[i] == '\\') ++i;
            }
            ++i;
            continue;
        }
        if (c != '-' && !digito(c)) {
            ++i;
            continue;
        }
        const auto [fim, real] = fim_do_numero(texto, i);
        const std::string_view numero = texto.substr(i, fim - i);
        if (transborda(numero)) {
            // The copy is made at the first overflow only, so an ordinary text is parsed in place
            // and `substituto` stays empty.
            if (numeros.substituto.empty()) numeros.substituto = std::string(texto);
            // "-1e999" becomes a "0" and five spaces: still one JSON number of the same length.
            // The sign is lost with it, which is why it is kept in the entry added below.
            numeros.substituto.replace(i, numero.size(), numero.size(), ' ');
            numeros.substituto[i] = '0';
            numeros.transbordos.push_back({ordem, numero.front() == '-', !real});
        }
        ++ordem;
        i = std::max(fim, i + 1);
    }
    return numeros;
}

// Builds the document's value like the library's own parser, and also refuses a repeated
// record key and nesting beyond the limit, and reads the numbers too large for a double.
class LeitorSax {
public:
    // `texto` must be the very buffer the cursors run over, since `lido()` subtracts its start
    // from their position. The views and the span are not owned and must outlive the reader.
    LeitorSax(std::string_view texto, const char* const* lido, const Registro* raiz,
              std::span<const Transbordo> transbordos, InteirosGrandes inteiros)
        : texto_(texto), lido_(lido), raiz_(raiz), transbordos_(transbordos), inteiros_(inteiros) {}

    // These callbacks return whether the parser should go on; false stops it at once, with the
    // reason already in `erro` when nesting or a repeated key is refused.
    bool null() { return colocar(nullptr) != nullptr; }
    bool boolean(bool valor) { return colocar(valor) != nullptr; }
    // Numbers that arrive as integers fit in 64 bits, so they are not large by themselves;
    // `numero` may still find that the 0 it was given stands for an overflowing one.
    bool number_integer(Json::number_integer_t valor) { return numero(valor, false); }
    bool number_unsigned(Json::number_unsigned_t valor) { return numero(valor, false); }
    // The library gives a whole number beyond 64 bits as a double, with its text.
    bool number_float(Json::number_float_t valor, const std::string& texto) {
        // With neither point nor exponent in its text, the number was written whole and came as a
        // double for want of room: 18446744073709551616 is one more than 64 bits can hold.
        return numero(valor, texto.find_first_of(".eE") == std::string::npos);
    }
    bool string(std::string& valor) { return colocar(std::move(valor)) != nullptr; }
    bool binary(Json::binary_t&) { return false; }  // text never holds binary values
    bool start_object(std::size_t) { return abrir(Json::object()); }
    bool start_array(std::size_t) { return abrir(Json::array()); }
    bool end_object() { return fechar(); }
    bool end_array() { return fechar(); }
    bool key(std::string& chave);
    bool parse_error(std::size_t onde, const std::string&, const nlohmann::detail::exception& e);

    // Meaningful only when `erro` is empty; after a refusal it holds whatever had been built so
    // far. The stack points into it, so the reader must not be moved during the parse.
    Json resultado;
    std::string erro;

private:
    // One container still open. `registro` is null where no record applies; `vistos` has one mark
    // for each field of the record; `chave` and `campo` belong to the last key read and are used
    // by objects alone.
    struct Nivel {
        // Points into the parent's container. It stays valid because values are added only to the
        // innermost open container, so a parent cannot grow and move its elements while a child is
        // open.
        Json* valor;
        const Registro* registro;
        std::vector<bool> vistos;
        std::string chave;
        std::optional<std::size_t> campo;
    };

    Json* colocar(Json valor);
    bool numero(Json valor, bool inteiro_grande);
    bool abrir(Json vazio);
    bool fechar() {
        pilha_.pop_back();
        return true;
    }
    const Registro* registro_do_proximo_valor() const;
    std::size_t lido() const { return static_cast<std::size_t>(*lido_ - texto_.data()); }

    std::string_view texto_;
    const char* const* lido_;
    const Registro* raiz_;
    std::span<const Transbordo> transbordos_;  // those still to come
    InteirosGrandes inteiros_;
    std::size_t numeros_lidos_ = 0;
    std::vector<Nivel> pilha_;
};

// Puts back the value of a number that the scan replaced, then applies the caller's choice for
// whole numbers beyond 64 bits. With `NoLimite`, 99999999999999999999 becomes the largest unsigned
// value and its negative the smallest signed one; with `ComoReais` both stay doubles. A number
// like 1e999 becomes an infinity under either choice.
bool LeitorSax::numero(Json valor, bool inteiro_grande) {
    const std::size_t ordem = numeros_lidos_++;
    if (!transbordos_.empty() && transbordos_.front().ordem == ordem) {
        const Transbordo transbordo = transbordos_.front();
        // The entries are in text order, so the front one is the only candidate for the next
        // number and is dropped once used.
        transbordos_ = transbordos_.subspan(1);
        // The parser saw a plain 0 here, so what it said about the number's form is replaced by
        // what the scan noted.
        inteiro_grande = transbordo.inteiro;
        valor = transbordo.negativo ? -INFINITY : INFINITY;
    }
    if (inteiro_grande && inteiros_ == InteirosGrandes::NoLimite) {
        const bool negativo = valor.get<double>() < 0;
        valor = negativo ? Json(std::numeric_limits<std::int64_t>::min())
                         : Json(std::numeric_limits<std::uint64_t>::max());
    }
    return colocar(std::move(valor)) != nullptr;
}

// Puts a finished value or an empty container where the parser stands: as the root, at the end of
// the open array, or under the last key read. Returns its address inside the document, which
// `abrir` keeps for the new level.
Json* LeitorSax::colocar(Json valor) {
    if (pilha_.empty()) {
        resultado = std::move(valor);
        return &resultado;
    }
    Nivel& topo = pilha_.back();
    if (topo.valor->is_array()) {
        topo.valor->push_back(std::move(valor));
        return &topo.valor->back();
    }
    // A key that was already there is overwritten, which is how the last value of a repeated key
    // outside a record wins.
    Json& lugar = (*topo.valor)[topo.chave];
    lugar = std::move(valor);
    return &lugar;
}

// In an array the next element's index equals the current size, and that index is the field number
// in the array form of a record. In an object the field comes from the key just read.
const Registro* LeitorSax::registro_do_proximo_valor() const {
    if (pilha_.empty()) return raiz_;
    const Nivel& topo = pilha_.back();
    if (!topo.registro) return nullptr;
    if (topo.valor->is_array()) return topo.registro->filho(topo.valor->size());
    return topo.campo ? topo.registro->filho(*topo.campo) : nullptr;
}

bool LeitorSax::abrir(Json vazio) {
    // The stack holds the levels already open: with 127 of them open, a container at level 128 is
    // refused before it is built.
    if (pilha_.size() >= PROFUNDIDADE_MAXIMA) {
        erro = fmt::format("listas e objetos aninhados em mais de {} níveis ({})",
                           PROFUNDIDADE_MAXIMA, posicao(texto_, lido()));
        return false;
    }
    // Must be asked before `colocar`, which appends the new container to an open array: the
    // array's size would then point to the following field.
    const Registro* registro = registro_do_proximo_valor();
    Json* valor = colocar(std::move(vazio));
    pilha_.push_back({valor,
                      registro,
                      std::vector<bool>(registro ? registro->campos.size() : 0),
                      {},
                      std::nullopt});
    return true;
}

// Marks a record key as seen and refuses its second appearance. An undeclared key, or an object
// without a record, leaves `campo` empty, and then nothing is checked or passed on to a nested
// record.
bool LeitorSax::key(std::string& chave) {
    Nivel& topo = pilha_.back();
    topo.campo = topo.registro ? topo.registro->indice(chave) : std::nullopt;
    if (topo.campo) {
        if (topo.vistos[*topo.campo]) {
            erro = fmt::format("a chave \"{}\" aparece duas vezes ({})", chave,
                               posicao(texto_, lido()));
            return false;
        }
        topo.vistos[*topo.campo] = true;
    }
    topo.chave = std::move(chave);
    return true;
}

bool LeitorSax::parse_error(std::size_t onde, const std::string&,
                            const nlohmann::detail::exception&) {
    // A position past the last byte means that the parser asked for more than the text has, so the
    // text was cut short; otherwise some byte in it was unexpected.
    const char* problema =
        onde > texto_.size() ? "o texto acaba no meio do JSON" : "JSON malformado";
    erro = fmt::format("{} ({})", problema, posicao(texto_, onde));
    return false;
}

// One JSON value with nothing but white space after it, read under the rules of `registro`.
std::expected<Json, std::string> ler_documento(
    std::string_view texto, const Registro* registro,
    InteirosGrandes inteiros = InteirosGrandes::ComoReais) {
    // The library would skip a byte-order mark here; the caller has already taken off the one
    // a file may begin with.
    if (texto.starts_with(BOM)) return std::unexpected("JSON malformado (linha 1, coluna 1)");
    // Holds the replaced text and the list of overflows that the reader below only views, so it
    // must live until the parse is over.
    const NumerosDoTexto numeros = numeros_do_texto(texto);
    const std::string_view lido_pelo_parser =
        numeros.substituto.empty() ? texto : std::string_view(numeros.substituto);
    const char* lido = lido_pelo_parser.data();
    LeitorSax sax(lido_pelo_parser, &lido, registro, numeros.transbordos, inteiros);
    // The result of the call is not needed: a refusal, by the parser or by a callback, leaves its
    // message in `erro`.
    Json::sax_parse(Cursor(lido_pelo_parser.data(), &lido),
                    Cursor(lido_pelo_parser.data() + lido_pelo_parser.size(), &lido), &sax);
    if (!sax.erro.empty()) return std::unexpected(std::move(sax.erro));
    // The library takes a NUL byte for the end of the text, so bytes after one would be
    // ignored; a NUL that the parse did not refuse can only stand after the value.
    if (const std::size_t nul = texto.find('\0'); nul != std::string_view::npos) {
        // `posicao` takes a count of bytes read, hence the + 1 that makes the NUL itself the last
        // byte read.
        return std::unexpected(fmt::format("JSON malformado ({})", posicao(texto, nul + 1)));
    }
    return std::move(sax.resultado);
}

// Takes off a single mark. A second one would still be at the front and is refused by
// `ler_documento`.
std::string_view sem_bom(std::string_view bytes) {
    if (bytes.starts_with(BOM)) bytes.remove_prefix(BOM.size());
    return bytes;
}

// Returns a pointer into `objeto`, valid while that object is unchanged. Null stands both for a
// missing key and for a value that is not an object, so callers need not test the type first.
const Json* membro(const Json& objeto, std::string_view chave) {
    if (!objeto.is_object()) return nullptr;
    const auto it = objeto.find(chave);
    return it == objeto.end() ? nullptr : &*it;
}

}  // namespace

// Reads without a record, so repeated keys are accepted and the last value stays, but the nesting
// limit still holds.
std::expected<Json, std::string> ler_json(std::string_view texto, InteirosGrandes inteiros) {
    return ler_documento(texto, nullptr, inteiros);
}

namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] Strict and forgiving readers of values

// A description of why a value was refused; nothing when it was read.
using Falha = std::optional<std::string>;

const char* tipo_de(const Json& valor) {
    switch (valor.type()) {
        case Json::value_t::null:
            return "nulo";
        case Json::value_t::boolean:
            return "um booleano";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "um número";
        case Json::value_t::string:
            return "um texto";
        case Json::value_t::array:
            return "uma lista";
        case Json::value_t::object:
            return "um objeto";
        default:
            return "um valor desconhecido";
    }
}

Falha tipo_errado(std::string_view chave, std::string_view esperado, const Json& valor) {
    return fmt::format("\"{}\" deveria ser {}, mas é {}", chave, esperado, tipo_de(valor));
}

// The nearest single-precision value; beyond its range an infinity of the same sign.
float para_simples(double valor) {
    // Casting a double outside the range of float is undefined in C++, so those values are sorted
    // out beforehand. From half a step above FLT_MAX rounding to nearest gives infinity; just
    // below it gives FLT_MAX. 1e39 is returned as infinity, -1e39 as minus infinity.
    constexpr double TRANSBORDA = static_cast<double>(FLT_MAX) + 0x1p103;  // FLT_MAX + ulp/2
    if (valor >= TRANSBORDA) return INFINITY;
    if (valor <= -TRANSBORDA) return -INFINITY;
    return static_cast<float>(valor);
}

Falha ler_estrito(std::string_view chave, const Json& valor, bool& destino) {
    if (!valor.is_boolean()) return tipo_errado(chave, "um booleano", valor);
    destino = valor.get<bool>();
    return std::nullopt;
}

// Accepts whole numbers as well as fractions. The result may be infinite; what to do about it is
// left to the caller.
Falha ler_estrito(std::string_view chave, const Json& valor, float& destino) {
    if (!valor.is_number()) return tipo_errado(chave, "um número", valor);
    destino = para_simples(valor.get<double>());
    return std::nullopt;
}

// A value built in code may hold a non-negative number as signed, so both integer kinds are
// accepted. Doubles are refused even when whole: 3.0 is not read as 3, and a number beyond 64
// bits, which the reader keeps as a double, is refused too.
Falha ler_estrito(std::string_view chave, const Json& valor, std::uint64_t& destino) {
    if (valor.is_number_unsigned()) {
        destino = valor.get<std::uint64_t>();
    } else if (valor.is_number_integer() && valor.get<std::int64_t>() >= 0) {
        destino = static_cast<std::uint64_t>(valor.get<std::int64_t>());
    } else {
        return tipo_errado(chave, "um número inteiro não negativo", valor);
    }
    return std::nullopt;
}

Falha ler_estrito(std::string_view chave, const Json& valor, std::string& destino) {
    if (!valor.is_string()) return tipo_errado(chave, "um texto", valor);
    destino = valor.get<std::string>();
    return std::nullopt;
}

template <class T>
Falha ler_estrito(std::string_view chave, const Json& valor, std::vector<T>& destino) {
    constexpr bool TEXTOS = std::is_same_v<T, std::string>;
    const char* esperado = TEXTOS ? "uma lista de textos" : "uma lista de booleanos";
    if (!valor.is_array()) return tipo_errado(chave, esperado, valor);
    // The elements are gathered apart, so that a wrong one in the middle leaves `destino` as it
    // was.
    std::vector<T> lista;
    lista.reserve(valor.size());
    for (const Json& elemento : valor) {
        if (TEXTOS ? !elemento.is_string() : !elemento.is_boolean()) {
            return fmt::format("\"{}\" deveria ser {}, mas contém {}", chave, esperado,
                               tipo_de(elemento));
        }
        lista.push_back(elemento.get<T>());
    }
    destino = std::move(lista);
    return std::nullopt;
}

// A record read from an object (record keys in any order, other keys passed over) or from an
// array of its fields in declared order. `ler` reads field `i` from a value.
template <class LerCampo>
Falha ler_registro(const Json& valor, std::span<const std::string_view> campos,
                   std::string_view nome, LerCampo&& ler) {
    // Fields that do not appear keep what the destination already had, so callers start from a
    // default record. Reading stops at the first failure with the earlier fields already set, so
    // callers discard the record then.
    if (valor.is_object()) {
        for (auto it = valor.begin(); it != valor.end(); ++it) {
            const auto campo = std::find(campos.begin(), campos.end(), it.key());
            if (campo == campos.end()) continue;
            if (Falha falha = ler(static_cast<std::size_t>(campo - campos.begin()), it.value())) {
                return falha;
            }
        }
        return std::nullopt;
    }
    if (valor.is_array()) {
        // A shorter list is accepted: [true, 210] fills the first two fields and leaves the others
        // at their defaults. A longer one is refused, since the extra values have no field to go
        // to.
        if (valor.size() > campos.size()) {
            return fmt::format("a lista de {} tem {} valores, mais que os {} campos", nome,
                               valor.size(), campos.size());
        }
        for (std::size_t i = 0; i < valor.size(); ++i) {
            if (Falha falha = ler(i, valor[i])) return falha;
        }
        return std::nullopt;
    }
    return fmt::format("esperado struct {} (um objeto), mas veio {}", nome, tipo_de(valor));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Settings

using LerCampoSettings = Falha (*)(std::string_view chave, Settings& destino, const Json& valor);
using EscreverCampoSettings = Json (*)(const Settings& origem);

// One row of the settings table: a JSON key with the functions that read and write its field. The
// two must agree, so that what `escrever` gives is accepted by `ler`.
struct CampoSettings {
    std::string_view chave;
    LerCampoSettings ler;
    EscreverCampoSettings escrever;
};

template <auto campo>
Falha estrito(std::string_view chave, Settings& destino, const Json& valor) {
    Falha falha = ler_estrito(chave, valor, destino.*campo);
    // A number beyond the single-precision range would be written as null, which this very
    // reader refuses; such a value takes its default instead.
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(destino.*campo)>, float>) {
        // `Settings{}.*campo` takes the field's initial value from a fresh record. For a zoom of
        // 1e39, `para_simples` gives infinity and the field falls back to that initial value.
        if (!falha && !std::isfinite(destino.*campo)) destino.*campo = Settings{}.*campo;
    }
    return falha;
}

// For fields that must not make the whole file unusable: `leitor` turns any value into something
// usable, so the failure is always empty.
template <auto campo, auto leitor>
Falha tolerante(std::string_view, Settings& destino, const Json& valor) {
    destino.*campo = leitor(valor);
    return std::nullopt;
}

// JSON has no infinity or NaN, so those are given as null. Finite values are widened to double
// exactly.
Json numero(float valor) {
    return std::isfinite(valor) ? Json(static_cast<double>(valor)) : Json(nullptr);
}

// A float field written through here may come out as null, which suits a tolerant reader such as
// `de_fonte_terminal`, which takes null as its default. Strict float fields use `escrito_estrito`
// instead.
template <auto campo>
Json escrito(const Settings& origem) {
    const auto& valor = origem.*campo;
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(valor)>, float>) {
        return numero(valor);
    } else {
        return Json(valor);
    }
}

// A strict number is never written as something its reader refuses.
template <auto campo>
Json escrito_estrito(const Settings& origem) {
    const float valor = origem.*campo;
    return numero(std::isfinite(valor) ? valor : Settings{}.*campo);
}

using S = Settings;
// The order of the rows is part of the file format, because the array form gives the fields by
// position: moving or inserting a row would change the meaning of such lists. A strict row makes a
// value of the wrong type refuse the whole record; a tolerant one takes a default.
constexpr CampoSettings CAMPOS_SETTINGS[] = {
    {"dark", estrito<&S::dark>, escrito<&S::dark>},
    {"accent_hue", estrito<&S::accent_hue>, escrito_estrito<&S::accent_hue>},
    {"font_size", estrito<&S::font_size>, escrito_estrito<&S::font_size>},
    {"zoom", estrito<&S::zoom>, escrito_estrito<&S::zoom>},
    {"readable_width", estrito<&S::readable_width>, escrito<&S::readable_width>},
    {"inline_title", estrito<&S::inline_title>, escrito<&S::inline_title>},
    {"default_reading", estrito<&S::default_reading>, escrito<&S::default_reading>},
    {"source_mode", estrito<&S::source_mode>, escrito<&S::source_mode>},
    {"auto_pair", estrito<&S::auto_pair>, escrito<&S::auto_pair>},
    {"smart_lists", estrito<&S::smart_lists>, escrito<&S::smart_lists>},
    {"spellcheck_note", estrito<&S::spellcheck_note>, escrito<&S::spellcheck_note>},
    {"update_links", estrito<&S::update_links>, escrito<&S::update_links>},
    {"confirm_delete", estrito<&S::confirm_delete>, escrito<&S::confirm_delete>},
    {"delete_mode", estrito<&S::delete_mode>, escrito<&S::delete_mode>},
    {"new_note_location", estrito<&S::new_note_location>, escrito<&S::new_note_location>},
    {"new_note_folder", estrito<&S::new_note_folder>, escrito<&S::new_note_folder>},
    {"attachments_folder", estrito<&S::attachments_folder>, escrito<&S::attachments_folder>},
    {"daily_folder", estrito<&S::daily_folder>, escrito<&S::daily_folder>},
    {"daily_format", estrito<&S::daily_format>, escrito<&S::daily_format>},
    {"daily_template", estrito<&S::daily_template>, escrito<&S::daily_template>},
    {"templates_folder", estrito<&S::templates_folder>, escrito<&S::templates_folder>},
    {"date_format", estrito<&S::date_format>, escrito<&S::date_format>},
    {"time_format", estrito<&S::time_format>, escrito<&S::time_format>},
    {"show_status_bar", estrito<&S::show_status_bar>, escrito<&S::show_status_bar>},
    {"show_ribbon", estrito<&S::show_ribbon>, escrito<&S::show_ribbon>},
    {"plugins_off", estrito<&S::plugins_off>, escrito<&S::plugins_off>},
    {"show_toolbar", tolerante<&S::show_toolbar, de_ligada>, escrito<&S::show_toolbar>},
    {"realce_modelo", tolerante<&S::realce_modelo, de_texto>, escrito<&S::realce_modelo>},
    {"realce_ajustes", tolerante<&S::realce_ajustes, de_ajustes>, escrito<&S::realce_ajustes>},
    {"cores_titulos", tolerante<&S::cores_titulos, de_cores_titulos>, escrito<&S::cores_titulos>},
    {"terminal_shell", tolerante<&S::terminal_shell, de_texto_padrao_automatico>,
     escrito<&S::terminal_shell>},
    {"terminal_posicao", tolerante<&S::terminal_posicao, de_texto_padrao_direita>,
     escrito<&S::terminal_posicao>},
    {"terminal_fonte", tolerante<&S::terminal_fonte, de_fonte_terminal>,
     escrito<&S::terminal_fonte>},
};

// Derives the key list from the table at compile time, so that index `i` means the same field in
// both and the keys are written down once.
template <class Campo, std::size_t N>
constexpr std::array<std::string_view, N> chaves_de(const Campo (&campos)[N]) {
    std::array<std::string_view, N> chaves{};
    for (std::size_t i = 0; i < N; ++i) chaves[i] = campos[i].chave;
    return chaves;
}

constexpr auto CHAVES_SETTINGS = chaves_de(CAMPOS_SETTINGS);
// Refers to `CHAVES_SETTINGS`, which is therefore a named constant and not a temporary.
constexpr Registro REGISTRO_SETTINGS{CHAVES_SETTINGS};

// Starts from the defaults, so a file that lacks some keys still gives a complete record. On
// failure the half-filled record is dropped and the message alone is returned.
std::expected<Settings, std::string> ler_settings(const Json& valor) {
    Settings lido;
    Falha falha =
        ler_registro(valor, CHAVES_SETTINGS, "Settings", [&](std::size_t i, const Json& v) {
            return CAMPOS_SETTINGS[i].ler(CAMPOS_SETTINGS[i].chave, lido, v);
        });
    if (falha) return std::unexpected(std::move(*falha));
    return lido;
}

}  // namespace

// Gives the object form with every field of the table present, defaults included; `mesclar` relies
// on this when it compares the base with the current settings key by key.
Json Settings::serialize() const {
    Json objeto = Json::object();
    for (const CampoSettings& campo : CAMPOS_SETTINGS) {
        objeto[std::string(campo.chave)] = campo.escrever(*this);
    }
    return objeto;
}

std::expected<Settings, std::string> Settings::deserialize(std::string_view texto) {
    auto valor = ler_documento(texto, &REGISTRO_SETTINGS);
    if (!valor) return std::unexpected(std::move(valor.error()));
    return ler_settings(*valor);
}

// A parsed value has already lost its repeated keys, so that refusal belongs to the text form
// above. Types are checked alike in both.
std::expected<Settings, std::string> Settings::deserialize(const Json& valor) {
    return ler_settings(valor);
}

// Anything that is not a boolean counts as true, so the option is off only when the file says
// false.
bool de_ligada(const Json& valor) {
    return valor.is_boolean() ? valor.get<bool>() : true;
}

std::string de_texto(const Json& valor) {
    return valor.is_string() ? valor.get<std::string>() : std::string();
}

namespace {

// An empty text is treated like a missing one, so the callers never return an empty name.
std::string texto_nao_vazio_ou(const Json& valor, const char* padrao) {
    if (valor.is_string() && !valor.get_ref<const std::string&>().empty()) {
        return valor.get<std::string>();
    }
    return padrao;
}

// Entries whose value is not a text are dropped one by one, and the others are kept. `objeto` must
// be an object, which both callers check.
std::map<std::string, std::string> textos_do_objeto(const Json& objeto) {
    std::map<std::string, std::string> mapa;
    for (auto it = objeto.begin(); it != objeto.end(); ++it) {
        if (it.value().is_string()) mapa.emplace(it.key(), it.value().get<std::string>());
    }
    return mapa;
}

}  // namespace

std::string de_texto_padrao_automatico(const Json& valor) {
    return texto_nao_vazio_ou(valor, "automatico");
}

std::string de_texto_padrao_direita(const Json& valor) {
    return texto_nao_vazio_ou(valor, "direita");
}

// A value that is not a number, or one too large even for a double such as 1e999, gives the
// default of 13.
float de_fonte_terminal(const Json& valor) {
    if (!valor.is_number()) return 13.0f;
    const double lido = valor.get<double>();
    return std::isfinite(lido) ? para_simples(lido) : 13.0f;
}

std::map<std::string, std::string> de_cores_titulos(const Json& valor) {
    if (!valor.is_object()) return {};
    return textos_do_objeto(valor);
}

// Drops what is not an object at the outer level and what is not a text at the inner one. An inner
// object left without texts still stays as an empty map.
std::map<std::string, std::map<std::string, std::string>> de_ajustes(const Json& valor) {
    std::map<std::string, std::map<std::string, std::string>> ajustes;
    if (!valor.is_object()) return ajustes;
    for (auto it = valor.begin(); it != valor.end(); ++it) {
        if (it.value().is_object()) ajustes.emplace(it.key(), textos_do_objeto(it.value()));
    }
    return ajustes;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] AppConfig

namespace {

// The positions are used as case numbers in `ler_app`: 0 for the settings, 1 for the vaults, and
// the `default` branch for the last vault.
constexpr std::string_view CHAVES_APP[] = {"settings", "vaults", "last_vault"};
constexpr std::size_t CAMPO_SETTINGS = 0;
// Links the settings record to field 0, so that a repeated key inside "settings" is refused as
// well, whether the outer record is an object or a list.
constexpr Registro REGISTRO_APP{CHAVES_APP, CAMPO_SETTINGS, &REGISTRO_SETTINGS};

std::expected<AppConfig, std::string> ler_app(const Json& valor) {
    AppConfig lido;
    auto ler_campo = [&](std::size_t i, const Json& v) -> Falha {
        switch (i) {
            case CAMPO_SETTINGS: {
                auto settings = ler_settings(v);
                // The prefix tells the user that the bad key is inside "settings", since the inner
                // message names that key alone.
                if (!settings) return fmt::format("em \"settings\": {}", settings.error());
                lido.settings = std::move(*settings);
                return std::nullopt;
            }
            case 1:
                return ler_estrito("vaults", v, lido.vaults);
            default:
                // Null is a valid answer meaning no last vault, and it is what `serialize` writes
                // when there is none.
                if (v.is_null()) {
                    lido.last_vault.reset();
                    return std::nullopt;
                }
                if (!v.is_string()) return tipo_errado("last_vault", "um texto ou nulo", v);
                lido.last_vault = v.get<std::string>();
                return std::nullopt;
        }
    };
    if (Falha falha = ler_registro(valor, CHAVES_APP, "AppConfig", ler_campo)) {
        return std::unexpected(std::move(*falha));
    }
    return lido;
}

}  // namespace

Json AppConfig::serialize() const {
    return Json::object({{"settings", settings.serialize()},
                         {"vaults", vaults},
                         {"last_vault", last_vault ? Json(*last_vault) : Json(nullptr)}});
}

std::expected<AppConfig, std::string> AppConfig::deserialize(std::string_view texto) {
    auto valor = ler_documento(texto, &REGISTRO_APP);
    if (!valor) return std::unexpected(std::move(valor.error()));
    return ler_app(*valor);
}

// Used by `Prefs::salvar` to check the merged document in memory before it is written.
std::expected<AppConfig, std::string> AppConfig::deserialize(const Json& valor) {
    return ler_app(valor);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The preferences folder, the bounded read and backup copies

Ambiente ambiente_do_processo() {
    // The text is copied at once, because the storage behind `getenv` may change when the
    // environment does. A variable that is set but empty is returned as an empty text, not as
    // missing.
    return [](const char* nome) -> std::optional<std::string> {
        const char* valor = std::getenv(nome);
        if (!valor) return std::nullopt;
        return std::string(valor);
    };
}

// Takes the first usable folder in this order: APPDATA, XDG_CONFIG_HOME, .config under HOME, and
// at last the temporary folder. The environment comes in as a function, so the choice depends on
// the argument alone except for that last step.
fs::path config_dir(const Ambiente& ambiente) {
    // An empty or relative value would put the preferences in whatever folder the program
    // was started from; such a variable is passed over.
    auto pasta_de = [&](const char* nome) -> std::optional<fs::path> {
        const std::optional<std::string> valor = ambiente(nome);
        if (!valor || valor->empty()) return std::nullopt;
        fs::path pasta(*valor);
        if (!pasta.is_absolute()) return std::nullopt;
        return pasta;
    };
    if (auto pasta = pasta_de("APPDATA")) return *pasta / "Vellumark";
    if (auto pasta = pasta_de("XDG_CONFIG_HOME")) return *pasta / "Vellumark";
    if (auto pasta = pasta_de("HOME")) return *pasta / ".config" / "Vellumark";
    std::error_code erro;
    // The form with an error code does not throw when there is no temporary folder; "/tmp" then
    // takes its place.
    fs::path temporaria = fs::temp_directory_path(erro);
    if (erro) temporaria = "/tmp";
    return temporaria / "Vellumark";
}

// Links are followed here, so the preferences file itself may be a link; the workspace reader
// refuses them.
LeituraLimitada ler_limitado(const fs::path& caminho) {
    return armazenamento::ler_limitado(caminho, LIMITE_LEITURA, platform::LastLink::Follow);
}

AcaoDeCopia copiar_arquivo_grande(fs::path origem, platform::LastLink ultimo_link) {
    // Nothing is read yet: the action owns the path and runs when `criar_copia` has created the
    // destination. The file goes through in blocks, so its size does not decide how much memory is
    // used.
    return [origem = std::move(origem), ultimo_link](platform::File& copia) -> platform::Status {
        // Only a plain file is opened, and it is copied as large as it was when opened: a
        // file that keeps growing meanwhile cannot make the copy endless.
        auto entrada = platform::File::open_read(origem, ultimo_link);
        if (!entrada) return std::unexpected(entrada.error());
        std::uint64_t restante = entrada->info().size;
        std::vector<char> bloco(1 << 16);
        while (restante > 0) {
            const std::size_t pedido =
                static_cast<std::size_t>(std::min<std::uint64_t>(bloco.size(), restante));
            auto lidos = entrada->read_some(bloco.data(), pedido);
            if (!lidos) return std::unexpected(lidos.error());
            // The file became shorter than it was when opened. The copy ends with what there was,
            // without an error.
            if (*lidos == 0) break;
            if (auto escrito = copia.write_all({bloco.data(), *lidos}); !escrito) return escrito;
            restante -= *lidos;
        }
        return {};
    };
}

AcaoDeCopia copiar_bytes(std::string bytes) {
    // The action owns the bytes, so it does not depend on the reading they came from.
    return [bytes = std::move(bytes)](platform::File& copia) { return copia.write_all(bytes); };
}

// Creates a copy named after `base` and the local time and returns the bare name, for messages.
// The time goes down to seconds, so copies of the same second get "-2", "-3" and so on up to
// "-1000". Creation is exclusive, so an earlier copy is never overwritten.
std::expected<std::string, std::string> criar_copia(const fs::path& pasta, std::string_view base,
                                                    const AcaoDeCopia& acao,
                                                    const platform::WallClock& relogio) {
    constexpr int ULTIMO_SUFIXO = 1000;
    const std::string carimbo = platform::format_local_time(relogio(), "%Y%m%d-%H%M%S");
    auto falhou = [](const platform::OsError& erro) {
        return std::unexpected(
            fmt::format("Não foi possível copiar o arquivo de preferências; nada foi alterado: {}",
                        erro.message));
    };
    for (int n = 1; n <= ULTIMO_SUFIXO; ++n) {
        const std::string nome = n == 1 ? fmt::format("{}-{}.json", base, carimbo)
                                        : fmt::format("{}-{}-{}.json", base, carimbo, n);
        const fs::path caminho = pasta / nome;
        auto copia = platform::File::create_exclusive(caminho, 0644);
        if (!copia) {
            // Only a taken name leads to another try. Another error, such as a folder that cannot
            // be written, would come back with the next name too.
            if (copia.error().kind == platform::ErrorKind::AlreadyExists) continue;
            return falhou(copia.error());
        }
        platform::Status feito = acao(*copia);
        // The copy is synced before success is reported, because the caller goes on to replace the
        // original.
        if (feito) feito = copia->sync();
        // A partial copy is deleted, so that it cannot pass for a good one later; the caller then
        // gives up its own write.
        if (!feito) {
            (void)copia->close();
            (void)platform::remove_file(caminho);
            return falhou(feito.error());
        }
        (void)copia->close();
        return nome;
    }
    return std::unexpected(
        "Não foi possível achar um nome livre para a cópia do arquivo de preferências; nada foi "
        "alterado.");
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Opening the preferences

Prefs Prefs::em(fs::path dir) {
    // Reads nothing: the base is the default record, so a later save treats every difference from
    // the defaults as a change made by this window.
    return Prefs{std::move(dir), AppConfig{}};
}

// This cannot fail: without a usable file the defaults are returned, with a warning when the file
// was too large, invalid or impossible to read. The file is not touched here, and any copy is made
// by `salvar`.
PrefsAbertas Prefs::abrir(const fs::path& dir) {
    using L = LeituraLimitada;
    AppConfig config;
    std::optional<std::string> aviso;
    L lida = ler_limitado(dir / "config.json");
    if (auto* grande = std::get_if<L::Grande>(&lida.resultado)) {
        aviso = fmt::format(
            "O arquivo de preferências tem {} bytes, acima do limite de {} bytes. Ele não será "
            "substituído sem antes ser copiado.",
            grande->tamanho, LIMITE_LEITURA);
    } else if (auto* dados = std::get_if<L::Dados>(&lida.resultado)) {
        auto lido = AppConfig::deserialize(sem_bom(dados->bytes));
        if (lido) {
            config = std::move(*lido);
        } else {
            aviso = fmt::format(
                "O arquivo de preferências está inválido ({}). Ele não será substituído sem "
                "antes ser copiado para um arquivo de segurança.",
                lido.error());
        }
    } else if (auto* erro = std::get_if<L::Erro>(&lida.resultado)) {
        aviso = fmt::format(
            "Não foi possível ler as preferências ({}). Elas não serão gravadas enquanto o "
            "arquivo não puder ser lido.",
            erro->erro.message);
    }
    // The base and the record handed out start equal. From then on, whatever differs between them
    // is what this window changed, and the merge depends on that.
    return PrefsAbertas{Prefs{dir, config}, config, std::move(aviso)};
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The lock file

std::string nova_identidade() {
    // The counter tells apart two identities made by the same process at the same clock reading;
    // it is atomic so that threads can share it. The text has the form
    // process-nanoseconds-counter, for example "4321-1000-0".
    static std::atomic<std::uint64_t> SEQ{0};
    const auto desde_1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    return fmt::format("{}-{}-{}", ::getpid(), std::max<std::int64_t>(0, desde_1970),
                       SEQ.fetch_add(1));
}

namespace {

constexpr const char* MSG_TRAVA_OCUPADA =
    "As preferências estão sendo gravadas por outra janela do Vellumark. A gravação será "
    "repetida em instantes; nada foi alterado.";

// The lock's content, compared as bytes: a lock that is not text must not block saving.
std::optional<std::string> conteudo_da_trava(const fs::path& caminho) {
    auto bytes = platform::read_bounded(caminho, LIMITE_LEITURA);
    // An unreadable or oversized lock gives nothing, which callers treat as unknown content: they
    // neither delete such a lock nor take it for their own.
    if (!bytes || bytes->size() > LIMITE_LEITURA) return std::nullopt;
    return std::move(*bytes);
}

// A lock is abandoned when it was last touched more than 30 s ago, or more than 30 s in the
// future: after the clock was set back, such a lock would otherwise never expire.
bool abandonada(const platform::FileInfo& info, std::int64_t agora_em_segundos) {
    // In nanoseconds, like the file times. A lock touched at second 100 is still held at second
    // 130, exactly 30 s later, and is abandoned at 131.
    constexpr platform::FileTime TOLERANCIA = 30'000'000'000;
    const platform::FileTime agora = agora_em_segundos * 1'000'000'000;
    return agora - info.modified > TOLERANCIA || info.modified - agora > TOLERANCIA;
}

// True when the lock was created; false when something already has its name.
platform::Result<bool> criar_trava(const fs::path& caminho, const std::string& identidade) {
    // Exclusive creation is what makes this a lock: of two windows that try at once, one gets the
    // file and the other gets AlreadyExists.
    auto arquivo = platform::File::create_exclusive(caminho, 0644);
    if (!arquivo) {
        // A taken name is an expected answer and not an error, so that `tomar_trava` can tell a
        // busy lock from a folder where nothing can be created.
        if (arquivo.error().kind == platform::ErrorKind::AlreadyExists) return false;
        return std::unexpected(arquivo.error());
    }
    // The lock counts as taken even when its content could not be written.
    (void)arquivo->write_all(identidade);
    (void)arquivo->sync();
    (void)arquivo->close();
    return true;
}

// Sets an abandoned lock aside. True when the file set aside was verified to be that lock
// and was deleted; a lock that another window created meanwhile is given its name back.
bool afastar_trava_abandonada(const fs::path& caminho, const platform::WallClock& relogio) {
    // The age is checked first, so a lock in normal use is never moved. A lock that vanished
    // meanwhile also ends here with false.
    auto info = platform::stat(caminho);
    if (!info || !abandonada(*info, relogio())) return false;
    // The content is read before and after the rename. Between the age check and the rename
    // another window may have replaced the old lock with its own, and only the content shows which
    // of the two was moved.
    const std::optional<std::string> antes = conteudo_da_trava(caminho);
    const fs::path afastada =
        caminho.parent_path() /
        fmt::format("{}.morta-{}", caminho.filename().string(), nova_identidade());
    // Moving the file to a unique name takes it from other windows in one step; of several that
    // try, one succeeds. Deleting it under its own name could remove a lock created a moment
    // earlier.
    if (!platform::rename_noreplace(caminho, afastada)) return false;
    const std::optional<std::string> depois = conteudo_da_trava(afastada);
    if (antes && depois && *antes == *depois) {
        (void)platform::remove_file(afastada);
        return true;
    }
    // A hard link does not replace an existing file, so if a third window has already created a
    // lock, that one stays. The moved file is deleted only once its old name is back.
    if (platform::hard_link(afastada, caminho)) (void)platform::remove_file(afastada);
    return false;
}

std::expected<void, std::string> tomar_trava(const fs::path& caminho, const std::string& identidade,
                                             const platform::WallClock& relogio) {
    // The second round exists only to create the lock after an abandoned one was cleared. If
    // another window gets there first, the lock is reported as busy instead of being fought over.
    for (int tentativa = 1; tentativa <= 2; ++tentativa) {
        auto criada = criar_trava(caminho, identidade);
        if (!criada) {
            return std::unexpected(fmt::format(
                "Não foi possível criar a trava das preferências; nada foi alterado: {}",
                criada.error().message));
        }
        if (*criada) return {};
        if (tentativa == 2 || !afastar_trava_abandonada(caminho, relogio)) break;
    }
    return std::unexpected(MSG_TRAVA_OCUPADA);
}

}  // namespace

// Releases the lock only if it still holds this window's identity. An unreadable lock compares as
// different and is left in place, to be set aside by another window once it is old enough.
Trava::~Trava() {
    // A lock that another window took over, or whose content could not be written, is not ours.
    if (conteudo_da_trava(caminho_) == identidade_) (void)platform::remove_file(caminho_);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The three-way merge

namespace {

bool contem(const std::vector<std::string>& lista, const std::string& item) {
    return std::find(lista.begin(), lista.end(), item) != lista.end();
}

// This window's order leads, entries only others added follow in the file's order; a removal
// by this window wins, and so does one by another window unless this window added the entry.
std::vector<std::string> mesclar_cofres(const std::vector<std::string>& base,
                                        const std::vector<std::string>& atual,
                                        const std::vector<std::string>& arquivo) {
    // With base [A, B], current [B, C] and file [A, B, D], the result is [B, C, D]: B is in the
    // file, C was added here, A was removed here and D was added elsewhere. With base [A], current
    // [A] and an empty file, A is dropped, since another window removed it.
    std::vector<std::string> cofres;
    auto considerar = [&](const std::string& cofre) {
        const bool removido = contem(base, cofre) && !contem(atual, cofre);
        const bool adicionado = contem(atual, cofre) && !contem(base, cofre);
        // The last test also removes duplicates, both within one list and between the two passes.
        if ((contem(arquivo, cofre) || adicionado) && !removido && !contem(cofres, cofre)) {
            cofres.push_back(cofre);
        }
    };
    for (const std::string& cofre : atual) considerar(cofre);
    for (const std::string& cofre : arquivo) considerar(cofre);
    return cofres;
}

// Keeps a nested object from lingering once its last key is gone. `empty()` is true for an object
// without members.
void definir_ou_remover(Json& objeto, const std::string& chave, Json valor) {
    if (valor.empty()) {
        objeto.erase(chave);
    } else {
        objeto[chave] = std::move(valor);
    }
}

}  // namespace

// Applies to the file's object what changed between `base` and `atual`, key by key. With base
// {a:1, b:2}, current {a:1, b:3} and file {a:9, b:2, c:5}, the result is {a:9, b:3, c:5}. A null
// `base` makes every key of `atual` count as new. `atual` and `arquivo` must be objects.
Json mescla_mapa(const Json* base, const Json& atual, const Json& arquivo) {
    Json resultado = arquivo;
    // Keys found in the file alone are not gathered, since this window has no say in them; they
    // are already in `resultado`.
    std::set<std::string> chaves;
    if (base) {
        for (auto it = base->begin(); it != base->end(); ++it) chaves.insert(it.key());
    }
    for (auto it = atual.begin(); it != atual.end(); ++it) chaves.insert(it.key());
    const Json vazio = Json::object();
    for (const std::string& chave : chaves) {
        const Json* b = base ? membro(*base, chave) : nullptr;
        const Json* c = membro(atual, chave);
        // Unchanged here, so the file's state stands, even when another window changed the value
        // or removed the key.
        if (b && c && *b == *c) continue;
        const Json* f = membro(arquivo, chave);
        const Json& do_arquivo = f && f->is_object() ? *f : vazio;
        if (!c) {  // this window removed the key
            // `b` cannot be null here: a key missing from `atual` can only have come from the
            // base. For an object, only the keys this window knew are taken out, so the ones
            // another window added inside it remain and keep it alive.
            if (b->is_object()) {
                definir_ou_remover(resultado, chave, mescla_mapa(b, vazio, do_arquivo));
            } else {
                resultado.erase(chave);
            }
        } else if (c->is_object()) {
            // If the base had something other than an object here, there is nothing to compare
            // with, and the whole current object counts as new.
            const Json* base_do_objeto = b && b->is_object() ? b : nullptr;
            definir_ou_remover(resultado, chave, mescla_mapa(base_do_objeto, *c, do_arquivo));
        } else {
            resultado[chave] = *c;
        }
    }
    return resultado;
}

// Builds the document to be written by starting from the file's raw content and laying this
// window's changes over it. `arquivo` is the record read from `bruto`, and serves where the raw
// form is not an object or where typed values are needed.
Json mesclar(const AppConfig& base, const AppConfig& atual, const AppConfig& arquivo,
             const Json& bruto) {
    const Json c = atual.settings.serialize();
    const Json b = base.settings.serialize();
    const Json* settings_do_arquivo = membro(bruto, "settings");
    // The raw object is preferred because it still has the keys this program does not know.
    // Settings given as a list are brought to object form through the record.
    Json f = settings_do_arquivo && settings_do_arquivo->is_object() ? *settings_do_arquivo
                                                                     : arquivo.settings.serialize();
    for (auto it = c.begin(); it != c.end(); ++it) {
        const Json* na_base = membro(b, it.key());
        auto no_arquivo = f.find(it.key());
        if (no_arquivo != f.end() && no_arquivo->is_object() && it->is_object()) {
            // At this level a merged object stays, even when it ends empty.
            *no_arquivo =
                mescla_mapa(na_base && na_base->is_object() ? na_base : nullptr, *it, *no_arquivo);
        } else if (!(na_base && *na_base == *it && no_arquivo != f.end())) {
            // Reached when this window changed the value or when the file lacks the key; an
            // unchanged key that the file has keeps the file's value. If base and memory say 16
            // and the file says 18, 18 stays.
            f[it.key()] = *it;
        }
    }
    // A choice made in this window wins; otherwise whatever the file holds now is kept.
    const std::optional<std::string>& ultimo =
        atual.last_vault == base.last_vault ? arquivo.last_vault : atual.last_vault;

    // Begins with the raw document, so unknown keys at the top level survive the save. The three
    // known ones are replaced below.
    Json documento = bruto.is_object() ? bruto : Json::object();
    documento["settings"] = std::move(f);
    documento["vaults"] = mesclar_cofres(base.vaults, atual.vaults, arquivo.vaults);
    documento["last_vault"] = ultimo ? Json(*ultimo) : Json(nullptr);
    return documento;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Saving the preferences

namespace {

// The record the file holds now, with every key of the file as it stands.
struct ConteudoDoArquivo {
    // Both parts must come from the same bytes, or the merge would mix two states of the file.
    AppConfig registro;
    Json bruto;
};

std::string escrito_em_uma_linha(const Json& valor) {
    // Bytes that are not UTF-8 are written as the replacement character; by default the library
    // would throw instead.
    return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Searches lists and objects at any depth. An infinity can come from the file itself, under a key
// this program does not know, when the number there was too large for a double.
bool tem_infinito(const Json& valor) {
    if (valor.is_number_float()) return std::isinf(valor.get<double>());
    if (!valor.is_structured()) return false;
    return std::any_of(valor.begin(), valor.end(),
                       [](const Json& item) { return tem_infinito(item); });
}

// The library's pretty form, with an infinity written as a number too large for a double
// (the library would write null, which a strict key then refuses, making the file unusable).
void escrever_com_infinitos(const Json& valor, std::size_t nivel, std::string& texto) {
    // "1e999" is valid JSON and comes back as the same infinity through `numeros_do_texto`, so the
    // value survives repeated saves.
    if (valor.is_number_float() && std::isinf(valor.get<double>())) {
        texto += valor.get<double>() > 0 ? "1e999" : "-1e999";
        return;
    }
    // Plain values and empty containers take the one-line form, so an empty object comes out as {}
    // and not spread over lines.
    if (!valor.is_structured() || valor.empty()) {
        texto += escrito_em_uma_linha(valor);
        return;
    }
    // Members stand one level deeper than the closing bracket: at level 0 they get two spaces and
    // the bracket none.
    const std::string recuo(2 * (nivel + 1), ' ');
    texto += valor.is_object() ? "{\n" : "[\n";
    for (auto item = valor.begin(); item != valor.end(); ++item) {
        if (item != valor.begin()) texto += ",\n";
        texto += recuo;
        if (valor.is_object()) {
            texto += escrito_em_uma_linha(Json(item.key()));
            texto += ": ";
        }
        escrever_com_infinitos(*item, nivel + 1, texto);
    }
    texto += '\n';
    texto.append(2 * nivel, ' ');
    texto += valor.is_object() ? '}' : ']';
}

// The library writes the document unless an infinity is present; the writer above covers just that
// case and follows the same two-space layout.
std::string texto_do_documento(const Json& documento) {
    if (!tem_infinito(documento))
        return documento.dump(2, ' ', false, Json::error_handler_t::replace);
    std::string texto;
    escrever_com_infinitos(documento, 0, texto);
    return texto;
}

}  // namespace

// Saves in a fixed order: folder, lock, fresh reading, copy of unusable content, merge, check,
// write. Until the write succeeds neither `atual` nor `base` is touched, so a failed save can be
// repeated. On success `atual` also receives what other windows saved, and the returned text, if
// there is one, says that a copy was made.
std::expected<std::optional<std::string>, std::string> Prefs::salvar(
    AppConfig& atual, const platform::WallClock& relogio) {
    using L = LeituraLimitada;
    if (auto criada = platform::create_dirs(dir); !criada) {
        return std::unexpected(
            fmt::format("Não foi possível salvar as preferências: {}", criada.error().message));
    }
    const fs::path caminho_da_trava = dir / "config.json.lock";
    const std::string identidade = nova_identidade();
    if (auto tomada = tomar_trava(caminho_da_trava, identidade, relogio); !tomada) {
        return std::unexpected(std::move(tomada.error()));
    }
    // Created only after the lock was taken, and named so that it lives until the function
    // returns; every later exit, failures included, releases the lock after the work is done.
    const Trava trava(caminho_da_trava, identidade);

    const fs::path arquivo = dir / "config.json";
    std::optional<std::string> aviso;
    std::optional<ConteudoDoArquivo> conteudo;
    // Read again under the lock: the content seen by `abrir` may be outdated, and a window that
    // respects the lock cannot write between this reading and the replacement.
    L lida = ler_limitado(arquivo);
    if (std::holds_alternative<L::Grande>(lida.resultado)) {
        // The copy must succeed before anything else happens, because `conteudo` stays empty and
        // the file will be replaced by this window's record alone.
        auto copia = criar_copia(dir, "config.grande", copiar_arquivo_grande(arquivo), relogio);
        if (!copia) return std::unexpected(std::move(copia.error()));
        aviso = fmt::format(
            "O arquivo de preferências era grande demais. Uma cópia foi salva em \"{}\" antes de "
            "ser substituída.",
            *copia);
    } else if (auto* dados = std::get_if<L::Dados>(&lida.resultado)) {
        // The raw document comes from the same reading as the record, so that it holds
        // exactly what the record was read from.
        auto bruto = ler_documento(sem_bom(dados->bytes), &REGISTRO_APP);
        std::expected<AppConfig, std::string> registro =
            bruto ? ler_app(*bruto) : std::unexpected(bruto.error());
        // When the file used the array form, its raw value has no keys to preserve; an empty
        // object lets `mesclar` rebuild it from the record.
        if (registro) {
            if (!bruto->is_object()) *bruto = Json::object();
            conteudo = ConteudoDoArquivo{std::move(*registro), std::move(*bruto)};
        } else {
            // The untouched bytes are copied, including a byte-order mark, which was only left out
            // of the view given to the parser.
            auto copia = criar_copia(dir, "config.invalido", copiar_bytes(dados->bytes), relogio);
            if (!copia) return std::unexpected(std::move(copia.error()));
            aviso = fmt::format(
                "O arquivo de preferências estava inválido. Uma cópia foi salva em \"{}\" antes "
                "de ser substituída.",
                *copia);
        }
    } else if (auto* erro = std::get_if<L::Erro>(&lida.resultado)) {
        // The content is unknown here and may be good, so the save stops rather than overwrite it.
        return std::unexpected(fmt::format(
            "Não foi possível ler as preferências antes de gravar; nada foi alterado: {}",
            erro->erro.message));
    }

    // Without usable content there is nothing to merge with, and this window's record is written
    // whole.
    const Json documento =
        conteudo ? mesclar(base, atual, conteudo->registro, conteudo->bruto) : atual.serialize();
    // Makes sure that the next opening can read what is about to be written, and gives the record
    // that memory takes over afterwards.
    auto mesclado = AppConfig::deserialize(documento);
    if (!mesclado) {
        return std::unexpected(
            fmt::format("Preferências mescladas inválidas: {}", mesclado.error()));
    }
    // The document, not the record read back, is written: keys this program does not know stay.
    if (auto escrito = docstore::atomic_write(arquivo, texto_do_documento(documento)); !escrito) {
        return std::unexpected(fmt::format(
            "Não foi possível salvar as preferências; a mudança continua na memória: {}",
            escrito.error().message));
    }
    // Base and memory become equal again, so the next save merges only later changes. The copy has
    // to come before the move.
    base = *mesclado;
    atual = std::move(*mesclado);
    return aviso;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The workspace file

namespace {

using LerCampoWorkspace = Falha (*)(std::string_view chave, Workspace& destino, const Json& valor);

// A row has no writer, unlike the settings table: `escrever_workspace` lists the values by hand in
// the same order.
struct CampoWorkspace {
    std::string_view chave;
    LerCampoWorkspace ler;
};

// An infinite width is kept in memory here, unlike in the settings; `forma_curta` puts the default
// in its place when writing.
template <auto campo>
Falha estrito_ws(std::string_view chave, Workspace& destino, const Json& valor) {
    return ler_estrito(chave, valor, destino.*campo);
}

Falha terminal_aberto(std::string_view, Workspace& destino, const Json& valor) {
    // Anything other than true counts as closed, so a damaged value cannot make the workspace
    // unreadable.
    destino.terminal_aberto = valor.is_boolean() && valor.get<bool>();
    return std::nullopt;
}

Falha terminal_posicao(std::string_view, Workspace& destino, const Json& valor) {
    // A value that is not a text leaves the position empty instead of refusing the file.
    destino.terminal_posicao = de_texto(valor);
    return std::nullopt;
}

template <auto campo>
Falha medida_tolerante(std::string_view, Workspace& destino, const Json& valor) {
    // A value of another type takes the field's initial value from a fresh record; a number is
    // accepted as it comes.
    destino.*campo = valor.is_number() ? para_simples(valor.get<double>()) : Workspace{}.*campo;
    return std::nullopt;
}

using W = Workspace;
// The order must match `valores` in `escrever_workspace`, and it also defines the array form. A
// new field needs a row here and a value there, in the same place.
constexpr CampoWorkspace CAMPOS_WORKSPACE[] = {
    {"tabs", estrito_ws<&W::tabs>},
    {"active", estrito_ws<&W::active>},
    {"reading", estrito_ws<&W::reading>},
    {"expanded", estrito_ws<&W::expanded>},
    {"bookmarks", estrito_ws<&W::bookmarks>},
    {"sort", estrito_ws<&W::sort>},
    {"left_open", estrito_ws<&W::left_open>},
    {"right_open", estrito_ws<&W::right_open>},
    {"left_width", estrito_ws<&W::left_width>},
    {"right_width", estrito_ws<&W::right_width>},
    {"recent", estrito_ws<&W::recent>},
    {"terminal_aberto", terminal_aberto},
    {"terminal_posicao", terminal_posicao},
    {"terminal_largura", medida_tolerante<&W::terminal_largura>},
    {"terminal_altura", medida_tolerante<&W::terminal_altura>},
};

constexpr auto CHAVES_WORKSPACE = chaves_de(CAMPOS_WORKSPACE);
constexpr Registro REGISTRO_WORKSPACE{CHAVES_WORKSPACE};

// A JSON string escaping only the quotation mark, the backslash and control characters. Bytes
// that are not UTF-8 become U+FFFD, as the preferences writer does, so the file stays readable.
std::string texto_json(const std::string& texto) {
    // `valido` points either to the argument or to this string, so the repaired text has to live
    // as long as the loop. A valid text is not copied.
    std::string substituto;
    std::string_view valido = texto;
    if (!platform::unicode::is_valid_utf8(texto)) {
        substituto = platform::unicode::decode_lossy(texto);
        valido = substituto;
    }
    std::string escrito;
    escrito.reserve(valido.size() + 2);
    escrito += '"';
    for (const char c : valido) {
        switch (c) {
            case '"':
                escrito += "\\\"";
                break;
            case '\\':
                escrito += "\\\\";
                break;
            case '\n':
                escrito += "\\n";
                break;
            case '\r':
                escrito += "\\r";
                break;
            case '\t':
                escrito += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    escrito += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
                } else {
                    escrito += c;
                }
        }
    }
    escrito += '"';
    return escrito;
}

// The shortest form that reads back as the same single-precision value, "299.0" for whole
// values. JSON has no infinities, so such a value is written as the field's default.
std::string forma_curta(float valor, float padrao) {
    if (!std::isfinite(valor)) valor = padrao;
    std::array<char, 32> buffer{};
    // `to_chars` does not depend on the locale, so the decimal separator is always a point. 32
    // characters are enough for the shortest form of a float.
    const auto fim = std::to_chars(buffer.data(), buffer.data() + buffer.size(), valor).ptr;
    std::string texto(buffer.data(), fim);
    // 299 comes out as "299" and gets ".0"; 0.5 already has a point, and a form like "1e+20"
    // already reads as a real number.
    if (texto.find_first_of(".e") == std::string::npos) texto += ".0";
    return texto;
}

template <class T, class Escrever>
std::string lista(const std::vector<T>& itens, Escrever&& escrever) {
    // Without this an empty list would be spread over two lines. Other lists have one item per
    // line, indented one step more than the field that holds them.
    if (itens.empty()) return "[]";
    std::string texto = "[";
    for (std::size_t i = 0; i < itens.size(); ++i) {
        texto += i == 0 ? "\n    " : ",\n    ";
        texto += escrever(itens[i]);
    }
    texto += "\n  ]";
    return texto;
}

std::string textos(const std::vector<std::string>& itens) {
    return lista(itens, texto_json);
}

const char* booleano(bool valor) {
    return valor ? "true" : "false";
}

}  // namespace

// Writes the fields in table order, pairing `valores[i]` with `CHAVES_WORKSPACE[i]`. The entries
// are finished JSON, so texts must already be quoted and escaped when they are put there.
std::string escrever_workspace(const Workspace& w) {
    const Workspace padrao;
    const std::string valores[] = {
        textos(w.tabs),
        std::to_string(w.active),
        lista(w.reading, [](bool lido) { return std::string(booleano(lido)); }),
        textos(w.expanded),
        textos(w.bookmarks),
        std::to_string(w.sort),
        booleano(w.left_open),
        booleano(w.right_open),
        forma_curta(w.left_width, padrao.left_width),
        forma_curta(w.right_width, padrao.right_width),
        textos(w.recent),
        booleano(w.terminal_aberto),
        texto_json(w.terminal_posicao),
        forma_curta(w.terminal_largura, padrao.terminal_largura),
        forma_curta(w.terminal_altura, padrao.terminal_altura),
    };
    // Catches a field added on one side only. It compares the counts, not the order, so swapped
    // entries would still compile.
    static_assert(std::size(valores) == std::size(CAMPOS_WORKSPACE));
    std::string texto = "{";
    for (std::size_t i = 0; i < std::size(valores); ++i) {
        texto += i == 0 ? "\n  \"" : ",\n  \"";
        texto += CHAVES_WORKSPACE[i];
        texto += "\": ";
        texto += valores[i];
    }
    texto += "\n}";
    return texto;
}

// Fails on malformed JSON, on a repeated key and on a strict field of the wrong type. Fields that
// are absent keep the defaults of `Workspace`.
std::expected<Workspace, std::string> ler_workspace(std::string_view texto) {
    auto valor = ler_documento(texto, &REGISTRO_WORKSPACE);
    if (!valor) return std::unexpected(std::move(valor.error()));
    Workspace lido;
    Falha falha =
        ler_registro(*valor, CHAVES_WORKSPACE, "Workspace", [&](std::size_t i, const Json& v) {
            return CAMPOS_WORKSPACE[i].ler(CAMPOS_WORKSPACE[i].chave, lido, v);
        });
    if (falha) return std::unexpected(std::move(*falha));
    return lido;
}

namespace {

constexpr const char* MSG_WORKSPACE_LINK =
    "O espaço de trabalho do cofre é um link ou junção. Ele não é lido nem alterado; use um "
    "arquivo comum.";

// The file is read refusing links: one found there, or put there since, is never read.
LeituraLimitada ler_workspace_do_disco(const fs::path& arquivo) {
    return armazenamento::ler_limitado(arquivo, LIMITE_LEITURA, platform::LastLink::Refuse);
}

}  // namespace

// Gives no folder when `pasta_lateral` refuses it; the caller that loads then uses the defaults,
// while the one that saves reports an error.
std::optional<fs::path> workspace_dir(const fs::path& raiz) {
    // Unlike the stores, the workspace is kept in a side folder that is a link, so long as it
    // leads to a folder inside the vault.
    auto pasta = armazenamento::pasta_lateral(raiz, armazenamento::PastaLigada::Aceita);
    if (!pasta) return std::nullopt;
    return std::move(*pasta);
}

// Always gives a usable state: the one read, or the defaults with a warning that explains what is
// wrong and what the next save will do. Nothing on disk is changed here.
WorkspaceCarregado carregar_workspace(const fs::path& raiz) {
    using L = LeituraLimitada;
    const std::optional<fs::path> pasta = workspace_dir(raiz);
    if (!pasta) return {};
    L lida = ler_workspace_do_disco(*pasta / "workspace.json");
    if (std::holds_alternative<L::Link>(lida.resultado)) return {{}, MSG_WORKSPACE_LINK};
    if (auto* grande = std::get_if<L::Grande>(&lida.resultado)) {
        return {{},
                fmt::format("O espaço de trabalho do cofre tem {} bytes, acima do limite; ele será "
                            "copiado antes da próxima gravação.",
                            grande->tamanho)};
    }
    if (auto* erro = std::get_if<L::Erro>(&lida.resultado)) {
        return {{},
                fmt::format("Não foi possível ler o espaço de trabalho do cofre ({}). Ele não será "
                            "gravado enquanto o arquivo não puder ser lido.",
                            armazenamento::motivo(erro->erro))};
    }
    if (auto* dados = std::get_if<L::Dados>(&lida.resultado)) {
        // The reason for the refusal is not shown to the user; the warning says only that the file
        // is invalid and will be copied.
        auto lido = ler_workspace(sem_bom(dados->bytes));
        if (!lido) {
            return {{},
                    "O espaço de trabalho do cofre está inválido. Ele será copiado antes da "
                    "próxima gravação."};
        }
        return {std::move(*lido), std::nullopt};
    }
    // What is left are results that need no warning, and the vault starts with the default
    // workspace.
    return {};
}

// Replaces the file with this window's state: there is no lock and no merge, so the last save
// wins. The write comes after the existing file has been found absent, readable or successfully
// copied aside.
std::expected<void, std::string> save_workspace(const fs::path& raiz, const Workspace& workspace,
                                                const platform::WallClock& relogio) {
    using L = LeituraLimitada;
    const std::optional<fs::path> pasta = workspace_dir(raiz);
    if (!pasta) {
        return std::unexpected(
            "A pasta .vellumark aponta para fora do cofre; o espaço de trabalho não foi salvo.");
    }
    auto falha_ao_gravar = [](const platform::OsError& erro) {
        return std::unexpected(
            fmt::format("Não foi possível salvar o espaço de trabalho: {}", erro.message));
    };
    // The folder is created only after `workspace_dir` accepted it, and before the copy, which
    // needs a place to go.
    if (auto criada = platform::create_dirs(*pasta); !criada)
        return falha_ao_gravar(criada.error());
    const fs::path arquivo = *pasta / "workspace.json";

    // The current content is only examined: an unusable file is set aside, never merged.
    L lida = ler_workspace_do_disco(arquivo);
    if (std::holds_alternative<L::Link>(lida.resultado)) {
        return std::unexpected(fmt::format("{} Nada foi salvo.", MSG_WORKSPACE_LINK));
    }
    if (std::holds_alternative<L::Grande>(lida.resultado)) {
        // Links are refused here again, because the path is opened a second time and may have
        // changed since the reading above.
        if (!criar_copia(*pasta, "workspace.grande",
                         copiar_arquivo_grande(arquivo, platform::LastLink::Refuse), relogio)) {
            return std::unexpected(
                "Não foi possível guardar o espaço de trabalho antes de salvar; nada foi "
                "alterado.");
        }
    } else if (auto* dados = std::get_if<L::Dados>(&lida.resultado)) {
        // The second test runs only when the content cannot be read as a workspace: a readable
        // file is simply replaced, and an invalid one is copied first. A failed copy stops the
        // save.
        if (!ler_workspace(sem_bom(dados->bytes)) &&
            !criar_copia(*pasta, "workspace.invalido", copiar_bytes(dados->bytes), relogio)) {
            return std::unexpected(
                "Não foi possível guardar o espaço de trabalho inválido antes de salvar; nada foi "
                "alterado.");
        }
    } else if (auto* erro = std::get_if<L::Erro>(&lida.resultado);
               erro && erro->erro.kind != platform::ErrorKind::NotFound) {
        return std::unexpected(fmt::format(
            "Não foi possível salvar o espaço de trabalho; o arquivo atual não pôde ser lido: {}",
            erro->erro.message));
    }
    if (auto escrito = docstore::atomic_write(arquivo, escrever_workspace(workspace)); !escrito) {
        return falha_ao_gravar(escrito.error());
    }
    return {};
}

}  // namespace config
