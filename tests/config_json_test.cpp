// The JSON reader every settings file shares, and what odd but possible files become on disk
// through a save: bytes after a NUL, numbers beyond a double, versions beyond 64 bits, a second
// byte-order mark, deep nesting. An unusable file is always set aside, byte for byte, before
// it is replaced; a usable one stays usable; a newer one is never replaced.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "config.h"
#include "favoritos.h"
#include "folder_colors.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using config::InteirosGrandes;
using config::Json;
using testing::HasSubstr;

// A fixed time, so that the names of the files set aside can be written out in the expectations.
constexpr std::int64_t now = 1'750'000'000;
const platform::WallClock clock_now = [] { return now; };
// The part of a set-aside file's name that comes from the clock, built with the same format and
// local time.
const std::string stamp = platform::format_local_time(now, "%Y%m%d-%H%M%S");
// The three bytes of the UTF-8 byte-order mark. Stores accept one of them, while ler_json itself
// accepts none.
const std::string bom = "\xEF\xBB\xBF";

// Balanced brackets and nothing else, so the depth is the one thing that can make the text fail.
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Lines and columns count from 1 and point at the first byte refused. {"a": 1} takes 8 bytes, so a
// NUL right after it is reported at column 9, and the 128th bracket is reported at column 128.
// Texts with a NUL are built with an explicit length; without it the string would end at the NUL
// and the case would test nothing.
TEST(LerJson, OnlyWhiteSpaceMayFollowTheValue) {
    struct Case {
        std::string text;
        std::string error;  // empty when read
    };
    const Case cases[] = {
        {"[1] \t\r\n", ""},
        {std::string("{\"a\": 1}\0{\"b\": 2}", 16), "JSON malformado (linha 1, coluna 9)"},
        {std::string("[1]\n\0", 5), "JSON malformado (linha 2, coluna 1)"},
        {std::string("[1,\0 2]", 7), "JSON malformado (linha 1, coluna 4)"},
        {"[1] x", "JSON malformado (linha 1, coluna 5)"},
        {bom + "[1]", "JSON malformado (linha 1, coluna 1)"},
        {nested(127), ""},
        {nested(128), "listas e objetos aninhados em mais de 127 níveis (linha 1, coluna 128)"},
    };
    for (const Case& c : cases) {
        // PrintToString escapes the NUL and the mark, and the cut keeps the long nested cases
        // legible.
        SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 40)));
        const auto read = config::ler_json(c.text);
        EXPECT_EQ(read ? "" : read.error(), c.error);
    }
}

// Too large becomes an infinity of the same sign, too small becomes 0, and neither is an error.
// This holds for exponents as well as for 400 plain digits, which pass the double's largest value
// of about 1.8e308.
TEST(LerJson, NumbersBeyondADoubleAreInfinities) {
    const std::string huge_whole(400, '9');
    const auto read = config::ler_json(R"([1e999, -1e999, 1e-999, 2, ")"
                                       R"(1e999", "a\"1e999", )" +
                                       huge_whole + ", -" + huge_whole + ", 18446744073709551616]");
    ASSERT_TRUE(read) << read.error();
    const Json& values = *read;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(values[0].get<double>(), inf);
    EXPECT_EQ(values[1].get<double>(), -inf);
    EXPECT_EQ(values[2].get<double>(), 0.0);
    EXPECT_EQ(values[3], 2);
    EXPECT_EQ(values[4], "1e999");  // inside strings nothing is a number
    // The escaped quote must not end the string. If it did, the 1e999 after it would be taken for
    // a number.
    EXPECT_EQ(values[5], "a\"1e999");
    EXPECT_EQ(values[6].get<double>(), inf);
    EXPECT_EQ(values[7].get<double>(), -inf);
    // This is 2^64, one more than 64 unsigned bits hold, so it becomes a double, which represents
    // it exactly.
    EXPECT_EQ(values[8].get<double>(), 18446744073709551616.0);

    // Positions after such a number are those of the text as written.
    EXPECT_EQ(config::ler_json("[1e999,\n 1e999 x]").error(),
              "JSON malformado (linha 2, coluna 8)");
}

// With NoLimite a whole number outside the 64-bit range is held at the nearest end: 2^64 becomes
// 2^64 - 1, and -2^63 - 1 becomes -2^63. A comparison such as "larger than the known version" then
// still comes out right.
TEST(LerJson, WholeNumbersBeyond64BitsCanBeHeldAtTheBound) {
    const std::string huge_whole(400, '9');
    const auto read = config::ler_json(
        "[18446744073709551616, -9223372036854775809, " + huge_whole + ", 2e30, 1e999, 7]",
        InteirosGrandes::NoLimite);
    ASSERT_TRUE(read) << read.error();
    const Json& values = *read;
    EXPECT_EQ(values[0], std::numeric_limits<std::uint64_t>::max());
    // Equality alone would not tell the two apart: 2^64 - 1 rounds to 2^64 as a double, so a float
    // would also compare equal. The type has to be checked as well.
    EXPECT_TRUE(values[0].is_number_unsigned());
    EXPECT_EQ(values[1], std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(values[2], std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(values[3].is_number_float());  // written with an exponent: not whole
    EXPECT_TRUE(std::isinf(values[4].get<double>()));
    EXPECT_EQ(values[5], 7);
}

// ---- Files on disk, before and after a save

class OddFiles : public testing::Test {
protected:
    fs::path side(std::string_view name) const { return root / ".vellumark" / name; }
    // Creates the folder first, since a new root has none, and writes the bytes as given, so NULs
    // and marks reach the disk.
    void put_side(std::string_view name, const std::string& bytes) {
        fs::create_directories(root / ".vellumark");
        root.write(fmt::format(".vellumark/{}", name), bytes);
    }
    std::string read_side(std::string_view name) const { return TempDir::read_file(side(name)); }

    // Makes the smallest possible change, so that the store has to read, judge and replace its
    // file. On success, preservado names the copy set aside, if there was one, and dados holds the
    // resulting favourites.
    std::expected<armazenamento::Alteracao<favoritos::Favoritos>, armazenamento::Falha>
    add_favourite() {
        return favoritos::alterar(
            root.path(), {},
            [](favoritos::Favoritos& f) {
                f.soltos.push_back("novo.md");
                return std::expected<bool, std::string>(true);
            },
            clock_now);
    }
    // The same for the colours store. The span refers to the local op, which lives until the call
    // returns.
    std::expected<folder_colors::Alteracao, std::string> colour_a_folder() {
        const folder_colors::Op op{folder_colors::Op::Definir{"Pasta", {1, 2, 3}}};
        return folder_colors::alterar_base(root.path(), {}, std::span(&op, 1), false, clock_now);
    }

    TempDir root;
};

// Bytes after a NUL once made a file read as valid, and the next save dropped them unseen.
TEST_F(OddFiles, BytesAfterANulAreKeptAsideBeforeTheSave) {
    // The length is 1 for the NUL plus 21 for the text; without it the tail would be empty and the
    // files would be valid.
    const std::string tail = std::string("\0 e o resto do arquivo", 22);

    const std::string preferences = R"({"vaults": ["/cofres/a"]})" + tail;
    root.write("config.json", preferences);
    auto opened = config::Prefs::abrir(root.path());
    EXPECT_THAT(opened.aviso.value_or(""), HasSubstr("O arquivo de preferências está inválido"));
    // The configuration is saved unchanged, and still the file is replaced: the unusable bytes go
    // aside first and a readable file takes their place.
    ASSERT_TRUE(opened.prefs.salvar(opened.config, clock_now));
    EXPECT_EQ(root.read(fmt::format("config.invalido-{}.json", stamp)), preferences);
    EXPECT_TRUE(config::AppConfig::deserialize(root.read("config.json")));

    const std::string workspace = config::escrever_workspace({}) + tail;
    put_side("workspace.json", workspace);
    EXPECT_TRUE(config::carregar_workspace(root.path()).mensagem);
    // The workspace passed in does not come from the loading above, so the save has to find out by
    // itself that the file on disk is unusable.
    ASSERT_TRUE(config::save_workspace(root.path(), {}, clock_now));
    EXPECT_EQ(read_side(fmt::format("workspace.invalido-{}.json", stamp)), workspace);
    EXPECT_EQ(read_side("workspace.json"), config::escrever_workspace({}));

    const std::string favourites = R"({"soltos": ["a.md"], "grupos": [], "versao": 1})" + tail;
    put_side("favoritos.json", favourites);
    EXPECT_THAT(favoritos::carregar(root.path(), {}).aviso.value_or(""), HasSubstr("inválido"));
    const auto favourite = add_favourite();
    // The first operand guards the second: preservado can be reached only if the change succeeded.
    ASSERT_TRUE(favourite && favourite->preservado);
    EXPECT_EQ(read_side(*favourite->preservado), favourites);

    const std::string colours = R"({"cores": {"a": "#112233"}, "versao": 1})" + tail;
    put_side("pastas-cores.json", colours);
    EXPECT_THAT(folder_colors::carregar(root.path()).aviso.value_or(""), HasSubstr("inválido"));
    const auto coloured = colour_a_folder();
    ASSERT_TRUE(coloured && coloured->preservado);
    EXPECT_EQ(read_side(*coloured->preservado), colours);
}

// One number too large for a double once made a whole file unusable.
TEST_F(OddFiles, ANumberBeyondADoubleLeavesTheFileUsable) {
    root.write("config.json",
               R"({"settings": {"zoom": 1e999, "futuro": -1e999}, "vaults": [], "extra": 1e999,)"
               R"( "outro": {"lista": [16, 2.5, "ç\"", [], {}, [-1e999]], "z": null}})");
    auto opened = config::Prefs::abrir(root.path());
    EXPECT_EQ(opened.aviso, std::nullopt);
    // In memory an infinite zoom gives way to the default, while the file keeps 1e999, as checked
    // after the save.
    EXPECT_EQ(opened.config.settings.zoom, config::Settings{}.zoom);
    // The one change made by this window. Every other key, known or not, must come out of the save
    // as it went in.
    opened.config.vaults = {"/cofres/a"};
    ASSERT_TRUE(opened.prefs.salvar(opened.config, clock_now));
    // The keys this window did not change keep what the file said, and read back the same.
    const std::string saved = root.read("config.json");
    EXPECT_THAT(saved, HasSubstr("\"extra\": 1e999"));
    EXPECT_THAT(saved, HasSubstr("\"futuro\": -1e999"));
    EXPECT_THAT(saved, HasSubstr("\"zoom\": 1e999"));
    EXPECT_EQ(config::Prefs::abrir(root.path()).aviso, std::nullopt);
    EXPECT_EQ(config::Prefs::abrir(root.path()).config.vaults,
              std::vector<std::string>{"/cofres/a"});

    // Everything around the infinities is written as the library writes it.
    std::string with_nulls = saved;
    // The negative form has to go first. Replacing "1e999" first would turn "-1e999" into "-null",
    // which is not JSON.
    for (const std::string infinity : {"-1e999", "1e999"}) {
        // The search restarts from the beginning each time and ends because "null" never contains
        // the text looked for.
        for (std::size_t at; (at = with_nulls.find(infinity)) != std::string::npos;) {
            with_nulls.replace(at, infinity.size(), "null");
        }
    }
    // Parsing and dumping with an indent of 2 gives the text back unchanged, so key order, escapes
    // and spacing around the infinities match the library's own output.
    EXPECT_EQ(with_nulls, Json::parse(with_nulls).dump(2));
    // A second save without changes writes the same bytes.
    ASSERT_TRUE(opened.prefs.salvar(opened.config, clock_now));
    EXPECT_EQ(root.read("config.json"), saved);

    put_side("workspace.json", R"({"left_width": 1e999, "terminal_largura": -1e999, "x": 1e999})");
    const auto workspace = config::carregar_workspace(root.path());
    EXPECT_EQ(workspace.mensagem, std::nullopt);
    // The workspace treats this differently from the preferences: the infinity reaches the caller
    // as it is, and is dealt with on writing.
    EXPECT_TRUE(std::isinf(workspace.workspace.left_width));
    ASSERT_TRUE(config::save_workspace(root.path(), workspace.workspace, clock_now));
    // The bytes equal those of a default workspace, so neither the infinities nor the unknown key
    // "x" were carried into the file.
    EXPECT_EQ(read_side("workspace.json"), config::escrever_workspace({}));

    // The number in a list of paths is skipped on reading, so a save would lose it. The file
    // therefore counts as usable, but is set aside whole before the write.
    const std::string favourites = R"({"soltos": ["a.md", 1e999], "grupos": [], "versao": 1})";
    put_side("favoritos.json", favourites);
    EXPECT_EQ(favoritos::carregar(root.path(), {}).atuais.soltos, std::vector<std::string>{"a.md"});
    const auto favourite = add_favourite();
    ASSERT_TRUE(favourite && favourite->preservado);
    EXPECT_EQ(read_side(*favourite->preservado), favourites);
    // The entry that could be read survives and the new one follows it; the skipped number is gone
    // from the data.
    EXPECT_EQ(favourite->dados.soltos, (std::vector<std::string>{"a.md", "novo.md"}));

    put_side("pastas-cores.json", R"({"cores": {"a": "#112233", "b": 1e999}, "versao": 1})");
    // One bad colour costs its own entry and not the others: "a" stays and "b" is dropped.
    EXPECT_EQ(folder_colors::carregar(root.path()).cores.mapa.size(), 1u);
}

// A "versao" above 64 bits was flagged but not taken as newer, so it was preserved and replaced.
TEST_F(OddFiles, AnyLargerVersionIsNewerAndNeverReplaced) {
    // The known version is 1. The others are the next one, 2^64, which no longer fits 64 bits, and
    // 400 digits, which no longer fit a double; all three must take the same path.
    for (const std::string& version :
         std::vector<std::string>{"2", "18446744073709551616", std::string(400, '9')}) {
        SCOPED_TRACE(version.substr(0, 30));
        const std::string favourites =
            R"({"soltos": ["a.md"], "grupos": [], "versao": )" + version + "}";
        put_side("favoritos.json", favourites);
        EXPECT_THAT(favoritos::carregar(root.path(), {}).aviso.value_or(""),
                    HasSubstr("versão mais nova"));
        // A newer file makes the whole change fail. Setting it aside and writing an old format
        // would hide the data from the newer program that wrote it.
        ASSERT_FALSE(add_favourite());
        EXPECT_EQ(read_side("favoritos.json"), favourites);

        const std::string colours = R"({"cores": {"a": "#112233"}, "versao": )" + version + "}";
        put_side("pastas-cores.json", colours);
        EXPECT_THAT(folder_colors::carregar(root.path()).aviso.value_or(""),
                    HasSubstr("versão mais nova"));
        // Compares the whole result, so it fails both when the change succeeds and when the error
        // is another text.
        EXPECT_EQ(colour_a_folder(),
                  std::unexpected(std::string(armazenamento::ARQUIVO_CORES.msg_versao_nova)));
        EXPECT_EQ(read_side("pastas-cores.json"), colours);
    }
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(root / ".vellumark")) {
        names.push_back(item.path().filename().string());
    }
    // After three rounds there are just the two stores: refusing made no copies and left no
    // temporary files behind.
    EXPECT_THAT(names, testing::UnorderedElementsAre("favoritos.json", "pastas-cores.json"));
}

// A second byte-order mark, and nesting past the preferences' limit, make a store file unusable:
// it is set aside whole before the next write.
TEST_F(OddFiles, ASecondByteOrderMarkOrDeepNestingIsUnusable) {
    // In the second case the object and the list add two levels, so the brackets reach level 202.
    // The third opens 200,000 lists and closes none, which must end in an ordinary "invalid"
    // result however deep it goes.
    const std::string cases[] = {
        bom + bom + R"({"soltos": ["a.md"], "grupos": [], "versao": 1})",
        R"({"soltos": ["a.md", )" + nested(200) + R"(], "grupos": [], "versao": 1})",
        R"({"soltos": [], "grupos": [], "versao": 1, "x": )" + std::string(200'000, '[') + "}",
    };
    for (const std::string& favourites : cases) {
        SCOPED_TRACE(favourites.substr(0, 40));
        put_side("favoritos.json", favourites);
        EXPECT_THAT(favoritos::carregar(root.path(), {}).aviso.value_or(""), HasSubstr("inválido"));
        const auto favourite = add_favourite();
        ASSERT_TRUE(favourite && favourite->preservado);
        EXPECT_EQ(read_side(*favourite->preservado), favourites);
        // Removed so that the next round starts without an earlier copy, and the one it finds can
        // only be its own.
        fs::remove(side(*favourite->preservado));
    }
    const std::string colours = bom + bom + R"({"cores": {"a": "#112233"}, "versao": 1})";
    put_side("pastas-cores.json", colours);
    EXPECT_THAT(folder_colors::carregar(root.path()).aviso.value_or(""), HasSubstr("inválido"));
    // One mark is accepted and skipped, so the contents after it are what is refused here.
    // interpretar says so with nullopt and throws nothing.
    EXPECT_EQ(folder_colors::Cores::interpretar(bom + nested(200)), std::nullopt);
    // The refused colours file is still on disk, and the change has to set it aside with both of
    // its marks.
    const auto coloured = colour_a_folder();
    ASSERT_TRUE(coloured && coloured->preservado);
    EXPECT_EQ(read_side(*coloured->preservado), colours);
}

}  // namespace
