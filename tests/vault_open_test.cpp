/*
 * Opens vaults over real temporary folders and checks what is listed, what is loaded and how a
 * rescan moves the counters. Opening first walks the folders into a table of entries and then
 * loads the text documents in that table's order; a rescan compares the disk with the table and
 * reloads what changed, sparing unsaved edits. A stamp is handed out per file considered, a
 * generation per new document, and the version moves when the table changes. Fault hooks run just
 * before a file operation and can make it fail or alter the disk at that moment. The last part
 * covers the form that opens a single file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <utility>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "vault_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps the map's own order, which the tests below rely on. It is byte order, so "Target" comes
// before "foto.png".
std::vector<std::string> keys(const vault::EntryMap& entries) {
    std::vector<std::string> out;
    for (const auto& [path, entry] : entries) out.push_back(path);
    return out;
}

using VaultOpen = VaultFixture;

TEST_F(VaultOpen, ListsVisibleItemsAndLoadsTextDocuments) {
    put("Nota.md", "# Título\n[[Outra]]\n");
    put("Pasta/Sub/Fundo.txt", "texto");
    put("Pasta/quadro.canvas", "{}");
    put("Pasta/tabela.base", "x");
    put("foto.png", "png");
    put(".hidden.md", "oculto");
    put(".git/config", "x");
    // The folders "node_modules" and "target" get an entry but are not walked. The names are
    // matched exactly, which is why "Target" on the next lines is entered like any other folder.
    put("node_modules/pacote/index.md", "x");
    put("target/saida.md", "x");
    put("Target/entrado.md", "x");
    put("longe/fora.md", "x");
    fs::create_symlink(dir / "longe", dir / "atalho");
    fs::create_symlink(dir / "Nota.md", dir / "link.md");

    vault::Vault vault = open();
    EXPECT_THAT(
        keys(vault.entries()),
        ElementsAre("Nota.md", "Pasta", "Pasta/Sub", "Pasta/Sub/Fundo.txt", "Pasta/quadro.canvas",
                    "Pasta/tabela.base", "Target", "Target/entrado.md", "foto.png", "longe",
                    "longe/fora.md", "node_modules", "target"));
    EXPECT_TRUE(vault.is_dir("node_modules"));
    // The empty path stands for the root: it is a folder, yet it has no entry of its own, so
    // exists("") is false.
    EXPECT_TRUE(vault.is_dir(""));
    EXPECT_FALSE(vault.exists(""));
    EXPECT_FALSE(vault.is_dir("Nota.md"));
    // The size is in bytes on disk: "# Título" takes 9 because "í" has two, "[[Outra]]" takes 9,
    // and the two line breaks make 20.
    EXPECT_EQ(vault.entries().at("Nota.md").size, 20u);
    EXPECT_EQ(vault.entries().at("Pasta").size, 0u);

    // The six are the visible .md, .txt, .canvas and .base files. The picture is listed without a
    // document, and markdown_files narrows the list further to the notes.
    EXPECT_EQ(vault.docs().size(), 6u);
    EXPECT_FALSE(vault.doc("foto.png"));
    const vault::Doc* note = vault.doc("Nota.md");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->raw(), "# Título\n[[Outra]]\n");
    EXPECT_EQ(note->meta.links, (std::vector<vault::Link>{{"Outra", 1}}));
    EXPECT_EQ(vault.markdown_files(),
              (std::vector<std::string>{"Nota.md", "Target/entrado.md", "longe/fora.md"}));
    EXPECT_EQ(vault.version(), 1u);
}

// Only other programs make such names; they are listed, never loaded, and still take a stamp.
TEST_F(VaultOpen, NamesThePathRulesRefuseAreListedButNotLoaded) {
    put("aux.md", "reservado");
    put("a:b.md", "dois-pontos");
    put("Pasta/nul.txt", "reservado");
    put("ok.md", "carregada");
    vault::Vault vault = open();
    EXPECT_THAT(keys(vault.entries()),
                ElementsAre("Pasta", "Pasta/nul.txt", "a:b.md", "aux.md", "ok.md"));
    EXPECT_THAT(vault.docs(), ::testing::SizeIs(1));
    // Stamps follow the table's order and skip folders: "Pasta/nul.txt" takes 1, "a:b.md" 2,
    // "aux.md" 3 and "ok.md" 4, although the first three are not loaded.
    EXPECT_EQ(vault.doc("ok.md")->stamp, 4u);
    EXPECT_EQ(vault.stamp(), 4u);
}

TEST_F(VaultOpen, ItemsOfOtherKindsAreNotListed) {
    put("a.md", "x");
    // A named pipe carries a note's extension but is neither a regular file nor a folder. Opening
    // one to read would wait for a writer, so the kind has to be judged before the name.
    ASSERT_EQ(::mkfifo((dir / "fila.md").c_str(), 0600), 0);
    vault::Vault vault = open();
    EXPECT_THAT(keys(vault.entries()), ElementsAre("a.md"));
}

TEST_F(VaultOpen, LoadsNotesUpToFourMebibytesExactly) {
    // The limit itself is still allowed; one byte more leaves the entry in the table without a
    // document.
    put("exato.md", std::string(vault::MAX_DOC_BYTES, 'a'));
    put("grande.md", std::string(vault::MAX_DOC_BYTES + 1, 'a'));
    vault::Vault vault = open();
    EXPECT_TRUE(vault.exists("grande.md"));
    EXPECT_FALSE(vault.doc("grande.md"));
    ASSERT_TRUE(vault.doc("exato.md"));
    EXPECT_EQ(vault.doc("exato.md")->text.size(), vault::MAX_DOC_BYTES);
}

TEST_F(VaultOpen, AFileThatGrewPastTheLimitSinceTheListingIsNotLoaded) {
    put("cresce.md", "pouco");
    // The listing saw a small file; by the time it is read it has grown past the limit.
    platform::set_fault_hook([&](platform::FsOp op, const fs::path& path) {
        // The hook is called before the file is opened, so this write lands between the listing
        // and the read. It goes through a standard stream, not the platform layer, and therefore
        // does not call the hook again.
        if (op == platform::FsOp::Open && path.filename() == "cresce.md") {
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                << std::string(vault::MAX_DOC_BYTES + 1, 'b');
        }
        // An empty optional lets the operation go ahead; a hook that returns an error makes it
        // fail with that error.
        return std::optional<platform::OsError>();
    });
    vault::Vault vault = open();
    EXPECT_TRUE(vault.exists("cresce.md"));
    EXPECT_FALSE(vault.doc("cresce.md"));
}

// Each hook swaps an item for a link out of the vault once, after the walk judged it: a
// folder about to be listed, a folder above one about to be listed, a file about to be read.
TEST_F(VaultOpen, ItemsSwappedForLinksOutOfTheVaultAfterTheListingAreNotLoaded) {
    TempDir outside;
    std::ofstream(outside / "segredo.md") << "fora";
    fs::create_directories(outside / "B");
    std::ofstream(outside / "B/segredo.md") << "fora";
    put("Pasta/a.md", "a");
    put("A/B/b.md", "b");
    put("nota.md", "nota");
    put("outra.md", "outra");
    std::set<std::string> swapped;
    // The real item is moved aside under a hidden name and a link takes its place. The set of
    // names makes a second call for the same item do nothing; otherwise the link itself would be
    // renamed and replaced.
    const auto swap_once = [&](const fs::path& path, const fs::path& target, bool folder) {
        if (!swapped.insert(path.filename().string()).second) return;
        fs::rename(path, path.parent_path() / ("." + path.filename().string()));
        folder ? fs::create_directory_symlink(target, path) : fs::create_symlink(target, path);
    };
    platform::set_fault_hook([&](platform::FsOp op, const fs::path& path) {
        if (op == platform::FsOp::List && path.filename() == "Pasta") {
            swap_once(path, outside.path(), true);
        }
        // Here the folder above the one being listed is swapped. The outside folder has its own
        // "B", so a walk that went by the whole path again would find "segredo.md" there.
        if (op == platform::FsOp::List && path == dir / "A/B") {
            swap_once(dir / "A", outside.path(), true);
        }
        if (op == platform::FsOp::Open && path.filename() == "nota.md") {
            swap_once(path, outside / "segredo.md", false);
        }
        return std::optional<platform::OsError>();
    });
    vault::Vault vault = open();
    // Without all three swaps the checks below would pass while testing nothing.
    ASSERT_EQ(swapped.size(), 3u);
    // A folder that became a link is not listed through it.
    EXPECT_TRUE(vault.exists("Pasta"));
    EXPECT_FALSE(vault.exists("Pasta/segredo.md"));
    // A folder above one about to be listed became a link: the listing goes on in the folder
    // the walk found, and its files, now reached by their path only through the link, are not
    // read.
    EXPECT_FALSE(vault.exists("A/B/segredo.md"));
    EXPECT_TRUE(vault.exists("A/B/b.md"));
    EXPECT_FALSE(vault.doc("A/B/b.md"));
    EXPECT_TRUE(vault.exists("nota.md"));
    EXPECT_FALSE(vault.doc("nota.md"));
    // The untouched neighbour shows that the files were still being loaded and that the refusals
    // concern the swapped items alone.
    ASSERT_TRUE(vault.doc("outra.md"));
    EXPECT_EQ(vault.doc("outra.md")->raw(), "outra");
}

TEST_F(VaultOpen, StopsListingAtFortyThousandEntries) {
    // 4 folders of 10,000 files, walked from the last: "d0" comes last, and its final five
    // names (the note among them) no longer fit.
    for (int folder = 0; folder < 4; ++folder) {
        const fs::path path = dir / ("d" + std::to_string(folder));
        fs::create_directory(path);
        for (int file = 0; file < 10'000; ++file) {
            std::ofstream(path / ("f" + std::to_string(file)));
        }
    }
    // Brings the total to 4 folders, 40,000 files and this note, 40,005 items for 40,000 places.
    // The root's 4 folders and 30,000 files of the other three leave 9,996 places in "d0", so
    // "f9995" is the last one in and "f9996" to "f9999" and "zz.md" are left out.
    put("d0/zz.md", "uma nota listada por último");
    vault::Vault vault = open();
    EXPECT_EQ(vault.entries().size(), vault::MAX_ENTRIES);
    EXPECT_FALSE(vault.exists("d0/zz.md"));
    EXPECT_TRUE(vault.exists("d0/f9995"));
    EXPECT_FALSE(vault.exists("d0/f9999"));
}

// The walk written out plainly, on one thread: folders taken from a stack, each folder's items
// in byte order, hidden items and links skipped, the limit applied as items are stored.
std::vector<std::string> walked_alone(const fs::path& root,
                                      const std::set<std::string>& unlistable) {
    std::set<std::string> table;
    std::vector<std::string> folders{""};
    while (!folders.empty()) {
        // Taking from the back means that the last folder found is walked first, with its
        // subfolders before its siblings. The limit cuts by this order, so it decides which items
        // are missing.
        const std::string folder = folders.back();
        folders.pop_back();
        // The folder was stored when its parent was listed, so it stays in the table; just its
        // contents are missing.
        if (unlistable.contains(folder)) continue;
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(root / folder)) {
            names.push_back(item.path().filename().string());
        }
        // A directory iterator gives names in no fixed order. Sorting them makes the point where
        // the limit falls the same on each run.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            // Ends the whole walk in the middle of a folder, dropping the rest of it and the
            // folders still waiting on the stack.
            if (table.size() >= vault::MAX_ENTRIES) return {table.begin(), table.end()};
            const fs::file_status status = fs::symlink_status(root / folder / name);
            if (name.starts_with('.') ||
                !(fs::is_regular_file(status) || fs::is_directory(status))) {
                continue;
            }
            const std::string path = folder.empty() ? name : folder + "/" + name;
            if (fs::is_directory(status) && name != "target" && name != "node_modules") {
                folders.push_back(path);
            }
            table.insert(path);
        }
    }
    // The set is sorted by bytes, so the result can be compared directly with keys() although the
    // walk stored the items in another order.
    return {table.begin(), table.end()};
}

// Folders are listed on several threads at once; the table, and where the limit cuts it,
// must still be those of a walk that takes one folder after the other.
TEST_F(VaultOpen, TheWalkKeepsItsOrderWhenFoldersAreListedAtOnce) {
    for (int top = 0; top < 12; ++top) {
        for (int sub = 0; sub < 8; ++sub) {
            const fs::path folder = dir / fmt::format("A{:02}/B{}", top, sub);
            fs::create_directories(folder);
            // 12 times 8 times 420 gives 40,320 files, already more than the limit before folders
            // and notes are counted. The cut therefore falls inside the tree, where a walk that
            // merged its threads' results in the wrong order would keep other items.
            for (int file = 0; file < 420; ++file)
                std::ofstream(folder / fmt::format("{}.md", file));
        }
        put(fmt::format("A{:02}/nota.md", top), "x");
        put(fmt::format("A{:02}/.oculta/escondida.md", top), "x");
        put(fmt::format("A{:02}/node_modules/pacote.md", top), "x");
        fs::create_directory_symlink(dir / "A00", dir / fmt::format("A{:02}/atalho", top));
    }
    {
        vault::Vault vault = open();
        ASSERT_EQ(vault.entries().size(), vault::MAX_ENTRIES);
        EXPECT_EQ(keys(vault.entries()), walked_alone(dir.path(), {}));
    }
    // A folder that cannot be listed leaves room for later items, as it would on one thread.
    fail_at(platform::FsOp::List, dir / "A05/B3", EACCES);
    vault::Vault vault = open();
    EXPECT_TRUE(vault.exists("A05/B3"));
    EXPECT_FALSE(vault.exists("A05/B3/0.md"));
    EXPECT_EQ(keys(vault.entries()), walked_alone(dir.path(), {"A05/B3"}));
}

// Files are read and analysed on several threads at once; the documents, their stamps and
// their generations must be those of loading one file after the other in table order.
TEST_F(VaultOpen, DocumentsLoadedAtOnceFollowTheTableOrder) {
    for (int note = 0; note < 600; ++note) {
        // Tags, heading and links vary with the number, so a document stored under another file's
        // path would differ from what is expected.
        put(fmt::format("P{}/n{:03}.md", note % 7, note),
            fmt::format("---\ntags: [t{}]\n---\n# N {}\n[[n{:03}]] #x{}\n", note % 5, note,
                        (note * 7) % 600, note % 3));
    }
    // Note 311 falls in "P3" because 311 % 7 is 3. Its failed read sits among many that succeed,
    // so the numbering after it is put to the test.
    fail_at(platform::FsOp::Open, dir / "P3/n311.md", EIO);
    vault::Vault vault = open();
    EXPECT_FALSE(vault.doc("P3/n311.md"));
    std::uint64_t stamp = 0;
    std::uint64_t gen = 0;
    for (const auto& [path, entry] : vault.entries()) {
        if (entry.is_dir) continue;
        ++stamp;  // given also to the file that could not be read
        const vault::Doc* doc = vault.doc(path);
        if (!doc) continue;
        // Parses the same bytes again on this thread as the reference, with the stamp that loading
        // one file after the other would have given.
        const vault::Doc expected = vault::parse_doc(read(path), stamp);
        EXPECT_EQ(doc->raw(), expected.raw()) << path;
        EXPECT_EQ(doc->meta, expected.meta) << path;
        EXPECT_EQ(doc->stamp, stamp) << path;
        // The generation grows for loaded documents alone, while the stamp also counts the failed
        // file. Hence 599 documents and generations, but 600 stamps.
        EXPECT_EQ(doc->gen, ++gen) << path;
    }
    EXPECT_EQ(vault.docs().size(), 599u);
    EXPECT_EQ(vault.stamp(), 600u);
    EXPECT_EQ(vault.last_gen(), 599u);
}

// Invalid bytes in a name become U+FFFD, so two names on disk may come to one path: the table
// keeps the first item listed, and each folder of that path lists what the path names.
TEST_F(VaultOpen, NamesThatAreNotValidTextComeToOnePathOnce) {
    // "\xEF\xBF\xBD" is U+FFFD in UTF-8, so this folder's real name equals what the invalid
    // "x\xFF" turns into. The path reaches this folder, and "b.md" in the other one is not listed.
    put("x\xEF\xBF\xBD/a.md", "pela grafia válida");
    put("x\xFF/b.md", "inalcançável pelo nome trocado");
    put("z\xFF.md", "idem");
    vault::Vault vault = open();
    EXPECT_THAT(keys(vault.entries()),
                ElementsAre("x\xEF\xBF\xBD", "x\xEF\xBF\xBD/a.md", "z\xEF\xBF\xBD.md"));
    ASSERT_TRUE(vault.doc("x\xEF\xBF\xBD/a.md"));
    EXPECT_EQ(vault.doc("x\xEF\xBF\xBD/a.md")->raw(), "pela grafia válida");
    // The entry's path spells U+FFFD, but the name on disk holds the raw byte, so opening by path
    // finds no file and no document is loaded.
    EXPECT_FALSE(vault.doc("z\xEF\xBF\xBD.md"));
    const std::uint64_t version = vault.version();
    // Two items that come to one path must not look like a change, or each rescan would report
    // one.
    EXPECT_FALSE(vault.rescan());
    EXPECT_EQ(vault.version(), version);
    EXPECT_EQ(vault.entries().size(), 3u);
}

TEST_F(VaultOpen, RescanCountsChangesExactly) {
    put("a.md", "um");
    put("b.md", "dois");
    vault::Vault vault = open();
    const std::uint64_t gen_a = vault.gen("a.md");
    const std::uint64_t version = vault.version();
    const std::uint64_t stamp = vault.stamp();

    // Nothing changed: nothing is read, nothing moves.
    EXPECT_FALSE(vault.rescan());
    EXPECT_EQ(vault.version(), version);
    EXPECT_EQ(vault.stamp(), stamp);

    // A touched time with the same bytes: the table changed, the document did not.
    touch("a.md");
    EXPECT_TRUE(vault.rescan());
    EXPECT_EQ(vault.version(), version + 1);
    // The new time makes the file be read again, which takes a stamp. The bytes turn out the same,
    // so the document and its generation stay and nothing built on that generation has to be
    // redone.
    EXPECT_EQ(vault.stamp(), stamp + 1);
    EXPECT_EQ(vault.gen("a.md"), gen_a);

    // New bytes: a new document with a greater generation.
    put("a.md", "um, reescrito");
    EXPECT_TRUE(vault.rescan());
    EXPECT_GT(vault.gen("a.md"), gen_a);
    EXPECT_EQ(*vault.text("a.md"), "um, reescrito");
    EXPECT_EQ(vault.last_gen(), vault.gen("a.md"));

    // A deleted clean note leaves the documents.
    fs::remove(dir / "b.md");
    EXPECT_TRUE(vault.rescan());
    EXPECT_FALSE(vault.doc("b.md"));
    // Three rescans found a change: the touched time, the new bytes and the deletion. The first
    // one found nothing and is not counted.
    EXPECT_EQ(vault.version(), version + 3);
}

// A rescan comes every few seconds for as long as the window has the focus: the threads that
// list the folders and read the files are the same few each time, not new ones per rescan.
// Every file operation tells which thread made it.
TEST_F(VaultOpen, RescansListAndReadOnTheSameFewThreads) {
    for (int a = 0; a < 12; ++a) {
        for (int b = 0; b < 4; ++b) put(fmt::format("p{}/q{}/nota.md", a, b), "texto");
    }
    // Collects the id of the thread behind each file operation across the opening and 24 rescans.
    // If threads were started anew per rescan, the set would outgrow the fixed number of workers.
    std::set<pid_t> threads;
    platform::set_fault_hook([&](platform::FsOp, const fs::path&) {
        threads.insert(gettid());
        return std::optional<platform::OsError>();
    });
    vault::Vault vault = open();
    for (int round = 0; round < 24; ++round) {
        touch(fmt::format("p{}/q0/nota.md", round % 12));  // something to read each time, too
        EXPECT_TRUE(vault.rescan());
    }
    // The hook holds a reference to the local set, so it is taken out before the set is examined
    // and well before the set goes out of scope.
    platform::set_fault_hook({});
    EXPECT_GT(threads.size(), 1u) << "the walk had helpers";
    EXPECT_LE(threads.size(), 1 + platform::helper_threads(platform::MAX_HELPER_THREADS))
        << "this thread and the workers, whatever the number of rescans";
}

TEST_F(VaultOpen, TheEntriesVersionMovesWithTheTableAlone) {
    put("a.md", "um");
    mkdir("pasta");
    vault::Vault vault = open();
    std::uint64_t seen = vault.entries_version();
    const auto moved = [&] { return std::exchange(seen, vault.entries_version()) != seen; };

    EXPECT_FALSE(vault.rescan());
    EXPECT_FALSE(moved()) << "nothing changed";
    EXPECT_FALSE(vault.set_text("a.md", "um, editado")) << "written";
    EXPECT_FALSE(moved()) << "a new text leaves the table as it is";
    touch("a.md");
    vault.rescan();
    EXPECT_TRUE(moved()) << "a time changed in place";
    EXPECT_TRUE(platform::set_modified(dir / "pasta", 1'700'000'000'000'000'000));
    vault.rescan();
    EXPECT_TRUE(moved()) << "a folder's time";
    put("pasta/b.md", "dois");
    vault.rescan();
    EXPECT_TRUE(moved()) << "a new entry";
    // Both vaults hold the same table of the same folder, and still the numbers differ. Whoever
    // remembers a number can therefore not mistake another vault's table for the one it saw.
    EXPECT_NE(open().entries_version(), vault.entries_version()) << "never shared by two vaults";
}

TEST_F(VaultOpen, ADirtyDocumentSurvivesExternalChangesAndDeletion) {
    put("a.md", "um");
    put("b.md", "dois");
    vault::Vault vault = open();
    // The edits are not flushed, so both documents are dirty when the disk changes under them.
    ASSERT_FALSE(vault.set_text("a.md", "meu texto"));
    ASSERT_FALSE(vault.set_text("b.md", "meu texto também"));
    const std::uint64_t gen_a = vault.gen("a.md");

    put("a.md", "de outro programa");
    fs::remove(dir / "b.md");
    EXPECT_TRUE(vault.rescan());
    EXPECT_EQ(*vault.text("a.md"), "meu texto");
    EXPECT_EQ(vault.gen("a.md"), gen_a);
    // The entry follows the disk while the document keeps the edit: 17 is the length of "de outro
    // programa", not of the text in memory. For "b.md" likewise, the entry goes and the document
    // stays.
    EXPECT_EQ(vault.entries().at("a.md").size, 17u);
    EXPECT_EQ(*vault.text("b.md"), "meu texto também");
    EXPECT_FALSE(vault.exists("b.md"));
}

TEST_F(VaultOpen, AnUnreadableFileIsTriedAgainAtTheNextRescan) {
    put("a.md", "um");
    platform::set_fault_hook([](platform::FsOp op, const fs::path&) {
        return op == platform::FsOp::Open ? std::optional(platform::os_error(EIO)) : std::nullopt;
    });
    vault::Vault vault = open();
    EXPECT_TRUE(vault.exists("a.md"));
    EXPECT_FALSE(vault.doc("a.md"));
    platform::set_fault_hook({});
    // The document is loaded now, yet the answer is false and the version stays at 1, because both
    // speak of the table, and that did not change.
    EXPECT_FALSE(vault.rescan());
    ASSERT_TRUE(vault.doc("a.md"));
    EXPECT_EQ(vault.version(), 1u);
}

TEST_F(VaultOpen, DocumentsRememberHowTheFileWasWritten) {
    // The file starts with a byte order mark and uses "\r\n". In memory the text has neither; the
    // two flags keep what is needed to know the file's original form.
    put("crlf.md", "\xEF\xBB\xBFum\r\ndois\r\n");
    put("latin.md", "ol\xE1");
    vault::Vault vault = open();
    const vault::Doc& crlf = *vault.doc("crlf.md");
    EXPECT_EQ(crlf.text, "um\ndois\n");
    EXPECT_TRUE(crlf.crlf);
    EXPECT_TRUE(crlf.bom);
    EXPECT_FALSE(crlf.not_utf8);
    const vault::Doc& latin = *vault.doc("latin.md");
    // "\xE1" alone is not valid UTF-8, so the text shows U+FFFD in its place. The original byte
    // can no longer be told from the text, and the flag records that.
    EXPECT_TRUE(latin.not_utf8);
    EXPECT_EQ(latin.text, "ol\xEF\xBF\xBD");
}

TEST_F(VaultOpen, OpenRefusesWhatIsNotAFolder) {
    put("arquivo.md", "x");
    // A missing path, a file and the empty path get the same answer, so a caller has one case to
    // handle.
    for (const fs::path& path : {dir / "nada", dir / "arquivo.md", fs::path()}) {
        auto opened = vault::Vault::open(path, services());
        ASSERT_FALSE(opened) << path;
        EXPECT_EQ(opened.error().kind, platform::ErrorKind::NotFound);
        EXPECT_EQ(opened.error().message, "pasta não encontrada");
    }
}

TEST_F(VaultOpen, PathsOutsideTheVaultAreRefused) {
    TempDir outside;
    fs::create_directory_symlink(outside.path(), dir / "fora");
    vault::Vault vault = open();
    EXPECT_EQ(*vault.abs(""), dir.path());
    EXPECT_EQ(*vault.abs("a/b.md"), dir / "a/b.md");
    // "x.md" does not exist out there; the link in the folder part is enough for a refusal.
    // rel_to_path below accepts the same path because it just joins it to the root and does not
    // look at links.
    EXPECT_EQ(vault.abs("fora/x.md").error(),
              "O caminho aponta para fora do cofre (link simbólico ou junção).");
    EXPECT_EQ(vault.rel_to_path("fora/x.md").value(), dir / "fora/x.md");
    EXPECT_EQ(vault.abs("a//b").error(),
              "Caminho inválido (barra no início, no fim ou repetida): a//b");
    EXPECT_EQ(vault::Vault::ensure_inside(vault.root_canon(), outside / "x"),
              "O caminho aponta para fora do cofre (link simbólico ou junção).");
    // Returns nothing when the path lies inside. Neither "novo" nor the file exists yet, so the
    // check also works for items about to be created.
    EXPECT_FALSE(vault::Vault::ensure_inside(vault.root_canon(), dir / "novo/x.md"));
}

TEST_F(VaultOpen, AvailableCountsWhatIsOnDisk) {
    put("Sem título.md", "");
    put("Sem título 1.md", "");
    put(".oculto.md", "");
    vault::Vault vault = open();
    // The plain name and the one with 1 are taken, so the count goes on to 2. Without the
    // extension no such item exists and the name is free as it is.
    EXPECT_EQ(vault.available("", "Sem título", "md"), "Sem título 2.md");
    EXPECT_EQ(vault.available("", "Sem título", ""), "Sem título");
    // Hidden files have no entry in the table, so the answer has to come from the disk; going by
    // the table would offer a name that is already in use.
    EXPECT_EQ(vault.available("", ".oculto", "md"), ".oculto 1.md");
    EXPECT_EQ(vault.available("Nova", "Nota", "md"), "Nova/Nota.md");
    EXPECT_EQ(vault.available("", "", "").error(),
              "Caminho vazio: escolha um arquivo ou pasta do cofre.");
    // The path rules apply to the finished name with its extension, so the refusal comes before
    // anything is created.
    EXPECT_EQ(vault.available("", "con", "md").error(),
              "Caminho inválido (nome reservado pelo Windows): con.md");
}

TEST_F(VaultOpen, NameIsTheRootFoldersLastComponent) {
    mkdir("Meu Cofre");
    // The trailing slash leaves the path with an empty last component, which must not become the
    // vault's name.
    auto opened = vault::Vault::open(dir / "Meu Cofre/", services());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name(), "Meu Cofre");
    // A vault at the file-system root; its walk is cut short so as not to list the machine.
    platform::set_fault_hook([](platform::FsOp op, const fs::path&) {
        return op == platform::FsOp::List ? std::optional(platform::os_error(EACCES))
                                          : std::nullopt;
    });
    auto root = vault::Vault::open("/", services());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "cofre");
}

TEST_F(VaultOpen, NamesInAFolderAreListedAsSpelled) {
    put("Nota.md", "");
    put(".oculto", "");
    mkdir("Pasta");
    // Hidden names are included here, unlike in the table, and come in byte order. A folder that
    // does not exist gives an empty list, not an error.
    EXPECT_EQ(vault::nomes_no_diretorio(dir.path()),
              (std::vector<std::string>{".oculto", "Nota.md", "Pasta"}));
    EXPECT_THAT(vault::nomes_no_diretorio(dir / "nada"), IsEmpty());
}

// ---- The one-file form

class OneFile : public VaultFixture {
protected:
    // When the file opens against expectation, the failure is recorded and an empty string
    // returned, because a successful result has no error to read.
    std::string open_error(const fs::path& path) {
        auto opened = vault::Vault::open_arquivo(path, services());
        EXPECT_FALSE(opened) << path;
        return opened ? std::string() : opened.error();
    }
};

TEST_F(OneFile, OpensTheFileAloneInItsFolder) {
    put("Pasta/Nota.md", "# Só esta\n");
    put("Pasta/Vizinha.md", "não carregada");
    auto opened = vault::Vault::open_arquivo(dir / "Pasta/Nota.md", services());
    ASSERT_TRUE(opened) << opened.error();
    // Binds by reference, so the checks run on the vault inside the result and nothing is copied
    // or moved.
    auto& [vault, name] = *opened;
    EXPECT_EQ(name, "Nota.md");
    EXPECT_EQ(vault.single_file(), "Nota.md");
    EXPECT_EQ(vault.root(), dir / "Pasta");
    EXPECT_THAT(keys(vault.entries()), ElementsAre("Nota.md"));
    EXPECT_EQ(vault.docs().size(), 1u);
    EXPECT_EQ(*vault.text("Nota.md"), "# Só esta\n");
    EXPECT_EQ(vault.stamp(), 1u);
    EXPECT_EQ(vault.gen("Nota.md"), 1u);
    // The form for one file makes no walk and starts at version 0, where a folder vault starts at
    // 1. Stamp and generation still begin at 1 with the single document.
    EXPECT_EQ(vault.version(), 0u);
    EXPECT_FALSE(vault.arquivo_sumiu());
}

TEST_F(OneFile, RelativePathsAreTakenFromTheCurrentFolder) {
    put("Nota.markdown", "x");
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    auto opened = vault::Vault::open_arquivo("Nota.markdown", services());
    // The current folder belongs to the whole process, so it is put back before the assertion,
    // which may leave the test early.
    fs::current_path(previous);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->first.root(), dir.path());
}

// Each path gets past the checks of the kinds it is not about: "x.md" has the right extension but
// is a folder, and "aux.md" exists but has a refused name. The messages show the full path given.
TEST_F(OneFile, RefusesWithItsMessages) {
    put("nota.txt", "x");
    mkdir("x.md");
    put("grande.md", std::string(5 * 1024 * 1024, 'a'));
    put("aux.md", "x");
    put("alvo.md", "x");
    fs::create_symlink(dir / "alvo.md", dir / "link.md");
    const std::string root = dir.path().string();
    EXPECT_EQ(open_error(""), "Caminho inválido:  (Invalid argument)");
    EXPECT_EQ(open_error(dir / "nota.txt"),
              "O Quick Editor só abre arquivos .md e .markdown: " + root + "/nota.txt");
    EXPECT_EQ(open_error(dir / "x.md"), "Não é um arquivo: " + root + "/x.md");
    EXPECT_EQ(
        open_error(dir / "grande.md"),
        "Arquivo grande demais para o Quick Editor (limite de 4 MiB): " + root + "/grande.md");
    EXPECT_EQ(open_error(dir / "link.md"),
              "O arquivo é um link simbólico e não é aberto: " + root + "/link.md");
    EXPECT_EQ(open_error(dir / "aux.md"),
              "Nome de arquivo recusado pelas regras do cofre: " + root +
                  "/aux.md. Caminho inválido (nome reservado pelo Windows): aux.md");
    EXPECT_EQ(open_error(dir / "falta.md"), "Arquivo não encontrado: " + root + "/falta.md");
    // This file was not created, yet the answer is about its name and not about a missing file, so
    // the name is judged before the disk is consulted. The message shows U+FFFD for the bad byte
    // so that it stays valid text.
    EXPECT_EQ(open_error(dir / "ol\xE1.md"),
              "O nome do arquivo não é texto válido: " + root + "/ol\xEF\xBF\xBD.md");
    EXPECT_EQ(open_error(dir / "x.md/"),
              "O nome do arquivo não é texto válido: " + root + "/x.md/");
}

// The size seen before opening is not enough, so it holds again for what is read. The message is
// the same as for a file that was too large from the start.
TEST_F(OneFile, RefusesAFileThatGrewPastTheLimitWhileOpening) {
    put("cresce.md", "pouco");
    platform::set_fault_hook([&](platform::FsOp op, const fs::path& path) {
        if (op == platform::FsOp::Open) {
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                << std::string(vault::MAX_DOC_BYTES + 1, 'b');
        }
        return std::optional<platform::OsError>();
    });
    EXPECT_EQ(open_error(dir / "cresce.md"),
              "Arquivo grande demais para o Quick Editor (limite de 4 MiB): " +
                  (dir / "cresce.md").string());
}

TEST_F(OneFile, RescanFollowsTheOneFile) {
    put("Nota.md", "um");
    auto opened = vault::Vault::open_arquivo(dir / "Nota.md", services());
    ASSERT_TRUE(opened);
    vault::Vault& vault = opened->first;
    // A new neighbour in the same folder is no change in this form; the rescan looks at the one
    // file.
    put("Outra.md", "não é da conta deste formulário");

    EXPECT_FALSE(vault.rescan());
    EXPECT_EQ(vault.stamp(), 1u);

    touch("Nota.md");
    EXPECT_TRUE(vault.rescan());
    // The opening took stamp 1 and this second reading takes 2, although the document stays the
    // same.
    EXPECT_EQ(vault.stamp(), 2u);
    EXPECT_EQ(vault.gen("Nota.md"), 1u);  // same bytes: same document
    EXPECT_EQ(vault.version(), 1u);

    put("Nota.md", "dois");
    EXPECT_TRUE(vault.rescan());
    EXPECT_EQ(*vault.text("Nota.md"), "dois");
    EXPECT_EQ(vault.gen("Nota.md"), 2u);

    fs::remove(dir / "Nota.md");
    EXPECT_TRUE(vault.rescan());
    EXPECT_FALSE(vault.exists("Nota.md"));
    // Here a clean text outlives its file, whereas a folder vault drops a deleted clean note. The
    // editor still has something to show, and arquivo_sumiu tells that the file is gone.
    EXPECT_TRUE(vault.arquivo_sumiu());
    EXPECT_EQ(*vault.text("Nota.md"), "dois");
    // The disappearance is reported once; with the entry already gone, the next rescan finds
    // nothing new.
    EXPECT_FALSE(vault.rescan());
    EXPECT_THAT(keys(vault.entries()), IsEmpty());
}

TEST_F(OneFile, ADirtyTextIsKeptWhenTheFileChanges) {
    put("Nota.md", "um");
    auto opened = vault::Vault::open_arquivo(dir / "Nota.md", services());
    ASSERT_TRUE(opened);
    vault::Vault& vault = opened->first;
    ASSERT_FALSE(vault.set_text("Nota.md", "meu"));
    put("Nota.md", "de fora");
    EXPECT_TRUE(vault.rescan());
    EXPECT_EQ(*vault.text("Nota.md"), "meu");
    // As in a folder vault, the entry describes the disk ("de fora" has 7 bytes) while the unsaved
    // text stays in the document.
    EXPECT_EQ(vault.entries().at("Nota.md").size, 7u);
}

}  // namespace
