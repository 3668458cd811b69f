#include "ui_panels.h"

#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "platform/unicode.h"

namespace ui_panels {

bool pointer_acima(const gui::Ui& ui, gui::Rect linha) {
    const std::optional<gui::Vec2> ponteiro = ui.ctx().pointer().hover;
    return ponteiro && ponteiro->y < (linha.min.y + linha.max.y) / 2;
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

using Numero = unsigned __int128;

// The value of the run of ASCII digits ahead, held at the largest value rather than wrapping.
Numero ler_numero(Minusculas& nome) {
    constexpr Numero maximo = ~Numero{0};
    Numero valor = 0;
    while (nome.digito()) {
        const auto digito = static_cast<Numero>(nome.proximo() - U'0');
        valor = valor > (maximo - digito) / 10 ? maximo : valor * 10 + digito;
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

}  // namespace ui_panels
