/*
 * Exercises the store that keeps favourites as JSON in a side folder of the vault, using a
 * temporary folder and injected disk failures. The tests climb from reading one file, through
 * checking the side folder and setting a file aside under a new name, to alterar, which joins
 * these steps. That routine takes its data from the disk or else from the given base, lets a
 * callback edit it, sets a damaged file aside and then writes. The fixture keeps the list of
 * faults that a global hook consults, and a fixed clock makes the preserved names predictable.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "armazenamento.h"
#include "favoritos.h"
#include "folder_colors.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using armazenamento::ARQUIVO_FAVORITOS;
using favoritos::Favoritos;
using platform::FsOp;
using Leitura = armazenamento::Leitura<Favoritos>;

constexpr std::int64_t kAgora = 1'741'947'302;  // a fixed moment for the preserved names
const std::string kValido = R"({"grupos": [], "soltos": ["a.md"], "versao": 1})";
// The 7 is not a path: reading drops it, keeps "a.md" and raises algum_invalido, which later makes
// a write preserve the file first.
const std::string kComInvalido = R"({"grupos": [], "soltos": ["a.md", 7], "versao": 1})";

// Gives 0 when stat fails, so two missing files would compare as equal; call it on a file known to
// exist.
ino_t inode_de(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Built from kAgora at run time because the names use local time, so a literal would hold in one
// time zone only.
std::string carimbo() {
    return platform::format_local_time(kAgora, "%Y%m%d-%H%M%S");
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own TempDir
// and an empty list of faults.
class Store : public ::testing::Test {
protected:
    // The hook outlives the fixture while its lambda holds this, or a local variable in one test.
    // Left in place, it would reach into a destroyed object during the next test.
    void TearDown() override { platform::set_fault_hook({}); }

    fs::path pasta() const { return cofre / ".vellumark"; }
    fs::path arquivo() const { return pasta() / "favoritos.json"; }
    std::string conteudo() const { return cofre.read(".vellumark/favoritos.json"); }
    // Creates the side folder when needed, since several tests start in a vault that has none.
    void escrever(const std::string& bytes) const {
        fs::create_directories(pasta());
        cofre.write(".vellumark/favoritos.json", bytes);
    }
    std::vector<std::string> nomes() const {
        std::vector<std::string> lista;
        for (const auto& e : fs::directory_iterator(pasta())) {
            lista.push_back(e.path().filename().string());
        }
        // directory_iterator gives no fixed order, so the names are sorted to be comparable with a
        // literal list.
        std::sort(lista.begin(), lista.end());
        return lista;
    }
    // Faults add up over calls, and one fires only when both the operation and the exact path
    // match; the first match wins. The hook reads falhas at each call, so clearing the list
    // disarms it without removing the hook.
    void falhar(FsOp qual, const fs::path& onde, int erro = EIO) {
        falhas.push_back({qual, onde, erro});
        platform::set_fault_hook(
            [this](FsOp op, const fs::path& p) -> std::optional<platform::OsError> {
                for (const Falha& f : falhas) {
                    if (f.op == op && f.onde == p) return platform::os_error(f.erro);
                }
                return std::nullopt;
            });
    }

    // Adds "novo.md" and asks for a write.
    auto adicionar(Favoritos base = {}) {
        // The base matters only when the disk holds no usable file. The clock is passed in so that
        // a preserved copy gets the name that carimbo() predicts.
        return armazenamento::alterar(
            cofre.path(), ARQUIVO_FAVORITOS, std::move(base),
            [](Favoritos& f) -> std::expected<bool, std::string> {
                f.soltos.push_back("novo.md");
                return true;
            },
            [] { return kAgora; });
    }

    struct Falha {
        FsOp op;
        fs::path onde;
        int erro;
    };
    std::vector<Falha> falhas;
    TempDir cofre;
};

// ---- Reading

TEST_F(Store, ReadOutcomes) {
    EXPECT_TRUE(std::holds_alternative<Leitura::NaoExiste>(
        armazenamento::ler_disco<Favoritos>(arquivo(), 262'144).valor));

    // Text that does not parse at all is Invalido, whereas the next case parses with one bad entry
    // and still yields Dados.
    escrever("not json");
    EXPECT_TRUE(std::holds_alternative<Leitura::Invalido>(
        armazenamento::ler_disco<Favoritos>(arquivo(), 262'144).valor));

    escrever(kComInvalido);
    auto lido = armazenamento::ler_disco<Favoritos>(arquivo(), 262'144);
    ASSERT_TRUE(std::holds_alternative<Leitura::Dados>(lido.valor));
    EXPECT_EQ(std::get<Leitura::Dados>(lido.valor).dados.soltos, std::vector<std::string>{"a.md"});
    EXPECT_TRUE(std::get<Leitura::Dados>(lido.valor).algum_invalido);

    // A failed Stat must come out as Erro, not as NaoExiste: taking an unreadable file for a
    // missing one would let a later write replace it.
    falhar(FsOp::Stat, arquivo(), EACCES);
    lido = armazenamento::ler_disco<Favoritos>(arquivo(), 262'144);
    ASSERT_TRUE(std::holds_alternative<Leitura::Erro>(lido.valor));
    EXPECT_EQ(std::get<Leitura::Erro>(lido.valor).motivo, "sem permissão");

    // Without this the Stat fault would still fire first and the Open fault would not be reached.
    falhas.clear();
    falhar(FsOp::Open, arquivo(), EIO);
    lido = armazenamento::ler_disco<Favoritos>(arquivo(), 262'144);
    ASSERT_TRUE(std::holds_alternative<Leitura::Erro>(lido.valor));
    EXPECT_EQ(std::get<Leitura::Erro>(lido.valor).motivo, "erro de leitura ou gravação");
}

TEST_F(Store, ReadsUpToTheLimitAndNotAByteMore) {
    std::string exato = kValido;
    // White space after the JSON keeps it valid, so the size alone decides: 262,144 bytes are read
    // and, further down, 262,145 are refused.
    exato.resize(262'144, ' ');
    escrever(exato);
    auto lido = armazenamento::ler_disco<Favoritos>(arquivo(), 262'144);
    ASSERT_TRUE(std::holds_alternative<Leitura::Dados>(lido.valor));
    EXPECT_EQ(std::get<Leitura::Dados>(lido.valor).dados.soltos, std::vector<std::string>{"a.md"});

    escrever(exato + " ");
    bool aberto = false;
    // This hook only watches: it returns nullopt, so nothing fails, and notes whether an Open was
    // tried. The oversized file has to be refused from its size before it is opened.
    platform::set_fault_hook([&](FsOp op, const fs::path&) -> std::optional<platform::OsError> {
        if (op == FsOp::Open) aberto = true;
        return std::nullopt;
    });
    lido = armazenamento::ler_disco<Favoritos>(arquivo(), 262'144);
    EXPECT_TRUE(std::holds_alternative<Leitura::Grande>(lido.valor));
    EXPECT_FALSE(aberto);
}

TEST_F(Store, FoldersPipesAndLinksAreNotRead) {
    // Makes the path of the JSON file itself a folder.
    fs::create_directories(arquivo());
    auto lido = armazenamento::ler_disco<Favoritos>(arquivo(), 262'144);
    ASSERT_TRUE(std::holds_alternative<Leitura::Erro>(lido.valor));
    EXPECT_EQ(std::get<Leitura::Erro>(lido.valor).motivo, "não é um arquivo comum");
    fs::remove(arquivo());

    ASSERT_EQ(::mkfifo(arquivo().c_str(), 0600), 0);
    lido = armazenamento::ler_disco<Favoritos>(arquivo(), 262'144);  // would block if opened
    ASSERT_TRUE(std::holds_alternative<Leitura::Erro>(lido.valor));
    EXPECT_EQ(std::get<Leitura::Erro>(lido.valor).motivo, "não é um arquivo comum");
    fs::remove(arquivo());

    cofre.write("alvo.json", kValido);
    // The target holds valid data, so the refusal comes from the link itself and not from what it
    // leads to.
    fs::create_symlink(cofre / "alvo.json", arquivo());
    EXPECT_TRUE(std::holds_alternative<Leitura::Link>(
        armazenamento::ler_disco<Favoritos>(arquivo(), 262'144).valor));
    fs::remove(arquivo());
    // A link to a folder is still reported as Link and not as "não é um arquivo comum", so the
    // link is recognised before the kind of its target counts.
    fs::create_directory_symlink(cofre.path(), arquivo());
    EXPECT_TRUE(std::holds_alternative<Leitura::Link>(
        armazenamento::ler_disco<Favoritos>(arquivo(), 262'144).valor));
}

// ---- The side folder

TEST_F(Store, SideFolderChecks) {
    EXPECT_EQ(armazenamento::pasta_do_cofre(cofre.path(), ARQUIVO_FAVORITOS), pasta());
    EXPECT_FALSE(fs::exists(pasta()));  // checking creates nothing

    struct Case {
        FsOp op;
        fs::path onde;
        std::string mensagem;
    };
    // The Stat and vault cases carry the reason in brackets. A side folder that cannot be resolved
    // is instead reported as pointing outside the vault, so doubt counts as a refusal.
    const Case cases[] = {
        {FsOp::Stat, pasta(), "Não foi possível acessar a pasta de favoritos (sem permissão)."},
        {FsOp::Canonical, cofre.path(), "Não foi possível localizar o cofre (sem permissão)."},
        {FsOp::Canonical, pasta(),
         "A pasta de favoritos aponta para fora do cofre; nada foi lido nem gravado."},
    };
    // The folder is present for these cases, unlike in the check above, where a missing one was
    // accepted.
    fs::create_directories(pasta());
    for (const Case& c : cases) {
        falhas.clear();
        falhar(c.op, c.onde, EACCES);
        EXPECT_EQ(armazenamento::pasta_do_cofre(cofre.path(), ARQUIVO_FAVORITOS).error(),
                  c.mensagem);
    }
}

TEST_F(Store, AnyLinkAsTheSideFolderIsRefusedEvenInsideTheVault) {
    fs::create_directories(cofre / "outra");
    cofre.write("outra/favoritos.json", kValido);
    // The target lies inside the vault and holds a valid file, yet the link is refused: staying
    // inside the vault is not enough.
    fs::create_directory_symlink(cofre / "outra", pasta());
    EXPECT_EQ(armazenamento::pasta_do_cofre(cofre.path(), ARQUIVO_FAVORITOS).error(),
              armazenamento::link_msg(ARQUIVO_FAVORITOS));
    auto feito = adicionar();
    ASSERT_FALSE(feito);
    EXPECT_FALSE(feito.error().repetivel);
    // The change must not have gone through the link into the other folder.
    EXPECT_EQ(cofre.read("outra/favoritos.json"), kValido);
}

TEST_F(Store, APlainFileAsTheSideFolderStopsBothStores) {
    // A plain file in the place of the side folder gets the same message as a link. Both stores
    // share that folder, so each must stop, with its own wording, on reading and on changing.
    cofre.write(".vellumark", "x");
    const std::string fav = armazenamento::link_msg(ARQUIVO_FAVORITOS);
    const std::string cores = armazenamento::link_msg(armazenamento::ARQUIVO_CORES);

    EXPECT_EQ(favoritos::carregar(cofre.path(), {}).aviso, fav);
    EXPECT_EQ(adicionar().error().mensagem, fav);
    EXPECT_EQ(folder_colors::carregar(cofre.path()).aviso, cores);
    const folder_colors::Op definir{folder_colors::Op::Definir{"a", {1, 2, 3}}};
    // The braces with a pointer and a count pass a list of one operation.
    EXPECT_EQ(folder_colors::alterar_base(cofre.path(), {}, {&definir, 1}, false).error(), cores);
    EXPECT_EQ(cofre.read(".vellumark"), "x");
}

// ---- Preserved copies

TEST_F(Store, PreservedCopiesTakeTheFirstFreeNumberedName) {
    escrever("um");
    const std::string primeiro = "favoritos.preservado-" + carimbo() + ".json";
    // Takes the unnumbered name in advance, so the first copy has to move on to "-2" and the next
    // one, with the same clock, to "-3".
    cofre.write(".vellumark/" + primeiro, "ocupado");
    const auto relogio = [] { return kAgora; };

    const ino_t inode = inode_de(arquivo());
    auto nome = armazenamento::guardar_arquivo(pasta(), arquivo(), ARQUIVO_FAVORITOS, relogio);
    EXPECT_EQ(nome, "favoritos.preservado-" + carimbo() + "-2.json");
    EXPECT_EQ(inode_de(pasta() / *nome), inode);  // the same file under a new name, not a copy
    // The first call moved the file away, so this creates a new one instead of changing the
    // preserved "um".
    escrever("dois");
    nome = armazenamento::guardar_arquivo(pasta(), arquivo(), ARQUIVO_FAVORITOS, relogio);
    EXPECT_EQ(nome, "favoritos.preservado-" + carimbo() + "-3.json");

    EXPECT_FALSE(fs::exists(arquivo()));
    EXPECT_EQ(cofre.read(".vellumark/" + primeiro), "ocupado");  // never replaced
    EXPECT_EQ(cofre.read(".vellumark/favoritos.preservado-" + carimbo() + "-2.json"), "um");
    EXPECT_EQ(cofre.read(".vellumark/favoritos.preservado-" + carimbo() + "-3.json"), "dois");
}

TEST_F(Store, PreservingGivesUpAfterAThousandNames) {
    escrever("um");
    cofre.write(".vellumark/favoritos.preservado-" + carimbo() + ".json", "");
    // The unnumbered name and the numbers 2 to 1000 make exactly 1000 taken names, as no copy is
    // ever called "-1".
    for (int i = 2; i <= 1000; ++i) {
        cofre.write(
            ".vellumark/favoritos.preservado-" + carimbo() + "-" + std::to_string(i) + ".json", "");
    }
    auto nome = armazenamento::guardar_arquivo(pasta(), arquivo(), ARQUIVO_FAVORITOS,
                                               [] { return kAgora; });
    EXPECT_EQ(nome.error(),
              "Não foi possível achar um nome livre para guardar o arquivo de favoritos. Nada foi "
              "gravado.");
    // Giving up leaves the original under its own name with its content.
    EXPECT_EQ(conteudo(), "um");
}

TEST_F(Store, PreservingUndoesItselfWhenTheFileCannotBeRemoved) {
    escrever("um");
    const auto relogio = [] { return kAgora; };
    const fs::path copia = pasta() / ("favoritos.preservado-" + carimbo() + ".json");

    // Here the new name cannot be made, so there is nothing to undo.
    falhar(FsOp::Link, copia, EACCES);
    EXPECT_EQ(
        armazenamento::guardar_arquivo(pasta(), arquivo(), ARQUIVO_FAVORITOS, relogio).error(),
        "Não foi possível guardar o arquivo de favoritos antes de gravar (sem permissão). "
        "Nada foi gravado.");
    falhas.clear();
    // Preserving first links the new name and then removes the old one. With the removal failing,
    // the link already exists and has to be taken back; the fault names only arquivo(), so
    // removing the copy still works.
    falhar(FsOp::Remove, arquivo(), EACCES);
    EXPECT_EQ(
        armazenamento::guardar_arquivo(pasta(), arquivo(), ARQUIVO_FAVORITOS, relogio).error(),
        "Não foi possível guardar o arquivo de favoritos antes de gravar (sem permissão). "
        "Nada foi gravado.");
    EXPECT_EQ(nomes(), std::vector<std::string>{"favoritos.json"});
    EXPECT_EQ(conteudo(), "um");
}

TEST_F(Store, RestoringAPreservedCopy) {
    fs::create_directories(pasta());
    cofre.write(".vellumark/guardado.json", "velho");
    // Going back is a move: the preserved name disappears and the file stands under its usual
    // name.
    EXPECT_TRUE(armazenamento::restaurar_preservado(pasta(), arquivo(), "guardado.json"));
    EXPECT_EQ(nomes(), std::vector<std::string>{"favoritos.json"});
    EXPECT_EQ(conteudo(), "velho");

    cofre.write(".vellumark/guardado.json", "outro");  // the name is taken again: nothing moves
    EXPECT_FALSE(armazenamento::restaurar_preservado(pasta(), arquivo(), "guardado.json"));
    EXPECT_EQ(conteudo(), "velho");
    EXPECT_EQ(cofre.read(".vellumark/guardado.json"), "outro");
}

// ---- The change routine

TEST_F(Store, NoWriteAskedLeavesTheDiskAlone) {
    // Counts the callback runs; the two calls of alterar below must add up to 2, one run each.
    int chamadas = 0;
    auto nada = [&](Favoritos&) -> std::expected<bool, std::string> {
        ++chamadas;
        return false;
    };
    Favoritos base;
    base.soltos = {"base.md"};
    auto feito = armazenamento::alterar(cofre.path(), ARQUIVO_FAVORITOS, base, nada);
    ASSERT_TRUE(feito);
    EXPECT_FALSE(feito->gravou);
    // With no file on disk the base comes back as it was given.
    EXPECT_EQ(feito->dados, base);
    EXPECT_FALSE(fs::exists(pasta()));  // not even the side folder

    // Now a usable file exists, so its "a.md" replaces "base.md". Its bad entry is tolerated, and
    // nothing is set aside as long as no write is asked for.
    escrever(kComInvalido);
    feito = armazenamento::alterar(cofre.path(), ARQUIVO_FAVORITOS, base, nada);
    ASSERT_TRUE(feito);
    EXPECT_EQ(feito->dados.soltos, std::vector<std::string>{"a.md"});
    EXPECT_EQ(nomes(), std::vector<std::string>{"favoritos.json"});
    EXPECT_EQ(conteudo(), kComInvalido);
    EXPECT_EQ(chamadas, 2);

    // The next change that writes sets the flagged file aside first.
    feito = adicionar();
    ASSERT_TRUE(feito);
    const std::string guardado = "favoritos.preservado-" + carimbo() + ".json";
    EXPECT_EQ(feito->preservado, guardado);
    EXPECT_EQ(cofre.read(".vellumark/" + guardado), kComInvalido);
    // The result holds the good entry and the new one; the 7 survives only in the preserved copy.
    EXPECT_EQ(feito->dados.soltos, (std::vector<std::string>{"a.md", "novo.md"}));
}

TEST_F(Store, AMissingFileIsWrittenFromTheBase) {
    Favoritos base;
    base.soltos = {"base.md"};
    auto feito = adicionar(base);
    ASSERT_TRUE(feito);
    EXPECT_TRUE(feito->gravou);
    EXPECT_EQ(feito->preservado, std::nullopt);
    EXPECT_EQ(feito->dados.soltos, (std::vector<std::string>{"base.md", "novo.md"}));
    // The returned data and the bytes on disk must agree, so a caller can go on with dados without
    // reading again.
    EXPECT_EQ(conteudo(), *feito->dados.serializar());
}

TEST_F(Store, AUsableFileReplacesTheBaseAndIsRewrittenInPlace) {
    escrever(kValido);
    Favoritos base;
    base.soltos = {"base.md"};
    auto feito = adicionar(base);
    ASSERT_TRUE(feito);
    // "base.md" is absent: a usable file wins over the base outright and the two are not merged.
    EXPECT_EQ(feito->dados.soltos, (std::vector<std::string>{"a.md", "novo.md"}));
    // The file had no bad entry, so the rewrite loses nothing and no copy is needed.
    EXPECT_EQ(feito->preservado, std::nullopt);
    EXPECT_EQ(nomes(), std::vector<std::string>{"favoritos.json"});
}

TEST_F(Store, UnusableAndOversizedFilesAreSetAsideAndTheBaseWritten) {
    // Valid JSON padded beyond the limit, so only its size makes it unusable.
    const std::string grande = kValido + std::string(262'144, ' ');
    for (const std::string& velho : {std::string("{ quebrado"), grande}) {
        escrever(velho);
        Favoritos base;
        base.soltos = {"base.md"};
        auto feito = adicionar(base);
        ASSERT_TRUE(feito);
        EXPECT_EQ(feito->dados.soltos, (std::vector<std::string>{"base.md", "novo.md"}));
        ASSERT_TRUE(feito->preservado);
        // The copy must hold every byte of the old file, including one too large for the store to
        // read.
        EXPECT_EQ(cofre.read(".vellumark/" + *feito->preservado), velho);
        // Each round starts without a copy left by the previous one, under the same fixed clock.
        fs::remove(pasta() / *feito->preservado);
    }
}

TEST_F(Store, ANewerFileIsNeverOverwritten) {
    escrever(R"({"grupos": [], "soltos": ["a.md"], "versao": 2})");
    // Moved a day back so that even a rewrite with identical bytes would show in the modification
    // time.
    fs::last_write_time(arquivo(), fs::file_time_type::clock::now() - std::chrono::hours(24));
    const auto antes = fs::last_write_time(arquivo());
    bool chamado = false;
    auto feito = armazenamento::alterar(cofre.path(), ARQUIVO_FAVORITOS, Favoritos{},
                                        [&](Favoritos&) -> std::expected<bool, std::string> {
                                            chamado = true;
                                            return true;
                                        });
    ASSERT_FALSE(feito);
    EXPECT_FALSE(feito.error().repetivel);
    EXPECT_EQ(feito.error().mensagem, ARQUIVO_FAVORITOS.msg_versao_nova);
    // The version is checked before the callback runs, so a change is not even worked out for data
    // it could not keep.
    EXPECT_FALSE(chamado);
    EXPECT_EQ(conteudo(), R"({"grupos": [], "soltos": ["a.md"], "versao": 2})");
    EXPECT_EQ(fs::last_write_time(arquivo()), antes);
    EXPECT_EQ(nomes(), std::vector<std::string>{"favoritos.json"});
}

TEST_F(Store, RefusalsAndFailuresBeforeWritingChangeNothing) {
    escrever(kComInvalido);
    struct Case {
        const char* nome;
        std::function<void()> preparar;
        std::function<std::expected<bool, std::string>(Favoritos&)> mudar;
        bool repetivel;
        std::string mensagem;
    };
    auto sim = [](Favoritos&) -> std::expected<bool, std::string> { return true; };
    // Refusals by the callback, by the writer or over the side folder have repetivel false;
    // failures to read, set aside or write the file have it true. In the last case the damaged
    // file has already been set aside when Rename fails, so it must be put back for the checks
    // after the call to hold.
    const Case cases[] = {
        {"callback refuses", [] {},
         [](Favoritos&) -> std::expected<bool, std::string> { return std::unexpected("Não."); },
         false, "Não."},
        {"writer refuses", [] {},
         [](Favoritos& f) -> std::expected<bool, std::string> {
             // With the "a.md" already on disk this makes 2002 entries, over the limit of 2000.
             // The callback itself agrees, so the refusal comes from turning the data into text.
             for (int i = 0; i < 2001; ++i) f.soltos.push_back(std::to_string(i) + ".md");
             return true;
         },
         false, "Há mais de 2000 favoritos. Nada foi gravado; remova alguns para continuar."},
        {"file unreadable", [&] { falhar(FsOp::Stat, arquivo(), EACCES); }, sim, true,
         "Não foi possível ler os favoritos (sem permissão). Nada foi gravado."},
        {"side folder unreadable", [&] { falhar(FsOp::Stat, pasta(), EACCES); }, sim, false,
         "Não foi possível acessar a pasta de favoritos (sem permissão)."},
        {"no way to set aside", [&] { falhar(FsOp::Remove, arquivo(), EIO); }, sim, true,
         "Não foi possível guardar o arquivo de favoritos antes de gravar (erro de leitura ou "
         "gravação). Nada foi gravado."},
        {"write fails", [&] { falhar(FsOp::Rename, arquivo(), ENOSPC); }, sim, true,
         "Não foi possível gravar os favoritos (erro de leitura ou gravação). O arquivo anterior "
         "foi restaurado."},
    };
    for (const Case& c : cases) {
        falhas.clear();
        platform::set_fault_hook({});
        // Runs after the reset above, so each case has only its own fault armed.
        c.preparar();
        auto feito = armazenamento::alterar(cofre.path(), ARQUIVO_FAVORITOS, Favoritos{}, c.mudar,
                                            [] { return kAgora; });
        ASSERT_FALSE(feito) << c.nome;
        EXPECT_EQ(feito.error().repetivel, c.repetivel) << c.nome;
        EXPECT_EQ(feito.error().mensagem, c.mensagem) << c.nome;
        // The checks below look at the disk with no fault armed.
        platform::set_fault_hook({});
        EXPECT_EQ(conteudo(), kComInvalido) << c.nome;
        EXPECT_EQ(nomes(), std::vector<std::string>{"favoritos.json"}) << c.nome;
    }
}

TEST_F(Store, FailedWritesWithoutACopyToRestore) {
    // The vault has no side folder yet, so the change has to create it and fails before any file
    // exists.
    falhar(FsOp::CreateDir, pasta(), EACCES);
    EXPECT_EQ(adicionar().error().mensagem,
              "Não foi possível criar a pasta de favoritos (sem permissão). Nada foi gravado.");
    falhas.clear();

    // This file has no bad entry and is not set aside. When the final Rename fails, the old
    // content is therefore still in place and the message speaks of no copy.
    escrever(kValido);
    falhar(FsOp::Rename, arquivo(), EACCES);
    auto feito = adicionar();
    EXPECT_TRUE(feito.error().repetivel);
    EXPECT_EQ(feito.error().mensagem,
              "Não foi possível gravar os favoritos (sem permissão). Nada foi gravado.");
    EXPECT_EQ(conteudo(), kValido);
}

TEST_F(Store, AWriteFailureThatCannotPutTheCopyBackSaysWhereItIs) {
    escrever(kComInvalido);
    falhar(FsOp::Rename, arquivo(), EIO);
    // A Link fault is matched on the new name. Setting the file aside links the preserved name and
    // succeeds; only putting it back under arquivo() fails.
    falhar(FsOp::Link, arquivo(), EIO);  // the way back
    auto feito = adicionar();
    const std::string guardado = "favoritos.preservado-" + carimbo() + ".json";
    EXPECT_TRUE(feito.error().repetivel);
    EXPECT_EQ(feito.error().mensagem,
              "Não foi possível gravar os favoritos (erro de leitura ou gravação). O arquivo "
              "anterior foi guardado como \"" +
                  guardado + "\".");
    // No favoritos.json is left at this point, so the name given in the message is the only
    // pointer to the old data.
    EXPECT_EQ(nomes(), std::vector<std::string>{guardado});
    EXPECT_EQ(cofre.read(".vellumark/" + guardado), kComInvalido);
}

}  // namespace
