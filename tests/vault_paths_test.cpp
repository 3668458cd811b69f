/*
 * Checks the vault's path helpers in two ways: string functions run through tables of inputs and
 * expected answers, and inside_root runs against real folders and symbolic links. In the message
 * tables an empty optional means accepted and a string is the exact text shown to the user, so a
 * change of wording fails here just as a change of rule does. The InsideRoot fixture lays a vault
 * folder beside an outside one, and its tests add links between the two. The last test also
 * installs a fault hook, which has to be cleared before the real file system answers again.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/fs.h"
#include "temp_dir.h"
#include "vault.h"
#include "vault_root.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A row for both check_rel and valid_name. The returned optional is compared whole, so a row that
// expects acceptance also fails when a message comes back.
struct Verdict {
    std::string input;
    std::optional<std::string> message;  // nothing when accepted
};

// Rows give only the reason; the path is appended as a std::string, so one with a null byte inside
// keeps its full length.
std::string invalid(const std::string& reason, const std::string& path) {
    return "Caminho inválido (" + reason + "): " + path;
}

TEST(VaultPaths, CheckRelGivesTheFirstFailingReason) {
    const std::string slash = "barra no início, no fim ou repetida";
    const std::string dots = "componente . ou ..";
    const std::string colon = "':' indica unidade ou fluxo alternativo";
    const std::string reserved = "nome reservado pelo Windows";
    const std::string ending = "nome termina com espaço ou ponto";
    // Rows with two faults fix the order of the checks: "a:b/c\0d" reports the null byte and not
    // the colon, "x/con " the reserved name and not the final space. The s suffix keeps what
    // follows \0, since a plain literal would be cut there and test only "a:b/c".
    const Verdict cases[] = {
        {"", std::nullopt},
        {"a/b.md", std::nullopt},
        {".trash/a.md", std::nullopt},
        {".vellumark/workspace.json", std::nullopt},
        {"Notas/{x} ~%!/é.md", std::nullopt},
        {"COM10/x.md", std::nullopt},
        {"/a", invalid(slash, "/a")},
        {"a//b", invalid(slash, "a//b")},
        {"a/", invalid(slash, "a/")},
        {"a\\b", invalid("barra invertida não é separador", "a\\b")},
        {"con\\b", invalid("barra invertida não é separador", "con\\b")},
        {"a/../b", invalid(dots, "a/../b")},
        {"./a", invalid(dots, "./a")},
        {"C:/x", invalid(colon, "C:/x")},
        {"a:b", invalid(colon, "a:b")},
        {"aux.md", invalid(reserved, "aux.md")},
        {"x/con ", invalid(reserved, "x/con ")},
        {"nota.", invalid(ending, "nota.")},
        {"nota ", invalid(ending, "nota ")},
        {"a/b./c", invalid(ending, "a/b./c")},
        {"a:b/c\0d"s, invalid("contém byte nulo", "a:b/c\0d"s)},
        {"/x\0"s, invalid("contém byte nulo", "/x\0"s)},
    };
    for (const Verdict& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(vault::check_rel(c.input), c.message);
    }
}

TEST(VaultPaths, ValidNameNamesTheFirstRefusedCharacter) {
    const std::string refused = "O nome não pode conter o caractere ";
    // The refused character is the first by position, so "x]y[" names ] although [ is refused too.
    // Characters outside ASCII are named whole: U+0085 takes two bytes in UTF-8 and both appear in
    // the message. A name made of blanks, the ideographic space included, counts as empty.
    const Verdict cases[] = {
        {"  Nota  ", std::nullopt},
        {"Ideias {v2} ~ 100% !.md", std::nullopt},
        {"Canção 日本 😀", std::nullopt},
        {"COM10", std::nullopt},
        {"", "O nome não pode ficar vazio."},
        {"   ", "O nome não pode ficar vazio."},
        {"\u3000\t", "O nome não pode ficar vazio."},
        {".config", "O nome não pode começar com ponto."},
        {"fim.", "O nome não pode terminar com ponto."},
        {"a/b", refused + "/"},
        {"a#b", refused + "#"},
        {"[x]", refused + "["},
        {"a^b", refused + "^"},
        {"x]y[", refused + "]"},
        {"a\\b:c", refused + "\\"},
        {"p*?\"<>|", refused + "*"},
        {"um\tdois", refused + "\t"},
        {"a\x7f", refused + "\x7f"},
        {"a\u0085b", refused + "\u0085"},
        {"a\u009fb", refused + "\u009f"},
        {"PRN.txt", "Esse nome é reservado pelo sistema."},
        {"com1", "Esse nome é reservado pelo sistema."},
        {"  nul  ", "Esse nome é reservado pelo sistema."},  // trimmed first
        {"COM10.md", std::nullopt},
    };
    for (const Verdict& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(vault::valid_name(c.input), c.message);
    }
}

TEST(VaultPaths, ReservedDeviceNames) {
    // What counts is the part before the first dot, without trailing spaces and in either letter
    // case: "Con .md" comes down to con and "nul.tar.gz" to nul. The superscripts ¹ ² ³ count as
    // port digits, as on Windows.
    for (const char* name : {"CON", "con.txt", "Con .md", "prn", "AUX", "nul.tar.gz", "conin$",
                             "CONOUT$.log", "lpt0", "COM9", "COM¹.md", "lpt²", "com³", "con  "}) {
        EXPECT_TRUE(vault::reserved_name(name)) << name;
    }
    // Near misses: a leading space or a trailing tab is not stripped, a port takes exactly one
    // digit, and full-width letters are not their ASCII twins.
    for (const char* name : {" CON", "COM10", "COM", "LPT", "COM⁴", "coma", "CON\t", "CONX", "NUL_",
                             "COM1a.md", "ＣＯＮ", ""}) {
        EXPECT_FALSE(vault::reserved_name(name)) << name;
    }
}

TEST(VaultPaths, NamesExtensionsAndStems) {
    struct Case {
        std::string path, file_name, parent, extension, stem;
    };
    // The last dot splits the name unless it is the first character, so ".env" is all stem while
    // "..md" splits into "." and "md". A final dot gives an empty extension and is left out of the
    // stem. Extensions come back in lower case, beyond ASCII too.
    const Case cases[] = {
        {"a/B.MD", "B.MD", "a", "md", "B"},
        {".trash", ".trash", "", "", ".trash"},
        {"a/b.", "b.", "a", "", "b"},
        {"a.tar.gz", "a.tar.gz", "", "gz", "a.tar"},
        {".env", ".env", "", "", ".env"},
        {"x/..md", "..md", "x", "md", "."},
        {"p/q/README", "README", "p/q", "", "README"},
        {"Pasta/Foto.ÉPS", "Foto.ÉPS", "Pasta", "éps", "Foto"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(vault::file_name(c.path), c.file_name);
        EXPECT_EQ(vault::parent(c.path), c.parent);
        EXPECT_EQ(vault::extension(c.path), c.extension);
        EXPECT_EQ(vault::stem(c.path), c.stem);
        // The expected extension is in lower case while the path may not be, so "a/B.MD" has to
        // match "md"; an empty extension matches a path that has none.
        EXPECT_TRUE(vault::extension_is(c.path, c.extension));
        EXPECT_EQ(vault::extension_is(c.path, "md"), c.extension == "md");
    }
    // An empty parent adds no slash; "/a.md" would be refused by check_rel.
    EXPECT_EQ(vault::join("", "a.md"), "a.md");
    EXPECT_EQ(vault::join("x/y", "a.md"), "x/y/a.md");
}

TEST(VaultPaths, DisplayNamesAndImages) {
    EXPECT_EQ(vault::display_name("Notas/Ideias.md", false), "Ideias");
    EXPECT_EQ(vault::display_name("Notas/Ideias.md", true), "Ideias.md");
    EXPECT_EQ(vault::display_name("Pasta/Nota.MD", false), "Nota");
    EXPECT_EQ(vault::display_name("Pasta/Nota.txt", false), "Nota.txt");
    EXPECT_EQ(vault::display_name("Notas/foto.png", false), "foto.png");
    // The leading dot starts no extension, so nothing is cut and the name shown is not blank.
    EXPECT_EQ(vault::display_name(".md", false), ".md");

    for (const char* image : {"Foto.PNG", "a/b.jpg", "c.JpEg", "d.gif", "e.bmp", "f.webp"}) {
        EXPECT_TRUE(vault::is_image(image)) << image;
    }
    // Only the last extension of the file name decides: "a.png.md" is a note, ".png" has no
    // extension, and a folder called png does not count.
    for (const char* other : {"a.svg", "png", ".png", "a.png.md", "a.tiff", "a/png/b"}) {
        EXPECT_FALSE(vault::is_image(other)) << other;
    }
}

TEST(VaultPaths, PercentDecoding) {
    struct Case {
        std::string text, decoded;
    };
    // Escapes become bytes first and the bytes are then read as UTF-8, so %C3%A9 gives one é and a
    // lone %FF the replacement character. A broken escape stays as typed: in "%2%41" the first %
    // is followed by "2%", so "%2" is kept, then %41 gives A.
    const Case cases[] = {
        {"Minha%20Nota.md", "Minha Nota.md"},
        {"%C3%A9", "é"},
        {"%c3%a9", "é"},
        {"100%", "100%"},
        {"a%2", "a%2"},
        {"%zz", "%zz"},
        {"%2%41", "%2A"},
        {"%FF", "\uFFFD"},
        {"%25%32%30", "%20"},  // decoded once only
        {"\xC3", "\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vault::percent_decode(c.text), c.decoded);
    }
}

TEST(VaultPaths, ReadErrorMessagesByKind) {
    // Kept in a variable so that the expected text uses the system's own wording for EIO, which
    // differs between platforms.
    const platform::OsError io = platform::os_error(EIO);
    EXPECT_EQ(vault::erro_de_leitura_arquivo(platform::os_error(ENOENT), "/c/a.md"),
              "Arquivo não encontrado: /c/a.md");
    EXPECT_EQ(vault::erro_de_leitura_arquivo(platform::os_error(EACCES), "/c/a.md"),
              "Sem permissão para ler: /c/a.md");
    EXPECT_EQ(vault::erro_de_leitura_arquivo(io, "/c/a.md"),
              "Não foi possível ler /c/a.md: " + io.message);
}

class InsideRoot : public ::testing::Test {
protected:
    InsideRoot() {
        fs::create_directories(dir / "vault/sub");
        fs::create_directories(dir / "outside");
        // Resolved because a temporary folder may itself lie behind a link, and the root would
        // then differ from the resolved form of the paths below it.
        root = fs::canonical(dir / "vault");
    }
    TempDir dir;
    fs::path root;
};

TEST_F(InsideRoot, JudgesByTheNearestExistingAncestor) {
    // One link leads out of the vault, one leads back in from outside and one points to nothing,
    // so the answers have to follow where a path ends and not how it is spelled.
    fs::create_directory_symlink(dir / "outside", root / "escape");
    fs::create_directory_symlink(root / "sub", dir / "outside/back");
    fs::create_symlink(root / "gone", root / "dangling");
    fs::create_directories(dir / "vault2");

    struct Case {
        fs::path path;
        bool inside;
    };
    // A path that does not exist yet is judged by the part that does: "new-folder/new-note.md"
    // falls back to the root. In "missing/../../outside/x.md" the first .. cancels "missing" and
    // the second climbs out of the vault.
    const Case cases[] = {
        {root, true},
        {root / "sub", true},
        {root / "new-folder/new-note.md", true},
        {root / "sub/../sub/x.md", true},
        {root / "escape", false},
        {root / "escape/new.md", false},
        {dir / "outside/back/x.md", true},
        {root / "dangling", false},  // exists, but cannot be resolved
        {root / "missing/../../outside/x.md", false},
        {root / "../outside/x.md", false},
        {dir / "vault2/x.md", false},  // a sibling whose name extends the root's
        {dir.path(), false},
        {"relative/x.md", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(vault::inside_root(root, c.path), c.inside);
    }
}

TEST_F(InsideRoot, FileSystemErrorsAnswerFalse) {
    // Only the resolving step fails, so the false below comes from the error and not from the
    // path, which is inside.
    platform::set_fault_hook([](platform::FsOp op, const fs::path&) {
        return op == platform::FsOp::Canonical ? std::optional(platform::os_error(EIO))
                                               : std::nullopt;
    });
    EXPECT_FALSE(vault::inside_root(root, root / "sub"));
    // An empty function removes the hook; the same question then answers true.
    platform::set_fault_hook({});
    EXPECT_TRUE(vault::inside_root(root, root / "sub"));
}

}  // namespace
