// The folder-colour dialog "Cor personalizada" and the colour menu a screenshot scenario holds
// open.
#pragma once

#include <optional>
#include <string>

#include "folder_colors.h"

namespace app {

// The custom folder-colour dialog "Cor personalizada".
struct CorPastaDialogo {
    std::string pasta;
    std::string text;  // the hexadecimal code being edited
    std::optional<std::string> erro;
    bool focus = true;       // one-shot
    folder_colors::Cor cor;  // previewed
};

struct FolderColourPanel {
    std::optional<CorPastaDialogo> cor_dialogo;
    std::optional<std::string> cor_menu_aberto;  // held open by a screenshot scenario
};

}  // namespace app
