// Throwaway git repositories made with the system git, and fake git programs written as scripts,
// for the tests of the git change marks. The test program's HOME and XDG_CONFIG_HOME point at a
// folder of its own, as git reads its user configuration from them, and the system-wide
// configuration is not read.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "temp_dir.h"

namespace git_fixture {

namespace detail {
class UserFolders final : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("HOME", home_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
        setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    }

private:
    TempDir home_;
};
inline const bool registered = [] {
    ::testing::AddGlobalTestEnvironment(new UserFolders);
    return true;
}();
}  // namespace detail

// Runs the system git with `arguments` in `folder`, the author given on the command line, and
// fails the test when it does not succeed. Gives what it wrote.
inline std::string git(const std::filesystem::path& folder, std::vector<std::string> arguments) {
    std::vector<std::string> all{
        "-c", "user.name=Teste",         "-c", "user.email=teste@exemplo.org",
        "-c", "init.defaultBranch=main", "-C", folder.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto running =
        platform::start_reading("git", all, platform::ProgramLookup::SearchPath, 64 << 20);
    EXPECT_TRUE(running) << (running ? "" : running.error().message);
    if (!running) return {};
    const platform::ProgramEnd end = (*running)->wait();
    EXPECT_EQ(end.exit_code, 0) << "git " << arguments.front() << ": " << end.output;
    return end.output;
}

inline void make_executable(const std::filesystem::path& file) {
    ::chmod(file.c_str(), 0755);
}

// A vault folder that is a repository at its root.
class Repositorio {
public:
    explicit Repositorio(std::vector<std::string> init = {}) : raiz_(dir_ / "cofre") {
        std::filesystem::create_directories(raiz_);
        init.insert(init.begin(), {"init", "-q"});
        git_fixture::git(raiz_, init);
    }
    const std::filesystem::path& raiz() const { return raiz_; }
    std::filesystem::path pasta_git() const { return raiz_ / ".git"; }
    // A folder beside the vault, outside it.
    std::filesystem::path fora(std::string_view nome) const {
        const std::filesystem::path pasta = dir_ / "fora" / nome;
        std::filesystem::create_directories(pasta.parent_path());
        return pasta;
    }

    void escrever(const std::string& rel, std::string_view texto) const {
        const std::filesystem::path arquivo = raiz_ / rel;
        std::filesystem::create_directories(arquivo.parent_path());
        std::ofstream(arquivo, std::ios::binary) << texto;
    }
    void commit(std::string_view mensagem = "commit") const {
        git({"add", "-A"});
        git({"commit", "-q", "--no-verify", "-m", std::string(mensagem)});
    }
    std::string git(std::vector<std::string> arguments) const {
        return git_fixture::git(raiz_, std::move(arguments));
    }

private:
    TempDir dir_;
    std::filesystem::path raiz_;
};

// A fake git: a shell script named "git" in a folder of its own, outside any vault.
class GitFalso {
public:
    explicit GitFalso(std::string_view corpo) : programa_(dir_ / "bin" / "git") {
        std::filesystem::create_directories(programa_.parent_path());
        dir_.write("bin/git", "#!/bin/sh\n" + std::string(corpo) + "\n");
        make_executable(programa_);
    }
    const std::filesystem::path& programa() const { return programa_; }
    std::filesystem::path pasta() const { return programa_.parent_path(); }
    // A file beside the program that the script may write, and the test read.
    std::filesystem::path arquivo(std::string_view nome) const { return dir_ / nome; }
    std::string ler(std::string_view nome) const { return dir_.read(nome); }

private:
    TempDir dir_;
    std::filesystem::path programa_;
};

}  // namespace git_fixture
