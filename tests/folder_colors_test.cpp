/*
 * Walks folder colours from the single value up to the stored file: hex text and contrast,
 * operations on a map from path to colour, the JSON text in both directions, then loads and
 * changes inside a temporary vault. The early groups work in memory and share the three colour
 * constants and the cores() builder. The store group shares one fixture, whose vault starts
 * without a .vellumark directory, and which clears the fault hook after each test. There
 * alterar_base takes the vault, a fallback base, the operations and a force flag; it replays the
 * operations on what the disk holds and reports what it stored.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folder_colors.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using folder_colors::Cor;
using folder_colors::Cores;
using folder_colors::Op;

const Cor kAzul{62, 99, 221};
const Cor kBranco{255, 255, 255};
const Cor kPreto{0, 0, 0};

Cores cores(std::initializer_list<std::pair<const std::string, Cor>> entradas) {
    return Cores{{entradas}};
}

// Keys come out in the map's own iteration order, so a comparison with an expected list is
// sensitive to order as well as content.
std::vector<std::string> chaves(const Cores& c) {
    std::vector<std::string> lista;
    for (const auto& [caminho, cor] : c.mapa) lista.push_back(caminho);
    return lista;
}

// ---- Colour helpers

TEST(FolderColorsHex, TextForms) {
    // Two upper-case digits per channel: 62 is 3E, 99 is 63 and 221 is DD. The next case pins the
    // zero padding, with 0 giving 00 and 10 giving 0A.
    EXPECT_EQ(folder_colors::hex(kAzul), "#3E63DD");
    EXPECT_EQ(folder_colors::hex(Cor{0, 10, 255}), "#000AFF");
    // The number sign is optional, case is ignored and surrounding blanks are trimmed. The
    // no-break space takes two bytes in UTF-8, so trimming ASCII blanks alone would fail the last
    // form.
    for (const char* texto :
         {"#3E63DD", "3E63DD", "#3e63dd", "3e63dd", "  #3E63DD\t", "\u00A0#3E63DD "}) {
        EXPECT_EQ(folder_colors::parse_hex(texto), kAzul) << texto;
    }
    // After trimming there must be at most one number sign and then exactly six hex digits. The
    // sign and the 0x prefix are listed because strtol-style parsing would let them through.
    for (const char* texto : {"", "#", "   ", "#3E63D", "#3E63DDA", "##3E63DD", "#3E63DG",
                              "+3E63DD", "#3E 63DD", "0x3E63DD"}) {
        EXPECT_EQ(folder_colors::parse_hex(texto), std::nullopt) << texto;
    }
    EXPECT_EQ(folder_colors::parse_hex(folder_colors::hex(kAzul)), kAzul);
}

TEST(FolderColorsContraste, Ratios) {
    // A colour against itself gives the lowest possible ratio, 1. Black and white give the
    // highest, (1 + 0.05) / (0 + 0.05) = 21, whichever of the two is passed first.
    EXPECT_FLOAT_EQ(folder_colors::contraste(kAzul, kAzul), 1.0f);
    EXPECT_NEAR(folder_colors::contraste(kPreto, kBranco), 21.0f, 1e-4);
    EXPECT_NEAR(folder_colors::contraste(kBranco, kPreto), 21.0f, 1e-4);
    // This pair falls short of 3, which is what makes it a useful starting point for the blending
    // test below.
    EXPECT_NEAR(folder_colors::contraste(Cor{229, 165, 0}, kBranco), 2.16f, 0.01);
}

// Blending advances in steps of 0.05 and stops at the first step that reaches the minimum. At t =
// 0.20 toward black, 229 * 0.8 = 183.2 and 165 * 0.8 = 132, hence 183, 132, 0.
TEST(FolderColorsLegivel, BlendsTowardTheFirstReadableStep) {
    // The yellow on white: 2.39, 2.65, 2.97 for the first blends, then 3.33 at t = 0.20.
    EXPECT_EQ(folder_colors::legivel(Cor{229, 165, 0}, kBranco, 3.0f), (Cor{183, 132, 0}));
    // Already readable, however close: unchanged.
    const float exato = folder_colors::contraste(Cor{183, 132, 0}, kBranco);
    // The minimum here is the colour's own ratio, so the comparison has to include equality; a
    // strict one would darken the colour by a further step.
    EXPECT_EQ(folder_colors::legivel(Cor{183, 132, 0}, kBranco, exato), (Cor{183, 132, 0}));
    // On a dark background the blend goes toward white.
    const Cor escuro{20, 20, 20};
    const Cor clareado = folder_colors::legivel(Cor{30, 30, 60}, escuro, 4.5f);
    EXPECT_GT(clareado.r, 30);
    EXPECT_GE(folder_colors::contraste(clareado, escuro), 4.5f);
    // Nothing reaches the minimum: the target itself.
    EXPECT_EQ(folder_colors::legivel(kAzul, kBranco, 22.0f), kPreto);
    // 22 lies above the largest ratio two colours can have, 21, so every blend fails and the
    // result shows which end was being blended toward.
    EXPECT_EQ(folder_colors::legivel(kAzul, kPreto, 22.0f), kBranco);
}

TEST(FolderColorsLegivel, BackgroundsFromLuminancePointEighteenUpBlendTowardBlack) {
    // Find a grey whose luminance straddles 0.18; luminance of grey v is that of one channel.
    auto luminancia = [](Cor c) { return (folder_colors::contraste(c, kPreto) * 0.05f) - 0.05f; };
    Cor claro{};
    // Stops at the first grey at or above the threshold, so the grey one level below it is on the
    // other side. On the standard sRGB curve, 117 gives about 0.178 and 118 about 0.181. Searching
    // avoids tying the test to those levels.
    for (int v = 0; v < 256; ++v) {
        const Cor g{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                    static_cast<std::uint8_t>(v)};
        if (luminancia(g) >= 0.18f) {
            claro = g;
            break;
        }
    }
    // Subtracting 1 cannot wrap below zero: black has luminance 0, so the search never stops at v
    // = 0.
    const Cor escuro{static_cast<std::uint8_t>(claro.r - 1), static_cast<std::uint8_t>(claro.g - 1),
                     static_cast<std::uint8_t>(claro.b - 1)};
    // Each grey serves as both text and background, and 30 is out of reach, so the returned colour
    // is purely the chosen direction. One grey level is enough to flip it from black to white.
    EXPECT_EQ(folder_colors::legivel(claro, claro, 30.0f), kPreto);
    EXPECT_EQ(folder_colors::legivel(escuro, escuro, 30.0f), kBranco);
}

// ---- Operations

TEST(FolderColorsOps, Apply) {
    // mudou is the value aplicar must return: whether the map ended up different, not whether the
    // operation was valid.
    struct Caso {
        const char* nome;
        Cores antes;
        Op op;
        Cores depois;
        bool mudou;
    };
    const Cor v{1, 2, 3};
    // The neighbour "ab" guards the subtree cases: "a" covers itself and "a/x", but a bare prefix
    // match would take "ab" too. In the move, "b" already has a colour and loses it to the one
    // arriving from "a", while "a/x" becomes "b/x". Setting an equal colour, removing an absent
    // key and moving a folder to itself all count as no change.
    const Caso casos[] = {
        {"set", cores({}), Op{Op::Definir{"a", kAzul}}, cores({{"a", kAzul}}), true},
        {"set again", cores({{"a", kAzul}}), Op{Op::Definir{"a", kAzul}}, cores({{"a", kAzul}}),
         false},
        {"replace", cores({{"a", kAzul}}), Op{Op::Definir{"a", v}}, cores({{"a", v}}), true},
        {"remove", cores({{"a", kAzul}, {"b", v}}), Op{Op::Remover{"a"}}, cores({{"b", v}}), true},
        {"remove absent", cores({{"b", v}}), Op{Op::Remover{"a"}}, cores({{"b", v}}), false},
        {"remove subtree", cores({{"a", v}, {"a/x", v}, {"ab", v}}), Op{Op::RemoverSubarvore{"a"}},
         cores({{"ab", v}}), true},
        {"remove empty subtree", cores({{"ab", v}}), Op{Op::RemoverSubarvore{"a"}},
         cores({{"ab", v}}), false},
        {"move", cores({{"a", kAzul}, {"a/x", v}, {"ab", v}, {"b", kBranco}}),
         Op{Op::Recaminhar{"a", "b"}}, cores({{"ab", v}, {"b", kAzul}, {"b/x", v}}), true},
        {"move to itself", cores({{"a", kAzul}}), Op{Op::Recaminhar{"a", "a"}},
         cores({{"a", kAzul}}), false},
        {"move nothing", cores({{"ab", kAzul}}), Op{Op::Recaminhar{"a", "c"}},
         cores({{"ab", kAzul}}), false},
    };
    for (const Caso& c : casos) {
        // aplicar edits its argument in place, so each case works on a copy and the table stays
        // constant.
        Cores atual = c.antes;
        EXPECT_EQ(c.op.aplicar(atual), c.mudou) << c.nome;
        EXPECT_EQ(atual, c.depois) << c.nome;
    }
    EXPECT_EQ(cores({{"a", kAzul}}).get("a"), kAzul);
    // Keys are compared exactly, so paths differing only in case are different folders.
    EXPECT_EQ(cores({{"a", kAzul}}).get("A"), std::nullopt);
}

// ---- The file

TEST(FolderColorsArquivo, Reading) {
    // The two flags are separate from the keys because a doubtful file still yields its usable
    // colours.
    struct Caso {
        std::string bytes;
        std::vector<std::string> chaves;
        bool algum_invalido;
        bool mais_nova;
    };
    // Only the integer 1 is a clean version: missing, 0, -1, 1.0 and "1" mark the file invalid,
    // and 2 also marks it newer. An unknown top-level key is enough to set the invalid flag. Among
    // the entries, malformed colours, the empty path, a trailing slash and a drive prefix are
    // dropped one by one, while " 3e63dd " survives through trimming. A leading UTF-8 byte order
    // mark is skipped.
    const Caso casos[] = {
        {R"({"cores": {"a": "#3E63DD"}, "versao": 1})", {"a"}, false, false},
        {"\xEF\xBB\xBF"
         R"({"cores": {"a": "#3e63dd"}, "versao": 1})",
         {"a"},
         false,
         false},
        {R"({"cores": {"a": "#3E63DD"}})", {"a"}, true, false},
        {R"({"cores": {"a": "#3E63DD"}, "versao": 2})", {"a"}, true, true},
        {R"({"cores": {}, "versao": 1, "x": 1})", {}, true, false},
        {R"({"cores": {}, "versao": 0, "x": 1})", {}, true, false},
        {R"({"cores": {}, "versao": 1.0})", {}, true, false},
        {R"({"cores": {}, "versao": -1})", {}, true, false},
        {R"({"cores": {}, "versao": "1"})", {}, true, false},
        {R"({"cores": {"b": "#3E63D", "c": 5, "d": null, "": "#000000", "a/": "#000000",
                       "C:/x": "#000000", "e": " 3e63dd "}, "versao": 1})",
         {"e"},
         true,
         false},
        {R"({"cores": {"a": "#000000", "a": "#3E63DD"}, "versao": 1})", {"a"}, false, false},
    };
    for (const Caso& c : casos) {
        auto lido = Cores::interpretar(c.bytes);
        ASSERT_TRUE(lido) << c.bytes;
        EXPECT_EQ(chaves(lido->dados), c.chaves) << c.bytes;
        EXPECT_EQ(lido->algum_invalido, c.algum_invalido) << c.bytes;
        EXPECT_EQ(lido->mais_nova, c.mais_nova) << c.bytes;
    }
    // With a repeated key the last value wins, and the case in the table above shows that the
    // repetition is not flagged.
    EXPECT_EQ(Cores::interpretar(R"({"cores": {"a": "#000000", "a": "#3E63DD"}, "versao": 1})")
                  ->dados.get("a"),
              kAzul);
    // Here there is no partial result: "cores" must be present and be an object, and nothing may
    // follow the document. A higher version number does not rescue such a file, so it is not
    // reported as newer.
    for (const char* ruim : {"{}", "[]", R"({"versao": 3})", R"({"cores": [], "versao": 2})",
                             R"({"cores": {}} {})", "{"}) {
        EXPECT_EQ(Cores::interpretar(ruim), std::nullopt) << ruim;
    }
}

TEST(FolderColorsArquivo, WritingAndCaps) {
    // "a/c" is given second but written first, so the output does not depend on insertion order.
    // The text has no final line feed.
    EXPECT_EQ(cores({{"b", kAzul}, {"a/c", Cor{0, 0, 1}}}).serializar(),
              "{\n  \"cores\": {\n    \"a/c\": \"#000001\",\n    \"b\": \"#3E63DD\"\n  },\n"
              "  \"versao\": 1\n}");
    EXPECT_EQ(Cores{}.serializar(), "{\n  \"cores\": {},\n  \"versao\": 1\n}");

    Cores dois_mil;
    std::string arquivo = R"({"versao": 1, "cores": {)";
    // Builds 2001 entries but expects only p0000 to p1999 back. The zero padding makes file order
    // and sorted order the same, so the test does not say which of the two decides what is
    // dropped.
    for (int i = 0; i < 2001; ++i) {
        char nome[8];
        // A "p", four digits and the terminator take 6 of the 8 bytes, so no name is cut short.
        std::snprintf(nome, sizeof nome, "p%04d", i);
        if (i < 2000) dois_mil.mapa.emplace(nome, kAzul);
        arquivo += fmt::format("{}\"{}\": \"#3E63DD\"", i ? "," : "", nome);
    }
    arquivo += "}}";
    auto lido = Cores::interpretar(arquivo);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->dados, dois_mil);
    EXPECT_TRUE(lido->algum_invalido);

    // Exactly 2000 entries can still be written. Reading drops the excess and flags it, whereas
    // writing one entry too many refuses the whole map.
    EXPECT_TRUE(dois_mil.serializar());
    dois_mil.mapa.emplace("p2000", kAzul);
    EXPECT_EQ(dois_mil.serializar().error(),
              "Há mais de 2000 cores de pastas. Nada foi gravado; remova algumas cores para "
              "continuar.");

    // 300 keys of more than 1000 bytes exceed 300,000 bytes in total, past the 262,144 limit,
    // while the count stays far below 2000. Only the size cap can refuse this map.
    Cores longas;
    for (int i = 0; i < 300; ++i)
        longas.mapa.emplace(std::to_string(i) + std::string(1000, 'x'), kAzul);
    EXPECT_EQ(longas.serializar().error(),
              "As cores das pastas passariam do limite de 262144 bytes. Nada foi gravado; remova "
              "algumas cores para continuar.");
}

// ---- Loading and changing

class FolderColorsStore : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so an injected fault cannot leak into the next
    // test.
    void TearDown() override { platform::set_fault_hook({}); }
    // Plants raw bytes without going through the serializer, which lets tests store files the
    // program itself would not write. The directory is created first because a new vault has none.
    void escrever(const std::string& bytes) const {
        fs::create_directories(cofre / ".vellumark");
        cofre.write(".vellumark/pastas-cores.json", bytes);
    }
    std::string conteudo() const { return cofre.read(".vellumark/pastas-cores.json"); }
    // Counts every entry directly inside .vellumark, so preserved copies and leftover temporary
    // files show up too. The iterator throws when the directory is missing, so call this only once
    // it exists.
    std::size_t entradas() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(cofre / ".vellumark"), fs::directory_iterator()));
    }
    // GoogleTest builds a new fixture object for each test, so every test begins with its own
    // vault.
    TempDir cofre;
};

TEST_F(FolderColorsStore, LoadOutcomes) {
    // A missing file is the normal first run: no colours, no warning, and existe is false.
    folder_colors::Carga c = folder_colors::carregar(cofre.path());
    EXPECT_TRUE(c.cores.mapa.empty());
    EXPECT_EQ(c.aviso, std::nullopt);
    EXPECT_FALSE(c.existe);

    struct Caso {
        std::string bytes;
        std::size_t n;
        std::optional<std::string> aviso;
    };
    // The newer-version case also holds a bad entry, yet only the version warning is expected, so
    // that one takes precedence. The last case is one byte over the limit and is not valid JSON
    // either; expecting the size message shows that size is judged first.
    const Caso casos[] = {
        {R"({"cores": {"a": "#3E63DD"}, "versao": 1})", 1, std::nullopt},
        {R"({"cores": {"a": "#3E63DD"}})", 1,
         "Algumas entradas do arquivo de cores das pastas são inválidas ou não são reconhecidas. "
         "O arquivo será preservado antes de qualquer gravação."},
        {R"({"cores": {"a": "#3E63DD", "b": 1}, "versao": 2})", 1,
         "O arquivo de cores das pastas é de uma versão mais nova do Vellumark. Ele não será "
         "alterado."},
        {"{}", 0,
         "O arquivo de cores das pastas está inválido. Ele será preservado antes de qualquer "
         "gravação."},
        {std::string(262'145, ' '), 0,
         "O arquivo de cores das pastas passou de 262144 bytes. Ele será preservado antes de "
         "qualquer gravação."},
    };
    for (const Caso& caso : casos) {
        escrever(caso.bytes);
        c = folder_colors::carregar(cofre.path());
        EXPECT_EQ(c.cores.mapa.size(), caso.n) << caso.bytes.substr(0, 50);
        EXPECT_EQ(c.aviso, caso.aviso) << caso.bytes.substr(0, 50);
        EXPECT_TRUE(c.existe);
    }

    // If this content were read, the warning would be the one for an invalid file, so the
    // permission message proves that the injected open failure was the cause. The hook matches one
    // file name and lets other operations through by returning nullopt.
    escrever("{}");
    platform::set_fault_hook([&](platform::FsOp op, const fs::path& p) {
        return op == platform::FsOp::Open && p.filename() == "pastas-cores.json"
                   ? std::optional(platform::os_error(EACCES))
                   : std::nullopt;
    });
    c = folder_colors::carregar(cofre.path());
    EXPECT_EQ(c.aviso,
              "Não foi possível ler as cores das pastas (sem permissão). Elas não serão gravadas "
              "enquanto o arquivo não puder ser lido.");
    // A file that cannot be opened still counts as existing, so callers can tell it from a vault
    // without colours.
    EXPECT_TRUE(c.existe);
    // The hook must go before the next load, or the open failure could mask the link check.
    platform::set_fault_hook({});

    fs::remove(cofre / ".vellumark/pastas-cores.json");
    // The link's target does not exist, yet the load reports the link and sets existe, instead of
    // treating the path as a missing file.
    fs::create_symlink(cofre / "x.json", cofre / ".vellumark/pastas-cores.json");
    c = folder_colors::carregar(cofre.path());
    EXPECT_EQ(c.aviso, armazenamento::link_msg(armazenamento::ARQUIVO_CORES));
    EXPECT_TRUE(c.existe);
}

TEST_F(FolderColorsStore, ChangesReplayOnAFreshRead) {
    const Op minha{Op::Definir{"Minha", kAzul}};
    ASSERT_TRUE(folder_colors::alterar_base(cofre.path(), {}, {&minha, 1}, false));

    // Another window, which never read "Minha", sets its own colour and moves the folder.
    const Op outras[] = {Op{Op::Definir{"Outra", kBranco}}, Op{Op::Recaminhar{"Minha", "Nova"}}};
    // The base passed here is empty, so "Minha" can only come from the file. Had the operations
    // been applied to the caller's own map, the move would have found nothing and the first
    // window's colour would be lost.
    auto feito = folder_colors::alterar_base(cofre.path(), {}, outras, false);
    ASSERT_TRUE(feito);
    EXPECT_EQ(feito->cores, cores({{"Nova", kAzul}, {"Outra", kBranco}}));
    EXPECT_EQ(feito->preservado, std::nullopt);
    EXPECT_EQ(Cores::interpretar(conteudo())->dados, feito->cores);
}

TEST_F(FolderColorsStore, WritesOnlyWhenSomethingChangedOrForced) {
    const Op nada{Op::Remover{"ninguem"}};
    // With no file on disk the base stands in for its contents. The operation changes nothing, so
    // the base is returned and not even the directory is created.
    auto feito =
        folder_colors::alterar_base(cofre.path(), cores({{"a", kAzul}}), {&nada, 1}, false);
    ASSERT_TRUE(feito);
    EXPECT_EQ(feito->cores, cores({{"a", kAzul}}));
    EXPECT_FALSE(fs::exists(cofre / ".vellumark"));

    // A file that vanished is recreated from the base when forced.
    feito = folder_colors::alterar_base(cofre.path(), cores({{"a", kAzul}}), {}, true);
    ASSERT_TRUE(feito);
    EXPECT_EQ(Cores::interpretar(conteudo())->dados, cores({{"a", kAzul}}));
}

TEST_F(FolderColorsStore, UnusableFileIsLeftAloneUntilAWriteThenPreserved) {
    // Valid JSON without "cores" is unusable, so the base replaces it in memory. A single
    // directory entry after the no-op confirms that neither a copy nor a new file was made.
    escrever("{}");
    const Op nada{Op::Remover{"x"}};
    auto feito =
        folder_colors::alterar_base(cofre.path(), cores({{"a", kAzul}}), {&nada, 1}, false);
    ASSERT_TRUE(feito);
    EXPECT_EQ(feito->cores, cores({{"a", kAzul}}));
    EXPECT_EQ(conteudo(), "{}");
    EXPECT_EQ(entradas(), 1u);

    const Op definir{Op::Definir{"b", kBranco}};
    feito = folder_colors::alterar_base(cofre.path(), cores({{"a", kAzul}}), {&definir, 1}, false);
    ASSERT_TRUE(feito);
    ASSERT_TRUE(feito->preservado);
    // Only the prefix of the preserved name is checked; the returned name is then used to find the
    // copy and compare its bytes. The new file holds the base plus the operation, with nothing
    // from the unusable one.
    EXPECT_TRUE(feito->preservado->starts_with("pastas-cores.preservado-"));
    EXPECT_EQ(cofre.read(".vellumark/" + *feito->preservado), "{}");
    EXPECT_EQ(Cores::interpretar(conteudo())->dados, cores({{"a", kAzul}, {"b", kBranco}}));
}

TEST_F(FolderColorsStore, LowerCaseColoursAreRewrittenWithoutPreserving) {
    escrever(R"({"cores": {"a": "#3e63dd"}, "versao": 1})");
    const Op definir{Op::Definir{"b", kBranco}};
    auto feito = folder_colors::alterar_base(cofre.path(), {}, {&definir, 1}, false);
    ASSERT_TRUE(feito);
    // Lower-case digits are valid input, so there is nothing to preserve: the file is replaced in
    // place and its colours come out in upper case.
    EXPECT_EQ(feito->preservado, std::nullopt);
    EXPECT_EQ(entradas(), 1u);
    EXPECT_NE(conteudo().find("\"#3E63DD\""), std::string::npos);
}

TEST_F(FolderColorsStore, RefusalsLeaveTheDiskAsItWas) {
    const std::string nova = R"({"cores": {"a": "#3E63DD"}, "versao": 2})";
    escrever(nova);
    const Op definir{Op::Definir{"b", kBranco}};
    // The operation would change the map, so the refusal comes from the version and not from there
    // being nothing to write.
    EXPECT_EQ(folder_colors::alterar_base(cofre.path(), {}, {&definir, 1}, false).error(),
              armazenamento::ARQUIVO_CORES.msg_versao_nova);
    EXPECT_EQ(conteudo(), nova);

    fs::remove(cofre / ".vellumark/pastas-cores.json");
    std::vector<Op> longas;
    for (int i = 0; i < 300; ++i) {
        longas.push_back(Op{Op::Definir{std::to_string(i) + std::string(1000, 'x'), kAzul}});
    }
    EXPECT_EQ(folder_colors::alterar_base(cofre.path(), {}, longas, false).error(),
              "As cores das pastas passariam do limite de 262144 bytes. Nada foi gravado; remova "
              "algumas cores para continuar.");
    // The directory remains from the earlier write but must be empty, so an oversized result
    // leaves neither a partial file nor a temporary one.
    EXPECT_EQ(entradas(), 0u);

    // Fails the rename that puts the new file under its final name. ENOSPC is reported with the
    // general read or write wording, unlike EACCES in the load test, which names the missing
    // permission.
    platform::set_fault_hook([](platform::FsOp op, const fs::path& p) {
        return op == platform::FsOp::Rename && p.filename() == "pastas-cores.json"
                   ? std::optional(platform::os_error(ENOSPC))
                   : std::nullopt;
    });
    EXPECT_EQ(folder_colors::alterar_base(cofre.path(), {}, {&definir, 1}, false).error(),
              "Não foi possível gravar as cores das pastas (erro de leitura ou gravação). Nada foi "
              "gravado.");
}

}  // namespace
