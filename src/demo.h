// The sample vault: nine small notes and files that show the program's features on first use.
// Written into a folder without ever replacing what is there, so running it again only
// restores files that are missing.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "config.h"
#include "platform/fs.h"

namespace demo {

struct Arquivo {
    std::string_view caminho;  // vault path
    std::string_view conteudo;
};

// The nine files, in the order they are written.
std::span<const Arquivo> arquivos();

// Writes every file that does not exist yet under `pasta`, creating folders as needed. Stops at
// the first failure with the system's error; the files before it stay written.
platform::Status create(const std::filesystem::path& pasta);

// Where the starter screen puts the sample vault: "Documents/Vellumark Exemplo" under the home
// folder ("USERPROFILE", else "HOME", else the temporary folder).
std::filesystem::path pasta_padrao(
    const config::Ambiente& ambiente = config::ambiente_do_processo());

}  // namespace demo
