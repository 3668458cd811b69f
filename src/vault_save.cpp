// The save path of the open vault: edited text held as pending, written back over the file only
// when the disk still holds what the vault last read, a conflict copy beside it otherwise, and
// the one-file form's vanished file written again where it stood.
#include "vault.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "docstore.h"
#include "platform/text_change.h"
#include "vault_internal.h"
#include "vault_root.h"

// Index
// [SECTION] Editing: the text a note holds until it is saved
// [SECTION] Saving: the pending texts written back, or their conflict copies
// [SECTION] Conflict copies

namespace vault {

namespace fs = std::filesystem;

namespace {

constexpr int LAST_CONFLICT_NUMBER = 1000;

Outcome edit_refusal(const Doc* doc, std::string_view path) {
    if (!doc) return fmt::format("{} não está carregado no cofre e não pode ser editado.", path);
    if (doc->not_utf8) {
        return fmt::format("{} não é texto UTF-8 (ou é grande demais) e não pode ser editado.",
                           path);
    }
    return std::nullopt;
}

Outcome join_messages(const std::vector<std::string>& messages) {
    if (messages.empty()) return std::nullopt;
    std::string joined = messages.front();
    for (std::size_t i = 1; i < messages.size(); ++i) {
        joined += '\n';
        joined += messages[i];
    }
    return joined;
}

}  // namespace

// [SECTION] Editing: the text a note holds until it is saved

Outcome Vault::set_text(std::string_view path, std::string text) {
    ++stamp_;
    const auto found = docs_.find(path);
    Doc* doc = found == docs_.end() ? nullptr : &found->second;
    if (auto refused = edit_refusal(doc, path)) return refused;
    const std::optional<platform::TextChange> change = platform::change_between(doc->text, text);
    if (!change) return std::nullopt;
    change_text(path, *doc, *change, [&](std::string& now) { now = std::move(text); });
    return std::nullopt;
}

Outcome Vault::set_text(std::string_view path, const Splice& splice) {
    ++stamp_;
    const auto found = docs_.find(path);
    Doc* doc = found == docs_.end() ? nullptr : &found->second;
    if (auto refused = edit_refusal(doc, path)) return refused;
    if (splice.stamp != doc->stamp || splice.start > doc->text.size() ||
        splice.removed > doc->text.size() - splice.start) {
        return fmt::format(
            "{} mudou desde que a edição começou; a edição não foi aplicada ao cofre.", path);
    }
    if (std::string_view(doc->text).substr(splice.start, splice.removed) == splice.inserted) {
        return std::nullopt;
    }
    const platform::TextChange change{
        .start = splice.start, .removed = splice.removed, .inserted = splice.inserted.size()};
    change_text(path, *doc, change, [&](std::string& now) {
        now.replace(splice.start, splice.removed, splice.inserted);
    });
    return std::nullopt;
}

// An edit is analysed by the lines it touches once the document keeps what that needs; the
// first edit analyses the whole text to make it.
template <class Apply>
void Vault::change_text(std::string_view path, Doc& doc, platform::TextChange change,
                        Apply&& apply) {
    std::optional<LineEdit> edit;
    if (doc.lines && doc.lines.use_count() == 1) edit = prepare_edit(doc.text, *doc.lines, change);
    // The text stood for the file's bytes; from now on they are kept apart.
    if (!doc.raw_apart) doc.raw_apart = doc.text;
    apply(doc.text);
    std::optional<std::size_t> analysed;
    if (edit) analysed = finish_edit(doc.text, *edit, doc.meta, *doc.lines);
    if (!analysed) {
        doc.lines = std::make_shared<LineAnalysis>();
        doc.meta = analyse_keeping(doc.text, *doc.lines);
    }
    lines_analysed_ += analysed.value_or(0);
    change.before = doc.stamp;
    change.after = stamp_;
    doc.change = change;
    set_dirty(doc, true);
    doc.stamp = stamp_;
    ++version_;
    text_changed(path);
    journal_.record(Change::Kind::Text, path, change);
}

Outcome Vault::set_text_based(std::string_view path, std::string text, std::uint64_t base_gen) {
    if (gen(path) == base_gen) return set_text(path, std::move(text));
    const Doc* current = doc(path);
    if (auto refused = edit_refusal(current, path)) return refused;
    const std::string bytes = docstore::codificar(text, current->crlf, current->bom);
    auto copy = write_copy(path, bytes);
    if (!copy) return copy.error();
    const std::string key(path);  // the rescan may drop the key it views into
    (void)rescan();
    return fmt::format(
        "Conflito em {}: o arquivo mudou no disco desde que você começou a editar. O arquivo do "
        "disco foi mantido; seu texto foi salvo em \"{}\".",
        key, *copy);
}

// [SECTION] Saving: the pending texts written back, or their conflict copies

Outcome Vault::flush() {
    return flush_where([](std::string_view) { return true; });
}

Outcome Vault::flush_where(const std::function<bool(std::string_view)>& which) {
    std::vector<std::string> pending;
    for (const auto& [path, doc] : docs_) {
        if (doc.dirty && which(path)) pending.push_back(path);
    }
    std::vector<std::string> messages;
    for (const std::string& path : pending) {
        if (auto message = flush_one(path)) messages.push_back(std::move(*message));
    }
    return join_messages(messages);
}

Outcome Vault::flush_one(std::string_view path) {
    const auto found = docs_.find(path);
    if (found == docs_.end() || !found->second.dirty) return std::nullopt;
    const std::string key = found->first;  // `path` may view into a document about to go
    const Doc& doc = found->second;
    std::string bytes = docstore::codificar(doc.text, doc.crlf, doc.bom);
    const auto pending = [&key](std::string_view reason) {
        return fmt::format("Não foi possível salvar {}; o texto continua pendente: {}", key,
                           reason);
    };
    if (key.empty()) return pending(EMPTY_PATH_MESSAGE);
    auto absolute = abs(key);
    if (!absolute) return pending(absolute.error());

    // The disk is read no further than anything this note could rightly hold; a larger file
    // was rewritten by someone else and is never taken in part.
    const std::size_t limit =
        std::max({static_cast<std::size_t>(MAX_DOC_BYTES), doc.raw().size(), bytes.size()});
    const auto unreadable = [&key](const platform::OsError& error) {
        return fmt::format("Não foi possível ler {} antes de salvar; o texto continua pendente: {}",
                           key, error.message);
    };
    auto disk = platform::read_bounded(*absolute, limit);
    if (!disk && disk.error().kind != platform::ErrorKind::NotFound)
        return unreadable(disk.error());
    // The one-file form writes its vanished file again where it stood, since its window keeps
    // the text on screen; a file that appeared there meanwhile is never replaced but met as any
    // file changed on disk.
    if (!disk && single_file_ == key) {
        auto written = docstore::write_new(*absolute, bytes, services_.random);
        if (written) {
            mark_saved(key, std::move(bytes), *absolute);
            (void)rescan();
            return std::nullopt;
        }
        if (written.error().kind != platform::ErrorKind::AlreadyExists) {
            return pending(written.error().message);
        }
        disk = platform::read_bounded(*absolute, limit);
        if (!disk) return unreadable(disk.error());
    }
    const bool vanished = !disk;
    const bool too_large = disk && disk->size() > limit;
    if (disk && !too_large) {
        if (*disk == bytes) {
            mark_saved(key, std::move(bytes), *absolute);
            return std::nullopt;
        }
        if (*disk == doc.raw()) {
            auto written = docstore::atomic_write(*absolute, bytes, services_.random);
            if (!written) return pending(written.error().message);
            mark_saved(key, std::move(bytes), *absolute);
            return std::nullopt;
        }
    }

    auto copy = write_copy(key, bytes);
    if (!copy) return copy.error();
    ++stamp_;
    if (vanished || too_large) {
        drop_doc(found);
    } else {
        install(key, parse_doc(*disk, stamp_));
    }
    (void)rescan();
    if (vanished) {
        return fmt::format(
            "{} foi apagado ou movido fora do Vellumark e tinha texto não salvo. O texto foi salvo "
            "em \"{}\"; nenhum arquivo foi recriado no lugar antigo.",
            key, *copy);
    }
    return fmt::format(
        "Conflito em {}: o arquivo foi alterado fora do Vellumark. O arquivo do disco foi "
        "mantido; seu texto foi salvo em \"{}\".",
        key, *copy);
}

void Vault::mark_saved(std::string_view path, std::string bytes, const fs::path& absolute) {
    const auto found = docs_.find(path);
    if (found == docs_.end()) return;
    Doc& doc = found->second;
    set_dirty(doc, false);
    if (bytes == doc.text) {
        doc.raw_apart.reset();
    } else {
        doc.raw_apart = std::move(bytes);
    }
    // The entry follows the file, so the next rescan does not read it again.
    const auto entry = entries_.find(path);
    auto info = platform::stat(absolute);
    // The whole of it: a save that replaced the file gave it a new birth time as well.
    if (info && entry != entries_.end()) {
        const Entry saved = entry_of(*info);
        if (!(entry->second == saved)) entries_changed();
        entry->second = saved;
    }
}

bool Vault::has_pending() const {
    return dirty_docs_ > 0;
}

// [SECTION] Conflict copies

std::string Vault::conflict_folder(std::string_view path) const {
    const std::string folder(parent(path));
    if (folder.empty()) return folder;
    auto absolute = rel_to_path(folder);
    if (!absolute) return {};
    auto info = platform::stat(*absolute);
    if (!info || !info->is_dir() || !inside_root(root_canon_, *absolute)) return {};
    return folder;
}

std::expected<std::string, std::string> Vault::write_copy(std::string_view path,
                                                          std::string_view bytes) {
    const auto not_created = [path](std::string_view reason) {
        return std::unexpected(fmt::format(
            "Não foi possível criar a cópia de conflito de {}; o texto continua pendente: {}", path,
            reason));
    };
    const std::string folder = conflict_folder(path);
    const std::string time = platform::format_local_time(services_.clock(), "%Y-%m-%d %H%M%S");

    // A private note's copy stays private: it takes the note's permission bits when it can.
    mode_t mode = 0666;
    if (auto original = rel_to_path(path)) {
        if (auto info = platform::lstat(*original);
            info && info->type == platform::FileType::File) {
            mode = info->permissions;
        }
    }
    for (int number = 1; number <= LAST_CONFLICT_NUMBER; ++number) {
        std::string copy = join(folder, conflict_copy_name(file_name(path), time, number));
        auto absolute = abs(copy);
        if (!absolute) return not_created(absolute.error());
        auto file = platform::File::create_exclusive(*absolute, mode);
        if (!file) {
            if (file.error().kind == platform::ErrorKind::AlreadyExists) continue;
            return not_created(file.error().message);
        }
        platform::Status written = file->write_all(bytes);
        if (written) written = file->sync();
        if (written) written = file->close();
        if (!written) {
            (void)file->close();
            (void)platform::remove_file(*absolute);
            return std::unexpected(fmt::format(
                "Não foi possível gravar a cópia de conflito de {}; o texto continua pendente: {}",
                path, written.error().message));
        }
        return copy;
    }
    return not_created(platform::os_error(EEXIST).message);
}

std::expected<std::string, std::string> Vault::pending_to_copy(std::string_view path) {
    const auto found = docs_.find(path);
    if (found == docs_.end() || !found->second.dirty) {
        return std::unexpected(fmt::format("{} não tem texto pendente para salvar.", path));
    }
    const std::string key = found->first;  // `path` may view into the document about to go
    const Doc& doc = found->second;
    auto copy = write_copy(key, docstore::codificar(doc.text, doc.crlf, doc.bom));
    if (!copy) return copy;
    ++stamp_;
    drop_doc(found);
    (void)rescan();
    return copy;
}

}  // namespace vault
