// Launching Vellumark: how user-supplied paths are judged before anything is opened.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace launcher {
class Disco;
}

namespace launch {

// ---------------------------------------------------------------------------------------------
// Classification of user-supplied paths
//
// Every path the user gives (command line, launcher, last vault, known vaults, the terminal's
// folder) passes through `classificar` first. Refusals are finished Portuguese messages that
// callers show unchanged. The Windows rules are pure text logic, so they are the same on every
// platform; callers pass the rules of the platform they run on.
// ---------------------------------------------------------------------------------------------

struct Classificado {
    // Absolute and lexically normal. Under the Windows rules: backslashes only, a long form
    // reduced to its plain form.
    std::filesystem::path caminho;
    // Not an ordinary local path (a network path or a long-form one): callers do not probe it.
    bool especial = false;
    bool rede = false;  // a network path: server and share
};

// Never touches the disk except for the current folder, and only for a relative path.
std::expected<Classificado, std::string> classificar(const std::filesystem::path& caminho,
                                                     bool regras_windows,
                                                     const launcher::Disco& disco);

// The printable form of a text for messages: control and invisible formatting characters (and
// NUL) become "\u{XXXX}"; an invalid UTF-8 sequence becomes U+FFFD.
std::string visivel(std::string_view texto);

// The last component's extension is "md" or "markdown", in any ASCII letter case.
bool e_markdown(const std::filesystem::path& caminho);

// The message for a path whose reading failed; `caminho_visivel` has been through `visivel`.
std::string erro_de_leitura(const platform::OsError& erro, std::string_view caminho_visivel);

}  // namespace launch
