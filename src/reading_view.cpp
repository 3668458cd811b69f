// The reading view: a note's body drawn block by block as formatted, read-only text. Each call
// place keeps its blocks laid out and their heights between frames (`reading::Leituras`), so
// that a frame whose body, width, font size, palette and zoom stayed lays nothing out again and
// draws only the blocks that meet the visible clip, advancing past the others by their heights.
//
//   [SECTION] Keeping a call place
//   [SECTION] Blocks
//   [SECTION] The call
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>

#include "app.h"
#include "app_note_body.h"
#include "app_vault_images.h"
#include "codigo.h"
#include "editor.h"
#include "editor_format.h"
#include "frontmatter.h"
#include "gui/core/layout_frame.h"
#include "gui/text/letter_heights.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "icons.h"
#include "platform/splice.h"
#include "reading.h"
#include "twemoji.h"
#include "ui_terminal.h"
#include "vault_paths.h"

namespace app {

namespace {

using markdown::Block;

// [SECTION] Keeping a call place

// Whether `body` is the end of the loaded document's own text, so that its stamp stands for it.
bool do_documento(const vault::Doc* doc, std::string_view body) {
    if (doc == nullptr || body.empty() || body.size() > doc->text.size()) return false;
    return body.data() == doc->text.data() + (doc->text.size() - body.size());
}

// Whether two blocks show the same: their kind and texts, wherever they stand in the note.
bool mesmo_conteudo(const Block& a, const Block& b) {
    if (a.index() != b.index()) return false;
    if (const auto* h = std::get_if<Block::Heading>(&a)) {
        const auto& o = std::get<Block::Heading>(b);
        return h->level == o.level && h->text == o.text;
    }
    if (const auto* p = std::get_if<Block::Paragraph>(&a)) {
        return p->text == std::get<Block::Paragraph>(b).text;
    }
    if (const auto* item = std::get_if<Block::ListItem>(&a)) {
        const auto& o = std::get<Block::ListItem>(b);
        return item->kind == o.kind && item->marker == o.marker && item->text == o.text;
    }
    if (const auto* q = std::get_if<Block::Quote>(&a)) {
        const auto& o = std::get<Block::Quote>(b);
        return q->callout == o.callout && q->lines == o.lines;
    }
    if (const auto* code = std::get_if<Block::Code>(&a)) {
        const auto& o = std::get<Block::Code>(b);
        return code->lang == o.lang && code->content == o.content;
    }
    if (const auto* table = std::get_if<Block::Table>(&a)) {
        const auto& o = std::get<Block::Table>(b);
        return table->aligns == o.aligns &&
               std::ranges::equal(table->rows, o.rows, [](const auto& x, const auto& y) {
                   return std::ranges::equal(x.cells, y.cells, [](const auto& c, const auto& d) {
                       return c.text == d.text;
                   });
               });
    }
    if (const auto* embed = std::get_if<Block::Embed>(&a)) {
        return embed->target == std::get<Block::Embed>(b).target;
    }
    return true;
}

// The blocks of a new text take over what was kept of the old one's blocks that show the same,
// from its start and from its end (an edit changes a few blocks between). A block that becomes
// or stops being the first keeps its texts but not its height: a first heading has no space
// above it.
void retoma(const std::vector<Block>& antigos, std::vector<reading::BlocoLido>& lidos,
            const std::vector<Block>& novos, std::vector<reading::BlocoLido>& destino) {
    const auto leva = [&](std::size_t de, std::size_t para) {
        destino[para] = std::move(lidos[de]);
        if ((de == 0) != (para == 0)) destino[para].altura = -1;
    };
    std::size_t inicio = 0;
    const std::size_t menor = std::min(antigos.size(), novos.size());
    while (inicio < menor && mesmo_conteudo(antigos[inicio], novos[inicio])) {
        leva(inicio, inicio);
        ++inicio;
    }
    // A list item's height holds the gap before a block of another kind after it.
    if (inicio > 0 && inicio < std::max(antigos.size(), novos.size())) {
        destino[inicio - 1].altura = -1;
    }
    for (std::size_t fim = 1; fim <= menor - inicio; ++fim) {
        const std::size_t de = antigos.size() - fim, para = novos.size() - fim;
        if (!mesmo_conteudo(antigos[de], novos[para])) break;
        leva(de, para);
    }
}

// The body read whole; the blocks that show what old ones showed take over what those had.
void le_inteiro(reading::Leitura& memo, std::string_view body) {
    const markdown::BlockReading antiga = std::exchange(memo.blocos, {});
    memo.blocos.read(body);
    std::vector<reading::BlocoLido> lidos = std::exchange(memo.lidos, {});
    memo.lidos.resize(memo.blocos.blocks().size());
    if (lidos.size() == antiga.blocks().size()) {
        retoma(antiga.blocks(), lidos, memo.blocos.blocks(), memo.lidos);
    }
}

// The blocks about an edit of the body read again and laid out anew; the others keep where they
// are, with their texts and heights.
void le_em_volta(reading::Leitura& memo, std::string_view body, const platform::TextChange& edit) {
    const bool mantidos = memo.lidos.size() == memo.blocos.blocks().size();
    memo.blocos.read_again(body, edit);
    if (!mantidos) return;
    const markdown::BlockReading::Replaced& r = memo.blocos.replaced();
    platform::replace_run(memo.lidos, r.first, r.removed, std::vector<reading::BlocoLido>(r.added));
    // The block after the change that became, or stopped being, the first; and the one before
    // it, since a list item's height holds the gap before a block of another kind after it.
    if (r.first == 0 && (r.removed == 0) != (r.added == 0) && r.added < memo.lidos.size()) {
        memo.lidos[r.added].altura = -1;
    }
    if (r.first > 0) memo.lidos[r.first - 1].altura = -1;
}

// Reads the new body of the document, or another body: after one edit of the text read last,
// around the change alone; after an edit of its front matter alone, not at all.
void le(reading::Leitura& memo, const vault::Doc* doc, std::string_view body, bool proprio) {
    const std::size_t corpo = proprio ? doc->text.size() - body.size() : 0;
    const std::size_t antes = memo.corpo;
    memo.corpo = corpo;
    if (proprio && memo.do_documento && doc->change && memo.texto == doc->change->before) {
        const platform::TextChange& c = *doc->change;
        if (corpo == antes && c.start >= corpo) {
            le_em_volta(memo, body,
                        {.start = c.start - corpo, .removed = c.removed, .inserted = c.inserted});
            return;
        }
        if (c.old_end() <= antes && corpo == antes + c.inserted - c.removed) return;
    }
    le_inteiro(memo, body);
}

// Lays the body out anew when anything it was laid out for changed; a new text at the same
// width, size, palette and zoom keeps what its unchanged blocks had.
void renova(reading::Leitura& memo, const vault::Doc* doc, std::string_view body, float width,
            float fs, float zoom, const theme::Palette& palette) {
    const bool proprio = do_documento(doc, body);
    const std::uint64_t texto = proprio ? doc->stamp : editor::hash_de(body);
    const bool mesma_forma =
        memo.largura == width && memo.fs == fs && memo.zoom == zoom && memo.palette == palette;
    const bool mesmo_texto = memo.texto == texto && memo.do_documento == proprio;
    if (mesmo_texto && mesma_forma) return;
    if (!mesma_forma) {
        memo.largura = width;
        memo.fs = fs;
        memo.zoom = zoom;
        memo.palette = palette;
        memo.lidos.clear();  // laid out for another form
    }
    if (!mesmo_texto) le(memo, doc, body, proprio);
    memo.texto = texto;
    memo.do_documento = proprio;
    memo.lidos.resize(memo.blocos.blocks().size());
    memo.topos.clear();
    memo.sabidas_em.reset();
}

std::string junta(std::span<const std::string> linhas) {
    std::string texto;
    for (const std::string& linha : linhas) {
        if (&linha != linhas.data()) texto += '\n';
        texto += linha;
    }
    return texto;
}

// The name an embed looks up: its target up to the first "|" or "#".
std::string_view nome_do_embed(std::string_view target) {
    return target.substr(0, std::min(target.find_first_of("|#"), target.size()));
}

gui::FontId proporcional(float size) {
    return gui::FontId{size, gui::FontFamily::proportional()};
}

// [SECTION] Blocks

// One call's drawing: what was clicked, and each block by its kind.
class Leitor {
public:
    Leitor(App& app, gui::Context& ctx, reading::Leitura& memo, std::string_view path, float width,
           std::size_t depth, gui::Id regiao)
        : app_(app),
          ctx_(ctx),
          palette_(app.palette),
          memo_(memo),
          path_(path),
          width_(width),
          depth_(depth),
          fs_(app.config.settings.font_size),
          esp_(reading::espacos(fs_)),
          regiao_(regiao) {}

    std::optional<markdown::LinkKind> link;
    std::optional<std::size_t> tarefa;  // the body line of the clicked task box

    void bloco(gui::Ui& ui, std::size_t i) {
        Block& block = memo_.blocos.blocks()[i];
        reading::BlocoLido& lido = memo_.lidos[i];
        if (auto* h = std::get_if<Block::Heading>(&block)) {
            titulo(ui, lido, *h, i == 0);
        } else if (auto* p = std::get_if<Block::Paragraph>(&block)) {
            paragrafo(ui, lido, *p);
        } else if (auto* item = std::get_if<Block::ListItem>(&block)) {
            item_da_lista(ui, lido, *item);
            // A list ends with the gap of a paragraph before whatever block follows it.
            if (i + 1 < memo_.blocos.blocks().size() &&
                !std::get_if<Block::ListItem>(&memo_.blocos.blocks()[i + 1])) {
                ui.add_space(esp_.apos_paragrafo);
            }
        } else if (auto* q = std::get_if<Block::Quote>(&block)) {
            if (q->callout) {
                callout(ui, lido, *q, *q->callout);
            } else {
                citacao(ui, lido, *q);
            }
        } else if (auto* code = std::get_if<Block::Code>(&block)) {
            codigo(ui, lido, *code);
        } else if (auto* table = std::get_if<Block::Table>(&block)) {
            tabela(ui, lido, *table, i);
        } else if (auto* embed = std::get_if<Block::Embed>(&block)) {
            embutido(ui, lido, *embed);
        } else {
            regra(ui);
        }
    }

    // What an embed's height depends on beyond the body: the file it resolves to and that
    // file's stamp or image; the same value for every other block.
    std::uint64_t chave(std::size_t i) {
        const auto* embed = std::get_if<Block::Embed>(&memo_.blocos.blocks()[i]);
        if (embed == nullptr) return 0;
        const std::optional<std::string>& alvo = resolve(memo_.lidos[i], *embed);
        if (!alvo) return 1;
        const std::uint64_t nome = editor::hash_de(*alvo);
        if (vault::is_image(*alvo)) {
            const reading::Imagem* imagem = app_.session->images->texturas.procura(*alvo);
            if (imagem == nullptr) return nome ^ 2;
            return nome ^ (*imagem ? 3 + static_cast<std::uint64_t>(**imagem) * 8 : 4);
        }
        if (!mostra_nota(*alvo)) return 1;
        const vault::Doc* doc = app_.vault->doc(*alvo);
        return nome ^ ((doc ? doc->stamp : 0) * 8 + 5);
    }

private:
    void anota(std::optional<markdown::LinkKind> clicado) {
        if (clicado && !link) link = std::move(clicado);
    }

    // The block's k-th running text, laid out on first use.
    template <class Make>
    const reading::Texto& texto(reading::BlocoLido& lido, std::size_t k, Make&& make) {
        if (lido.textos.size() <= k) lido.textos.resize(k + 1);
        if (!lido.textos[k].galley) lido.textos[k] = make();
        return lido.textos[k];
    }

    reading::Texto laid(std::string_view text, const gui::FontId& font, gui::Color colour,
                        float wrap) {
        return reading::layout(ctx_, palette_, text, font, colour, wrap);
    }

    void titulo(gui::Ui& ui, reading::BlocoLido& lido, const Block::Heading& h, bool primeiro) {
        if (!primeiro) ui.add_space(esp_.acima_do_titulo);
        const gui::Color cor =
            editor::opaca(palette_.titulos.nivel(static_cast<std::size_t>(h.level)));
        const reading::Texto& t = texto(
            lido, 0, [&] { return laid(h.text, editor::heading_font(fs_, h.level), cor, width_); });
        anota(reading::mostra(ui, palette_, t, cor, width_));
        ui.add_space(esp_.abaixo_do_titulo);
    }

    void paragrafo(gui::Ui& ui, reading::BlocoLido& lido, const Block::Paragraph& p) {
        const reading::Texto& t =
            texto(lido, 0, [&] { return laid(p.text, proporcional(fs_), palette_.text, width_); });
        anota(reading::mostra(ui, palette_, t, palette_.text, width_));
        ui.add_space(esp_.apos_paragrafo);
    }

    void item_da_lista(gui::Ui& ui, reading::BlocoLido& lido, const Block::ListItem& item) {
        const float recuo = reading::recuo(item, esp_);
        const float marcador = esp_.marcador;
        const auto* task = std::get_if<markdown::PrefixKind::Task>(&item.kind);
        const gui::Color cor = task && task->checked ? palette_.text_muted : palette_.text;
        const float largura = width_ - recuo - marcador;
        // The number first: laying it out may move the block's texts.
        const reading::Texto* numero = nullptr;
        if (item.kind.is<markdown::PrefixKind::Ordered>()) {
            numero = &texto(lido, 1, [&] {
                return laid(item.marker, proporcional(fs_), palette_.text_muted,
                            gui::UNLIMITED_WIDTH);
            });
        }
        const reading::Texto& t =
            texto(lido, 0, [&] { return laid(item.text, proporcional(fs_), cor, largura); });
        ui.horizontal_top([&](gui::Ui& row) {
            row.style_mut().spacing.item_spacing.x = 0;
            row.add_space(recuo);
            const gui::Response marca =
                row.allocate_response({marcador, 1.5f * fs_}, gui::Sense::clickable());
            const gui::Painter painter = row.painter();
            // A bullet or a box stands in the middle of the letters beside it.
            const gui::Vec2 centro{
                marca.rect.center().x,
                marca.rect.min.y + meio_das_minusculas(t).value_or(marca.rect.height() / 2)};
            if (task) {
                reading::draw_checkbox(painter, palette_, gui::Rect::from_center(centro, {15, 15}),
                                       task->checked);
                if (marca.hovered) ctx_.set_cursor(gui::CursorShape::PointingHand);
                if (marca.clicked && depth_ == 0) tarefa = item.line;
            } else if (numero) {
                // A number is text of the item's own size: centred in the box, it shares the
                // text's baseline.
                const gui::Vec2 tamanho = numero->size();
                gui::text_engine(ctx_).paint(
                    painter, *numero->galley,
                    {marca.rect.max.x - 4 - tamanho.x, marca.rect.center().y - tamanho.y / 2},
                    palette_.text_muted);
            } else {
                painter.circle_filled(centro, 2.5f, palette_.text_faint);
            }
            anota(reading::mostra(row, palette_, t, cor, largura));
        });
    }

    // How far below the text's top the middle of its first row's lowercase letters lies, where
    // a bullet or a task box centres; none for a text without glyphs.
    std::optional<float> meio_das_minusculas(const reading::Texto& t) {
        if (t.galley->char_count() == 0) return std::nullopt;
        const gui::RowRef primeira = t.galley->row_of_char(0);
        if (primeira.row->glyphs.empty()) return std::nullopt;
        if (!meio_acima_da_base_) {
            meio_acima_da_base_ =
                gui::lowercase_middle(gui::text_engine(ctx_).fonts(), proporcional(fs_));
        }
        if (!*meio_acima_da_base_) return std::nullopt;
        return primeira.y + primeira.row->top + primeira.row->glyphs.front().baseline -
               **meio_acima_da_base_;
    }

    // A line 2 points wide in the accent along a frame's left edge.
    void barra(gui::Ui& ui, gui::Rect frame) {
        ui.painter().rect_filled({frame.min, {frame.min.x + 2, frame.max.y}}, {}, palette_.accent);
    }

    void citacao(gui::Ui& ui, reading::BlocoLido& lido, const Block::Quote& q) {
        ui.add_space(4);
        const gui::Frame frame{.inner_margin = {16, 10, 8, 8}};
        const gui::Rect rect = frame.show(ui, [&](gui::Ui& inner) {
            const float largura = width_ - 26;
            const reading::Texto& t = texto(lido, 0, [&] {
                return laid(junta(q.lines), proporcional(fs_), palette_.text, largura);
            });
            anota(reading::mostra(inner, palette_, t, palette_.text, largura));
        });
        barra(ui, rect);
        ui.add_space(esp_.apos_citacao);
    }

    void callout(gui::Ui& ui, reading::BlocoLido& lido, const Block::Quote& q,
                 const markdown::Callout& c) {
        const reading::Espacos& e = esp_;
        const gui::Color k = editor::callout_color(palette_, c.type);
        const bool corpo = !q.lines.empty();
        const auto margem = [](float m) { return std::clamp(m, -128.0f, 127.0f); };
        ui.add_space(e.antes_do_callout);
        const gui::Frame frame{
            .inner_margin = {margem(e.a), margem(e.a), margem(e.d),
                             margem(corpo ? e.margem_com_corpo : e.margem_sem_corpo)},
            .fill = gui::Color::from_straight(k.r, k.g, k.b, 26),
            .rounding = gui::Rounding::same(std::clamp(e.h, 0.0f, 255.0f))};
        frame.show(ui, [&](gui::Ui& inner) {
            const float largura = width_ - 2 * e.a;
            inner.set_width(largura);
            inner.style_mut().spacing.item_spacing.y = 0;
            inner.horizontal_top([&](gui::Ui& row) {
                row.style_mut().spacing.item_spacing.x = 0;
                const gui::Rect caixa = row.allocate_space({e.b + e.c, e.a});
                icons::paint(row.painter(), caixa.min.x + e.b / 2, caixa.center().y, e.b,
                             icons::do_callout(c.type), k);
                const float resto = largura - e.b - e.c;
                const reading::Texto& t = texto(lido, 0, [&] {
                    return laid(markdown::titulo_exibido(c.type, c.title), theme::semi(fs_), k,
                                resto);
                });
                anota(reading::mostra(row, palette_, t, k, resto));
            });
            if (!corpo) return;
            inner.add_space(e.antes_do_corpo);
            const reading::Texto& t = texto(lido, 1, [&] {
                return laid(junta(q.lines), proporcional(fs_), palette_.text, largura);
            });
            anota(reading::mostra(inner, palette_, t, palette_.text, largura));
        });
        ui.add_space(e.apos_callout);
    }

    void codigo(gui::Ui& ui, reading::BlocoLido& lido, Block::Code& code) {
        const gui::Frame frame{.inner_margin = gui::Margin::same(12),
                               .fill = palette_.code_bg,
                               .rounding = gui::Rounding::same(4)};
        frame.show(ui, [&](gui::Ui& inner) {
            inner.set_width(width_ - 24);
            inner.horizontal_top([&](gui::Ui& row) {
                row.style_mut().spacing.item_spacing.x = 0;
                row.vertical([&](gui::Ui& coluna) {
                    coluna.set_width(width_ - 120);
                    texto_do_codigo(coluna, lido, code);
                });
                row.with_layout(gui::Layout::right_to_left(gui::Align::Min),
                                [&](gui::Ui& botoes) { botoes_do_codigo(botoes, code); });
            });
        });
        ui.add_space(esp_.apos_tabela);
    }

    // The code as read-only text that the pointer can select, coloured by its tokens.
    void texto_do_codigo(gui::Ui& ui, reading::BlocoLido& lido, Block::Code& code) {
        const gui::FontId font{0.875f * fs_, gui::FontFamily::monospace()};
        gui::TextEditOptions options;
        options.multiline = true;
        options.editable = false;
        options.frame = false;
        options.margin = gui::Margin::same(0);
        options.font = font;
        options.desired_width = width_ - 120;
        options.desired_rows = 1;
        options.layouter = [&](std::string_view text, float wrap) {
            if (!lido.codigo || lido.largura_do_codigo != wrap ||
                text.size() != code.content.size()) {
                lido.codigo = gui::text_engine(ctx_).layout(
                    reading::job_do_codigo(palette_, text, code.lang, font, wrap));
                lido.largura_do_codigo = wrap;
            }
            return lido.codigo;
        };
        gui::text_edit(ui, ui.make_id("codigo"), code.content, options);
    }

    void botoes_do_codigo(gui::Ui& ui, const Block::Code& code) {
        const std::string rotulo =
            code.lang.empty()
                ? std::string("Copiar")
                : fmt::format("{} · Copiar", codigo::rotulo(codigo::linguagem(code.lang)));
        const gui::WidgetText texto_do_botao =
            gui::WidgetText(rotulo).with_font(proporcional(11)).with_color(palette_.text_faint);
        if (gui::button(ui, texto_do_botao, {.frame = false}).clicked) {
            app_.actions.push_back(acoes::CopyText{code.content});
        }
        if (app_.avulso || !ui_terminal::linguagem_envia_a(code.lang, app_.familia_do_terminal())) {
            return;
        }
        const gui::Response envio = ui.allocate_response({22, 18}, gui::Sense::clickable());
        gui::tooltip_on_hover(ui, envio, "Enviar ao terminal");
        if (envio.hovered) ctx_.set_cursor(gui::CursorShape::PointingHand);
        const gui::Vec2 centro = envio.rect.center();
        icons::paint(ui.painter(), centro.x, centro.y, 13, icons::Icon::Play,
                     envio.hovered ? palette_.text : palette_.text_faint);
        if (envio.clicked) app_.actions.push_back(acoes::SendBlock{code.content, code.lang});
    }

    void tabela(gui::Ui& ui, reading::BlocoLido& lido, const markdown::Table& table,
                std::size_t i) {
        ui.add_space(esp_.antes_da_tabela);
        if (!lido.medida) lido.medida = reading::mede_tabela(ctx_, palette_, table, fs_);
        // The region's id keeps apart the tables of one note shown in two places.
        const gui::Id id = regiao_.with("tabela").with(path_).with(i).with(depth_);
        anota(reading::desenha_tabela(ui, palette_, table, *lido.medida, width_, id));
        ui.add_space(esp_.apos_tabela);
    }

    const std::optional<std::string>& resolve(reading::BlocoLido& lido, const Block::Embed& e) {
        const std::uint64_t versao = app_.vault ? app_.vault->version() : 0;
        if (!lido.resolvido || lido.versao != versao) {
            lido.embutido =
                app_.vault ? app_.vault->resolve(nome_do_embed(e.target), path_) : std::nullopt;
            lido.versao = versao;
            lido.resolvido = true;
        }
        return lido.embutido;
    }

    bool mostra_nota(const std::string& alvo) const {
        return vault::extension(alvo) == "md" && depth_ <= 1 && alvo != path_;
    }

    void embutido(gui::Ui& ui, reading::BlocoLido& lido, const Block::Embed& e) {
        const std::optional<std::string> alvo = resolve(lido, e);
        if (alvo && vault::is_image(*alvo)) {
            app_.show_image(ui, *alvo, width_);
        } else if (alvo && mostra_nota(*alvo)) {
            nota_embutida(ui, *alvo);
        } else {
            const reading::Texto& t = texto(lido, 0, [&] {
                return laid("[[" + e.target + "]]", proporcional(fs_), palette_.text, width_);
            });
            anota(reading::mostra(ui, palette_, t, palette_.text, width_));
        }
        ui.add_space(esp_.apos_embed);
    }

    void nota_embutida(gui::Ui& ui, const std::string& alvo) {
        const std::string_view texto = app_.vault->text(alvo).value_or(std::string_view());
        const std::string_view corpo = frontmatter::split(texto).body;
        const gui::Frame frame{.inner_margin = {14, 0, 4, 4}};
        const float fim_da_coluna = ui.available_rect().min.x + width_;
        const gui::Rect rect = frame.show(ui, [&](gui::Ui& inner) {
            inner.horizontal([&](gui::Ui& row) {
                row.set_min_height(row.spacing().interact_size.y);
                const gui::Rect caixa = row.allocate_space({18, 20});
                icons::paint(row.painter(), caixa.center().x, caixa.center().y, 14,
                             icons::Icon::File, palette_.text_faint);
                // A name wider than the column's room beside the icon is cut with "…".
                const float resta = fim_da_coluna - row.available_rect().min.x;
                const twemoji::Nome nome =
                    twemoji::nome(ctx_, vault::stem(alvo), theme::semi(fs_), palette_.accent_text,
                                  std::max(0.0f, resta));
                const gui::Response r =
                    row.allocate_response(nome.galley->rect().size(), gui::Sense::clickable());
                twemoji::pinta_nome(row.painter(), ctx_, nome, {}, r.rect.min, palette_.accent_text,
                                    fs_);
                if (r.clicked) app_.actions.push_back(acoes::Open{alvo, false});
            });
            app_.render_markdown(inner, alvo, corpo, width_ - 14, depth_ + 1);
        });
        barra(ui, rect);
    }

    void regra(gui::Ui& ui) {
        const gui::Rect faixa = ui.allocate_space({width_, 24});
        const float y = faixa.center().y;
        ui.painter().line_segment({faixa.min.x, y}, {faixa.max.x, y}, {1, palette_.border});
    }

    App& app_;
    gui::Context& ctx_;
    const theme::Palette& palette_;
    reading::Leitura& memo_;
    std::string_view path_;
    float width_;
    std::size_t depth_;
    float fs_;
    reading::Espacos esp_;
    gui::Id regiao_;
    // Where the body's lowercase letters stand above the baseline, read once a call needs it.
    std::optional<std::optional<float>> meio_acima_da_base_;
};

// The heights of the code blocks one call drew, by language and content: at one width and font
// size a code block's height depends on those alone, so one below the view that shows what a
// drawn one showed is stepped over by that height rather than drawn to be measured, and a note of
// many alike blocks is measured in the time of a few.
class AlturasDeCodigo {
public:
    std::optional<float> de(const Block& block) const {
        const auto* code = std::get_if<Block::Code>(&block);
        if (code == nullptr) return std::nullopt;
        const auto found = alturas_.find({code->lang, code->content});
        if (found == alturas_.end()) return std::nullopt;
        return found->second;
    }
    void guarda(const Block& block, float altura) {
        if (const auto* code = std::get_if<Block::Code>(&block)) {
            alturas_.emplace(Chave{code->lang, code->content}, altura);
        }
    }

private:
    using Chave = std::pair<std::string_view, std::string_view>;  // into the call's blocks
    struct Hash {
        std::size_t operator()(const Chave& c) const {
            const std::hash<std::string_view> h;
            return h(c.first) * 31 + h(c.second);
        }
    };
    std::unordered_map<Chave, float, Hash> alturas_;
};

}  // namespace

// [SECTION] The call

void App::render_markdown(gui::Ui& ui, std::string_view path, std::string_view body, float width,
                          std::size_t depth, std::optional<std::uint64_t> aba) {
    gui::Context& ctx = ui.ctx();
    const gui::Id regiao = ui.id();
    reading::Leitura& memo = session->images->leituras.de(
        {regiao.value(), std::string(path), depth}, ctx.frame_number());
    renova(memo, vault ? vault->doc(path) : nullptr, body, width, config.settings.font_size,
           ctx.zoom(), palette);
    Leitor leitor(*this, ctx, memo, path, width, depth, regiao);
    const std::size_t n = memo.blocos.blocks().size();

    // The pending line, when it is this note's in this tab.
    const bool pedido = depth == 0 && aba && session->note->editor.jump_line &&
                        session->note->editor.jump_line->tab == *aba &&
                        session->note->editor.jump_line->note == path;
    const std::optional<std::size_t> alvo =
        pedido
            ? reading::bloco_a_revelar(memo.blocos.blocks(), session->note->editor.jump_line->line)
            : std::nullopt;

    // A block's height is known once it was drawn under what it still depends on. While every
    // one is, the blocks above and below the clip are stepped over in two advances; otherwise
    // each known one outside the clip is stepped over by its height and the others drawn.
    const auto sabida = [&](std::size_t i) {
        return memo.lidos[i].altura >= 0 && memo.lidos[i].chave == leitor.chave(i);
    };
    const std::array<std::uint64_t, 3> agora{vault ? vault->version() : 0,
                                             vault ? vault->stamp() : 0,
                                             session->images->texturas.versao()};
    bool sabidas = memo.topos.size() == n + 1 && memo.sabidas_em == agora;
    if (!sabidas) {
        sabidas = true;
        for (std::size_t i = 0; i < n && sabidas; ++i) sabidas = sabida(i);
    }
    if (sabidas && memo.topos.size() != n + 1) {
        memo.topos.assign(n + 1, 0);
        for (std::size_t i = 0; i < n; ++i)
            memo.topos[i + 1] = memo.topos[i] + memo.lidos[i].altura;
    }
    memo.sabidas_em = sabidas ? std::optional(agora) : std::nullopt;

    const gui::Vec2 origem = ui.available_rect().min;
    const gui::Rect clip = ui.clip_rect();
    std::size_t primeiro = 0;
    if (sabidas) {
        // The first block whose bottom lies below the clip's top.
        primeiro = std::min(
            n, static_cast<std::size_t>(std::upper_bound(memo.topos.begin() + 1, memo.topos.end(),
                                                         clip.min.y - origem.y) -
                                        (memo.topos.begin() + 1)));
        ui.add_space(memo.topos[primeiro]);
    }
    std::optional<float> topo_do_alvo;
    if (sabidas && alvo) topo_do_alvo = origem.y + memo.topos[*alvo];
    bool mudou = false;
    AlturasDeCodigo de_codigo;
    std::size_t i = primeiro;
    for (; i < n; ++i) {
        const float topo = ui.available_rect().min.y;
        if (sabidas && topo >= clip.max.y) break;
        if (alvo == i) topo_do_alvo = topo;
        reading::BlocoLido& lido = memo.lidos[i];
        if (!sabidas && sabida(i) && (topo + lido.altura <= clip.min.y || topo >= clip.max.y)) {
            ui.add_space(lido.altura);
            continue;
        }
        const Block& block = memo.blocos.blocks()[i];
        std::optional<float> altura = topo >= clip.max.y ? de_codigo.de(block) : std::nullopt;
        if (altura) {
            ui.add_space(*altura);
        } else {
            ui.with_id(regiao.with("bloco").with(i),
                       [&](gui::Ui& bloco) { leitor.bloco(bloco, i); });
            altura = ui.available_rect().min.y - topo;
            de_codigo.guarda(block, *altura);
        }
        const std::uint64_t chave = leitor.chave(i);
        mudou = mudou || *altura != lido.altura || chave != lido.chave;
        lido.altura = *altura;
        lido.chave = chave;
    }
    if (sabidas) ui.add_space(memo.topos[n] - memo.topos[i]);
    if (mudou || !sabidas) memo.topos.clear();

    if (pedido) {
        if (topo_do_alvo) {
            ui.scroll_to_rect(gui::Rect::from_size({origem.x, *topo_do_alvo}, {10, 40}),
                              gui::Align::Min);
        }
        session->note->editor.jump_line.reset();
    }

    if (leitor.link) reading::follow(*this, ctx, *leitor.link, path, ctx.input().modifiers.ctrl);

    if (vault && leitor.tarefa) {
        const std::string_view texto = vault->text(path).value_or(std::string_view());
        if (auto novo = reading::toggle_task(texto, *leitor.tarefa)) {
            if (vault::Outcome recusa = vault->set_text(path, std::move(*novo))) {
                toast(std::move(*recusa));
            }
        }
    }
}

}  // namespace app
