// The machinery shared by the small per-vault JSON stores kept in the vault's ".vellumark"
// folder (favourites, folder colours): descriptors, the classified read, preserved copies and the
// short reasons that the stores' messages, and the workspace file's, give for a failed operation.
#pragma once

#include <string>

#include "platform/fs.h"

namespace armazenamento {

// The short reason put in parentheses in the stores' messages, by the kind of the system error.
std::string motivo(const platform::OsError& erro);

}  // namespace armazenamento
