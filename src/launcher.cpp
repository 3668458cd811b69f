#include "launcher.h"

#include <sys/stat.h>

#include <system_error>

namespace launcher {

platform::Result<Metadados> DiscoReal::metadados(const std::filesystem::path& caminho) const {
    const auto info = platform::stat(caminho);
    if (!info) return std::unexpected(info.error());
    return Metadados{
        .e_pasta = info->is_dir(),
        .e_arquivo = info->type == platform::FileType::File,
        .somente_leitura = (info->permissions & S_IWUSR) == 0,
    };
}

platform::Status DiscoReal::pode_listar(const std::filesystem::path& caminho) const {
    return platform::can_list(caminho);
}

std::optional<std::filesystem::path> DiscoReal::diretorio_atual() const {
    std::error_code erro;
    auto atual = std::filesystem::current_path(erro);
    if (erro) return std::nullopt;
    return atual;
}

}  // namespace launcher
