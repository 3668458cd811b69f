/*
 * Checks that a system error becomes a short Portuguese reason picked by its kind, fit to stand in
 * brackets inside the longer messages of the store.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "armazenamento.h"

namespace {

using platform::ErrorKind;
using platform::OsError;

TEST(ArmazenamentoMotivo, ShortReasonByKindOfError) {
    struct Case {
        OsError erro;
        const char* motivo;
    };
    // ENOSPC and EIO both carry the kind Other, so they share one general reason.
    const Case cases[] = {
        {{ErrorKind::NotFound, ENOENT, "No such file or directory"},
         "arquivo ou pasta não encontrado"},
        {{ErrorKind::Permission, EACCES, "Permission denied"}, "sem permissão"},
        {{ErrorKind::AlreadyExists, EEXIST, "File exists"}, "nome já existe"},
        {{ErrorKind::Other, ENOSPC, "No space left on device"}, "erro de leitura ou gravação"},
        {{ErrorKind::Other, EIO, "Input/output error"}, "erro de leitura ou gravação"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(armazenamento::motivo(c.erro), c.motivo) << c.erro.message;
    }
}

}  // namespace
