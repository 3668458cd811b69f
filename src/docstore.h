// The lowest file layer: turns a text file's bytes into the text the program edits and back,
// keeping what the text does not carry (a UTF-8 byte-order mark, CRLF line ends), and replaces
// files atomically so that no reader ever sees a half-written one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/fs.h"

namespace docstore {

struct Decodificado {
    std::string text;     // UTF-8, LF where the file had CR LF, without the byte-order mark
    bool crlf = false;    // the file held at least one CR LF pair
    bool bom = false;     // the file began with EF BB BF
    bool utf8_ok = true;  // the bytes after the mark were valid UTF-8 (else U+FFFD replaced)
};

Decodificado decodificar(std::string_view bytes);
// With `crlf` every LF becomes CR LF; with `bom` the mark is put in front.
std::string codificar(std::string_view text, bool crlf, bool bom);

// The hidden name of the temporary file an atomic write of `target_name` goes through:
// ".{name}.{16 hex digits}.vellumark-tmp", the name cut short (never inside a character) when
// the whole would pass the longest name a file may have.
std::string temporary_name(std::string_view target_name, std::uint64_t number);
// The name has exactly that form, as this program and no other writes it.
bool is_temporary_name(std::string_view name);

// Replaces `target` (an absolute file path) with exactly `bytes`, through a temporary file in
// the same folder, flushed to disk and renamed over the target. On failure the target is
// untouched and no temporary is left behind. A replaced file keeps its permission bits; a new
// one gets the usual bits of a new file.
platform::Status atomic_write(const std::filesystem::path& target, std::string_view bytes,
                              const platform::RandomSource& random = platform::system_random());
// The same through a temporary, but the rename never replaces anything: a file that appeared at
// `target` meanwhile stays as it is and the write fails as already existing.
platform::Status write_new(const std::filesystem::path& target, std::string_view bytes,
                           const platform::RandomSource& random = platform::system_random());

}  // namespace docstore
