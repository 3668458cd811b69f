/*
 * Carries one dialog from opening to its editing operation. Dialogo::novo spreads the selection
 * over the fields, desenha then draws the dialog once per frame on that same state, and resultado
 * turns the fields into an operation, which pedido wraps for the note. The emoji grid skips
 * resultado and answers directly with a click. The image picker runs across frames:
 * escolhe_arquivo starts it, `escolhendo` blocks input, and recebe_arquivo polls it until an
 * answer comes. Failures along the way land in `erro`, which is drawn under the fields while the
 * dialog stays open.
 */
#include "editor_dialogs.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <utility>

#include "app_types.h"
#include "emoji.h"
#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "gui/text/font.h"
#include "gui/widgets/drag_value.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "platform/desktop.h"
#include "platform/fs.h"
#include "platform/unicode.h"
#include "twemoji.h"
#include "ui_modals.h"
#include "vault.h"
#include "vault_paths.h"

namespace editor_dialogs {

namespace unicode = platform::unicode;
using editor_ops::Op;

// ---------------------------------------------------------------------------------------------
// [SECTION] The dialog

Dialogo Dialogo::novo(Tipo tipo, editor::Alvo alvo, std::size_t inicio, std::size_t fim,
                      std::string selecionado) {
    // The two ends are stored in the order given, even when the selection runs backwards; pedido
    // and trecho put them in order when they use them.
    Dialogo d{.alvo = std::move(alvo), .inicio = inicio, .fim = fim, .tipo = tipo};
    if (tipo == Tipo::Imagem) {
        d.texto = selecionado;
    } else if (tipo == Tipo::LinkExterno) {
        // A selected address fills the address field and leaves the text empty, while other
        // selected words become the link text and leave the address to be typed.
        if (editor_ops::is_external_url(selecionado)) {
            d.destino = std::string(unicode::trim(selecionado));
        } else {
            d.texto = selecionado;
        }
    }
    // Moved last, because the branches above still copy from it.
    d.selecionado = std::move(selecionado);
    return d;
}

std::expected<Op, std::string> Dialogo::resultado() const {
    const std::string alvo_escrito(unicode::trim(destino));
    switch (tipo) {
        case Tipo::Link: {
            if (alvo_escrito.empty()) return std::unexpected("Informe o destino do link.");
            // A selection is the link's own text.
            if (inicio != fim) return Op{Op::Link{std::nullopt, alvo_escrito}};
            if (unicode::trim(texto).empty()) return std::unexpected("Informe o texto do link.");
            // The destination is written trimmed, but the text keeps its outer white space: the
            // trim above only tests whether it is blank.
            return Op{Op::Link{texto, alvo_escrito}};
        }
        case Tipo::LinkExterno: {
            if (!editor_ops::is_external_url(alvo_escrito)) {
                return std::unexpected("Endereço inválido: use http://, https:// ou mailto:.");
            }
            std::optional<std::string> proprio;
            // A blank text counts as none here, unlike the image description below, where spaces
            // are kept.
            if (!unicode::trim(texto).empty()) proprio = texto;
            return Op{Op::ExternalLink{std::move(proprio), alvo_escrito}};
        }
        case Tipo::Imagem: {
            if (alvo_escrito.empty()) {
                return std::unexpected("Informe o endereço ou escolha um arquivo da imagem.");
            }
            // White space is a description too: only an empty field leaves it to the selection.
            std::optional<std::string> descricao;
            if (!texto.empty()) descricao = texto;
            return Op{Op::Image{std::move(descricao), alvo_escrito}};
        }
        case Tipo::Tabela:
            return Op{Op::InsertTable{linhas, colunas}};
        case Tipo::Emoji:
            break;
    }
    // The emoji dialog inserts by a click on an emoji; there is nothing to confirm.
    return std::unexpected(std::string());
}

app::acoes::Editor Dialogo::pedido(Op op) const {
    // The ends are sorted here, so a selection from 9 back to 4 is sent as {4, 9}. The target is
    // copied, which leaves the dialog usable after the call.
    return {editor::Pedido{.selection = std::pair{std::min(inicio, fim), std::max(inicio, fim)},
                           .alvo = alvo,
                           .acao = std::move(op)}};
}

std::string trecho(std::string_view texto, std::size_t a, std::size_t b) {
    // Both ends count characters and are turned into bytes before cutting. For "ação" with a = 3
    // and b = 1 the bytes are 1 and 5, which gives "çã".
    const std::size_t de = unicode::byte_of_char(texto, std::min(a, b));
    const std::size_t ate = unicode::byte_of_char(texto, std::max(a, b));
    return std::string(texto.substr(de, ate - de));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Drawing

namespace {

constexpr gui::Id ID_EMOJI = gui::Id::make("editor_dialogs.emoji");
constexpr float ALTURA_DA_GRADE = 230;
constexpr gui::Vec2 BOTAO_DE_EMOJI{36, 34};
constexpr gui::Vec2 IMAGEM_DE_EMOJI{24, 24};
constexpr float TAMANHO_DO_EMOJI = 20;
constexpr double VELOCIDADE_DA_TABELA = 0.25;
// These limits are applied by the drag fields in corpo; resultado passes the two numbers on as
// they stand.
constexpr unsigned MAX_LINHAS = 100;
constexpr unsigned MAX_COLUNAS = 20;

std::string_view titulo(Tipo tipo) {
    switch (tipo) {
        case Tipo::Link:
            return "Adicionar link";
        case Tipo::LinkExterno:
            return "Adicionar link externo";
        case Tipo::Imagem:
            return "Inserir imagem";
        case Tipo::Tabela:
            return "Inserir tabela";
        case Tipo::Emoji:
            break;
    }
    return "Inserir emoji";
}

platform::ChooserRequest pedido_de_imagem() {
    // The filter only narrows what the picker offers. Whether the chosen file can be used is
    // decided later by caminho_da_imagem.
    return {
        .title = std::string(TITULO_DO_SELETOR),
        .filter = platform::FileFilter{"Imagens", {"png", "jpg", "jpeg", "gif", "webp", "bmp"}}};
}

// The file button: the picker is started and answers in a later frame.
void escolhe_arquivo(Dialogo& d, const vault::Vault* cofre, platform::Chooser* seletor) {
    // Without a vault there is nothing to make the image's path relative to, so the picker is not
    // even started.
    if (!cofre) {
        d.erro = "Abra um cofre para escolher um arquivo.";
        return;
    }
    // A missing picker is turned into a failed start, so both cases share the message below.
    std::expected<void, std::string> aberto =
        seletor ? seletor->start(pedido_de_imagem())
                : std::expected<void, std::string>(std::unexpected("nenhum seletor"));
    if (!aberto) {
        d.erro = fmt::format("Não foi possível abrir o seletor de arquivos: {}", aberto.error());
        return;
    }
    // Set only after a successful start, since desenha disables the whole dialog while it is true
    // and only an answer clears it.
    d.escolhendo = true;
}

// The picker's answer, once it came: nothing chosen changes nothing; a chosen file fills the
// address, or its refusal the message.
void recebe_arquivo(Dialogo& d, const vault::Vault* cofre, platform::Chooser* seletor) {
    // There are two levels of optional: the outer one is empty while the picker is still open, the
    // inner one when it was closed without a choice.
    const std::optional<platform::ChooserAnswer> resposta =
        seletor ? seletor->poll() : std::optional<platform::ChooserAnswer>(std::nullopt);
    if (!resposta) return;
    // Cleared before the checks below, so that a cancelled or refused choice also gives the dialog
    // back to the user.
    d.escolhendo = false;
    if (!*resposta) return;
    // Checked again because the vault passed in this frame need not be the one present when the
    // picker was started.
    if (!cofre) {
        d.erro = "Abra um cofre para escolher um arquivo.";
        return;
    }
    std::expected<std::string, std::string> caminho =
        caminho_da_imagem(*cofre, d.alvo.note, **resposta);
    if (caminho) {
        d.destino = std::move(*caminho);
    } else {
        d.erro = std::move(caminho.error());
    }
}

const std::vector<const emoji::Emoji*>& listados(gui::Context& ctx, Dialogo& d) {
    // Listing tests every emoji found against the images and fonts, so it is redone only when the
    // search text changes. `busca_listada` starts without a value, which differs even from an
    // empty search, so the first frame does list.
    if (d.busca_listada != d.busca) {
        d.listados = emoji_desenhaveis(
            ctx, gui::FontId{TAMANHO_DO_EMOJI, gui::FontFamily::proportional()}, d.busca);
        d.busca_listada = d.busca;
    }
    return d.listados;
}

gui::Response botao_de_emoji(gui::Ui& ui, const emoji::Emoji& e) {
    const gui::ButtonOptions opcoes{.min_size = BOTAO_DE_EMOJI};
    // The image is preferred and the font is the fallback, matching the two ways by which
    // emoji_desenhaveis admits an emoji.
    if (const std::optional<gui::TextureId> imagem = twemoji::textura(ui.ctx(), e.emoji)) {
        return gui::image_button(ui, *imagem, IMAGEM_DE_EMOJI, opcoes);
    }
    return gui::button(ui, gui::WidgetText(e.emoji).with_size(TAMANHO_DO_EMOJI), opcoes);
}

void grade_de_emoji(gui::Ui& ui, const theme::Palette& cores, Dialogo& d, Saida& saida) {
    const std::vector<const emoji::Emoji*>& lista = listados(ui.ctx(), d);
    if (lista.empty()) {
        gui::label(ui, gui::WidgetText("Nenhum emoji encontrado.").with_color(cores.text_muted));
    }
    gui::ScrollArea{.id_salt = ID_EMOJI, .max_height = ALTURA_DA_GRADE}.show(
        ui, [&](gui::Ui& area) {
            area.style_mut().spacing.item_spacing = {4, 4};
            area.horizontal_wrapped([&](gui::Ui& grade) {
                for (const emoji::Emoji* e : lista) {
                    const gui::Response r = botao_de_emoji(grade, *e);
                    gui::tooltip_on_hover(grade, r, gui::WidgetText(e->nome));
                    // The click sets the frame's answer directly, with no confirming button;
                    // desenha returns it once the dialog is drawn.
                    if (r.clicked) saida = Op{Op::InsertEmoji{std::string(e->emoji)}};
                }
            });
        });
}

void corpo(gui::Ui& ui, const theme::Palette& cores, Dialogo& d, const vault::Vault* cofre,
           platform::Chooser* seletor, Saida& saida) {
    switch (d.tipo) {
        case Tipo::Link:
            // With a selection the text is only shown, so the destination becomes the first field
            // and takes the initial focus. The `focar` flag is shared by the fields, and the first
            // one drawn uses it up.
            if (d.inicio == d.fim) {
                campo(ui, "Texto do link", d.texto, "Texto que aparece", d.focar, "link-texto");
            } else {
                gui::label(ui, gui::WidgetText(fmt::format("Descrição: \"{}\"", d.selecionado))
                                   .with_color(cores.text_muted));
                ui.add_space(4);
            }
            campo(ui, "Destino", d.destino, "Nota (caminho ou nome) ou endereço", d.focar,
                  "link-destino");
            break;
        case Tipo::LinkExterno:
            campo(ui, "Endereço", d.destino, "https://exemplo.com.br", d.focar, "externo-url");
            campo(ui, "Texto (opcional)", d.texto, "Se vazio, usa a seleção ou o próprio endereço",
                  d.focar, "externo-texto");
            break;
        case Tipo::Imagem:
            campo(ui, "Texto alternativo", d.texto, "Descrição da imagem", d.focar, "imagem-alt");
            campo(ui, "Endereço da imagem", d.destino, "Anexos/imagem.png ou https://...", d.focar,
                  "imagem-dest");
            // desenha read `escolhendo` before drawing, so a picker started here disables the
            // dialog from the next frame on.
            if (gui::button(ui, "Escolher arquivo do cofre...").clicked) {
                escolhe_arquivo(d, cofre, seletor);
            }
            ui.add_space(6);
            break;
        case Tipo::Tabela:
            ui.horizontal([&](gui::Ui& linha) {
                // The labels are centred on the fields, which are as tall as a button.
                const gui::Vec2 numero =
                    gui::text_size(*gui::layout_widget_text(linha, "0", gui::TextStyle::Button));
                linha.set_min_height(numero.y + 2 * linha.spacing().button_padding.y);
                gui::label(linha, "Linhas (com o cabeçalho)");
                gui::drag_value(linha, d.linhas,
                                {.speed = VELOCIDADE_DA_TABELA, .min = 1, .max = MAX_LINHAS});
                linha.add_space(16);
                gui::label(linha, "Colunas");
                gui::drag_value(linha, d.colunas,
                                {.speed = VELOCIDADE_DA_TABELA, .min = 1, .max = MAX_COLUNAS});
            });
            ui.add_space(6);
            break;
        case Tipo::Emoji:
            // The search field is drawn before the grid, so the grid already lists for what was
            // typed in this frame.
            campo(ui, "Pesquisar", d.busca, "Ex.: coração, festa, café", d.focar, "emoji-busca");
            grade_de_emoji(ui, cores, d, saida);
            break;
    }
}

}  // namespace

Saida desenha(gui::Context& ctx, const theme::Palette& cores, Dialogo& d, const vault::Vault* cofre,
              platform::Chooser* seletor) {
    // While the picker is open the dialog only shows; the frame its answer comes in, too.
    const bool esperando = d.escolhendo;
    if (esperando) {
        recebe_arquivo(d, cofre, seletor);
        // The picker's answer brings no input event, so without this request no frame might come
        // to poll it. It is also made in the frame the answer arrives, so that the dialog is soon
        // drawn enabled again.
        ctx.request_repaint_after(ESPERA_DO_SELETOR);
    }
    gui::Events& eventos = ctx.input().events;
    // The key is consumed, so code that reads the events later in the frame does not act on it
    // again. While the picker is open, Escape does nothing here.
    if (!esperando && eventos.consume_key({}, gui::Key::Escape)) return saidas::Cancelado{};
    // Noted before the fields, which end their editing on it.
    const bool enter = !esperando && d.tipo != Tipo::Emoji && eventos.key_pressed(gui::Key::Enter);

    Saida saida = saidas::Aberto{};
    ::ui_modals::dialog(ctx, titulo(d.tipo), LARGURA, [&](gui::Ui& ui) {
        // Must come before corpo, because campo asks the region whether it is enabled.
        if (esperando) ui.disable();
        // Drawn before the buttons, so resultado reads the fields with this frame's edits in them.
        corpo(ui, cores, d, cofre, seletor, saida);
        // A message set by the picker code is shown in the same frame; one set by the insert
        // button below appears in the next.
        if (d.erro) gui::label(ui, gui::WidgetText(*d.erro).with_color(cores.danger));
        ui.add_space(10);
        ui.horizontal([&](gui::Ui& botoes) {
            // The button stands before `enter` in the condition because the call also draws it:
            // the other way round, it would vanish in the frame Enter is pressed.
            if (d.tipo != Tipo::Emoji && (gui::button(botoes, "Inserir").clicked || enter)) {
                std::expected<Op, std::string> r = d.resultado();
                if (r) {
                    saida = std::move(*r);
                } else {
                    // The answer stays Aberto, so the dialog remains with its fields intact and
                    // the user can correct them.
                    d.erro = std::move(r.error());
                }
            }
            // Assigned last, so cancelling wins over any other answer given in the same frame.
            if (gui::button(botoes, "Cancelar").clicked) saida = saidas::Cancelado{};
        });
    });
    return saida;
}

gui::TextEditOutput campo(gui::Ui& ui, std::string_view rotulo, std::string& texto,
                          std::string_view dica, bool& focar, std::string_view id) {
    gui::label(ui, gui::WidgetText(rotulo).with_size(13));
    // The id comes from a fixed name and not from the field's place, so the editing state survives
    // changes in the layout around it.
    const gui::Id campo_id = gui::Id::make("editor-dialogo", id);
    // In a disabled region the request waits: otherwise the flag would be spent on a field that
    // takes no input.
    if (focar && ui.enabled()) {
        ui.ctx().request_focus(campo_id);
        focar = false;
    }
    gui::TextEditOutput saida = gui::text_edit(ui, campo_id, texto,
                                               {.hint = std::string(dica),
                                                .desired_width = ui.available_width(),
                                                .interactive = ui.enabled()});
    ui.add_space(6);
    return saida;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Images

namespace {

std::vector<std::string_view> partes(std::string_view caminho) {
    // Empty parts are dropped, so "a//b/" gives "a" and "b". The parts are views into `caminho`,
    // whose text must outlive them.
    std::vector<std::string_view> out;
    while (!caminho.empty()) {
        const std::size_t barra = caminho.find('/');
        const std::string_view parte = caminho.substr(0, barra);
        if (!parte.empty()) out.push_back(parte);
        if (barra == std::string_view::npos) break;
        caminho.remove_prefix(barra + 1);
    }
    return out;
}

std::string juntas(std::span<const std::string_view> partes) {
    std::string out;
    for (const std::string_view parte : partes) {
        if (!out.empty()) out += '/';
        out += parte;
    }
    return out;
}

// The file's vault path when it lies below the root (the root itself is not below it).
std::optional<std::string> relativo(const std::filesystem::path& raiz,
                                    const std::filesystem::path& arquivo) {
    // Paths are compared part by part and not as text, so a root "/v/notas" does not take in
    // "/v/notas2/a.png". Links and ".." are not resolved here, so both paths must be canonical
    // already.
    auto a = arquivo.begin();
    for (const std::filesystem::path& parte : raiz) {
        if (parte.empty()) continue;  // the empty last part of a root ending in a separator
        if (a == arquivo.end() || *a != parte) return std::nullopt;
        ++a;
    }
    std::string p;
    for (; a != arquivo.end(); ++a) {
        if (a->empty()) continue;
        if (!p.empty()) p += '/';
        p += unicode::decode_lossy(a->native());
    }
    // Nothing is left when the file is the root itself.
    if (p.empty()) return std::nullopt;
    return p;
}

}  // namespace

std::expected<std::string, std::string> caminho_da_imagem(const vault::Vault& cofre,
                                                          std::string_view nota,
                                                          const std::filesystem::path& escolhido) {
    // Both paths are made canonical before they are compared, so a vault opened through a symbolic
    // link still contains its own files.
    const platform::Result<std::filesystem::path> raiz = platform::canonical(cofre.root());
    if (!raiz) return std::unexpected(raiz.error().message);
    const platform::Result<std::filesystem::path> arquivo = platform::canonical(escolhido);
    if (!arquivo) return std::unexpected("Não foi possível ler o arquivo escolhido.");
    const std::optional<std::string> p = relativo(*raiz, *arquivo);
    if (!p) return std::unexpected("Escolha um arquivo dentro do cofre.");
    // A folder named like an image is not one.
    const auto entrada = cofre.entries().find(*p);
    if (entrada == cofre.entries().end() || entrada->second.is_dir || !vault::is_image(*p)) {
        return std::unexpected("Escolha uma imagem dentro do cofre.");
    }

    const std::vector<std::string_view> pastas = partes(vault::parent(nota));
    const std::vector<std::string_view> do_arquivo = partes(*p);
    std::string candidato = *p;
    // The file must have more parts than the note's folder, which keeps std::equal within range
    // and leaves at least a name to write. For the note "Viagens/Chile.md" and the file
    // "Viagens/Anexos/mapa.png" the candidate is "Anexos/mapa.png".
    if (!pastas.empty() && do_arquivo.size() > pastas.size() &&
        std::equal(pastas.begin(), pastas.end(), do_arquivo.begin())) {
        candidato = juntas(std::span(do_arquivo).subspan(pastas.size()));
    }
    // The short path may resolve to another file or to none, so it is used only if it leads back
    // to the chosen one. The full path is then held to the same test.
    if (cofre.resolve(candidato, nota) == *p) return candidato;
    if (cofre.resolve(*p, nota) == *p) return *p;
    return std::unexpected("Não foi possível gerar um caminho que a leitura encontre.");
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Emoji

std::vector<const emoji::Emoji*> emoji_desenhaveis(gui::Context& ctx, const gui::FontId& fonte,
                                                   std::string_view consulta) {
    gui::Fonts& fontes = gui::text_engine(ctx).fonts();
    // Only the family of `fonte` counts here; its size plays no part in whether a glyph exists.
    const gui::Fonts::FamilyId familia = fontes.family_id(fonte.family);
    const auto tem_glifos = [&](std::string_view texto) {
        for (std::size_t i = 0; i < texto.size();) {
            const unicode::Decoded c = unicode::decode_at(texto, i);
            // One uncovered character rejects the whole emoji, since a sequence drawn in part
            // would not show the emoji meant.
            if (!fontes.glyph(familia, c.value).covered) return false;
            i += static_cast<std::size_t>(c.length);
        }
        return true;
    };
    std::vector<const emoji::Emoji*> lista;
    for (const emoji::Emoji* e : emoji::buscar(consulta)) {
        // The image test comes first, so the characters are looked up in the fonts only for an
        // emoji without an image.
        if (twemoji::tem_imagem(e->emoji) || tem_glifos(e->emoji)) lista.push_back(e);
    }
    return lista;
}

}  // namespace editor_dialogs
