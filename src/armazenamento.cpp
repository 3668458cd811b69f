#include "armazenamento.h"

namespace armazenamento {

std::string motivo(const platform::OsError& erro) {
    switch (erro.kind) {
        case platform::ErrorKind::NotFound:
            return "arquivo ou pasta não encontrado";
        case platform::ErrorKind::Permission:
            return "sem permissão";
        case platform::ErrorKind::AlreadyExists:
            return "nome já existe";
        case platform::ErrorKind::Other:
            break;
    }
    return "erro de leitura ou gravação";
}

}  // namespace armazenamento
