// What /proc says of a process, for tests that must leave no child behind, running or zombie.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// The fields of /proc/<pid>/stat after the command's name: state, parent, group.
struct ProcStat {
    char state = '?';
    pid_t parent = 0;
    pid_t group = 0;
};

inline std::optional<ProcStat> proc_stat(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const std::size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    ProcStat stat;
    std::istringstream rest(text.substr(name_end + 1));
    rest >> stat.state >> stat.parent >> stat.group;
    return stat;
}

// Gone, or a zombie of somebody else's: it runs no more.
inline bool not_running(pid_t pid) {
    const auto stat = proc_stat(pid);
    return !stat || stat->state == 'Z';
}

// Not a child of this process any more, neither running nor a zombie.
inline bool no_longer_ours(pid_t pid) {
    const auto stat = proc_stat(pid);
    return !stat || stat->parent != getpid();
}

// Every child of this process, running or zombie.
inline std::vector<pid_t> children_of_this_process() {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc() || end != name.data() + name.size()) continue;
        const auto stat = proc_stat(pid);
        if (stat && stat->parent == getpid()) children.push_back(pid);
    }
    return children;
}

// The names of this process's threads, as the system keeps them (15 bytes at most).
inline std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "comm");
        std::string name;
        std::getline(in, name);
        names.push_back(name);
    }
    return names;
}
