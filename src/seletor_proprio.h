// The program's own folder and file chooser, drawn inside the window: this platform's last
// stand-in when the desktop offers no chooser (no portal, zenity or kdialog). This module is
// its state without the window: what was asked, the typed path and the folder it names with
// that folder's items (folders, and the files that fit where a file is asked), completion of
// the typed name, the starting places, and the answer, the same one the other choosers give.
//
// The typed path leads: the list shows the folder up to its last "/", narrowed to the names
// that begin with what follows it, and a click on a folder types that folder's path.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace seletor_proprio {

// A place the chooser offers to start from: the user's folder, the vault open now.
struct Lugar {
    std::string nome;
    std::filesystem::path caminho;
};

enum class Tipo { Acima, Pasta, Arquivo };

// One row of the list: the folder above, a folder or a file of the folder shown.
struct Item {
    Tipo tipo;
    std::string nome;  // as shown: valid text, also for a name that is not
    std::filesystem::path caminho;
};

class Seletor final : public platform::Chooser {
public:
    // `lugares` is asked at every start, so the vault open then is offered.
    explicit Seletor(std::function<std::vector<Lugar>()> lugares);

    std::expected<void, std::string> start(const platform::ChooserRequest& request) override;
    std::optional<platform::ChooserAnswer> poll() override;
    // The window draws this chooser, so nothing can wait for it: the answer given so far.
    platform::ChooserAnswer wait() override;
    bool answers_in_window() const override { return true; }

    bool aberto() const { return aberto_; }
    const platform::ChooserRequest& pedido() const { return pedido_; }
    const std::vector<Lugar>& lugares() const { return lugares_; }

    // The path field's text; after changing it, the list follows at the next `itens`.
    std::string texto;
    // The rows for the text as it is now, listed again only when the folder it names changed.
    const std::vector<Item>& itens();
    // The folder the list shows, and why it could not be listed.
    const std::filesystem::path& pasta() const { return pasta_; }
    const std::optional<std::string>& erro_da_pasta() const { return erro_da_pasta_; }
    // Why the last confirmation was refused; cleared when the text changes.
    std::optional<std::string> recusa;

    // A click: the row's path is typed, the list staying as it is, so that the choose button
    // takes that folder or file.
    void marcar(const Item& item);
    // A double click: a folder (or the one above) is entered, a file is chosen.
    void abrir(const Item& item);
    void ir_para(const std::filesystem::path& pasta);
    // Tab: the typed name made as long as the names that begin with it share, and a lone
    // folder entered. Whether the text changed.
    bool completar();
    // Enter and the choose button: the folder or file the text names becomes the answer, else
    // `recusa` tells why not; in a file chooser a folder named is entered instead.
    void confirmar();
    // Whether the text names a folder that can be made here: it does not exist and the folder
    // it would be made in does.
    bool pode_criar_pasta() const;
    // Why the folder the text names cannot be made, for the button's tooltip; none when it can.
    std::optional<std::string> por_que_nao_criar() const;
    void criar_pasta();
    void cancelar();

private:
    void responder(platform::ChooserAnswer resposta);
    void listar(const std::filesystem::path& pasta);

    std::function<std::vector<Lugar>()> dar_lugares_;
    std::vector<Lugar> lugares_;
    platform::ChooserRequest pedido_;
    bool aberto_ = false;
    std::optional<platform::ChooserAnswer> resposta_;

    // The folder listed, its rows, and the rows for the typed name, kept by that text.
    std::filesystem::path pasta_;
    std::optional<std::string> erro_da_pasta_;
    std::vector<Item> todos_;
    std::optional<std::string> filtrados_para_;
    std::vector<Item> filtrados_;
};

// The folder part and the name being typed of a path field's text: "/a/b/c" gives "/a/b/" and
// "c". A leading "~" stands for `casa`.
struct Partes {
    std::filesystem::path pasta;
    std::string nome;
};
Partes partes(std::string_view texto, const std::filesystem::path& casa);

// The path the text names, with "~" expanded and the final "/" dropped.
std::filesystem::path caminho_do_texto(std::string_view texto, const std::filesystem::path& casa);

// The user's folder: "HOME", else the root.
std::filesystem::path pasta_pessoal();

// The desktop's choosers, and this one when none of them starts.
std::unique_ptr<platform::Chooser> com_o_proprio(std::shared_ptr<Seletor> proprio);

}  // namespace seletor_proprio
