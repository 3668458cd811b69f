// How long the program takes from its start to its first frame on the screen: runs the program
// a few times on an empty vault and on the 10,000-note generated vault (bench/generated_vault.h)
// with the swap hook of tools/first_swap.cpp loaded, and prints each vault's fastest and median
// time from the moment before the program is started to its first buffer swap.
//     first_frame PROGRAM SWAP_HOOK.so [RUNS]
// Run it through scripts/first-frame, which builds both and gives it a display.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "generated_vault.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// The environment of the run: this one's, with the hook, where it writes, and preferences of
// its own (so no last vault reopens and nothing of the user's is read).
std::vector<std::string> environment(const fs::path& hook, const fs::path& swap_file,
                                     const fs::path& preferences) {
    std::vector<std::string> values;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string value(*variable);
        if (value.starts_with("LD_PRELOAD=") || value.starts_with("APPDATA=")) continue;
        values.push_back(value);
    }
    values.push_back("LD_PRELOAD=" + hook.string());
    values.push_back("VELLUMARK_FIRST_SWAP_FILE=" + swap_file.string());
    values.push_back("APPDATA=" + preferences.string());
    return values;
}

// Milliseconds from just before the start to the first swap, or a negative value on failure.
double one_run(const fs::path& program, const fs::path& hook, const fs::path& vault,
               const fs::path& scratch) {
    const fs::path swap_file = scratch / "swap.txt";
    const fs::path preferences = scratch / "prefs";
    fs::remove(swap_file);
    fs::remove_all(preferences);
    fs::create_directories(preferences);
    const std::vector<std::string> values = environment(hook, swap_file, preferences);
    std::vector<char*> env;
    for (const std::string& value : values) env.push_back(const_cast<char*>(value.c_str()));
    env.push_back(nullptr);
    std::vector<std::string> arguments = {program.string(), "--vault", vault.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const long long start = monotonic_ns();
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    long long swapped = 0;
    if (!(std::ifstream(swap_file) >> swapped)) return -1;
    return static_cast<double>(swapped - start) / 1e6;
}

void measure(const char* label, const fs::path& program, const fs::path& hook,
             const fs::path& vault, int runs) {
    const bench_vault::TempFolder scratch("first-frame-run");
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double ms = one_run(program, hook, vault, scratch.root());
        if (ms < 0) {
            fmt::print(stderr, "{}: the program ended without a frame\n", label);
            std::exit(1);
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    fmt::print("{:<14} first frame after {:7.1f} ms fastest, {:7.1f} ms median ({} runs)\n", label,
               times.front(), times[times.size() / 2], runs);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fmt::print(stderr, "usage: first_frame PROGRAM SWAP_HOOK.so [RUNS]\n");
        return 2;
    }
    const fs::path program = fs::absolute(argv[1]);
    const fs::path hook = fs::absolute(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    const bench_vault::TempFolder empty("first-frame-empty");
    measure("empty vault", program, hook, empty.root(), runs);
    const GeneratedVault generated("first-frame");
    measure("10,000 notes", program, hook, generated.root(), runs);
    return 0;
}
