// The sample vault: the nine files byte for byte, never overwriting, restoring what is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "demo.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Joins the parts with line feeds and adds one after the last part only when `final` is true:
// {"a", "b"} gives "a\nb" with false and "a\nb\n" with true. An empty list gives an empty string
// either way, as the loop never runs.
std::string linhas(const std::vector<std::string>& partes, bool final) {
    std::string texto;
    for (std::size_t i = 0; i < partes.size(); ++i) {
        texto += partes[i];
        if (i + 1 < partes.size() || final) texto += '\n';
    }
    return texto;
}

// What the sample must hold, line by line; only the base file ends with a line feed.
const std::map<std::string, std::string>& esperado() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid in every test. The map iterates in key order, starting with the paths under Anexos, so
    // it says nothing about the order in which the files are created. Keys are paths relative to
    // the vault, with forward slashes.
    static const std::map<std::string, std::string> arquivos{
        {"Projetos/Plano.md",
         linhas({"---", "tags:", "  - projeto", "  - projeto/teste", "prioridade: P0", "---",
                 "# Plano", "", "## Etapas", "", "- Primeira etapa de teste ^bloco1",
                 "- Segunda etapa de teste", "",
                 "Volta para a [[Inicio]]. Referencia de bloco em outra nota: "
                 "[[Notas/Propriedades#^bloco-prop]]."},
                false)},
        {"Inicio.md",
         linhas({"# Início", "",
                 "Bem-vindo ao Vellumark. Suas notas são arquivos Markdown numa pasta.", "",
                 "- Abra o [[Plano]] do projeto", "- Veja os recursos em [[Guia rápido]]", "",
                 "## Tarefas", "", "- [x] Criar o cofre", "- [ ] Escrever a primeira nota", "",
                 "> [!tip] Dica", "> Aperte Ctrl+P para ver todos os comandos.", "", "#inicio"},
                false)},
        {"Notas/Propriedades.md",
         linhas(
             {"---", "aliases:", "  - Metadados", "revisado: true", "---", "# Propriedades", "",
              "Propriedades guardam dados sobre a nota. ^bloco-prop", "", "Citada no [[Plano]]."},
             false)},
        {"Notas/Guia rápido.md",
         linhas(
             {"# Guia rápido", "", "| Ação | Atalho |", "| --- | --- |", "| Nova nota | Ctrl+N |",
              "| Abrir arquivo | Ctrl+O |", "| Comandos | Ctrl+P |", "| Grafo | Ctrl+G |", "",
              "Use **negrito**, *itálico*, ~~riscado~~, ==destaque== e `código`.", "", "```rust",
              "fn main() {}", "```", "", "Volte para [[Inicio]]."},
             false)},
        {"Nota solta.md",
         linhas({"# Nota solta", "", "Uma nota solta que menciona o Plano sem criar link."},
                false)},
        {"Rascunhos/Rascunho.md", linhas({"# Rascunho", "", "Ideias soltas. #projeto"}, false)},
        {"Modelos/Reunião.md", linhas({"---", "tags:", "  - reuniao", "---", "# {{title}}", "",
                                       "Data: {{date}} {{time}}", "", "## Pauta", "", "- "},
                                      false)},
        {"Anexos/Mapa.canvas",
         "{\"nodes\":[{\"id\":\"a\",\"type\":\"text\",\"text\":\"Ideia central\",\"x\":-130,"
         "\"y\":-60,\"width\":260,\"height\":90,\"color\":\"6\"},{\"id\":\"b\",\"type\":\"file\","
         "\"file\":\"Projetos/Plano.md\",\"x\":230,\"y\":60,\"width\":300,\"height\":200},"
         "{\"id\":\"c\",\"type\":\"text\",\"text\":\"Próximos passos\",\"x\":-420,\"y\":90,"
         "\"width\":220,\"height\":80}],\"edges\":[{\"id\":\"e1\",\"fromNode\":\"a\","
         "\"fromSide\":\"right\",\"toNode\":\"b\",\"toSide\":\"top\"},{\"id\":\"e2\","
         "\"fromNode\":\"a\",\"fromSide\":\"left\",\"toNode\":\"c\",\"toSide\":\"top\"}]}"},
        {"Anexos/Notas.base",
         linhas({"# Vellumark base", "filter: \"\"", "columns: [\"tags\", \"prioridade\"]",
                 "sort: \"nome\"", "descending: false"},
                true)},
    };
    return arquivos;
}

// The count and the comparisons work together: the loop over the map proves that each expected
// file exists with its exact bytes, and the count of nine proves that no extra file was written
// beside them.
TEST(Demo, AnEmptyFolderGetsTheNineFilesByteForByte) {
    TempDir dir;
    ASSERT_TRUE(demo::create(dir.path()));
    // The recursive walk also yields the folders themselves, so only regular files are counted.
    std::size_t achados = 0;
    for (const auto& entrada : fs::recursive_directory_iterator(dir.path())) {
        if (entrada.is_regular_file()) ++achados;
    }
    EXPECT_EQ(achados, 9u);
    for (const auto& [caminho, conteudo] : esperado()) {
        EXPECT_EQ(dir.read(caminho), conteudo) << caminho;
    }
    // Must stop the test on failure, because the next line indexes the first element. That first
    // row also pins the start of the creation order, which the map cannot show.
    ASSERT_EQ(demo::arquivos().size(), 9u);
    EXPECT_EQ(demo::arquivos()[0].caminho, "Projetos/Plano.md");
}

// The second run meets three states at once: a file with other content, which stays as edited; a
// deleted file, which comes back with its original bytes; and a path held by a folder, which is
// left alone and does not make the run fail.
TEST(Demo, ARerunRestoresWhatIsMissingAndKeepsWhatIsThere) {
    TempDir dir;
    ASSERT_TRUE(demo::create(dir.path()));
    dir.write("Inicio.md", "editada pelo usuário");
    fs::remove(dir / "Nota solta.md");
    fs::remove(dir / "Anexos/Notas.base");
    // The file of that name has to be removed first, since a folder cannot be created over an
    // existing file.
    fs::create_directory(dir / "Anexos/Notas.base");  // a folder where a file would go
    ASSERT_TRUE(demo::create(dir.path()));
    EXPECT_EQ(dir.read("Inicio.md"), "editada pelo usuário");
    EXPECT_EQ(dir.read("Nota solta.md"), esperado().at("Nota solta.md"));
    EXPECT_TRUE(fs::is_directory(dir / "Anexos/Notas.base"));
}

// A plain file called Notas blocks the folder that Notas/Propriedades.md needs, so creation fails
// at that row. Files from earlier rows stay on disk with no rollback, while a later row such as
// Nota solta.md is never reached.
TEST(Demo, AFailureStopsAtItsRowWithTheSystemsError) {
    TempDir dir;
    dir.write("Notas", "um arquivo onde iria a pasta");
    const auto criado = demo::create(dir.path());
    ASSERT_FALSE(criado);
    EXPECT_TRUE(fs::exists(dir / "Projetos/Plano.md"));
    EXPECT_TRUE(fs::exists(dir / "Inicio.md"));
    EXPECT_FALSE(fs::exists(dir / "Nota solta.md"));
}

TEST(Demo, TheHomeFolderPassesOverEmptyAndRelativeValues) {
    const auto ambiente = [](std::map<std::string, std::string> valores) {
        // Stands in for the process environment, so the test never changes real variables. The map
        // is captured by value because the returned function outlives the call that built it. An
        // unset name gives nullopt, while a variable set to nothing gives an empty string, and the
        // cases below need both.
        return [valores](const char* nome) -> std::optional<std::string> {
            auto achado = valores.find(nome);
            if (achado == valores.end()) return std::nullopt;
            return achado->second;
        };
    };
    // Has to stay relative: joining an absolute path on the right of `/` would discard the base
    // folder on the left.
    const fs::path sufixo = fs::path("Documents") / "Vellumark Exemplo";
    // With both variables usable, USERPROFILE wins over HOME. The next two cases spoil it with an
    // empty and then a relative value, and each time HOME takes over.
    EXPECT_EQ(demo::pasta_padrao(ambiente({{"USERPROFILE", "/u"}, {"HOME", "/h"}})), "/u" / sufixo);
    EXPECT_EQ(demo::pasta_padrao(ambiente({{"USERPROFILE", ""}, {"HOME", "/h"}})), "/h" / sufixo);
    EXPECT_EQ(demo::pasta_padrao(ambiente({{"USERPROFILE", "rel"}, {"HOME", "/h"}})),
              "/h" / sufixo);
    // A relative HOME is passed over in the same way, and with no candidate left the temporary
    // folder becomes the base, just as when neither variable is set.
    EXPECT_EQ(demo::pasta_padrao(ambiente({{"HOME", "casa"}})), fs::temp_directory_path() / sufixo);
    EXPECT_EQ(demo::pasta_padrao(ambiente({})), fs::temp_directory_path() / sufixo);
}

}  // namespace
