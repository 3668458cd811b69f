// Templates: the notes of the templates folder, which the template chooser lists, their
// placeholders filled and their text inserted into the open note; the daily note, which may
// start from a template.
#include <re2/re2.h>

#include <algorithm>

#include "app.h"
#include "app_dates.h"
#include "app_note_body.h"
#include "app_paths.h"
#include "app_template_fill.h"
#include "frontmatter.h"
#include "platform/ascii.h"
#include "platform/regex.h"
#include "platform/unicode.h"
#include "vault_paths.h"

namespace app {

std::vector<std::string> App::templates() const {
    if (!vault) return {};
    const std::string folder = clean_folder(config.settings.templates_folder);
    std::vector<std::string> notes = vault->markdown_files();
    if (!folder.empty()) {
        std::erase_if(notes, [&](const std::string& path) {
            return !(path.size() > folder.size() && path.starts_with(folder) &&
                     path[folder.size()] == '/');
        });
    }
    return notes;
}

namespace {

// The byte of the body where a template goes: the editor's caret when the editor holds this
// note, lies within the body and on a character boundary; otherwise the body's end. In source
// mode the editor's buffer is the whole note, so its caret counts from the front matter's
// start: it is moved back by the front matter's length, and one inside it counts as none.
std::size_t ponto_de_insercao(const editor::EditorState& editor, std::string_view note,
                              std::string_view texto, std::string_view corpo) {
    const std::optional<std::size_t> caret = editor.cursor_byte(note);
    if (!caret || !editor.note || editor.note->path != note) return corpo.size();
    const std::size_t antes_do_corpo = editor.note->whole ? texto.size() - corpo.size() : 0;
    if (*caret < antes_do_corpo) return corpo.size();
    const std::size_t no_corpo = *caret - antes_do_corpo;
    const bool no_limite =
        no_corpo == corpo.size() || (no_corpo < corpo.size() && (corpo[no_corpo] & 0xC0) != 0x80);
    return no_limite ? no_corpo : corpo.size();
}

// The note's properties followed by those of the template the note lacks.
std::vector<frontmatter::Prop> propriedades_juntas(const frontmatter::Split& nota,
                                                   const frontmatter::Split& modelo) {
    std::vector<frontmatter::Prop> props;
    if (nota.front) props = frontmatter::parse(*nota.front);
    if (!modelo.front) return props;
    for (frontmatter::Prop& prop : frontmatter::parse(*modelo.front)) {
        const bool ja_tem = std::ranges::any_of(
            props, [&](const frontmatter::Prop& dela) { return dela.key == prop.key; });
        if (!prop.key.empty() && !ja_tem) props.push_back(std::move(prop));
    }
    return props;
}

// Whether any "/"-separated piece of the path is "..".
bool sobe(std::string_view path) {
    while (true) {
        const std::size_t fim = path.find('/');
        if (path.substr(0, fim) == "..") return true;
        if (fim == std::string_view::npos) return false;
        path.remove_prefix(fim + 1);
    }
}

// A new daily note's text: its template filled, or nothing.
std::string texto_da_nota_diaria(App& app, const config::Settings& s, std::string_view path) {
    const std::string_view modelo = platform::unicode::trim(s.daily_template);
    if (modelo.empty()) return {};
    const std::optional<std::string> encontrado = app.vault->resolve(modelo, "");
    if (!encontrado) {
        app.toast("Modelo da nota diária não encontrado.");
        return {};
    }
    return apply_template(app.vault->text(*encontrado).value_or(""), vault::stem(path),
                          s.date_format, s.time_format, app.relogio);
}

}  // namespace

void App::daily_note() {
    const config::Settings s = config.settings;
    const std::string name = format_date(s.daily_format, relogio);
    const std::string path = vault::join(clean_folder(s.daily_folder), name) + ".md";
    if (sobe(path)) {
        toast("Formato de data inválido.");
        return;
    }
    if (!vault) return;
    if (!vault->entries().contains(path)) {
        if (const vault::Outcome falha =
                vault->create_file(path, texto_da_nota_diaria(*this, s, path))) {
            toast(*falha);
            return;
        }
    }
    open(path, false);
    reveal_in_tree(path);
}

void App::insert_template(std::string_view path) {
    const std::optional<std::string> note = current_note();
    if (!note) {
        toast("Abra uma nota para inserir o modelo.");
        return;
    }
    if (!vault) return;
    const config::Settings& s = config.settings;
    const std::string modelo = apply_template(vault->text(path).value_or(""), vault::stem(*note),
                                              s.date_format, s.time_format, relogio);
    const std::string_view texto = vault->text(*note).value_or("");
    const frontmatter::Split da_nota = frontmatter::split(texto);
    const frontmatter::Split do_modelo = frontmatter::split(modelo);
    std::string corpo(da_nota.body);
    corpo.insert(ponto_de_insercao(session->note->editor, *note, texto, da_nota.body),
                 do_modelo.body);
    auto composta = frontmatter::compose(propriedades_juntas(da_nota, do_modelo), corpo);
    if (!composta) {
        toast(composta.error());
        return;
    }
    if (const vault::Outcome falha = vault->set_text(*note, std::move(*composta))) toast(*falha);
}

}  // namespace app
