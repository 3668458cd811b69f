// The note editor's five insert dialogs: a link to a vault note, an external link, an image, a
// table and an emoji. Each collects what its insertion needs and answers with one editing
// operation, which the modal host sends to the note it was opened for as an editor request; the
// target and the selection are those of the moment the dialog opened.
//
// Index
//   [SECTION] The dialog   its state, opening it, its answer and its request
//   [SECTION] Drawing      one frame of the open dialog, a text field
//   [SECTION] Images       the path a chosen file is written with
//   [SECTION] Emoji        the emoji the grid can draw
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "editor_menu.h"
#include "editor_ops.h"
#include "editor_state.h"
#include "gui/core/font_id.h"
#include "gui/core/id.h"
#include "theme.h"

namespace app::acoes {
struct Editor;
}
namespace emoji {
struct Emoji;
}
namespace gui {
class Context;
class Ui;
struct TextEditOutput;
}  // namespace gui
namespace platform {
class Chooser;
}
namespace vault {
class Vault;
}

namespace editor_dialogs {

// ---------------------------------------------------------------------------------------------
// [SECTION] The dialog

using Tipo = editor_menu::Dialogo;

struct Dialogo {
    editor::Alvo alvo;        // the note inserted into, as it was when the dialog opened
    std::string selecionado;  // the text selected then; possibly empty
    std::string texto;        // link text, external link text, image description
    std::string destino;      // link destination, external address, image address
    std::string busca;        // the emoji search
    std::optional<std::string> erro;
    std::size_t inicio = 0;  // the selection's ends, characters of the note's body
    std::size_t fim = 0;
    unsigned linhas = 2;
    unsigned colunas = 2;
    bool focar = true;  // the first text field takes the keyboard focus once
    Tipo tipo = Tipo::Link;
    // The image picker was asked and has not answered: the dialog takes no input meanwhile.
    bool escolhendo = false;
    // The grid's emoji for the search they were listed for.
    std::optional<std::string> busca_listada;
    std::vector<const emoji::Emoji*> listados;

    static Dialogo novo(Tipo tipo, editor::Alvo alvo, std::size_t inicio, std::size_t fim,
                        std::string selecionado);
    // The operation the fields ask for, or the message saying what is missing.
    std::expected<editor_ops::Op, std::string> resultado() const;
    // The editor request that applies `op` to the note at the dialog's selection.
    app::acoes::Editor pedido(editor_ops::Op op) const;
};

// The characters of `texto` from character min(a, b), |b - a| of them.
std::string trecho(std::string_view texto, std::size_t a, std::size_t b);

// ---------------------------------------------------------------------------------------------
// [SECTION] Drawing

namespace saidas {
struct Aberto {};  // the dialog stays
struct Cancelado {};
}  // namespace saidas
// One frame's answer: keep the dialog, close it, or apply the operation and close it.
using Saida = std::variant<saidas::Aberto, saidas::Cancelado, editor_ops::Op>;

inline constexpr float LARGURA = 440;
// While the image picker is open, the frame that looks for its answer comes this often.
inline constexpr double ESPERA_DO_SELETOR = 0.1;

inline constexpr std::string_view TITULO_DO_SELETOR = "Escolha uma imagem do cofre";

// One frame of the open dialog. `cofre` is the open vault, if any; `seletor` the image picker,
// asked without waiting for it.
Saida desenha(gui::Context& ctx, const theme::Palette& cores, Dialogo& dialogo,
              const vault::Vault* cofre, platform::Chooser* seletor);

// A labelled one-line field filling the dialog's width, its state kept under the id of
// ("editor-dialogo", `id`); it takes the focus when `focar` is set, and clears it. In a
// disabled region it takes no input.
gui::TextEditOutput campo(gui::Ui& ui, std::string_view rotulo, std::string& texto,
                          std::string_view dica, bool& focar, std::string_view id);

// ---------------------------------------------------------------------------------------------
// [SECTION] Images

// What to write into the note `nota` for the chosen file: its path relative to the note's
// folder when it lies below it and the vault's link resolution finds it so, else its full
// vault path when that is found; never a path that climbs with "..". Or the message saying why
// the file cannot be used.
std::expected<std::string, std::string> caminho_da_imagem(const vault::Vault& cofre,
                                                          std::string_view nota,
                                                          const std::filesystem::path& escolhido);

// ---------------------------------------------------------------------------------------------
// [SECTION] Emoji

// The emoji of the search `consulta`, in the table's order, that can be drawn: the embedded set
// has the whole emoji as one image, or the fonts have every character of it at `fonte`.
std::vector<const emoji::Emoji*> emoji_desenhaveis(gui::Context& ctx, const gui::FontId& fonte,
                                                   std::string_view consulta);

}  // namespace editor_dialogs
