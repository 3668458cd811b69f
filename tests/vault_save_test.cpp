/*
 * Checks how text edited in a vault reaches the disk, and where it goes when the file has changed,
 * has vanished or cannot be written. The usual path is to put files, open the vault so it has a
 * state to compare with, edit with set_text, then disturb the disk or set a fault hook before
 * flushing. The returned message, the files and the document's dirty flag are then checked
 * together. A message from a flush does not mean the text is still pending: a conflict returns one
 * after the text went to a copy. Within a test a fault hook stays in force until it is replaced or
 * cleared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "vault_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class VaultSave : public VaultFixture {
protected:
    // Builds the expected name of a conflict copy. The first copy carries no number, so "Ideia"
    // and ".md" give "Ideia (conflito <stamp>).md", and number 2 gives "Ideia (conflito <stamp>)
    // 2.md". The extension is passed apart from the stem because the stamp and number go between
    // them.
    std::string copy_name(std::string_view stem, std::string_view extension, int number = 1) {
        std::string name = std::string(stem) + " (conflito " + std::string(fixed_stamp) + ")";
        if (number > 1) name += " " + std::to_string(number);
        return name + std::string(extension);
    }

    // Makes one kind of file operation fail with the given errno value for file names that contain
    // the given text. The match is on part of the last path component, so "conflito" catches
    // numbered copies too, and folder names play no part.
    void fail_for(platform::FsOp failing, std::string_view file, int code = EIO) {
        const std::string name(file);
        // Captured by value because the hook runs after this function has returned, when its
        // locals and parameters are gone.
        platform::set_fault_hook([=](platform::FsOp op, const fs::path& path) {
            const bool hit =
                op == failing && path.filename().string().find(name) != std::string::npos;
            return hit ? std::optional(platform::os_error(code)) : std::nullopt;
        });
    }
};

TEST_F(VaultSave, SetTextChangesTheTextAndTheCounters) {
    put("a.md", "um");
    vault::Vault vault = open();
    const std::uint64_t stamp = vault.stamp();
    const std::uint64_t version = vault.version();
    const std::uint64_t gen = vault.gen("a.md");

    ASSERT_FALSE(vault.set_text("a.md", "um\n[[B]] #tag"));
    const vault::Doc& doc = *vault.doc("a.md");
    EXPECT_TRUE(doc.dirty);
    EXPECT_EQ(doc.meta.links, (std::vector<vault::Link>{{"B", 1}}));
    EXPECT_TRUE(doc.meta.tags.contains("tag"));
    // The document records the vault stamp of its last real change. From a stamp of 10, this edit
    // brings both to 11; the repeat below takes the vault to 12 and leaves the document at 11.
    EXPECT_EQ(doc.stamp, stamp + 1);
    EXPECT_EQ(vault.stamp(), stamp + 1);
    EXPECT_EQ(vault.version(), version + 1);
    // An edit made through the vault leaves the generation alone, so an editor can keep using the
    // one it started from. A reload of different text from the disk is what raises it.
    EXPECT_EQ(vault.gen("a.md"), gen);
    EXPECT_TRUE(vault.has_pending());

    // The same text again: only the stamp moves.
    ASSERT_FALSE(vault.set_text("a.md", "um\n[[B]] #tag"));
    EXPECT_EQ(vault.stamp(), stamp + 2);
    EXPECT_EQ(vault.version(), version + 1);
    EXPECT_EQ(vault.doc("a.md")->stamp, stamp + 1);
}

TEST_F(VaultSave, SetTextRefusesWhatCannotBeEdited) {
    // The last byte opens a multi-byte UTF-8 sequence that never continues, so the file is not
    // valid UTF-8 and is listed without becoming editable.
    put("latin.md", "ol\xE1");
    vault::Vault vault = open();
    const std::uint64_t stamp = vault.stamp();
    EXPECT_EQ(vault.set_text("nada.md", "x"),
              "nada.md não está carregado no cofre e não pode ser editado.");
    EXPECT_EQ(vault.set_text("latin.md", "x"),
              "latin.md não é texto UTF-8 (ou é grande demais) e não pode ser editado.");
    // A refused edit still moves the vault stamp, one step for each of the two calls, though no
    // document changed.
    EXPECT_EQ(vault.stamp(), stamp + 2);
    EXPECT_FALSE(vault.doc("latin.md")->dirty);
    EXPECT_FALSE(vault.has_pending());
}

TEST_F(VaultSave, SavingWritesOverTheBytesLastRead) {
    put("a.md", "um");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.set_text("a.md", "um e dois"));
    const std::uint64_t stamp = vault.stamp();
    const std::uint64_t version = vault.version();
    const std::uint64_t gen = vault.gen("a.md");
    EXPECT_FALSE(vault.flush());
    EXPECT_EQ(read("a.md"), "um e dois");
    EXPECT_FALSE(vault.doc("a.md")->dirty);
    // The raw bytes must follow the save, since the next flush compares the disk with them; left
    // at "um", they would make the vault's own write look like a change from outside.
    EXPECT_EQ(vault.doc("a.md")->raw(), "um e dois");
    EXPECT_EQ(vault.entries().at("a.md").size, 9u);
    // The modified time in the table comes from the file as written, which lets the rescan below
    // see no difference.
    EXPECT_EQ(vault.entries().at("a.md").modified, platform::stat(dir / "a.md")->modified);
    EXPECT_EQ(vault.docs().size(), 1u);
    EXPECT_EQ(vault.entries().size(), 1u);
    // Nothing moved, and the next rescan has nothing to read.
    EXPECT_EQ(vault.stamp(), stamp);
    EXPECT_FALSE(vault.rescan());
    EXPECT_EQ(vault.stamp(), stamp);
    EXPECT_EQ(vault.version(), version);
    EXPECT_EQ(vault.gen("a.md"), gen);
}

// A save replaces the file, which may give it a new birth time: the table takes all of it at
// once, so the next rescan finds the table as it is and the window redraws nothing for it.
TEST_F(VaultSave, TheRescanAfterASaveFindsTheTableUpToDate) {
    put("a.md", "um");
    vault::Vault vault = open();
    // Two rounds, because the second save starts from the table left by the first one rather than
    // from the one built at opening.
    for (const char* text : {"um e dois", "três"}) {
        ASSERT_FALSE(vault.set_text("a.md", text));
        ASSERT_FALSE(vault.flush());
        EXPECT_EQ(vault.entries().at("a.md"), vault::entry_of(*platform::stat(dir / "a.md")));
        const std::uint64_t entries = vault.entries_version();
        EXPECT_FALSE(vault.rescan());
        EXPECT_EQ(vault.entries_version(), entries) << text;
    }
}

TEST_F(VaultSave, KeepsLineEndsAndByteOrderMark) {
    put("a.md", "\xEF\xBB\xBFum\r\ndois\r\n");
    vault::Vault vault = open();
    // The editor's text has plain line feeds and no byte order mark. Saving puts both back from
    // the file's own form, and the added third line gets CRLF as well.
    ASSERT_FALSE(vault.set_text("a.md", "um\ndois\ntrês\n"));
    ASSERT_FALSE(vault.flush_one("a.md"));
    EXPECT_EQ(read("a.md"), "\xEF\xBB\xBFum\r\ndois\r\ntrês\r\n");
}

TEST_F(VaultSave, AnExternalRewriteSendsTheTextToAConflictCopy) {
    put("Notas/Ideia.md", "original");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.set_text("Notas/Ideia.md", "meu texto"));
    const std::uint64_t gen = vault.gen("Notas/Ideia.md");
    const std::uint64_t stamp = vault.stamp();
    // Writing behind the vault's back, with no rescan, leaves it to the flush itself to notice
    // that the disk no longer holds what was last read.
    put("Notas/Ideia.md", "de outro programa");

    const std::string copy = "Notas/" + copy_name("Ideia", ".md");
    EXPECT_EQ(vault.flush(),
              "Conflito em Notas/Ideia.md: o arquivo foi alterado fora do "
              "Vellumark. O arquivo do disco foi mantido; seu texto foi salvo em \"" +
                  copy + "\".");
    EXPECT_EQ(read("Notas/Ideia.md"), "de outro programa");
    EXPECT_EQ(read(copy), "meu texto");
    const vault::Doc& doc = *vault.doc("Notas/Ideia.md");
    EXPECT_EQ(doc.text, "de outro programa");
    EXPECT_FALSE(doc.dirty);
    // The document now holds text from the disk, so its generation must rise; an editor still
    // based on the old one would otherwise overwrite the other program's text.
    EXPECT_GT(doc.gen, gen);
    EXPECT_GT(vault.stamp(), stamp);
    EXPECT_TRUE(vault.exists(copy));
    ASSERT_TRUE(vault.doc(copy));

    // A second conflict within the same second takes the next number.
    ASSERT_FALSE(vault.set_text("Notas/Ideia.md", "de novo"));
    put("Notas/Ideia.md", "outra vez de fora");
    EXPECT_THAT(*vault.flush(), HasSubstr(copy_name("Ideia", ".md", 2)));
    EXPECT_EQ(read("Notas/" + copy_name("Ideia", ".md", 2)), "de novo");
}

// A changed file is a conflict only if its content differs from the pending text. Here both say
// "igual", so the flush just clears the dirty flag and takes the new size, and the single entry
// shows that no copy was made.
TEST_F(VaultSave, TheSameTextWrittenElsewhereNeedsNoCopy) {
    put("a.md", "um");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.set_text("a.md", "igual"));
    put("a.md", "igual");
    EXPECT_FALSE(vault.flush());
    EXPECT_FALSE(vault.doc("a.md")->dirty);
    EXPECT_EQ(vault.entries().size(), 1u);
    EXPECT_EQ(vault.entries().at("a.md").size, 5u);
}

TEST_F(VaultSave, AVanishedFileWithUnsavedTextIsReported) {
    put("Pasta/Nota.md", "um");
    put("Solta.md", "dois");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.set_text("Pasta/Nota.md", "meu"));
    ASSERT_FALSE(vault.set_text("Solta.md", "meu também"));
    fs::remove_all(dir / "Pasta");
    fs::remove(dir / "Solta.md");

    // The folder went too: the copy goes to the root.
    EXPECT_EQ(vault.flush_one("Pasta/Nota.md"),
              "Pasta/Nota.md foi apagado ou movido fora do Vellumark e tinha texto não salvo. O "
              "texto foi salvo em \"" +
                  copy_name("Nota", ".md") + "\"; nenhum arquivo foi recriado no lugar antigo.");
    EXPECT_EQ(read(copy_name("Nota", ".md")), "meu");
    EXPECT_FALSE(on_disk("Pasta"));
    // With its text safe in the copy, the document of the vanished file is dropped, so nothing
    // stays pending under a path that no longer exists.
    EXPECT_FALSE(vault.doc("Pasta/Nota.md"));
    EXPECT_THAT(*vault.flush_one("Solta.md"), HasSubstr(copy_name("Solta", ".md")));
    EXPECT_FALSE(on_disk("Solta.md"));
    EXPECT_FALSE(vault.has_pending());
}

// The one-file form keeps its document on screen, so its file is written again where it was;
// but never over a file that appeared there meanwhile.
TEST_F(VaultSave, TheOneFileFormWritesItsVanishedFileAgain) {
    put("Nota.md", "um");
    auto opened = vault::Vault::open_arquivo(dir / "Nota.md", services());
    ASSERT_TRUE(opened);
    vault::Vault& vault = opened->first;
    ASSERT_FALSE(vault.set_text("Nota.md", "meu"));
    fs::remove(dir / "Nota.md");
    // The rescan is what tells the vault that its file is gone. The flush that follows can then
    // write it again as a new file, with no conflict message.
    ASSERT_TRUE(vault.rescan());
    ASSERT_TRUE(vault.arquivo_sumiu());
    EXPECT_EQ(vault.flush(), std::nullopt);
    EXPECT_EQ(read("Nota.md"), "meu");
    EXPECT_FALSE(vault.arquivo_sumiu());
    EXPECT_FALSE(vault.has_pending());

    // One that appears after the vault found the file gone meets the text as a changed file.
    ASSERT_FALSE(vault.set_text("Nota.md", "outro"));
    fs::remove(dir / "Nota.md");
    // The order matters: the vault must learn of the loss before the other program's file appears,
    // so that the flush finds a file where it expected none.
    ASSERT_TRUE(vault.rescan());
    put("Nota.md", "de fora");
    EXPECT_THAT(*vault.flush(), HasSubstr(copy_name("Nota", ".md")));
    EXPECT_EQ(read("Nota.md"), "de fora");
    EXPECT_EQ(read(copy_name("Nota", ".md")), "outro");
    EXPECT_EQ(vault.text("Nota.md"), "de fora") << "the document stays, as the disk has it";

    // And one that appears between the look at the disk and the write is never replaced.
    ASSERT_FALSE(vault.set_text("Nota.md", "terceiro"));
    fs::remove(dir / "Nota.md");
    const fs::path nota = dir / "Nota.md";
    // Plays the other program at the last moment: when the save is about to rename onto the note,
    // the hook creates the file and reports EEXIST. Other operations pass through, so the conflict
    // copy can still be written.
    platform::set_fault_hook([&](platform::FsOp op, const fs::path& at) {
        if (op != platform::FsOp::Rename || at != nota) return std::optional<platform::OsError>();
        std::ofstream(nota, std::ios::binary) << "chegou antes";
        return std::optional(platform::os_error(EEXIST));
    });
    EXPECT_THAT(*vault.flush(), HasSubstr("Conflito em Nota.md"));
    // The hook holds references to locals of this test and would write the file again at the next
    // rename onto it, so it is cleared as soon as the flush is done.
    platform::set_fault_hook({});
    EXPECT_EQ(read("Nota.md"), "chegou antes");
    EXPECT_EQ(vault.text("Nota.md"), "chegou antes");
    EXPECT_FALSE(vault.has_pending());
}

TEST_F(VaultSave, AFileGrownPastWhatTheNoteCouldHoldIsAConflict) {
    put("a.md", "um");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.set_text("a.md", "meu"));
    // One byte over the limit is enough to make the file too large to load as a document.
    const std::string huge(vault::MAX_DOC_BYTES + 1, 'x');
    put("a.md", huge);

    EXPECT_THAT(*vault.flush(), HasSubstr("Conflito em a.md: o arquivo foi alterado fora"));
    EXPECT_EQ(read(copy_name("a", ".md")), "meu");
    EXPECT_EQ(read("a.md"), huge);
    // No part of the large file became the document; the file is listed as too large.
    EXPECT_FALSE(vault.doc("a.md"));
    EXPECT_TRUE(vault.exists("a.md"));
    // The flush already recorded the large file in the table, so the rescan finds nothing new and
    // must not bring the document back.
    EXPECT_FALSE(vault.rescan());
    EXPECT_FALSE(vault.doc("a.md"));
}

// The size limit applies to loading a file, not to text already being edited. The second save is
// the harder one: the file on disk is itself over the limit by then, and it must still be
// recognised as the vault's own last write and not as a conflict.
TEST_F(VaultSave, ANoteEditedPastTheLimitStillSaves) {
    put("a.md", "um");
    vault::Vault vault = open();
    const std::string large(vault::MAX_DOC_BYTES + 10, 'y');
    ASSERT_FALSE(vault.set_text("a.md", large));
    ASSERT_FALSE(vault.flush());
    ASSERT_FALSE(vault.set_text("a.md", large + "z"));
    EXPECT_FALSE(vault.flush());
    EXPECT_EQ(read("a.md"), large + "z");
    // Listed as too large now, the document stays as it is.
    EXPECT_FALSE(vault.rescan());
    EXPECT_EQ(vault.text("a.md")->size(), large.size() + 1);
}

TEST_F(VaultSave, AStaleGenerationSendsTheTextToACopy) {
    put("a.md", "um");
    vault::Vault vault = open();
    // The generation at the start of editing is the editor's claim about which text it saw. The
    // rescan below loads other text and raises the generation, so this value becomes stale.
    const std::uint64_t base = vault.gen("a.md");
    put("a.md", "recarregado");
    ASSERT_TRUE(vault.rescan());
    ASSERT_GT(vault.gen("a.md"), base);
    const std::uint64_t stamp = vault.stamp();

    EXPECT_EQ(vault.set_text_based("a.md", "do editor", base),
              "Conflito em a.md: o arquivo mudou no disco desde que você começou a editar. O "
              "arquivo do disco foi mantido; seu texto foi salvo em \"" +
                  copy_name("a", ".md") + "\".");
    EXPECT_EQ(*vault.text("a.md"), "recarregado");
    // The stale text goes straight to the copy and never enters the document, which therefore has
    // nothing to save.
    EXPECT_FALSE(vault.doc("a.md")->dirty);
    EXPECT_EQ(read(copy_name("a", ".md")), "do editor");
    EXPECT_TRUE(vault.exists(copy_name("a", ".md")));
    EXPECT_EQ(vault.stamp(), stamp + 1);  // only the rescan's load of the copy

    // With the current generation the text is applied.
    EXPECT_FALSE(vault.set_text_based("a.md", "do editor", vault.gen("a.md")));
    EXPECT_TRUE(vault.doc("a.md")->dirty);
    EXPECT_EQ(vault.set_text_based("nada.md", "x", 7),
              "nada.md não está carregado no cofre e não pode ser editado.");
}

TEST_F(VaultSave, AStaleCopyKeepsTheNotesLineEnds) {
    put("a.md", "\xEF\xBB\xBFum\r\n");
    vault::Vault vault = open();
    // A base ahead of the current generation counts as a mismatch too, which forces a copy without
    // touching the file on disk.
    ASSERT_TRUE(vault.set_text_based("a.md", "x\ny", vault.gen("a.md") + 1));
    EXPECT_EQ(read(copy_name("a", ".md")), "\xEF\xBB\xBFx\r\ny");
}

TEST_F(VaultSave, AFlushReportsEveryFailureAndWritesTheRest) {
    put("a.md", "a");
    put("b.md", "b");
    put("c.md", "c");
    vault::Vault vault = open();
    for (const char* path : {"a.md", "b.md", "c.md"}) {
        ASSERT_FALSE(vault.set_text(path, std::string(path) + " novo"));
    }
    // Failing at the rename tests the last step of a save: the new content never takes the note's
    // place, so the old file must still be whole. The note b.md lies between the two failures to
    // show that the first one does not stop the loop.
    platform::set_fault_hook([](platform::FsOp op, const fs::path& path) {
        const bool hit = op == platform::FsOp::Rename &&
                         (path.filename() == "a.md" || path.filename() == "c.md");
        return hit ? std::optional(platform::os_error(ENOSPC)) : std::nullopt;
    });
    const std::string failure = platform::os_error(ENOSPC).message;
    const auto messages = vault.flush();
    ASSERT_TRUE(messages);
    EXPECT_THAT(*messages,
                HasSubstr("Não foi possível salvar a.md; o texto continua pendente: " + failure));
    EXPECT_THAT(*messages,
                HasSubstr("Não foi possível salvar c.md; o texto continua pendente: " + failure));
    // One line break for two messages: they are joined by it, with none at the end and no line for
    // b.md, which was saved.
    EXPECT_EQ(std::count(messages->begin(), messages->end(), '\n'), 1);
    EXPECT_EQ(read("b.md"), "b.md novo");
    EXPECT_EQ(read("a.md"), "a");
    EXPECT_TRUE(vault.doc("a.md")->dirty);
    EXPECT_TRUE(vault.doc("c.md")->dirty);
    EXPECT_FALSE(vault.doc("b.md")->dirty);

    platform::set_fault_hook({});
    EXPECT_FALSE(vault.flush());
    EXPECT_EQ(read("a.md"), "a.md novo");
}

TEST_F(VaultSave, AFailedReadBeforeSavingKeepsTheTextPending) {
    put("a.md", "a");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.set_text("a.md", "novo"));
    // The flush reads the file before replacing it, to find changes from outside. If it cannot
    // read, it cannot rule out a conflict, so it must write nothing and keep the text pending.
    fail_for(platform::FsOp::Open, "a.md", EACCES);
    EXPECT_EQ(vault.flush_one("a.md"),
              "Não foi possível ler a.md antes de salvar; o texto "
              "continua pendente: " +
                  platform::os_error(EACCES).message);
    EXPECT_TRUE(vault.doc("a.md")->dirty);
    EXPECT_EQ(read("a.md"), "a");
}

TEST_F(VaultSave, AFailedCopyKeepsTheDocumentAsItWas) {
    put("a.md", "um");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.set_text("a.md", "meu"));
    put("a.md", "de fora");

    // The copy must be secured before the document takes the disk's text. If it cannot even be
    // created, the vault holds the only version of "meu", so the document stays as it was and
    // dirty.
    fail_for(platform::FsOp::Create, "conflito", ENOSPC);
    EXPECT_EQ(vault.flush(),
              "Não foi possível criar a cópia de conflito de a.md; o texto "
              "continua pendente: " +
                  platform::os_error(ENOSPC).message);
    EXPECT_EQ(*vault.text("a.md"), "meu");
    EXPECT_TRUE(vault.doc("a.md")->dirty);

    // This time the copy is created but cannot be synced, which gives a different message. The
    // unfinished copy must also be removed, or a partial file would sit there looking like saved
    // text.
    fail_for(platform::FsOp::Sync, "conflito", EIO);
    EXPECT_EQ(vault.flush(),
              "Não foi possível gravar a cópia de conflito de a.md; o texto "
              "continua pendente: " +
                  platform::os_error(EIO).message);
    EXPECT_FALSE(on_disk(copy_name("a", ".md")));
    EXPECT_TRUE(vault.doc("a.md")->dirty);

    platform::set_fault_hook({});
    // The retry gets the name without a number, which shows that the failed attempts left no file
    // occupying it.
    EXPECT_THAT(*vault.flush(), HasSubstr(copy_name("a", ".md")));
    EXPECT_EQ(read(copy_name("a", ".md")), "meu");
}

TEST_F(VaultSave, ConflictCopiesStopAfterTheThousandthName) {
    put("Ideia.md", "x");
    put(copy_name("Ideia", ".md"), "");
    // The unnumbered name and 2 to 999 make 999 names in use. One is left, number 1000; after it
    // the search ends with EEXIST instead of going on without limit.
    for (int number = 2; number <= 999; ++number) put(copy_name("Ideia", ".md", number), "");
    vault::Vault vault = open();
    EXPECT_EQ(vault.write_copy("Ideia.md", "último"), copy_name("Ideia", ".md", 1000));
    EXPECT_EQ(vault.write_copy("Ideia.md", "demais").error(),
              "Não foi possível criar a cópia de conflito de Ideia.md; o texto continua "
              "pendente: " +
                  platform::os_error(EEXIST).message);
}

TEST_F(VaultSave, ConflictCopyNamesSplitAtTheLastDot) {
    put("LICENSE", "");
    put(".env", "");
    put("a.tar.GZ", "");
    vault::Vault vault = open();
    EXPECT_EQ(vault.write_copy("LICENSE", "x"), copy_name("LICENSE", ""));
    // A leading dot does not start an extension: ".env" is all stem, and the stamp goes after it.
    // In "a.tar.GZ" only ".GZ" counts as the extension, and its case is kept.
    EXPECT_EQ(vault.write_copy(".env", "x"), copy_name(".env", ""));
    EXPECT_EQ(vault.write_copy("a.tar.GZ", "x"), copy_name("a.tar", ".GZ"));
}

TEST_F(VaultSave, AConflictCopyOfAPrivateNoteStaysPrivate) {
    put("a.md", "x");
    // Readable and writable by the owner only, which is mode 0600. The copy holds the same private
    // text, so it must not be opened to other users by default permissions.
    fs::permissions(dir / "a.md", fs::perms::owner_read | fs::perms::owner_write);
    vault::Vault vault = open();
    auto copy = vault.write_copy("a.md", "y");
    ASSERT_TRUE(copy);
    EXPECT_EQ(platform::stat(dir / *copy)->permissions, 0600u);
}

TEST_F(VaultSave, FlushWhereSavesOnlyWhatItIsAsked) {
    put("a.md", "a");
    put("b.md", "b");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.set_text("a.md", "A"));
    ASSERT_FALSE(vault.set_text("b.md", "B"));
    EXPECT_FALSE(vault.flush_where([](std::string_view path) { return path == "b.md"; }));
    EXPECT_EQ(read("b.md"), "B");
    EXPECT_EQ(read("a.md"), "a");
    EXPECT_TRUE(vault.has_pending());
    // Asking to save a path the vault does not know is not an error and gives no message, unlike
    // set_text on such a path.
    EXPECT_FALSE(vault.flush_one("nada.md"));
}

// Every frame asks whether anything waits to be written, so the answer is counted, not walked
// for: it must agree with the documents after every kind of change.
TEST_F(VaultSave, ThePendingAnswerFollowsEveryChangeOfTheDocuments) {
    put("a.md", "a");
    put("b.md", "b");
    put("Pasta/c.md", "c");
    vault::Vault vault = open();
    // Walks the documents for a dirty one, as the slow but certain answer that has_pending must
    // match after each step below.
    const auto walked = [&vault] {
        return std::ranges::any_of(vault.docs(),
                                   [](const auto& item) { return item.second.dirty; });
    };
    const auto agrees = [&](std::string_view step) {
        EXPECT_EQ(vault.has_pending(), walked()) << step;
    };
    agrees("opened");
    ASSERT_FALSE(vault.set_text("a.md", "A"));
    // A second edit of a note that is already dirty must not count twice. With a.md and b.md
    // edited the count is 2; writing a.md leaves 1 and the conflict on b.md leaves 0, while a
    // double count would still report something pending.
    ASSERT_FALSE(vault.set_text("a.md", "AA"));
    ASSERT_FALSE(vault.set_text("b.md", "B"));
    agrees("two edited");
    EXPECT_FALSE(vault.flush_one("a.md"));
    agrees("one written");
    put("b.md", "de fora");
    (void)vault.flush();
    agrees("a conflict");
    EXPECT_FALSE(vault.has_pending());

    ASSERT_FALSE(vault.set_text("Pasta/c.md", "C"));
    ASSERT_FALSE(vault.set_text("a.md", "pendente"));
    // Moving the folder changes the path of a dirty document while a.md, outside it, is also
    // pending, so the count must survive the change of key.
    ASSERT_TRUE(vault.rename("Pasta", "Outra", false));
    agrees("moved while dirty");
    (void)vault.rescan();
    agrees("rescanned");
    // Removing the folder takes its document away as well. A count not adjusted for it would stay
    // above zero after the flush below has saved a.md.
    EXPECT_FALSE(vault.remove("Outra", vault::Exclusao::Permanente));
    agrees("removed after writing");
    EXPECT_FALSE(vault.flush());
    EXPECT_FALSE(vault.has_pending());

    ASSERT_FALSE(vault.set_text("a.md", "outra vez"));
    // The flush drops this document while it is dirty, without a normal save, so its share of the
    // count has to go with it.
    fs::remove(dir / "a.md");
    (void)vault.flush();
    agrees("vanished");
    EXPECT_FALSE(vault.has_pending());
}

}  // namespace
