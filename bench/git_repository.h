// The generated vault of 10,000 notes plus a 1 MiB note, committed to a git repository at its
// root with the system git, before any benchmark's clock runs. Git reads its user configuration
// from a folder of the benchmark's own.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "generated_vault.h"
#include "temp_folder.h"

extern char** environ;

namespace bench_vault {

class GitRepository {
public:
    static constexpr std::string_view large_note = "Grande/Nota grande.md";

    GitRepository() : vault_("git"), home_("git-home") {
        setenv("HOME", home_.root().c_str(), 1);
        setenv("XDG_CONFIG_HOME", home_.root().c_str(), 1);
        setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        std::filesystem::create_directories(root() / "Grande");
        std::ofstream(root() / std::string(large_note), std::ios::binary) << large_text();
        git({"init", "-q"});
        git({"add", "-A"});
        git({"commit", "-q", "-m", "cofre gerado"});
    }
    const std::filesystem::path& root() const { return vault_.root(); }
    const GeneratedVault& vault() const { return vault_; }
    std::string small_note() const { return vault_.note_paths()[1234]; }

    // Exactly 1 MiB of prose in lines of about 100 bytes.
    static std::string large_text() {
        constexpr std::size_t size = 1 << 20;
        std::string text;
        for (int number = 0;; ++number) {
            const std::string line = fmt::format(
                "Linha {:05} do texto grande, com acentuação e prosa que segue até perto de cem "
                "bytes.\n",
                number);
            if (text.size() + line.size() >= size) break;
            text += line;
        }
        text += std::string(size - text.size() - 1, '.') + "\n";
        return text;
    }

private:
    void git(std::vector<std::string> arguments) const {
        std::vector<std::string> all{
            "git", "-c", "user.name=Bench", "-c", "user.email=b@b", "-C", root().string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawnp(&child, "git", nullptr, nullptr, argv.data(), environ) != 0) std::abort();
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    }

    GeneratedVault vault_;
    TempFolder home_;
};

}  // namespace bench_vault
