/*
 * Converts notes between file bytes and the editor's text, and puts bytes on disk so that a target
 * name never shows a half-written file. Decoding strips the byte-order mark and turns CRLF into
 * LF, remembering both as flags that encoding takes back. Both writers follow one path: create a
 * randomly named temporary beside the target, fill and flush it, then rename it into place. They
 * differ in the last step, where one replaces the target and the other refuses to. A failure
 * before or at the rename removes the temporary and returns the first error.
 */
#include "docstore.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>

#include "platform/unicode.h"

namespace docstore {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr int TEMPORARY_ATTEMPTS = 16;
constexpr std::string_view TEMPORARY_END = ".vellumark-tmp";
// Enough hexadecimal digits for any 64-bit number, so the padded field always has the same width
// and can be found by counting back from the end.
constexpr std::size_t TEMPORARY_DIGITS = 16;
// What a temporary's name adds around the part it takes from the target's: "." before it, "."
// and the digits after it, then the end.
constexpr std::size_t TEMPORARY_ADDED = 1 + 1 + TEMPORARY_DIGITS + TEMPORARY_END.size();

// Only whole pairs change; a lone CR or LF is kept, so "a\r\nb\rc" becomes "a\nb\rc". The result
// is never longer than the input, so the reservation suffices.
std::string lf_for_crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pair = text.find("\r\n"); pair != std::string_view::npos;
         pair = text.find("\r\n")) {
        out.append(text.substr(0, pair)).push_back('\n');
        text.remove_prefix(pair + 2);
    }
    return out.append(text);
}

platform::OsError no_free_temporary_name() {
    platform::OsError error = platform::os_error(EEXIST);
    error.message = "não foi possível criar o temporário";
    return error;
}

struct Temporary {
    platform::File file;
    fs::path path;
};

// New files get 0666 less the umask, as any new file would; a replaced file's bits are applied
// only after creating the temporary 0600, so a private note is never readable by others.
platform::Result<Temporary> create_temporary(const fs::path& target,
                                             const platform::RandomSource& random, bool replacing) {
    const std::string name = platform::unicode::decode_lossy(target.filename().string());
    const mode_t mode = replacing ? 0600 : 0666;
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS; ++attempt) {
        // Staying in the target's folder keeps the later rename within one file system. Each
        // attempt draws a new number, so a taken name is not tried twice on purpose.
        fs::path path = target.parent_path() / temporary_name(name, random());
        auto file = platform::File::create_exclusive(path, mode);
        if (file) return Temporary{std::move(*file), std::move(path)};
        // Only a name collision is worth another try; an error such as a missing folder would just
        // repeat.
        if (file.error().kind != platform::ErrorKind::AlreadyExists) {
            return std::unexpected(file.error());
        }
    }
    return std::unexpected(no_free_temporary_name());
}

// The order matters: permissions are set while the file is still empty, and the bytes are flushed
// before the caller renames, so that the new name does not reach the disk ahead of its content.
// Closing is checked too, as it can report a late write error.
platform::Status fill(platform::File& file, std::string_view bytes,
                      const std::optional<mode_t>& permissions) {
    if (permissions) {
        if (auto set = file.set_permissions(*permissions); !set) return set;
    }
    if (auto written = file.write_all(bytes); !written) return written;
    if (auto synced = file.sync(); !synced) return synced;
    return file.close();
}

}  // namespace

Decodificado decodificar(std::string_view bytes) {
    Decodificado decoded;
    if (bytes.starts_with(BYTE_ORDER_MARK)) {
        decoded.bom = true;
        bytes.remove_prefix(BYTE_ORDER_MARK.size());
    }
    // Checked after the mark is removed. When this is false the text is a lossy reading, and
    // encoding it again does not give back the original bytes.
    decoded.utf8_ok = platform::unicode::is_valid_utf8(bytes);
    std::string text =
        decoded.utf8_ok ? std::string(bytes) : platform::unicode::decode_lossy(bytes);
    // One pair is enough to set the flag: "a\r\nb\nc" gives "a\nb\nc" with crlf true, and encoding
    // that writes CRLF at both breaks.
    decoded.crlf = text.find("\r\n") != std::string::npos;
    decoded.text = decoded.crlf ? lf_for_crlf(text) : std::move(text);
    return decoded;
}

// Expects text with LF endings, as decoding leaves it: with crlf set, every LF gains a CR, so a
// CRLF already in the text would come out as CR CR LF.
std::string codificar(std::string_view text, bool crlf, bool bom) {
    std::string bytes;
    bytes.reserve(text.size() + (bom ? BYTE_ORDER_MARK.size() : 0));
    if (bom) bytes.append(BYTE_ORDER_MARK);
    if (!crlf) return bytes.append(text);
    for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
        bytes.append(text.substr(0, lf)).append("\r\n");
        text.remove_prefix(lf + 1);
    }
    return bytes.append(text);
}

// For "nota.md" and 255 the result is ".nota.md.00000000000000ff.vellumark-tmp". A long target
// name is shortened so that the whole still fits the limit for one file name.
std::string temporary_name(std::string_view target_name, std::uint64_t number) {
    // The random digits keep temporaries apart, also those of names alike in what is kept.
    const std::string_view kept =
        platform::unicode::prefix_within(target_name, platform::MAX_NAME_BYTES - TEMPORARY_ADDED);
    return fmt::format(".{}.{:016x}{}", kept, number, TEMPORARY_END);
}

bool is_temporary_name(std::string_view name) {
    // The fixed parts take 32 bytes, so at least 33 are required: one byte of target name must
    // remain. This also keeps the subtractions below from wrapping around.
    if (name.size() <= TEMPORARY_ADDED || !name.starts_with('.') ||
        !name.ends_with(TEMPORARY_END)) {
        return false;
    }
    const std::string_view tail = name.substr(0, name.size() - TEMPORARY_END.size());
    const std::string_view digits = tail.substr(tail.size() - TEMPORARY_DIGITS);
    // Uppercase digits are refused because the names are formatted in lowercase only.
    const bool lower_hex = std::ranges::all_of(
        digits, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    return lower_hex && tail[tail.size() - TEMPORARY_DIGITS - 1] == '.';
}

platform::Status atomic_write(const fs::path& target, std::string_view bytes,
                              const platform::RandomSource& random) {
    std::optional<mode_t> permissions;
    // Only a plain file passes its permission bits on. A missing target, or a link, leaves them
    // unset, and the temporary is then created as a new file.
    if (auto existing = platform::lstat(target);
        existing && existing->type == platform::FileType::File) {
        permissions = existing->permissions;
    }
    auto temporary = create_temporary(target, random, permissions.has_value());
    if (!temporary) return std::unexpected(temporary.error());

    if (auto filled = fill(temporary->file, bytes, permissions); !filled) {
        (void)temporary->file.close();
        (void)platform::remove_file(temporary->path);
        return filled;
    }
    // Until this step the target keeps its old content; a failed rename leaves it so.
    if (auto renamed = platform::rename_over(temporary->path, target); !renamed) {
        (void)platform::remove_file(temporary->path);
        return renamed;
    }
    // The target already holds the new bytes; a folder that cannot be flushed only leaves the
    // rename less certain to survive a power cut, which is no reason to report the write failed.
    (void)platform::sync_dir(target.parent_path());
    return {};
}

platform::Status write_new(const fs::path& target, std::string_view bytes,
                           const platform::RandomSource& random) {
    auto temporary = create_temporary(target, random, false);
    if (!temporary) return std::unexpected(temporary.error());
    if (auto filled = fill(temporary->file, bytes, std::nullopt); !filled) {
        (void)temporary->file.close();
        (void)platform::remove_file(temporary->path);
        return filled;
    }
    // Whether the target exists is decided here, in the same step that gives the file its name, so
    // no earlier check is needed. A taken name comes back as an error.
    if (auto renamed = platform::rename_noreplace(temporary->path, target); !renamed) {
        (void)platform::remove_file(temporary->path);
        return renamed;
    }
    (void)platform::sync_dir(target.parent_path());
    return {};
}

}  // namespace docstore
