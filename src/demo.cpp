/*
 * Holds the sample vault's content as text constants and writes it out as files. One table pairs
 * each text with its path in the vault; create walks that table in order, makes the folder a file
 * needs and hands the file to a writer that skips paths already taken. The texts refer to one
 * another by note name, path, block mark and property name, so a change to one of them or to the
 * table may need a change in the others. Choosing the default folder is a separate step that
 * creates nothing.
 */
#include "demo.h"

#include <array>
#include <system_error>

namespace demo {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view PLANO =
    "---\n"
    "tags:\n"
    "  - projeto\n"
    "  - projeto/teste\n"
    "prioridade: P0\n"
    "---\n"
    "# Plano\n"
    "\n"
    "## Etapas\n"
    "\n"
    "- Primeira etapa de teste ^bloco1\n"
    "- Segunda etapa de teste\n"
    "\n"
    "Volta para a [[Inicio]]. Referencia de bloco em outra nota: "
    "[[Notas/Propriedades#^bloco-prop]].";

// The heading has an accent but the file in the table is "Inicio.md", and the links in the other
// notes use that unaccented spelling.
constexpr std::string_view INICIO =
    "# Início\n"
    "\n"
    "Bem-vindo ao Vellumark. Suas notas são arquivos Markdown numa pasta.\n"
    "\n"
    "- Abra o [[Plano]] do projeto\n"
    "- Veja os recursos em [[Guia rápido]]\n"
    "\n"
    "## Tarefas\n"
    "\n"
    "- [x] Criar o cofre\n"
    "- [ ] Escrever a primeira nota\n"
    "\n"
    "> [!tip] Dica\n"
    "> Aperte Ctrl+P para ver todos os comandos.\n"
    "\n"
    "#inicio";

// The mark ^bloco-prop is the target of the block link at the end of PLANO; renaming it here alone
// would break that link.
constexpr std::string_view PROPRIEDADES =
    "---\n"
    "aliases:\n"
    "  - Metadados\n"
    "revisado: true\n"
    "---\n"
    "# Propriedades\n"
    "\n"
    "Propriedades guardam dados sobre a nota. ^bloco-prop\n"
    "\n"
    "Citada no [[Plano]].";

constexpr std::string_view GUIA =
    "# Guia rápido\n"
    "\n"
    "| Ação | Atalho |\n"
    "| --- | --- |\n"
    "| Nova nota | Ctrl+N |\n"
    "| Abrir arquivo | Ctrl+O |\n"
    "| Comandos | Ctrl+P |\n"
    "| Grafo | Ctrl+G |\n"
    "\n"
    "Use **negrito**, *itálico*, ~~riscado~~, ==destaque== e `código`.\n"
    "\n"
    "```rust\n"
    "fn main() {}\n"
    "```\n"
    "\n"
    "Volte para [[Inicio]].";

constexpr std::string_view NOTA_SOLTA =
    "# Nota solta\n"
    "\n"
    "Uma nota solta que menciona o Plano sem criar link.";

constexpr std::string_view RASCUNHO =
    "# Rascunho\n"
    "\n"
    "Ideias soltas. #projeto";

constexpr std::string_view MODELO =
    "---\n"
    "tags:\n"
    "  - reuniao\n"
    "---\n"
    "# {{title}}\n"
    "\n"
    "Data: {{date}} {{time}}\n"
    "\n"
    "## Pauta\n"
    "\n"
    "- ";

// The adjacent literals join into one line of JSON. Each edge names its ends by node id, and node
// "b" points at "Projetos/Plano.md", which must stay equal to that note's path in the table.
constexpr std::string_view MAPA =
    R"({"nodes":[)"
    R"({"id":"a","type":"text","text":"Ideia central","x":-130,"y":-60,"width":260,"height":90,"color":"6"},)"
    R"({"id":"b","type":"file","file":"Projetos/Plano.md","x":230,"y":60,"width":300,"height":200},)"
    R"({"id":"c","type":"text","text":"Próximos passos","x":-420,"y":90,"width":220,"height":80}],)"
    R"("edges":[)"
    R"({"id":"e1","fromNode":"a","fromSide":"right","toNode":"b","toSide":"top"},)"
    R"({"id":"e2","fromNode":"a","fromSide":"left","toNode":"c","toSide":"top"}]})";

// The column names "tags" and "prioridade" are property keys in PLANO's front matter.
constexpr std::string_view BASE =
    "# Vellumark base\n"
    "filter: \"\"\n"
    "columns: [\"tags\", \"prioridade\"]\n"
    "sort: \"nome\"\n"
    "descending: false\n";

// The size is written out: a tenth entry would not compile until it is raised, while a missing one
// would leave an empty record at the end.
constexpr std::array<Arquivo, 9> ARQUIVOS{{
    {"Projetos/Plano.md", PLANO},
    {"Inicio.md", INICIO},
    {"Notas/Propriedades.md", PROPRIEDADES},
    {"Notas/Guia rápido.md", GUIA},
    {"Nota solta.md", NOTA_SOLTA},
    {"Rascunhos/Rascunho.md", RASCUNHO},
    {"Modelos/Reunião.md", MODELO},
    {"Anexos/Mapa.canvas", MAPA},
    {"Anexos/Notas.base", BASE},
}};

// A new file only: what is already at the path, file or folder, perhaps edited by the user
// since an earlier run, is left alone.
platform::Status escrever_se_novo(const fs::path& destino, std::string_view conteudo) {
    // A path whose state cannot be read goes on to the creation below, which then reports the
    // error.
    if (platform::lstat(destino)) return {};
    auto arquivo = platform::File::create_exclusive(destino, 0666);
    if (!arquivo) {
        // Something may have taken the path since the check above; that counts as already present,
        // not as a failure.
        if (arquivo.error().kind == platform::ErrorKind::AlreadyExists) return {};
        return std::unexpected(arquivo.error());
    }
    if (auto escrito = arquivo->write_all(conteudo); !escrito) return escrito;
    return arquivo->close();
}

}  // namespace

std::span<const Arquivo> arquivos() {
    return ARQUIVOS;
}

platform::Status create(const fs::path& pasta) {
    for (const Arquivo& arquivo : ARQUIVOS) {
        const fs::path destino = pasta / fs::path(arquivo.caminho);
        // For "Inicio.md" the parent is the vault folder itself, so this also creates the vault
        // when it is missing.
        if (auto criada = platform::create_dirs(destino.parent_path()); !criada) return criada;
        if (auto escrito = escrever_se_novo(destino, arquivo.conteudo); !escrito) return escrito;
    }
    return {};
}

fs::path pasta_padrao(const config::Ambiente& ambiente) {
    // An empty or relative value would put the sample in whatever folder the program was
    // started from; such a variable is passed over, as for the preferences folder.
    const auto pasta_de = [&](const char* nome) -> std::optional<fs::path> {
        const std::optional<std::string> valor = ambiente(nome);
        // Each variable is judged on its own: a relative "USERPROFILE" still lets a usable "HOME"
        // be chosen.
        if (!valor || valor->empty() || !fs::path(*valor).is_absolute()) return std::nullopt;
        return fs::path(*valor);
    };
    fs::path casa;
    if (auto pasta = pasta_de("USERPROFILE")) {
        casa = *pasta;
    } else if (auto home = pasta_de("HOME")) {
        casa = *home;
    } else {
        std::error_code erro;
        // The overload with an error code does not throw; on failure it gives an empty path, which
        // would make the result relative, hence the fixed folder.
        casa = fs::temp_directory_path(erro);
        if (erro) casa = "/tmp";
    }
    return casa / "Documents" / "Vellumark Exemplo";
}

}  // namespace demo
