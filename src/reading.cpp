/*
 * Turns parsed markdown into laid-out text, tables, coloured code and images, paints them, and
 * reports the link that was clicked. Text goes through `layout`, which gives a galley together
 * with the character ranges of its links and code; `pinta` paints from that and tests the pointer
 * against the same ranges. Tables split likewise: `mede_tabela` measures, `desenha_tabela` paints
 * from the measure. Images load when first asked for and stay in the cache, failed loads included,
 * until `esquece`. Clicks travel up as return values, and `follow` turns one into a queued action,
 * a command to open an address, or a toast.
 */
#include "reading.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <unordered_map>

#include "app.h"
#include "app_vault_images.h"
#include "codigo.h"
#include "editor_format.h"
#include "frontmatter.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/shapes.h"
#include "gui/widgets/widgets.h"
#include "gui/widgets/widgets_text.h"
#include "platform/fs.h"
#include "reading_images.h"

namespace reading {

// [SECTION] Rich text

namespace {

// Counts decoded characters, not bytes, because the galley's positions are in characters. The loop
// advances by the decoded length, so it relies on that being at least 1.
std::size_t count_chars(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += gui::decode_utf8(text, at).length) ++count;
    return count;
}

// A wikilink without an alias shows its heading part after " > ".
std::string shown_text(std::string_view line, const markdown::Span& span) {
    std::string text(line.substr(span.start, span.end - span.start));
    // Text that differs from the target is an alias and stays as written. Otherwise "Nota#Parte"
    // becomes "Nota > Parte", which is longer than its source, so positions have to be counted on
    // the result.
    if (!span.link || !span.link->is<markdown::LinkKind::Note>() || text != span.link->target()) {
        return text;
    }
    std::string shown;
    for (char c : text) {
        if (c == '#') {
            shown += " > ";
        } else {
            shown += c;
        }
    }
    return shown;
}

// Spans left out of the reading view altogether: they add no text and do not advance the character
// position.
bool hidden(const markdown::Span& span) {
    return span.marker || span.style.block_id || span.style.comment;
}

}  // namespace

// Lays out `text` line by line, leaving markup out, and records where links and code landed in the
// shown text. `kept` says who holds the result: with `Cache` the engine's cached layout is used,
// otherwise the galley is made outside the cache for a caller that stores it.
Texto layout(gui::Context& ctx, const theme::Palette& palette, std::string_view text,
             const gui::FontId& font, gui::Color colour, float wrap_width, KeptBy kept) {
    gui::TextFormat base = gui::TextFormat::simple(font, colour);
    base.line_height = std::round(1.5f * font.size);
    // Centred in its row like the live editor's text, so that inline code in its smaller face
    // keeps the same baseline in both.
    base.valign = gui::VAlign::center;

    Texto texto;
    texto.tamanho = font.size;
    gui::LayoutJob job;
    job.wrap.max_width = wrap_width;
    job.wrap.align = gui::RowAlign::by_direction;
    std::size_t position = 0;
    bool last_line_shown = false;
    // Ends at the break inside, not at a condition here, so that a text ending in a line feed
    // still gets its empty last line: "a\n" gives the line "a" and then an empty one.
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (start > 0) {
            job.append("\n", 0, base);
            // The line feed takes a character in the galley too; without this step, ranges on
            // later lines would fall one short for each line before them.
            ++position;
        }
        const std::string_view line = text.substr(start, end - start);
        // A new builder for each line: span offsets are relative to `line`, and no markup carries
        // over from one line to the next.
        markdown::Builder builder;
        markdown::scan(line, 0, line.size(), {}, std::nullopt, builder);
        last_line_shown = false;
        float padding = 0;  // the code box's room, before code and before what follows it
        for (const markdown::Span& span : builder.spans()) {
            if (hidden(span)) continue;
            const std::string shown = shown_text(line, span);
            const std::size_t count = count_chars(shown);
            // Ranges are half open and count shown characters. In "ab **cd** [[Nota]]" the
            // asterisks and brackets are hidden, so the link runs from 6 to 10.
            if (span.link) texto.links.push_back({position, position + count, *span.link});
            if (span.style.code) texto.codigo.emplace_back(position, position + count);
            job.append(shown, span.style.code ? editor::CODE_PADDING : padding,
                       editor::span_format(palette, span, base));
            padding = span.style.code ? editor::CODE_PADDING : 0;
            position += count;
            last_line_shown = true;
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    // An empty last line is as high as the others.
    if (!last_line_shown) job.append("", 0, base);
    // Has to come before the job is moved into the engine below.
    texto.marcas = twemoji::marca_job(job);
    gui::TextEngine& engine = gui::text_engine(ctx);
    texto.galley = kept == KeptBy::Cache ? engine.layout(std::move(job))
                                         : engine.layout_uncached(std::move(job));
    return texto;
}

// Finds the link under `ponto`, which is relative to the text's top left corner. The nearest caret
// position is looked up first and then matched against the links' ranges. The pointer is owned by
// this `Texto`.
const markdown::LinkKind* Texto::link_em(gui::Vec2 ponto) const {
    if (links.empty()) return nullptr;
    const std::size_t index = galley->nearest_index(ponto.x, ponto.y);
    const gui::Rect caret = galley->caret_rect(index);
    // Past the end of a short line the nearest caret is far to the left: not on the text.
    if (std::abs(caret.center().x - ponto.x) >= 16) return nullptr;
    for (const Ligacao& ligacao : links) {
        // The end counts as inside, because over the right half of a link's last character the
        // nearest caret is the one after it. Of two links that touch, the first wins at the shared
        // position.
        if (ligacao.inicio <= index && index <= ligacao.fim) return &ligacao.link;
    }
    return nullptr;
}

// Handles the pointer and then paints the text at `posicao`. `area` is the response of the whole
// surface the text sits on, such as a table cell, so being hovered or clicked is not enough: the
// pointer must also be over a link. Returns a copy of the link, which may outlive the `Texto`.
std::optional<markdown::LinkKind> Texto::pinta(gui::Ui& ui, gui::Color fundo_codigo,
                                               gui::Vec2 posicao, const gui::Response& area,
                                               gui::Color cor) const {
    gui::Context& ctx = ui.ctx();
    std::optional<markdown::LinkKind> clicked;
    if (area.hovered && ctx.pointer().position) {
        if (const markdown::LinkKind* link = link_em(*ctx.pointer().position - posicao)) {
            ctx.set_cursor(gui::CursorShape::PointingHand);
            // A click counts for a link when button 0 is the one released in this frame.
            if (area.clicked && ctx.pointer().released[0]) clicked = *link;
        }
    }
    // Text out of sight costs no painting, but a click found above is still returned.
    if (!ui.is_visible(gui::Rect::from_size(posicao, size()))) return clicked;
    // The backgrounds are known before anything else is painted, so painting them first puts
    // them behind the emoji and the text.
    gui::TextEngine& engine = gui::text_engine(ctx);
    const gui::Painter painter = ui.painter();
    if (!codigo.empty()) {
        gui::paint_shapes(
            painter, engine,
            editor::fundos_codigo(engine.fonts(), *galley, posicao, codigo, tamanho, fundo_codigo));
    }
    twemoji::pinta_marcas(painter, ctx, *galley, posicao.x, posicao.y, marcas, tamanho);
    engine.paint(painter, *galley, posicao, cor);
    return clicked;
}

// Takes a row at least `width` wide, and wider if the text is, as when one long word does not fit.
// The whole row is one clickable surface, and `pinta` decides whether a link in it was hit.
std::optional<markdown::LinkKind> mostra(gui::Ui& ui, const theme::Palette& palette,
                                         const Texto& texto, gui::Color colour, float width) {
    const gui::Vec2 size = texto.size();
    const gui::Response area =
        ui.allocate_response({std::max(width, size.x), size.y}, gui::Sense::clickable());
    return texto.pinta(ui, palette.code_bg, area.rect.min, area, colour);
}

// Lays out and shows in one step, building the `Texto` again on each call. A caller that holds on
// to the text calls `layout` once and then `mostra`.
std::optional<markdown::LinkKind> rich(gui::Ui& ui, const theme::Palette& palette,
                                       std::string_view text, const gui::FontId& font,
                                       gui::Color colour, float width) {
    return mostra(ui, palette, layout(ui.ctx(), palette, text, font, colour, width), colour, width);
}

// [SECTION] Tables

namespace {

constexpr float MIN_COLUMN_WIDTH = 28;
constexpr float CELL_PADDING_X = 8;
constexpr float CELL_PADDING_Y = 5;

// Each edge's distance from the first: the sums of the sizes before it, in order.
std::vector<float> edges(const std::vector<float>& sizes) {
    // Sizes 28, 32 and 40 give the edges 0, 28, 60 and 100: one more than the sizes, the last
    // being the total. With no sizes the result is a single 0, so `back()` is valid on it.
    std::vector<float> out;
    out.reserve(sizes.size() + 1);
    float total = 0;
    out.push_back(total);
    for (float s : sizes) out.push_back(total += s);
    return out;
}

// The cells between the edges `first` and `last` that meet the band from `from` to `to`: the
// first one ending at or after `from` up to the last one starting at or before `to`.
std::pair<std::size_t, std::size_t> cells_between(const std::vector<float>& edges, float from,
                                                  float to) {
    // With edges 0, 28, 60 and 100 and a band from 30 to 70, the first cell end at or after 30 is
    // 60, so begin is 1. All three cell starts are at or before 70, so end is 3, and the cells are
    // 1 and 2.
    const std::size_t count = edges.size() - 1;
    const auto begin = static_cast<std::size_t>(
        std::ranges::lower_bound(edges.begin() + 1, edges.end(), from) - (edges.begin() + 1));
    const auto end = static_cast<std::size_t>(
        std::ranges::upper_bound(edges.begin(), edges.begin() + std::ptrdiff_t(count), to) -
        edges.begin());
    // Keeps end from falling below begin, so a band beyond the table or an empty one gives an
    // empty range rather than an inverted one.
    return {std::min(begin, count), std::max(std::min(begin, count), end)};
}

}  // namespace

// The last line is drawn one point beyond the last edge, hence the 1. The edges must have been
// summed by `soma_bordas` first.
gui::Vec2 MedidaDaTabela::grade() const {
    return {esquerdas.back() + 1, topos.back() + 1};
}

// Must run again whenever a width or height changes, since drawing takes positions from the edges
// and cell sizes from `larguras` and `alturas`.
void MedidaDaTabela::soma_bordas() {
    esquerdas = edges(larguras);
    topos = edges(alturas);
}

// Lays out the cells without wrapping and sizes columns and rows to the largest text in them. The
// result has a cell for every column of every row, stored row by row: short rows are filled with
// empty texts, and cells beyond `table.cols()` are left out.
MedidaDaTabela mede_tabela(gui::Context& ctx, const theme::Palette& palette,
                           const markdown::Table& table, float fs) {
    MedidaDaTabela medida;
    medida.colunas = std::max<std::size_t>(table.cols(), 1);
    medida.larguras.assign(medida.colunas, MIN_COLUMN_WIDTH);
    // The least height is a line at the full size `fs`, although cells are set at 0.95 of it: with
    // fs 16 a row starts at 24 + 10 = 34.
    medida.alturas.assign(table.rows.size(), std::round(1.5f * fs) + 2 * CELL_PADDING_Y);
    medida.celulas.reserve(table.rows.size() * medida.colunas);
    const float size = 0.95f * fs;
    // The measure keeps every cell's text for as long as the table is shown, so the texts skip
    // the layout cache; cells alike below the header share one.
    std::unordered_map<std::string_view, std::size_t> laid_out;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const std::vector<markdown::Cell>& cells = table.rows[r].cells;
        const gui::FontId font =
            r == 0 ? theme::bold(size) : gui::FontId{size, gui::FontFamily::proportional()};
        for (std::size_t c = 0; c < medida.colunas; ++c) {
            const std::string_view text = c < cells.size() ? cells[c].text : std::string_view();
            // The header is kept out of the sharing in both directions, because it is bold and the
            // same words below it are not.
            const auto alike = r == 0 ? laid_out.end() : laid_out.find(text);
            Texto texto = alike != laid_out.end() ? medida.celulas[alike->second]
                                                  : layout(ctx, palette, text, font, palette.text,
                                                           gui::UNLIMITED_WIDTH, KeptBy::Caller);
            // The number of cells so far is the index this text gets when pushed below, so it has
            // to be read before the push. The keys are views into `table`, which outlives the map.
            if (r > 0 && alike == laid_out.end()) laid_out.emplace(text, medida.celulas.size());
            const gui::Vec2 shown = texto.size();
            medida.larguras[c] = std::max(medida.larguras[c], shown.x + 2 * CELL_PADDING_X);
            medida.alturas[r] = std::max(medida.alturas[r], shown.y + 2 * CELL_PADDING_Y);
            medida.celulas.push_back(std::move(texto));
        }
    }
    medida.soma_bordas();
    return medida;
}

// A row may give a table more columns than its alignment line names; those columns count as
// `None`, which is placed like `Left`.
markdown::ColAlign alinhamento_da_coluna(const markdown::Table& table, std::size_t coluna) {
    return coluna < table.aligns.size() ? table.aligns[coluna] : markdown::ColAlign::None;
}

// Top left corner for a text of size `texto` in `celula`, centred vertically. Centring leaves out
// the padding, as the column was measured with the same room on both sides.
gui::Vec2 posicao_na_celula(gui::Rect celula, gui::Vec2 texto, markdown::ColAlign alinhamento) {
    const float top = celula.center().y - texto.y / 2;
    switch (alinhamento) {
        case markdown::ColAlign::Center:
            return {celula.center().x - texto.x / 2, top};
        case markdown::ColAlign::Right:
            return {celula.max.x - CELL_PADDING_X - texto.x, top};
        case markdown::ColAlign::None:
        case markdown::ColAlign::Left:
            break;
    }
    return {celula.min.x + CELL_PADDING_X, top};
}

// Built from the row and column rather than from the order of drawing, so a cell keeps its id
// while scrolling changes which cells are drawn.
gui::Id id_da_celula(gui::Id table_id, std::size_t linha, std::size_t coluna) {
    return table_id.with("celula").with(linha).with(coluna);
}

// Draws the measured table in a horizontal scroll area no wider than `width`. `medida` must come
// from this same table. `table_id` names both the scroll area and the cells, so two tables shown
// together need different ones.
std::optional<markdown::LinkKind> desenha_tabela(gui::Ui& ui, const theme::Palette& palette,
                                                 const markdown::Table& table,
                                                 const MedidaDaTabela& medida, float width,
                                                 gui::Id table_id) {
    std::optional<markdown::LinkKind> clicked;
    gui::ScrollArea area = gui::ScrollArea::horizontal_only();
    area.max_width = width;
    area.salt(table_id).show(ui, [&](gui::Ui& inner) {
        const gui::Vec2 grid = medida.grade();
        const gui::Vec2 origin = inner.allocate_space(grid).min;
        const gui::Painter painter = inner.painter();
        // Only the rows and columns the clip meets, and the lines around them cut to it: a table
        // of many rows or columns costs what shows of it. A line is one point wide beyond its edge.
        const gui::Rect clip = inner.clip_rect();
        // The extra 1 keeps a row whose lower edge lies just above the clip, since the line on
        // that edge still reaches one point into view.
        const auto [r0, r1] =
            cells_between(medida.topos, clip.min.y - origin.y - 1, clip.max.y - origin.y);
        const auto [c0, c1] =
            cells_between(medida.esquerdas, clip.min.x - origin.x - 1, clip.max.x - origin.x);
        const float left = std::max(origin.x, clip.min.x - 1);
        const float right = std::min(origin.x + grid.x, clip.max.x + 1);
        const float top = std::max(origin.y, clip.min.y - 1);
        const float bottom = std::min(origin.y + grid.y, clip.max.y + 1);
        // Lines one point wide, as rectangles covering whole pixels at whole coordinates.
        for (std::size_t r = r0; r <= r1 && r < medida.topos.size(); ++r) {
            const float y = origin.y + medida.topos[r];
            painter.rect_filled({{left, y}, {right, y + 1}}, {}, palette.border);
        }
        for (std::size_t c = c0; c <= c1 && c < medida.esquerdas.size(); ++c) {
            const float x = origin.x + medida.esquerdas[c];
            painter.rect_filled({{x, top}, {x + 1, bottom}}, {}, palette.border);
        }
        for (std::size_t r = r0; r < r1; ++r) {
            const float y = origin.y + medida.topos[r];
            for (std::size_t c = c0; c < c1; ++c) {
                const float x = origin.x + medida.esquerdas[c];
                const gui::Rect cell{{x, y}, {x + medida.larguras[c], y + medida.alturas[r]}};
                if (!inner.is_visible(cell)) continue;
                const gui::Response response =
                    inner.interact(cell, id_da_celula(table_id, r, c), gui::Sense::clickable());
                const Texto& texto = medida.celula(r, c);
                const gui::Vec2 at =
                    posicao_na_celula(cell, texto.size(), alinhamento_da_coluna(table, c));
                auto link = texto.pinta(inner, palette.code_bg, at, response, palette.text);
                // The first link clicked is kept, so one pass reports at most one.
                if (link && !clicked) clicked = std::move(link);
            }
        }
    });
    return clicked;
}

// Measures the table anew on each call; `desenha_tabela` alone serves a caller that keeps the
// measure.
std::optional<markdown::LinkKind> tabela(gui::Ui& ui, const theme::Palette& palette,
                                         const markdown::Table& table, float fs, float width,
                                         gui::Id table_id) {
    return desenha_tabela(ui, palette, table, mede_tabela(ui.ctx(), palette, table, fs), width,
                          table_id);
}

// [SECTION] Following a link

void follow(app::App& app, gui::Context& ctx, const markdown::LinkKind& link, std::string_view note,
            bool ctrl) {
    if (link.is<markdown::LinkKind::Note>()) {
        app.actions.push_back(app::acoes::OpenLink{link.target(), std::string(note), ctrl});
    } else if (link.is<markdown::LinkKind::Url>()) {
        // The target comes from the note's text, so it is checked before it is handed to the
        // system; a refused one gives a toast.
        if (gui::openable_url(link.target())) {
            ctx.send(gui::command::OpenUrl{link.target()});
        } else {
            app.toast(std::string(LINK_NAO_ABERTO));
        }
    } else {
        app.actions.push_back(app::acoes::ShowSearch{fmt::format("tag:#{}", link.target())});
    }
}

// [SECTION] Images

std::string mensagem_de_falha(std::string_view path) {
    return fmt::format("Não foi possível mostrar a imagem {}", path);
}

namespace {

std::string arquivo_grande_demais(std::string_view path) {
    return fmt::format("Não foi possível mostrar a imagem {}: o arquivo passa de 256 MiB.", path);
}

std::string imagem_grande_demais(std::string_view path, const FalhaDeImagem& falha) {
    return fmt::format(
        "Não foi possível mostrar a imagem {}: a imagem é grande demais ({} × {} pixels).", path,
        falha.largura, falha.altura);
}

}  // namespace

// Returns the texture for `path`, loading it on the first request. A failed load is cached with
// its message, so a broken file is not read again on each frame. The failures returned before
// loading are not cached: with no vault open, or a path the vault does not list, the next call
// tries again.
Imagem TextureCache::textura(gui::Context& ctx, const vault::Vault* vault, std::string_view path) {
    if (auto found = entradas_.find(path); found != entradas_.end()) return found->second;
    if (vault == nullptr) return std::unexpected(mensagem_de_falha(path));
    const auto arquivo = vault->abs(path);
    if (!arquivo) return std::unexpected(mensagem_de_falha(path));
    // Only what the last scan found as a file is read: anything else may be a FIFO or a device
    // put in its place since.
    const auto entry = vault->entries().find(path);
    if (entry == vault->entries().end() || entry->second.is_dir) {
        return std::unexpected(mensagem_de_falha(path));
    }
    textures_ = &ctx.textures();
    // Moves on with each new entry, failed ones too, and in `esquece`, so a reader can compare
    // numbers to learn whether the cache has changed.
    ++versao_;
    return entradas_.emplace(std::string(path), carrega(ctx, *arquivo, path)).first->second;
}

// Reads, decodes, reduces and uploads one image. Each step that fails ends in a message ready to
// show; too large a file and too large an image have their own.
Imagem TextureCache::carrega(gui::Context& ctx, const std::filesystem::path& arquivo,
                             std::string_view path) {
    const auto bytes = platform::read_bounded(
        arquivo, LIMITE_DO_ARQUIVO, platform::LastLink::Refuse, platform::Accept::RegularFile);
    if (!bytes && bytes.error().code == EFBIG) return std::unexpected(arquivo_grande_demais(path));
    if (!bytes) return std::unexpected(mensagem_de_falha(path));
    // Being over the limit can show as EFBIG or as more bytes than the limit; both lead to the
    // same message.
    if (bytes->size() > LIMITE_DO_ARQUIVO) return std::unexpected(arquivo_grande_demais(path));
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                             bytes->size());
    auto decoded = decodifica(data, vault::extension(path));
    if (const auto* falha = std::get_if<FalhaDeImagem>(&decoded)) {
        if (falha->tipo == FalhaDeImagem::Tipo::GrandeDemais) {
            return std::unexpected(imagem_grande_demais(path, *falha));
        }
        return std::unexpected(mensagem_de_falha(path));
    }
    // The texture is made from the reduced image, so the size that `mostra_imagem` reads back is
    // the reduced one, not the file's.
    const gui::Image image = reduz(std::get<gui::Image>(std::move(decoded)));
    return ctx.textures().create(
        image,
        {.filter = gui::TextureFilter::Linear, .mipmaps = false, .wrap = gui::TextureWrap::Clamp});
}

// Looks without loading. Null means the path has no entry; a failed load gives a pointer to its
// message. The pointer is into the cache and does not survive `esquece`.
const Imagem* TextureCache::procura(std::string_view path) const {
    const auto found = entradas_.find(path);
    return found == entradas_.end() ? nullptr : &found->second;
}

void TextureCache::esquece() {
    for (const auto& [path, imagem] : entradas_) {
        // Failed entries hold no texture to release. With no entries the loop does not touch
        // `textures_`, which is set on the first load.
        if (imagem) textures_->release(*imagem);
    }
    entradas_.clear();
    ++versao_;
}

void mostra_imagem(gui::Ui& ui, const theme::Palette& palette, const Imagem& imagem, float width) {
    if (!imagem) {
        gui::label(ui, gui::WidgetText(imagem.error()).with_color(palette.text_faint));
        return;
    }
    const gui::Vec2 pixels = ui.ctx().textures().size(*imagem);
    // Shrinks to fit but does not enlarge: an image 800 wide in a width of 400 is halved, one 200
    // wide keeps its size.
    const float scale = std::min(width / pixels.x, 1.0f);
    gui::image(ui, *imagem, pixels * scale);
}

// [SECTION] Reading view

float r32(float points) {
    return std::round(points * 32) / 32;
}

// Derives the view's spacing from the font size. The order matters, since the values at the end
// are computed from the fields set before them, already rounded.
Espacos espacos(float fs) {
    Espacos e;
    e.acima_do_titulo = r32(0.8f * fs);
    e.apos_paragrafo = r32(0.7f * fs);
    e.apos_citacao = r32(0.6f * fs);
    e.antes_da_tabela = r32(0.4f * fs);
    e.apos_tabela = r32(0.7f * fs);
    e.apos_embed = r32(0.6f * fs);
    e.marcador = std::round(1.5f * fs);
    e.a = std::round(1.5f * fs);
    e.b = std::round(fs);
    e.c = std::round(0.375f * fs);
    e.d = std::round(0.625f * fs);
    e.e = 2.28125f * fs;
    e.f = std::round(2.5f * fs);
    e.g = std::round(fs / 16);
    e.h = std::round(0.25f * fs);
    // With fs 16, `e.e` is 36.5, `e.a` 24 and `e.d` 10, so this is 2.5. The next four lines give
    // 27, 12, 12.5 and 25.
    e.antes_do_callout = r32(e.e - e.a - e.d);
    e.margem_com_corpo = std::round(e.f - e.a / 2 - e.g);
    e.margem_sem_corpo = std::round(e.e - e.g - e.a);
    e.antes_do_corpo = r32(e.e - e.a);
    e.apos_callout = r32(e.a + e.g);
    return e;
}

// Two columns of indent make one step, and an odd column is dropped: with fs 16, 5 columns are 2
// steps of 24, or 48. Kinds without an `indent` member stay at the margin.
float recuo(const markdown::Block::ListItem& item, const Espacos& espacos) {
    const std::size_t colunas = std::visit(
        []<class K>(const K& kind) -> std::size_t {
            if constexpr (requires { kind.indent; }) {
                return kind.indent;
            } else {
                return 0;
            }
        },
        static_cast<const markdown::PrefixKind::variant&>(item.kind));
    return r32(static_cast<float>(colunas / 2) * espacos.marcador);
}

namespace {

// Lines of a paragraph's text: a trailing empty line is not counted, and there is at least one.
std::size_t linhas_do_texto(std::string_view text) {
    // "a\nb\n" has two line feeds, so 3, less the empty last line: 2. An empty text and a lone
    // line feed both give 1.
    std::size_t linhas = 1 + static_cast<std::size_t>(std::ranges::count(text, '\n'));
    if (linhas > 1 && text.ends_with('\n')) --linhas;
    return linhas;
}

}  // namespace

// The source lines a block takes up, as a first line and a count. Blocks of other kinds give
// nothing, and `bloco_a_revelar` passes over them.
std::optional<Cobertura> cobertura(const markdown::Block& block) {
    using B = markdown::Block;
    if (const auto* h = std::get_if<B::Heading>(&block)) return Cobertura{h->line, 1};
    if (const auto* p = std::get_if<B::Paragraph>(&block)) {
        return Cobertura{p->line, linhas_do_texto(p->text)};
    }
    if (const auto* item = std::get_if<B::ListItem>(&block)) return Cobertura{item->line, 1};
    // A callout's lines are its body's, its first line apart: with it, all of its lines; a
    // quote's are all of its lines, and it covers one more.
    if (const auto* q = std::get_if<B::Quote>(&block))
        return Cobertura{q->line, q->lines.size() + 1};
    return std::nullopt;
}

std::optional<std::size_t> bloco_a_revelar(std::span<const markdown::Block> blocks,
                                           std::size_t line) {
    if (blocks.empty()) return std::nullopt;
    std::optional<std::size_t> anterior;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::optional<Cobertura> c = cobertura(blocks[i]);
        if (!c) continue;
        if (line >= c->primeira && line < c->primeira + c->linhas) return i;
        if (c->primeira <= line) anterior = i;
    }
    return anterior.value_or(0);
}

// Returns the whole note with one task's mark flipped, or nothing if the line does not exist or
// has no '[' with something after it. `line` counts from 0 in the body, after the frontmatter. The
// first '[' on the line is taken for the task's box, so the caller must pass a task's line.
std::optional<std::string> toggle_task(std::string_view text, std::size_t line) {
    const std::string_view body = frontmatter::split(text).body;
    std::size_t start = 0;
    for (std::size_t n = 0; n < line; ++n) {
        const std::size_t feed = body.find('\n', start);
        if (feed == std::string_view::npos) return std::nullopt;
        start = feed + 1;
    }
    const std::string_view rest = body.substr(start);
    const std::string_view linha = rest.substr(0, std::min(rest.find('\n'), rest.size()));
    const std::size_t bracket = linha.find('[');
    if (bracket == std::string_view::npos || bracket + 1 >= linha.size()) return std::nullopt;
    const std::size_t at = (text.size() - body.size()) + start + bracket + 1;
    const std::size_t length = gui::decode_utf8(text, at).length;
    std::string novo;
    novo.reserve(text.size());
    novo.append(text.substr(0, at))
        .append(text[at] == ' ' ? "x" : " ")
        .append(text.substr(at + length));
    return novo;
}

void draw_checkbox(const gui::Painter& painter, const theme::Palette& palette, gui::Rect rect,
                   bool checked) {
    const gui::Rounding rounding = gui::Rounding::same(4);
    if (!checked) {
        painter.rect_stroke(rect, rounding, {1.2f, palette.text_faint});
        return;
    }
    painter.rect_filled(rect, rounding, palette.accent);
    const gui::Vec2 o = rect.min;
    // Fixed distances from the corner that do not scale with `rect`: the tick spans 3.5 to 11.5
    // across, centred in a box 15 points wide.
    const std::array<gui::Vec2, 3> tick = {
        gui::Vec2{o.x + 3.5f, o.y + 7.8f}, {o.x + 6.2f, o.y + 10.5f}, {o.x + 11.5f, o.y + 4.8f}};
    painter.polyline(tick, {1.8f, palette.bg});
}

// Builds the coloured job for a code block. Each line is split into tokens on its own, and the
// pieces between tokens are added in the base colour, so the job holds exactly the characters of
// `code`.
gui::LayoutJob job_do_codigo(const theme::Palette& palette, std::string_view code,
                             std::string_view lang, const gui::FontId& font, float wrap_width) {
    const std::array<gui::Color, 6>& cores = editor::cores_de_codigo(palette);
    const std::string_view linguagem = codigo::linguagem(lang);
    gui::TextFormat base = gui::TextFormat::simple(font, palette.text);
    gui::LayoutJob job;
    job.wrap.max_width = wrap_width;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(code.find('\n', start), code.size());
        if (start > 0) job.append("\n", 0, base);
        const std::string_view line = code.substr(start, end - start);
        std::size_t at = 0;
        for (const codigo::CodeToken& token : codigo::trechos(linguagem, line)) {
            // Tokens are expected in order and without overlap. In "x = 1" with a token from 4 to
            // 5, "x = " goes in plain here and "1" in its colour below.
            if (token.start > at) job.append(line.substr(at, token.start - at), 0, base);
            gui::TextFormat cor = base;
            cor.color = cores[static_cast<std::size_t>(token.kind)];
            job.append(line.substr(token.start, token.end - token.start), 0, cor);
            at = token.end;
        }
        if (at < line.size()) job.append(line.substr(at), 0, base);
        if (end == code.size()) break;
        start = end + 1;
    }
    return job;
}

// Finds or creates the state kept for one place in the window and marks it as drawn in frame
// `quadro`. Places no longer drawn are dropped when a new one appears, so the reference should not
// be held past the frame.
Leitura& Leituras::de(const ChaveDaLeitura& chave, std::uint64_t quadro) {
    auto found = lugares.find(chave);
    if (found == lugares.end()) {
        // A place left undrawn since the frame before is gone from the window.
        std::erase_if(lugares, [&](const auto& lugar) { return lugar.second.quadro + 1 < quadro; });
        found = lugares.emplace(chave, Leitura{}).first;
    }
    found->second.quadro = quadro;
    return found->second;
}

}  // namespace reading

// [SECTION] App's images

namespace app {

namespace {

const vault::Vault* aberto(const std::optional<vault::Vault>& vault) {
    return vault ? &*vault : nullptr;
}

}  // namespace

// The cached texture for callers that paint it themselves. The reason for a failure is dropped
// here, while `show_image` puts it in the image's place.
std::optional<gui::TextureId> App::texture(gui::Context& ctx, std::string_view path) {
    const reading::Imagem imagem = session->images->texturas.textura(ctx, aberto(vault), path);
    return imagem ? std::optional(*imagem) : std::nullopt;
}

void App::show_image(gui::Ui& ui, std::string_view path, float width) {
    reading::mostra_imagem(ui, palette,
                           session->images->texturas.textura(ui.ctx(), aberto(vault), path), width);
}

}  // namespace app
