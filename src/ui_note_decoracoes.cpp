// The body editor's decorations: what the live layout's text cannot show by itself, painted
// around and over it each frame from the layouter's line decorations, table grids and emoji
// marks. Only the lines whose rows meet the visible clip are painted, with the callout box and
// the code background that reach into it from above, so that a long note costs what shows.
//
//   [SECTION] Indentation and task boxes
//   [SECTION] Painting
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ranges>

#include "app.h"
#include "app_note_body.h"
#include "codigo.h"
#include "editor.h"
#include "editor_format.h"
#include "editor_live.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/shapes.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets_text.h"
#include "icons.h"
#include "reading.h"
#include "twemoji.h"
#include "ui_note.h"
#include "ui_terminal.h"

// [SECTION] Indentation and task boxes

namespace ui_note {

float recuo_da_linha(const gui::Galley& text, std::size_t first_char, float font_size) {
    std::size_t largura = 0;
    // Indentation never wraps: the line's first row holds it.
    const gui::RowRef row = text.row_of_char(first_char);
    const std::vector<gui::Glyph>& glyphs = row.row->glyphs;
    for (std::size_t at = first_char - std::min(first_char, row.char_start); at < glyphs.size();
         ++at) {
        const char32_t c = glyphs[at].chr;
        if (c == U' ') {
            largura += 1;
        } else if (c == U'\t') {
            largura += 4;
        } else {
            break;
        }
    }
    return static_cast<float>(largura / 2) * std::round(1.5f * font_size);
}

bool alterna_tarefa(std::string& buffer, std::size_t first_char) {
    const std::size_t inicio = editor::byte_of(buffer, first_char);
    if (inicio > buffer.size()) return false;
    const std::size_t fim = std::min(buffer.find('\n', inicio), buffer.size());
    const std::size_t colchete = buffer.find('[', inicio);
    // A "[" that ends its line is followed by the line feed, which is never replaced.
    if (colchete == std::string::npos || colchete + 1 >= fim) return false;
    const std::size_t at = colchete + 1;
    const std::size_t length = gui::decode_utf8(buffer, at).length;
    buffer.replace(at, length, buffer[at] == ' ' ? "x" : " ");
    return true;
}

}  // namespace ui_note

// [SECTION] Painting

namespace app {

namespace {

using editor::LineDeco;
using Decos = editor::BodyLayouter::LineDecos;

// Kinds of `LineDeco::kind`, as `markdown::prefix` gives them.
constexpr std::uint8_t BULLET = 2;
constexpr std::uint8_t TASK = 4;
constexpr std::uint8_t QUOTE = 5;
constexpr std::uint8_t RULE = 6;

constexpr std::string_view COPIADO = "Código copiado.";

// The decorations' sizes at the font size f.
struct Medidas {
    float f = 0;
    float r = 0;         // corner radius of boxes
    float t = 0;         // how far below its first row's top a box begins
    float marcador = 0;  // round(1.5 f): a list marker's room
    explicit Medidas(float size)
        : f(size),
          r(std::round(0.25f * size)),
          t(2.28125f * size - std::round(1.5f * size) - std::round(0.625f * size)),
          marcador(std::round(1.5f * size)) {}
};

bool meets(const gui::Shape& shape, gui::Rect clip) {
    if (const auto* text = std::get_if<gui::TextShape>(&shape)) {
        return clip.intersects(gui::Rect::from_size(text->position, gui::text_size(*text->galley)));
    }
    if (const auto* line = std::get_if<gui::LineShape>(&shape)) {
        return std::max(line->from.y, line->to.y) >= clip.min.y &&
               std::min(line->from.y, line->to.y) <= clip.max.y;
    }
    return clip.intersects(std::get<gui::FilledRect>(shape).rect);
}

// A wrapped cell's inline code, by characters of its text: what it lays out in the inline-code
// face, which no other text of a cell takes.
std::vector<std::pair<std::size_t, std::size_t>> codigo_da_celula(const gui::Galley& texto) {
    const gui::FontFamily codigo = theme::mono_inline(1).family;
    std::vector<std::pair<std::size_t, std::size_t>> trechos;
    for (const gui::Galley::Placed& placed : texto.paragraphs()) {
        std::size_t index = placed.char_start;
        for (const gui::Row& row : placed.paragraph->rows) {
            for (const gui::Glyph& glyph : row.glyphs) {
                if (texto.format(placed, glyph).font.family == codigo) {
                    if (!trechos.empty() && trechos.back().second == index) {
                        ++trechos.back().second;
                    } else {
                        trechos.push_back({index, index + 1});
                    }
                }
                ++index;
            }
            if (row.ends_with_newline) ++index;
        }
    }
    return trechos;
}

class Pintor {
public:
    Pintor(App& app, gui::Ui& ui, const gui::TextEditOutput& out, gui::Id id, float width)
        : app_(app),
          ctx_(ui.ctx()),
          ui_(ui),
          painter_(ui.painter()),
          galley_(*out.galley),
          origem_(out.galley_pos),
          id_(id),
          direita_(out.galley_pos.x + width),
          m_(app.config.settings.font_size),
          clicado_(out.response.clicked && ctx_.pointer().released[0]) {}

    std::vector<gui::Shape> atras;      // behind the text
    std::optional<std::size_t> tarefa;  // the first character of the clicked task's line

    // `em_grade`: the characters of grid tables, whose text is hidden under their cells'.
    void linhas(const Decos& decos, std::span<const editor_tabela::Intervalo> em_grade) {
        em_grade_ = em_grade;
        const gui::Rect clip = painter_.clip_rect();
        const std::size_t n = std::min(primeira_alem_do_fim(decos), decos.size());
        std::size_t i = primeira_visivel(decos, n, clip.min.y);
        i = inicio_do_que_entra(decos, i);
        for (; i < n; ++i) {
            const Linha linha = linha_de(decos[i]);
            if (linha.y0 > clip.max.y) break;
            uma(decos, i, linha);
        }
        // A box still open goes on below the clip: its bottom is its last line's.
        for (; i < n && caixa_.aberta && decos[i].in_callout && !decos[i].callout_head; ++i) {
            caixa_.base = linha_de(decos[i]).y1 + decos[i].drop;
        }
        editor::fecha_caixa(caixa_, origem_.x, direita_ - origem_.x, m_.r, atras);
        visiveis_ = {primeiro_char_, ultimo_char_};
    }

    // The grids and the cells' own texts that meet the clip.
    void tabelas(std::span<const editor_tabela::Grade> grades,
                 const editor_tabela::Enfeites& enfeites) {
        const gui::Rect clip = painter_.clip_rect();
        const theme::Palette& palette = app_.palette;
        for (const editor_tabela::Grade& grade : grades) {
            if (grade.linhas.empty()) continue;
            if (origem_.y + grade.linhas.front() > clip.max.y ||
                origem_.y + grade.linhas.back() < clip.min.y) {
                continue;
            }
            std::ranges::move(
                editor_tabela::formas_entre(grade, origem_, palette.border, clip.min.y, clip.max.y,
                                            ctx_.input().pixels_per_point),
                std::back_inserter(atras));
        }
        // The code boxes of wrapped cells, behind the cells' texts.
        gui::Fonts& fonts = gui::text_engine(ctx_).fonts();
        for (const editor_tabela::TextoCelula& celula : enfeites.textos) {
            if (!celula.texto) continue;
            const gui::Vec2 at = origem_ + celula.posicao;
            if (!clip.intersects(gui::Rect::from_size(at, gui::text_size(*celula.texto)))) continue;
            const std::vector<std::pair<std::size_t, std::size_t>> codigo =
                codigo_da_celula(*celula.texto);
            if (codigo.empty()) continue;
            std::ranges::move(
                editor::fundos_codigo(fonts, *celula.texto, at, codigo, m_.f, palette.code_bg),
                std::back_inserter(atras));
        }
        for (gui::Shape& shape :
             editor_tabela::formas_dos_enfeites(enfeites, origem_, palette.text)) {
            if (meets(shape, clip)) atras.push_back(std::move(shape));
        }
    }

    // The text's emoji marks on the visible lines but those of grid tables' hidden text, then
    // each wrapped cell's over its laid-out text.
    void emoji(std::span<const twemoji::Marca> marks, const editor_tabela::Enfeites& enfeites) {
        const auto de = std::ranges::lower_bound(marks, visiveis_.first, {}, &twemoji::Marca::fim);
        const auto ate = std::ranges::lower_bound(de, marks.end(), visiveis_.second, {},
                                                  &twemoji::Marca::inicio);
        const auto [fora, alinhadas] = enfeites.separa({de, ate});
        twemoji::pinta_marcas(painter_, ctx_, galley_, origem_.x, origem_.y, fora, m_.f);
        twemoji::pinta_marcas(painter_, ctx_, galley_, origem_.x, origem_.y, alinhadas, m_.f);
        const gui::Rect clip = painter_.clip_rect();
        for (const editor_tabela::TextoCelula& celula : enfeites.textos) {
            if (celula.marcas.empty() || !celula.texto) continue;
            const gui::Vec2 at = origem_ + celula.posicao;
            if (!clip.intersects(gui::Rect::from_size(at, gui::text_size(*celula.texto)))) continue;
            twemoji::pinta_marcas(painter_, ctx_, *celula.texto, at.x, at.y, celula.marcas, m_.f);
        }
    }

private:
    struct Linha {
        float y0 = 0, y1 = 0, m = 0;
    };

    bool na_grade(std::size_t first_char) const {
        return std::ranges::any_of(em_grade_, [&](const editor_tabela::Intervalo& grade) {
            return grade.first <= first_char && first_char < grade.second;
        });
    }

    Linha linha_de(const LineDeco& deco) const { return linha_em(deco.start); }
    Linha linha_em(std::size_t first_char) const {
        const gui::RowRef row = galley_.row_of_char(first_char);
        const float y0 = origem_.y + row.top(), y1 = origem_.y + row.bottom();
        return {y0, y1, (y0 + y1) / 2};
    }

    // The first line in [0, n) for which `after` holds of its first character (after those for
    // which it does not); the decorations are not made to find it.
    template <class After>
    static std::size_t primeira_onde(const Decos& decos, std::size_t n, After&& after) {
        const auto lines = std::views::iota(std::size_t{0}, n);
        return *std::ranges::partition_point(lines,
                                             [&](std::size_t i) { return !after(decos.start(i)); });
    }

    // The first decoration whose first character lies beyond the laid-out text.
    std::size_t primeira_alem_do_fim(const Decos& decos) const {
        return primeira_onde(decos, decos.size(),
                             [&](std::size_t start) { return start > galley_.char_count(); });
    }

    // The first line whose row reaches below the clip's top.
    std::size_t primeira_visivel(const Decos& decos, std::size_t n, float topo) const {
        return primeira_onde(decos, n,
                             [&](std::size_t start) { return linha_em(start).y1 >= topo; });
    }

    // Back to the callout head or code fence whose box or background reaches line `i`.
    static std::size_t inicio_do_que_entra(const Decos& decos, std::size_t i) {
        std::size_t inicio = i;
        if (i < decos.size() && decos[i].in_callout) {
            while (inicio > 0 && !decos[inicio].callout_head && decos[inicio - 1].in_callout) {
                --inicio;
            }
        }
        if (i < decos.size() && decos[i].in_code) {
            std::size_t k = i;
            while (k > 0 && !decos[k].lang && decos[k - 1].in_code) --k;
            inicio = std::min(inicio, k);
        }
        return inicio;
    }

    void uma(const Decos& decos, std::size_t i, const Linha& linha) {
        const LineDeco& deco = decos[i];
        const theme::Palette& palette = app_.palette;
        if (primeiro_char_ == SIZE_MAX) primeiro_char_ = deco.start;
        ultimo_char_ = deco.end + 1;
        // 1. The box.
        if (deco.callout_head) {
            editor::fecha_caixa(caixa_, origem_.x, direita_ - origem_.x, m_.r, atras);
            caixa_ = {.aberta = true,
                      .topo = linha.y0 + m_.t,
                      .base = linha.y1 + deco.drop,
                      .cor = deco.in_callout ? deco.box_color : palette.text};
        } else if (caixa_.aberta && deco.in_callout) {
            caixa_.base = linha.y1 + deco.drop;
        } else {
            editor::fecha_caixa(caixa_, origem_.x, direita_ - origem_.x, m_.r, atras);
        }
        // 2. A code block's header: its background, buttons and label, and nothing more.
        if (deco.lang) {
            cabecalho_do_codigo(decos, i, linha);
            return;
        }
        // 3. Inline code, but on a grid's hidden text: its cells show their own.
        if (!deco.code_ranges.empty() && !na_grade(deco.start)) {
            std::ranges::move(
                editor::fundos_codigo(gui::text_engine(ctx_).fonts(), galley_, origem_,
                                      deco.code_ranges, m_.f, palette.code_bg),
                std::back_inserter(atras));
        }
        // 4. A callout's icon and title.
        const float x = origem_.x;
        if (deco.icon && deco.callout_head && deco.in_callout) {
            icons::paint(painter_, x + m_.marcador + std::round(m_.f) / 2, linha.m,
                         std::round(m_.f), *deco.icon, deco.box_color);
        }
        if (deco.title) {
            const gui::GalleyRef titulo = gui::text_engine(ctx_).layout_text(
                *deco.title, gui::TextFormat::simple(theme::semi(m_.f), deco.title_color), {});
            const float left = x + std::round(m_.f) + m_.marcador + std::round(0.375f * m_.f);
            gui::text_engine(ctx_).paint(painter_, *titulo,
                                         {left, linha.m - gui::text_size(*titulo).y / 2},
                                         deco.title_color);
        }
        // 5. The marker.
        const float marcador_x =
            x + ui_note::recuo_da_linha(galley_, deco.start, m_.f) + m_.marcador / 2;
        switch (deco.kind) {
            case BULLET:
                if (!deco.open)
                    painter_.circle_filled({marcador_x, linha.m}, 2.6f, palette.text_faint);
                break;
            case TASK:
                if (!deco.open) caixa_da_tarefa(deco, {marcador_x, linha.m});
                break;
            case QUOTE:
                if (!deco.in_callout) {
                    painter_.line_segment({x + 2, linha.y0}, {x + 2, linha.y1},
                                          {2, palette.accent});
                }
                break;
            case RULE:
                if (!deco.open) {
                    painter_.line_segment({x, linha.m}, {direita_, linha.m},
                                          {1, palette.text_faint});
                }
                break;
            default:
                break;
        }
    }

    void caixa_da_tarefa(const LineDeco& deco, gui::Vec2 centro) {
        const gui::Rect caixa = gui::Rect::from_center(centro, {15, 15});
        reading::draw_checkbox(painter_, app_.palette, caixa, deco.checked);
        const std::optional<gui::Vec2> ponteiro = ctx_.pointer().position;
        if (!ponteiro || !caixa.expand(3).contains(*ponteiro)) return;
        ctx_.set_cursor(gui::CursorShape::PointingHand);
        if (clicado_ && !tarefa) tarefa = deco.start;
    }

    void cabecalho_do_codigo(const Decos& decos, std::size_t i, const Linha& linha) {
        const LineDeco& deco = decos[i];
        std::size_t ultima = i;
        while (ultima + 1 < decos.size() && decos[ultima + 1].in_code && !decos[ultima + 1].lang) {
            ++ultima;
        }
        const float fundo =
            std::max(linha.y1, origem_.y + galley_.row_of_char(decos[ultima].end).bottom());
        atras.push_back(gui::FilledRect{
            {{origem_.x - 12, linha.y0}, {direita_ + 4, fundo}}, {}, app_.palette.code_bg});
        botoes_do_codigo(deco, linha.m);
    }

    // A 22 x 20 button with an icon of 14 points; true when clicked.
    bool botao(gui::Rect rect, gui::Id id, std::string_view dica, icons::Icon icon) {
        const gui::Response r = ui_.interact(rect, id, gui::Sense::clickable());
        gui::tooltip_on_hover(ui_, r, dica);
        if (r.hovered) ctx_.set_cursor(gui::CursorShape::PointingHand);
        icons::paint(painter_, rect.center().x, rect.center().y, 14, icon,
                     r.hovered ? app_.palette.text : app_.palette.text_faint);
        return r.clicked;
    }

    void botoes_do_codigo(const LineDeco& deco, float m) {
        const float R = direita_;
        const std::string& lang = *deco.lang;
        if (botao({{R - 21, m - 10}, {R + 1, m + 10}}, id_.with("copiar-codigo").with(deco.start),
                  "Copiar o código", icons::Icon::Copy)) {
            ctx_.send(gui::command::CopyText{
                codigo::conteudo(app_.session->note->editor.buffer(), deco.start)});
            app_.toast(std::string(COPIADO));
        }
        const bool envia =
            !app_.avulso && ui_terminal::linguagem_envia_a(lang, app_.familia_do_terminal());
        if (envia && botao({{R - 47, m - 10}, {R - 25, m + 10}},
                           id_.with("executar-codigo").with(deco.start), "Enviar ao terminal",
                           icons::Icon::Play)) {
            app_.actions.push_back(acoes::SendBlock{
                codigo::conteudo(app_.session->note->editor.buffer(), deco.start), lang});
        }
        if (lang.empty()) return;
        const gui::GalleyRef rotulo = gui::text_engine(ctx_).layout_text(
            codigo::rotulo(lang),
            gui::TextFormat::simple({12, gui::FontFamily::proportional()}, app_.palette.text_faint),
            {});
        const gui::Vec2 tamanho = gui::text_size(*rotulo);
        const float direita = (envia ? R - 47 : R - 21) - 6;
        gui::text_engine(ctx_).paint(painter_, *rotulo, {direita - tamanho.x, m - tamanho.y / 2},
                                     app_.palette.text_faint);
    }

    App& app_;
    gui::Context& ctx_;
    gui::Ui& ui_;
    gui::Painter painter_;
    const gui::Galley& galley_;
    gui::Vec2 origem_;
    gui::Id id_;
    float direita_;
    Medidas m_;
    bool clicado_;
    editor::Caixa caixa_;
    std::size_t primeiro_char_ = SIZE_MAX, ultimo_char_ = 0;
    std::pair<std::size_t, std::size_t> visiveis_;
    std::span<const editor_tabela::Intervalo> em_grade_;
};

}  // namespace

std::optional<std::size_t> App::decora_corpo(gui::Ui& ui, gui::Underlay& fundo,
                                             const gui::TextEditOutput& out, gui::Id id,
                                             float width) {
    if (!out.galley) return std::nullopt;
    Pintor pintor(*this, ui, out, id, width);
    pintor.linhas(session->note->corpo_layout.decos(),
                  session->note->corpo_layout.enfeites().em_grade);
    pintor.tabelas(session->note->corpo_layout.grades(), session->note->corpo_layout.enfeites());
    const gui::Painter painter = ui.painter();
    gui::TextEngine& engine = gui::text_engine(ui.ctx());
    fundo.paint_beneath([&] { gui::paint_shapes(painter, engine, pintor.atras); });
    pintor.emoji(session->note->corpo_layout.marks(), session->note->corpo_layout.enfeites());
    return pintor.tarefa;
}

}  // namespace app
