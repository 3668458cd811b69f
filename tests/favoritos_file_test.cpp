/*
 * Exercises the favourites file from bytes to loaded state and back. Parsing either rejects the
 * bytes outright or returns the usable data with flags for invalid entries and for a newer format;
 * serialising refuses data over the limits. Loading builds on the parser: it reads the file from a
 * workspace folder, falls back to an older list of favourites when the file is absent or unusable,
 * and reports a warning along with whether the read succeeded. The loading tests use real files in
 * a temporary folder, while the others work purely in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "favoritos.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using favoritos::Favoritos;
using favoritos::Grupo;
using Lista = std::vector<std::string>;

std::optional<armazenamento::Interpretado<Favoritos>> ler(const std::string& bytes) {
    return Favoritos::interpretar(bytes);
}

// ---- Reading

TEST(FavoritosLeitura, UnusableFiles) {
    // Both lists must be present and be arrays, and the text must be strict JSON: a trailing comma
    // or trailing text rejects the whole file. Such damage gives no result at all, unlike a bad
    // entry inside a list, which only sets a flag.
    const std::string cases[] = {
        "",
        "\xEF\xBB\xBF{}",
        "[]",
        R"({"soltos": []})",
        R"({"grupos": []})",
        R"({"soltos": {}, "grupos": [], "versao": 1})",
        R"({"soltos": [], "grupos": "x", "versao": 2})",
        R"({"soltos": [], "grupos": []} x)",
        R"({"soltos": [], "grupos": [], })",
    };
    for (const std::string& bytes : cases) EXPECT_EQ(ler(bytes), std::nullopt) << bytes;
}

TEST(FavoritosLeitura, VersionsAndUnknownKeys) {
    struct Case {
        std::string bytes;
        bool algum_invalido;
        bool mais_nova;
    };
    // A missing or malformed version does not block reading; it only marks the file as having
    // something invalid. The version must be written as an integer, so 1.0 and 1e0 are flagged
    // although they equal 1. A version above 1 sets both flags. When the key is repeated the last
    // value counts, so 2 followed by 1 reads as a normal file.
    const Case cases[] = {
        {R"({"soltos": [], "grupos": [], "versao": 1})", false, false},
        {"\xEF\xBB\xBF"
         R"( {"soltos": [], "grupos": [], "versao": 1} )",
         false, false},
        {R"({"soltos": [], "grupos": []})", true, false},
        {R"({"soltos": [], "grupos": [], "versao": 1, "extra": 0})", true, false},
        {R"({"soltos": [], "grupos": [], "versao": 0})", true, false},
        {R"({"soltos": [], "grupos": [], "versao": -1})", true, false},
        {R"({"soltos": [], "grupos": [], "versao": "1"})", true, false},
        {R"({"soltos": [], "grupos": [], "versao": 1.0})", true, false},
        {R"({"soltos": [], "grupos": [], "versao": 1e0})", true, false},
        {R"({"soltos": [], "grupos": [], "versao": 2})", true, true},
        {R"({"soltos": [], "grupos": [], "versao": 7, "extra": 0})", true, true},
        {R"({"soltos": [], "grupos": [], "versao": 2, "versao": 1})", false, false},
    };
    for (const Case& c : cases) {
        auto lido = ler(c.bytes);
        ASSERT_TRUE(lido) << c.bytes;
        EXPECT_EQ(lido->algum_invalido, c.algum_invalido) << c.bytes;
        EXPECT_EQ(lido->mais_nova, c.mais_nova) << c.bytes;
    }
}

TEST(FavoritosLeitura, NewerFileStillShowsItsFavourites) {
    auto lido = ler(R"({"soltos": ["a.md"], "grupos": [], "versao": 2})");
    ASSERT_TRUE(lido);
    // Being newer affects the flags, not the data: the entries that are understood are still
    // returned.
    EXPECT_EQ(lido->dados.soltos, Lista{"a.md"});
}

TEST(FavoritosLeitura, FirstOccurrenceOfAPathWins) {
    // The loose list claims its paths before the group does. From it, the second "a.md", the
    // number and the drive path are dropped, leaving "a.md" and "b.md". The group then loses both
    // of those as already taken and keeps a single "c.md".
    auto lido = ler(R"({"versao": 1,
        "soltos": ["a.md", "a.md", 3, "C:/x.md", "b.md"],
        "grupos": [{"nome": "G", "itens": ["a.md", "c.md", "b.md", "c.md"]}]})");
    ASSERT_TRUE(lido);
    EXPECT_TRUE(lido->algum_invalido);
    EXPECT_EQ(lido->dados.soltos, (Lista{"a.md", "b.md"}));
    ASSERT_EQ(lido->dados.grupos.size(), 1u);
    EXPECT_EQ(lido->dados.grupos[0].itens, Lista{"c.md"});
}

TEST(FavoritosLeitura, Groups) {
    // Names are trimmed and compared without regard to case, so "leituras" repeats the first group
    // and is dropped. A group also goes when its items are missing or its name is not a string.
    // Lesser faults keep the group: a non-boolean collapsed state reads as false, and an unknown
    // key is ignored, though both kinds count as invalid.
    auto lido = ler(R"({"versao": 1, "soltos": [], "grupos": [
        {"nome": "  Leituras ", "itens": ["a.md"], "recolhido": true},
        {"nome": "leituras", "itens": ["b.md"]},
        {"nome": "Sem itens"},
        {"nome": "Vazio", "itens": [], "recolhido": "sim"},
        {"nome": 5, "itens": []},
        {"nome": "Outro", "itens": ["b.md"], "cor": "x"},
        "texto"
    ]})");
    ASSERT_TRUE(lido);
    EXPECT_TRUE(lido->algum_invalido);
    const std::vector<Grupo> esperados = {
        {"Leituras", {"a.md"}, true},
        {"Vazio", {}, false},
        {"Outro", {"b.md"}, false},  // "b.md" was not taken by the dropped group
    };
    EXPECT_EQ(lido->dados.grupos, esperados);

    lido = ler(R"({"versao": 1, "soltos": [], "grupos": [{"nome": "A", "itens": []}]})");
    ASSERT_TRUE(lido);
    EXPECT_FALSE(lido->algum_invalido);  // "recolhido" may be missing
}

TEST(FavoritosLeitura, Caps) {
    std::string soltos;
    // Builds 2001 distinct paths, one more than the cap, with a comma before each except the
    // first.
    for (int i = 0; i < 2001; ++i) soltos += (i ? ",\"" : "\"") + std::to_string(i) + ".md\"";
    auto lido = ler(R"({"versao": 1, "grupos": [], "soltos": [)" + soltos + "]}");
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->dados.soltos.size(), 2000u);
    // The last survivor being 1999 shows that the excess is cut from the end and the first 2000
    // entries are kept.
    EXPECT_EQ(lido->dados.soltos.back(), "1999.md");
    EXPECT_TRUE(lido->algum_invalido);

    std::string grupos;
    for (int i = 0; i < 201; ++i) {
        grupos += (i ? "," : "") + std::string(R"({"nome": "g)") + std::to_string(i) +
                  R"(", "itens": []})";
    }
    lido = ler(R"({"versao": 1, "soltos": [], "grupos": [)" + grupos + "]}");
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->dados.grupos.size(), 200u);
    EXPECT_EQ(lido->dados.grupos.back().nome, "g199");
    EXPECT_TRUE(lido->algum_invalido);

    // Cutting at the last ",{" removes the final group and leaves exactly 200. The cap is
    // inclusive, so nothing is flagged.
    lido = ler(R"({"versao": 1, "soltos": [], "grupos": [)" + grupos.substr(0, grupos.rfind(",{")) +
               "]}");
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->dados.grupos.size(), 200u);
    EXPECT_FALSE(lido->algum_invalido);
}

// ---- Writing

TEST(FavoritosEscrita, TheFileForm) {
    Favoritos f;
    f.grupos = {{"Leituras", {"Livros/lista.md"}, false}};
    f.soltos = {"Diário.md"};
    // Pins the exact bytes: keys in alphabetical order, two-space indentation, accented letters
    // written as plain UTF-8 and no newline at the end. Any change of layout would make existing
    // files differ on their next save.
    EXPECT_EQ(f.serializar(),
              "{\n"
              "  \"grupos\": [\n"
              "    {\n"
              "      \"itens\": [\n"
              "        \"Livros/lista.md\"\n"
              "      ],\n"
              "      \"nome\": \"Leituras\",\n"
              "      \"recolhido\": false\n"
              "    }\n"
              "  ],\n"
              "  \"soltos\": [\n"
              "    \"Diário.md\"\n"
              "  ],\n"
              "  \"versao\": 1\n"
              "}");
    EXPECT_EQ(Favoritos{}.serializar(),
              "{\n  \"grupos\": [],\n  \"soltos\": [],\n  \"versao\": 1\n}");

    f.soltos = {"a \"b\" c.md"};
    const std::string bytes = *f.serializar();
    EXPECT_NE(bytes.find(R"("a \"b\" c.md")"), std::string::npos);
    auto relido = Favoritos::interpretar(bytes);
    ASSERT_TRUE(relido);
    EXPECT_FALSE(relido->algum_invalido);
    // Quotes inside a path must survive the round trip, and the reader must not flag what the
    // writer produced.
    EXPECT_EQ(relido->dados, f);
}

TEST(FavoritosEscrita, Limits) {
    Favoritos f;
    for (int i = 0; i < 2000; ++i) f.soltos.push_back(std::to_string(i) + ".md");
    EXPECT_TRUE(f.serializar());
    // Loose and grouped favourites count together: 2000 loose ones pass, and one more inside a
    // group makes 2001.
    f.grupos.push_back({"G", {"mais.md"}, false});
    EXPECT_EQ(f.serializar().error(),
              "Há mais de 2000 favoritos. Nada foi gravado; remova alguns para continuar.");

    // Only 300 entries, far below the count cap, but at over 1000 bytes each they pass 300000
    // bytes, so the size limit is what refuses them.
    Favoritos longos;
    for (int i = 0; i < 300; ++i)
        longos.soltos.push_back(std::to_string(i) + std::string(1000, 'x'));
    EXPECT_EQ(longos.serializar().error(),
              "Os favoritos passariam do limite de 262144 bytes. Nada foi gravado; remova alguns "
              "para continuar.");
}

// ---- Group names

TEST(FavoritosNomes, ValidationMessages) {
    Favoritos f;
    f.grupos = {{"Leituras", {}, false}, {"Ideias", {}, false}};
    struct Case {
        std::string nome;
        // The group being renamed. Its own name is left out of the duplicate check, so a group may
        // change just the case of its name.
        std::optional<std::string> ignorar;
        std::expected<std::string, std::string> esperado;
    };
    // 121 characters in 242 bytes. Dropping the first two bytes removes exactly one "é" and leaves
    // 120, which shows that the limit counts characters and not bytes.
    const std::string muitos_e = [] {
        std::string s;
        for (int i = 0; i < 121; ++i) s += "é";
        return s;
    }();
    // Trimming also removes the wide space U+3000, while the control character U+0085 inside a
    // name is refused just like a newline. Ignoring "Leituras" does not help "ideias", which still
    // collides with the other group.
    const Case cases[] = {
        {"   ", std::nullopt, std::unexpected("Digite um nome para o grupo.")},
        {muitos_e, std::nullopt, std::unexpected("O nome do grupo pode ter até 120 caracteres.")},
        {muitos_e.substr(2), std::nullopt, muitos_e.substr(2)},  // 120 characters, 240 bytes
        {"a\nb", std::nullopt,
         std::unexpected(
             "O nome do grupo não pode ter quebras de linha nem caracteres de controle.")},
        {"a\u0085b", std::nullopt,
         std::unexpected(
             "O nome do grupo não pode ter quebras de linha nem caracteres de controle.")},
        {" Novo\u3000", std::nullopt, "Novo"},
        {"LEITURAS", std::nullopt, std::unexpected("Já existe um grupo com esse nome.")},
        {"LEITURAS", "Leituras", "LEITURAS"},
        {"ideias", "Leituras", std::unexpected("Já existe um grupo com esse nome.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(favoritos::validar_nome(c.nome, f, c.ignorar), c.esperado) << c.nome;
    }
}

// ---- Loading

class FavoritosCarga : public ::testing::Test {
protected:
    // Safe to call repeatedly within a test: creating a directory that already exists does
    // nothing, and each write replaces the content that the previous case left.
    void escrever(const std::string& bytes) const {
        fs::create_directories(cofre / ".vellumark");
        cofre.write(".vellumark/favoritos.json", bytes);
    }
    TempDir cofre;
};

TEST_F(FavoritosCarga, NoFileMigratesTheLegacyList) {
    const Lista legado = {"a.md", "a.md", "C:/x.md"};
    const favoritos::Carga c = favoritos::carregar(cofre.path(), legado);
    EXPECT_EQ(c.atuais.soltos, Lista{"a.md"});
    EXPECT_EQ(c.base, c.atuais);
    EXPECT_EQ(c.legado, legado);
    // The count of 2 covers the repeated "a.md" as well as the drive path: it is the number of old
    // entries that did not make it into the migrated list.
    EXPECT_EQ(c.aviso, "2 favorito(s) antigo(s) com caminho inválido não foram migrados.");
    EXPECT_FALSE(c.existe);
    // An absent file counts as a good read, so the state can be saved later. Loading itself writes
    // nothing, hence the check that the folder was not created.
    EXPECT_TRUE(c.leitura_ok);
    EXPECT_FALSE(fs::exists(cofre / ".vellumark"));
}

TEST_F(FavoritosCarga, OutcomesOfTheFile) {
    const std::string sufixo = " Os favoritos antigos do espaço de trabalho continuam listados.";
    struct Case {
        std::string bytes;
        Lista atuais;
        std::optional<std::string> aviso;
        bool leitura_ok;
    };
    // A readable file wins over the old list, even when it has bad entries or a newer version.
    // Newer content is shown but reported as not read properly, and its warning replaces the one
    // about invalid entries. Malformed or oversized content falls back to the old list, and the
    // suffix tells the user so.
    const Case cases[] = {
        {R"({"versao": 1, "soltos": ["f.md"], "grupos": []})", {"f.md"}, std::nullopt, true},
        {R"({"versao": 1, "soltos": ["f.md", 1], "grupos": []})",
         {"f.md"},
         "Algumas entradas do arquivo de favoritos são inválidas ou não são reconhecidas. O "
         "arquivo será preservado antes de qualquer gravação.",
         true},
        {R"({"versao": 2, "soltos": ["f.md", 1], "grupos": []})",
         {"f.md"},
         "O arquivo de favoritos é de uma versão mais nova do Vellumark. Ele não será alterado.",
         false},
        {"{",
         {"velho.md"},
         "O arquivo de favoritos está inválido. Ele será preservado antes de qualquer gravação." +
             sufixo,
         false},
        {std::string(300'000, ' '),
         {"velho.md"},
         "O arquivo de favoritos passou de 262144 bytes. Ele será preservado antes de qualquer "
         "gravação." +
             sufixo,
         false},
    };
    for (const Case& c : cases) {
        escrever(c.bytes);
        // The second old entry is not a valid path, so the fallback cases also show that the old
        // list is filtered before use.
        const favoritos::Carga carga = favoritos::carregar(cofre.path(), {"velho.md", "a:b"});
        EXPECT_EQ(carga.atuais.soltos, c.atuais) << c.bytes.substr(0, 60);
        EXPECT_EQ(carga.base, carga.atuais);
        EXPECT_EQ(carga.aviso, c.aviso) << c.bytes.substr(0, 60);
        EXPECT_TRUE(carga.existe);
        EXPECT_EQ(carga.leitura_ok, c.leitura_ok) << c.bytes.substr(0, 60);
    }
}

TEST_F(FavoritosCarga, LinksAndReadErrors) {
    fs::create_directories(cofre / ".vellumark");
    cofre.write("alvo.json", R"({"versao": 1, "soltos": ["f.md"], "grupos": []})");
    // The link's target is a valid favourites file, so getting "velho.md" instead of "f.md" proves
    // that the link was not followed.
    fs::create_symlink(cofre / "alvo.json", cofre / ".vellumark/favoritos.json");
    favoritos::Carga c = favoritos::carregar(cofre.path(), {"velho.md"});
    EXPECT_EQ(c.atuais.soltos, Lista{"velho.md"});
    EXPECT_EQ(c.aviso, armazenamento::link_msg(armazenamento::ARQUIVO_FAVORITOS) +
                           " Os favoritos antigos do espaço de trabalho continuam listados.");
    EXPECT_TRUE(c.existe);
    EXPECT_FALSE(c.leitura_ok);

    // Removing a symbolic link deletes the link and not its target. It has to go before a
    // directory can take the same name.
    fs::remove(cofre / ".vellumark/favoritos.json");
    fs::create_directory(cofre / ".vellumark/favoritos.json");
    // The old list is empty here, and the expected warning accordingly lacks the sentence saying
    // that old favourites are still listed.
    c = favoritos::carregar(cofre.path(), {});
    EXPECT_EQ(c.aviso,
              "Não foi possível ler os favoritos (não é um arquivo comum). Eles não serão gravados "
              "enquanto o arquivo não puder ser lido.");
    EXPECT_TRUE(c.existe);
    EXPECT_FALSE(c.leitura_ok);

    fs::remove(cofre / ".vellumark/favoritos.json");
    // The directory has to be emptied first, because this call does not remove a directory with
    // content. A plain file then takes its place, so the favourites path cannot exist below it.
    fs::remove(cofre / ".vellumark");
    cofre.write(".vellumark", "");
    c = favoritos::carregar(cofre.path(), {"velho.md", "C:/x"});
    EXPECT_EQ(c.atuais.soltos, Lista{"velho.md"});
    EXPECT_EQ(c.aviso, armazenamento::link_msg(armazenamento::ARQUIVO_FAVORITOS));  // no suffix
    EXPECT_FALSE(c.existe);
    EXPECT_FALSE(c.leitura_ok);
}

}  // namespace
