// The launcher: the small window that confirms a folder before it opens as a vault.
// Its file-system questions go through `Disco`, so that the checks and the classification of
// user-supplied paths can be tested with a scripted disk.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/fs.h"

namespace launcher {

struct Metadados {
    bool e_pasta = false;
    bool e_arquivo = false;
    bool somente_leitura = false;
};

// The file-system probe. Implementations answer from the real disk or from a script.
class Disco {
  public:
    virtual ~Disco() = default;
    virtual platform::Result<Metadados> metadados(const std::filesystem::path& caminho) const = 0;
    // Success when the folder can be opened for listing.
    virtual platform::Status pode_listar(const std::filesystem::path& caminho) const = 0;
    virtual std::optional<std::filesystem::path> diretorio_atual() const = 0;
};

// Answers from the real file system; holds no state.
class DiscoReal final : public Disco {
  public:
    // Links are followed. Only a regular file counts as a file: a pipe, socket or device is
    // neither a file nor a folder, so nothing later blocks opening it. A file is read-only
    // when its owner may not write it, the file's own mark whoever asks.
    platform::Result<Metadados> metadados(const std::filesystem::path& caminho) const override;
    platform::Status pode_listar(const std::filesystem::path& caminho) const override;
    std::optional<std::filesystem::path> diretorio_atual() const override;
};

}  // namespace launcher
