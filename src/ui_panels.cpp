#include "ui_panels.h"

#include <algorithm>
#include <unordered_map>

#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "platform/unicode.h"

namespace ui_panels {

bool pointer_acima(const gui::Ui& ui, gui::Rect linha) {
    const std::optional<gui::Vec2> ponteiro = ui.ctx().pointer().hover;
    return ponteiro && ponteiro->y < (linha.min.y + linha.max.y) / 2;
}

void linha_de_queda(const gui::Ui& ui, gui::Rect linha, bool antes, gui::Color cor) {
    const float y = antes ? linha.min.y : linha.max.y;
    ui.painter().line_segment({linha.min.x, y}, {linha.max.x, y}, {.width = 2, .color = cor});
}

namespace {

// A name read as lower-cased characters, one at a time. One character may lower-case into two
// (U+0130 into "i" and a combining dot), so a small queue holds what is left of the last one.
class Minusculas {
public:
    explicit Minusculas(std::string_view texto) : texto_(texto) {}

    bool acabou() {
        encher();
        return inicio_ == fim_;
    }
    // Only when not `acabou()`.
    char32_t proximo() {
        encher();
        return fila_[inicio_];
    }
    void avancar() { ++inicio_; }
    bool digito() { return !acabou() && proximo() >= U'0' && proximo() <= U'9'; }

private:
    void encher() {
        if (inicio_ < fim_ || pos_ >= texto_.size()) return;
        const platform::unicode::Decoded lido = platform::unicode::decode_at(texto_, pos_);
        pos_ += static_cast<std::size_t>(lido.length);
        inicio_ = 0;
        if (lido.value == U'\u0130') {
            fila_[0] = U'i';
            fila_[1] = U'\u0307';
            fim_ = 2;
        } else {
            fila_[0] = platform::unicode::simple_lower(lido.value);
            fim_ = 1;
        }
    }

    std::string_view texto_;
    std::size_t pos_ = 0;
    char32_t fila_[2]{};
    std::size_t inicio_ = 0, fim_ = 0;
};

// The compiler's 128-bit integer, an extension the language does not name.
__extension__ typedef unsigned __int128 Numero;

// The value of the run of ASCII digits ahead, held at the largest value rather than wrapping.
Numero ler_numero(Minusculas& nome) {
    constexpr Numero MAXIMO = ~Numero{0};
    Numero valor = 0;
    while (nome.digito()) {
        const auto digito = static_cast<Numero>(nome.proximo() - U'0');
        valor = valor > (MAXIMO - digito) / 10 ? MAXIMO : valor * 10 + digito;
        nome.avancar();
    }
    return valor;
}

}  // namespace

std::strong_ordering natural(std::string_view a, std::string_view b) {
    Minusculas x(a), y(b);
    while (true) {
        const bool fim_x = x.acabou(), fim_y = y.acabou();
        if (fim_x && fim_y) return a.compare(b) <=> 0;
        if (fim_x) return std::strong_ordering::less;
        if (fim_y) return std::strong_ordering::greater;
        if (x.digito() && y.digito()) {
            const Numero nx = ler_numero(x), ny = ler_numero(y);
            if (nx < ny) return std::strong_ordering::less;
            if (nx > ny) return std::strong_ordering::greater;
            continue;
        }
        const char32_t cx = x.proximo(), cy = y.proximo();
        if (cx != cy) return cx <=> cy;
        x.avancar();
        y.avancar();
    }
}

// ---------------------------------------------------------------------------------------------
// The tree's rows

namespace {

struct Filho {
    std::string_view path;
    std::string_view nome;    // the last component
    std::string_view mostra;  // the name shown: a note without ".md"
    const vault::Entry* entry;
};

std::string_view pai_de(std::string_view path) {
    const std::size_t barra = path.rfind('/');
    return barra == std::string_view::npos ? std::string_view() : path.substr(0, barra);
}

bool antes_por_nome(std::string_view a, std::string_view b, bool invertido) {
    return invertido ? natural(b, a) < 0 : natural(a, b) < 0;
}

// Whether `a` comes before `b` among the children of one folder.
bool vem_antes(const Filho& a, const Filho& b, int sort) {
    if (a.entry->is_dir != b.entry->is_dir) return a.entry->is_dir;
    if (a.entry->is_dir) return antes_por_nome(a.nome, b.nome, sort == NomeZA);
    switch (sort) {
        case NomeZA:
            return antes_por_nome(a.mostra, b.mostra, true);
        case ModificadoNovo:
            return a.entry->modified > b.entry->modified;
        case ModificadoAntigo:
            return a.entry->modified < b.entry->modified;
        case CriadoNovo:
            return a.entry->created > b.entry->created;
        case CriadoAntigo:
            return a.entry->created < b.entry->created;
        default:
            return antes_por_nome(a.mostra, b.mostra, false);
    }
}

}  // namespace

std::vector<TreeRow> tree_rows(const vault::EntryMap& entries,
                               const std::set<std::string>& expanded, int sort) {
    // The table's byte order within each group, which the stable sort keeps for equal times.
    std::unordered_map<std::string_view, std::vector<Filho>> grupos;
    for (const auto& [path, entry] : entries) {
        const std::string_view pai = pai_de(path);
        const std::string_view nome =
            pai.empty() ? std::string_view(path) : std::string_view(path).substr(pai.size() + 1);
        grupos[pai].push_back({path, nome, vault::display_name(path, false), &entry});
    }
    for (auto& [pai, filhos] : grupos) {
        std::ranges::stable_sort(
            filhos, [sort](const Filho& a, const Filho& b) { return vem_antes(a, b, sort); });
    }
    struct Pendente {
        const Filho* filho;
        std::size_t depth;
    };
    std::vector<Pendente> pilha;
    const auto empilhar = [&](std::string_view pai, std::size_t depth) {
        const auto grupo = grupos.find(pai);
        if (grupo == grupos.end()) return;
        for (auto it = grupo->second.rbegin(); it != grupo->second.rend(); ++it) {
            pilha.push_back({&*it, depth});
        }
    };
    std::vector<TreeRow> rows;
    empilhar("", 0);
    while (!pilha.empty()) {
        const Pendente atual = pilha.back();
        pilha.pop_back();
        const bool pasta = atual.filho->entry->is_dir;
        rows.push_back({std::string(atual.filho->path), atual.depth, pasta});
        if (pasta && expanded.contains(std::string(atual.filho->path))) {
            empilhar(atual.filho->path, atual.depth + 1);
        }
    }
    return rows;
}

}  // namespace ui_panels
