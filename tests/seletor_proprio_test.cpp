// The program's own chooser without its window, over a real folder: what the list shows for a
// folder or a file request and for the typed name, completion, what a confirmation answers or
// refuses, making a folder, a folder that cannot be read, and the answer handed back once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/fs.h"
#include "seletor_proprio.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using seletor_proprio::Seletor;
using seletor_proprio::Tipo;

const platform::ChooserRequest PASTA{.title = "Abrir pasta como cofre", .folder = true};
// The extensions are given in lower case and without a dot, and "foto.PNG" must still pass the
// filter.
const platform::ChooserRequest IMAGEM{.title = "Escolha uma imagem do cofre",
                                      .filter = platform::FileFilter{"Imagens", {"png", "jpg"}}};

// A folder "raiz" with folders, files, a hidden item and a link to a folder.
class OwnChooser : public ::testing::Test {
protected:
    void SetUp() override {
        // Names with and without capitals show that the order ignores case. "fora" lies outside
        // "raiz" and can be seen from there just through the link, so a row for it proves that
        // links are followed.
        for (const char* pasta :
             {"raiz/Notas", "raiz/notas antigas", "raiz/Projetos/2024", "raiz/.oculta", "fora"}) {
            fs::create_directories(dir / pasta);
        }
        for (const char* arquivo :
             {"raiz/foto.PNG", "raiz/mapa.jpg", "raiz/texto.md", "raiz/.escondida.png"}) {
            dir.write(arquivo, "x");
        }
        fs::create_directory_symlink(dir / "fora", dir / "raiz/atalho");
    }
    // Gives a chooser already started on the request, with "raiz" as the one place offered. The
    // function that lists the places holds a pointer to the fixture, so the chooser must not
    // outlive the test.
    Seletor aberto(const platform::ChooserRequest& pedido) {
        Seletor s([this] { return std::vector<seletor_proprio::Lugar>{{"Raiz", dir / "raiz"}}; });
        EXPECT_TRUE(s.start(pedido));
        return s;
    }
    // itens() works from the text as it stands at the call, so a test sets texto first and then
    // asks for the rows. It also brings the refusal and the folder's error up to date, which is
    // why some tests call it and drop the result.
    std::vector<std::pair<Tipo, std::string>> rows(Seletor& s) {
        std::vector<std::pair<Tipo, std::string>> out;
        for (const auto& item : s.itens()) out.emplace_back(item.tipo, item.nome);
        return out;
    }
    // The slash at the end matters: with it the text names the inside of the folder, and whatever
    // is added after it is a name being typed there.
    std::string raiz() const { return (dir / "raiz").string() + "/"; }

    TempDir dir;
};

using Rows = std::vector<std::pair<Tipo, std::string>>;

TEST_F(OwnChooser, ListsFoldersFirstAndOnlyTheFilesAskedFor) {
    Seletor pasta = aberto(PASTA);
    EXPECT_EQ(pasta.texto, raiz()) << "it starts at the last place offered";
    EXPECT_EQ(rows(pasta), (Rows{{Tipo::Acima, ".."},
                                 {Tipo::Pasta, "atalho"},
                                 {Tipo::Pasta, "Notas"},
                                 {Tipo::Pasta, "notas antigas"},
                                 {Tipo::Pasta, "Projetos"}}))
        << "no files, nothing hidden, a link to a folder as a folder";
    Seletor imagem = aberto(IMAGEM);
    EXPECT_EQ(rows(imagem), (Rows{{Tipo::Acima, ".."},
                                  {Tipo::Pasta, "atalho"},
                                  {Tipo::Pasta, "Notas"},
                                  {Tipo::Pasta, "notas antigas"},
                                  {Tipo::Pasta, "Projetos"},
                                  {Tipo::Arquivo, "foto.PNG"},
                                  {Tipo::Arquivo, "mapa.jpg"}}))
        << "the filter's extensions in any case; the note left out";
    // This lists the machine's real root, whose first row must be a folder and not the way up.
    imagem.texto = "/";
    EXPECT_EQ(imagem.itens().front().tipo, Tipo::Pasta) << "nothing above the root";
}

TEST_F(OwnChooser, TheTypedNameNarrowsTheListAndTabCompletesIt) {
    Seletor s = aberto(PASTA);
    // Each case has the typed text, the rows shown and the text after completion. "no" fits two
    // folders, so it grows to their common start, "Notas", in the first one's spelling and without
    // a slash. "notas a" fits one, which is completed with a slash and so entered. The ".." row
    // appears where nothing follows the last slash.
    const std::tuple<std::string, Rows, std::string> cases[] = {
        {"no", {{Tipo::Pasta, "Notas"}, {Tipo::Pasta, "notas antigas"}}, "Notas"},
        {"notas a", {{Tipo::Pasta, "notas antigas"}}, "notas antigas/"},
        {"P", {{Tipo::Pasta, "Projetos"}}, "Projetos/"},
        {"Projetos/", {{Tipo::Acima, ".."}, {Tipo::Pasta, "2024"}}, "Projetos/2024/"},
        {"xyz", {}, "xyz"},
    };
    for (const auto& [typed, shown, completed] : cases) {
        s.texto = raiz() + typed;
        EXPECT_EQ(rows(s), shown) << typed;
        s.completar();
        EXPECT_EQ(s.texto, raiz() + completed) << typed;
    }
}

TEST_F(OwnChooser, AClickTypesTheRowKeepingTheListAndADoubleClickEnters) {
    Seletor s = aberto(PASTA);
    // A copy of the rows is kept, so that the one found in it stays valid while the chooser
    // changes its own list.
    const std::vector<seletor_proprio::Item> itens = s.itens();
    const auto notas = std::ranges::find(itens, "Notas", &seletor_proprio::Item::nome);
    s.marcar(*notas);
    EXPECT_EQ(s.texto, (dir / "raiz/Notas").string());
    // Typing a name narrows the list, but marking a row writes its path without doing so.
    // Otherwise the other rows would vanish under the pointer between the two clicks.
    EXPECT_EQ(s.itens().size(), itens.size()) << "the list stays";
    // Opening adds the slash that marking left out, and with it the list moves into the folder,
    // which is empty but for the way up.
    s.abrir(*notas);
    EXPECT_EQ(s.texto, raiz() + "Notas/");
    EXPECT_EQ(rows(s), (Rows{{Tipo::Acima, ".."}}));
    s.abrir(s.itens().front());
    EXPECT_EQ(s.texto, raiz()) << "the folder above";
}

TEST_F(OwnChooser, AConfirmationAnswersWhatTheTextNamesOrSaysWhyNot) {
    // At most one of answer and refusal is set. With neither, the confirmation entered a folder
    // instead of answering, and text_after holds the text that results.
    struct Case {
        const platform::ChooserRequest* pedido;
        std::string typed;
        std::optional<std::string> answer;
        std::optional<std::string> refusal;
        std::string text_after;  // empty: as typed
    };
    const std::string r = raiz();
    // A folder is answered without its final slash, whether or not one was typed, and "~/" stands
    // for the personal folder. When a file is asked for, naming a folder is no mistake: it is
    // entered.
    const Case cases[] = {
        {&PASTA, r + "Notas/", r + "Notas", {}, ""},
        {&PASTA, r + "Notas", r + "Notas", {}, ""},
        {&PASTA, r, (dir / "raiz").string(), {}, ""},
        {&PASTA, "~/", seletor_proprio::pasta_pessoal().string(), {}, ""},
        {&PASTA, r + "Nada", {}, "A pasta não existe.", ""},
        {&PASTA, r + "mapa.jpg", {}, "Isto não é uma pasta.", ""},
        {&IMAGEM, r + "mapa.jpg", r + "mapa.jpg", {}, ""},
        {&IMAGEM, r + "texto.md", {}, "Escolha um arquivo do tipo pedido.", ""},
        {&IMAGEM, r + "nada.png", {}, "O arquivo não existe.", ""},
        {&IMAGEM, r + "Notas", {}, {}, r + "Notas/"},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh chooser, because an answer closes it.
        Seletor s = aberto(*c.pedido);
        s.texto = c.typed;
        (void)s.itens();
        s.confirmar();
        // There are two levels: the outer optional says whether an answer has come, the inner one
        // what was chosen. A refusal leaves the outer one empty and the chooser open.
        const std::optional<platform::ChooserAnswer> answer = s.poll();
        if (c.answer) {
            ASSERT_TRUE(answer && *answer) << c.typed;
            EXPECT_EQ(**answer, fs::path(*c.answer)) << c.typed;
            EXPECT_FALSE(s.aberto());
            EXPECT_FALSE(s.poll()) << "handed back once";
        } else {
            EXPECT_FALSE(answer) << c.typed;
            EXPECT_TRUE(s.aberto());
        }
        EXPECT_EQ(s.recusa, c.refusal) << c.typed;
        EXPECT_EQ(s.texto, c.text_after.empty() ? c.typed : c.text_after) << c.typed;
    }
}

TEST_F(OwnChooser, CancellingAnswersNothingAndARefusalGoesWithTheNextEdit) {
    Seletor s = aberto(PASTA);
    s.texto = raiz() + "Nada";
    s.confirmar();
    ASSERT_TRUE(s.recusa);
    // The refusal belongs to the text that was confirmed. It is gone once the rows have been asked
    // for with a different text.
    s.texto = raiz() + "Nad";
    (void)s.itens();
    EXPECT_FALSE(s.recusa);
    s.cancelar();
    // Cancelling is an answer too: the outer optional is set and the inner one empty, so the
    // caller can tell it from a choice still being made.
    const std::optional<platform::ChooserAnswer> answer = s.poll();
    ASSERT_TRUE(answer) << "an answer came";
    EXPECT_FALSE(*answer) << "and it chose nothing";
    EXPECT_FALSE(s.aberto());
}

TEST_F(OwnChooser, AFolderIsMadeOnlyWhereItIsMissingAndItsFolderExists) {
    Seletor s = aberto(PASTA);
    // Just the last part of the path may be missing. "Nada/Cofre" is refused because "Nada" would
    // have to be made as well, and the bare folder because no new name is typed.
    const std::pair<std::string, bool> cases[] = {
        {raiz() + "Cofre novo", true},
        {raiz() + "Notas", false},
        {raiz() + "Nada/Cofre", false},
        {raiz(), false},
    };
    for (const auto& [typed, possible] : cases) {
        s.texto = typed;
        EXPECT_EQ(s.pode_criar_pasta(), possible) << typed;
    }
    s.texto = raiz() + "Cofre novo";
    s.criar_pasta();
    EXPECT_TRUE(fs::is_directory(dir / "raiz/Cofre novo"));
    EXPECT_EQ(s.texto, raiz() + "Cofre novo/") << "and entered";
    EXPECT_FALSE(aberto(IMAGEM).pode_criar_pasta()) << "only where a folder is asked";
}

// A folder that cannot be made says why, for the disabled button's tooltip.
TEST_F(OwnChooser, AFolderThatCannotBeMadeSaysWhy) {
    Seletor s = aberto(PASTA);
    // The same four paths as in the test before: a reason is given exactly where the folder cannot
    // be made, and none where it can.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {raiz() + "Cofre novo", std::nullopt},
        {raiz(), "Digite no caminho o nome da pasta a criar."},
        {raiz() + "Nada/Cofre", "A pasta onde ela ficaria não existe."},
        {raiz() + "Notas", "Já existe uma pasta ou arquivo com esse nome."},
    };
    for (const auto& [typed, why] : cases) {
        s.texto = typed;
        EXPECT_EQ(s.por_que_nao_criar(), why) << typed;
    }
}

TEST_F(OwnChooser, AFolderThatCannotBeReadSaysSoInTheProgramsWordsFirst) {
    // The hook makes the listing of "Notas" alone fail with EACCES; an empty result lets other
    // operations go on as usual. It matches the path with its final slash, the form in which the
    // text names the folder.
    platform::set_fault_hook([](platform::FsOp op, const fs::path& at) {
        return op == platform::FsOp::List && at.string().ends_with("/Notas/")
                   ? std::optional(platform::os_error(EACCES))
                   : std::nullopt;
    });
    Seletor s = aberto(PASTA);
    s.texto = raiz() + "Notas/";
    EXPECT_EQ(rows(s), (Rows{{Tipo::Acima, ".."}})) << "the way back stays";
    ASSERT_TRUE(s.erro_da_pasta());
    EXPECT_TRUE(s.erro_da_pasta()->starts_with("Não foi possível ler a pasta: "))
        << *s.erro_da_pasta();
    // On Linux EACCES is 13, so the system's own reason comes last, after the program's sentence.
    EXPECT_TRUE(s.erro_da_pasta()->ends_with("(os error 13)")) << "then the system's reason";
    // The error belongs to the folder shown, so it must go once a readable one is listed.
    s.texto = raiz();
    (void)s.itens();
    EXPECT_FALSE(s.erro_da_pasta());
    platform::set_fault_hook({});
}

// What an idle frame asks: the rows of the same text, kept; a new name in the same folder
// filters them again without reading the folder anew.
TEST_F(OwnChooser, TheFolderIsReadOnlyWhenTheTextNamesAnotherOne) {
    int listings = 0;
    // The hook is set before the chooser is started, so a listing made at the start would be
    // counted too. It counts and never fails an operation.
    platform::set_fault_hook([&](platform::FsOp op, const fs::path&) {
        listings += op == platform::FsOp::List;
        return std::optional<platform::OsError>();
    });
    Seletor s = aberto(PASTA);
    // All six texts name the same folder, with repeated, longer, different and empty names after
    // it, so one reading has to serve them all.
    for (const char* typed : {"", "", "N", "No", "P", ""}) {
        s.texto = raiz() + typed;
        (void)s.itens();
    }
    EXPECT_EQ(listings, 1);
    s.texto = raiz() + "Projetos/";
    (void)s.itens();
    EXPECT_EQ(listings, 2);
    // The hook refers to the local counter, so it must be removed before the test returns.
    platform::set_fault_hook({});
}

}  // namespace
