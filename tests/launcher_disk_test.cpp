// The real file-system probe of the launcher.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "launcher.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

class DiscoRealTest : public testing::Test {
protected:
    void SetUp() override {
        pasta_.write("nota.md", "# Nota\n");
        fs::create_directory(pasta_ / "pasta");
    }
    // The hook is set through a free function and outlives a single test. Clearing it here works
    // even after a failed ASSERT, so an injected fault cannot leak into the next test.
    void TearDown() override { platform::set_fault_hook({}); }

    TempDir pasta_;
    // Bound to the path held by pasta_, so it has to be declared after it: members are initialised
    // in declaration order.
    const fs::path& raiz_ = pasta_.path();
    const launcher::DiscoReal disco_;
};

TEST_F(DiscoRealTest, MetadataOfFoldersFilesAndLinks) {
    // The link is expected to report as the folder it points to, which shows that metadata follows
    // links.
    fs::create_directory_symlink(raiz_ / "pasta", raiz_ / "atalho");
    ASSERT_EQ(mkfifo((raiz_ / "fila").c_str(), 0600), 0);

    struct Caso {
        const char* nome;
        bool e_pasta;
        bool e_arquivo;
    };
    // The FIFO has both flags false: it exists, so there is no error, but it is neither a folder
    // nor a regular file.
    for (const Caso caso : {Caso{"pasta", true, false}, Caso{"nota.md", false, true},
                            Caso{"atalho", true, false}, Caso{"fila", false, false}}) {
        SCOPED_TRACE(caso.nome);
        const auto dados = disco_.metadados(raiz_ / caso.nome);
        // Stops before the result is dereferenced below, which is not allowed when it holds an
        // error.
        ASSERT_TRUE(dados.has_value()) << dados.error().message;
        EXPECT_EQ(dados->e_pasta, caso.e_pasta);
        EXPECT_EQ(dados->e_arquivo, caso.e_arquivo);
    }
}

TEST_F(DiscoRealTest, MissingPathsAndDanglingLinksAreNotFound) {
    // The link itself exists but its target does not. Since links are followed, that has to count
    // as not found.
    fs::create_symlink(raiz_ / "sumiu", raiz_ / "quebrado");
    for (const char* nome : {"sumiu", "quebrado"}) {
        const auto dados = disco_.metadados(raiz_ / nome);
        ASSERT_FALSE(dados.has_value()) << nome;
        EXPECT_EQ(dados.error().kind, platform::ErrorKind::NotFound) << nome;
    }
}

// Read-only is the file's own mark, so it holds even for a user (root) who could write anyway.
TEST_F(DiscoRealTest, ReadOnlyWhenTheOwnerMayNotWrite) {
    const fs::path nota = raiz_ / "nota.md";
    ASSERT_EQ(chmod(nota.c_str(), 0644), 0);
    EXPECT_FALSE(disco_.metadados(nota)->somente_leitura);
    ASSERT_EQ(chmod(nota.c_str(), 0444), 0);
    EXPECT_TRUE(disco_.metadados(nota)->somente_leitura);
    // Mode 0466 lets group and others write but not the owner. It still counts as read-only, so
    // the owner's bit decides and not whether someone may write.
    ASSERT_EQ(chmod(nota.c_str(), 0466), 0);
    EXPECT_TRUE(disco_.metadados(nota)->somente_leitura);
}

TEST_F(DiscoRealTest, ListingAFolder) {
    EXPECT_TRUE(disco_.pode_listar(raiz_ / "pasta").has_value());
    EXPECT_EQ(disco_.pode_listar(raiz_ / "sumiu").error().kind, platform::ErrorKind::NotFound);
    // Listing a regular file has to fail, but the kind of error is left open.
    EXPECT_FALSE(disco_.pode_listar(raiz_ / "nota.md").has_value());

    // Injects EACCES for listing only; returning nullopt lets other operations go ahead. Removing
    // permissions with chmod would not do, because root can list the folder anyway.
    platform::set_fault_hook(
        [](platform::FsOp op, const fs::path&) -> std::optional<platform::OsError> {
            if (op == platform::FsOp::List) return platform::os_error(EACCES);
            return std::nullopt;
        });
    // The same folder was listed without error above, so this result comes from the hook and shows
    // that EACCES maps to Permission.
    EXPECT_EQ(disco_.pode_listar(raiz_ / "pasta").error().kind, platform::ErrorKind::Permission);
}

TEST_F(DiscoRealTest, CurrentFolderOfTheProcess) {
    EXPECT_EQ(disco_.diretorio_atual(), fs::current_path());
}

}  // namespace
