// What every start of a child program shares: posix_spawn's attributes and file actions,
// released however the start ends, and the signal state the child must not inherit.
#pragma once

#include <signal.h>
#include <spawn.h>

namespace platform {

struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;

    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Every signal back to its default and none blocked, whatever this process ignores or blocks
// (a terminal's SIGPIPE, the UI's masks), with `flags` of the caller's own. Gives the error.
inline int reset_signals(posix_spawnattr_t& attributes, short flags = 0) {
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    if (int e = posix_spawnattr_setsigdefault(&attributes, &all)) return e;
    if (int e = posix_spawnattr_setsigmask(&attributes, &none)) return e;
    return posix_spawnattr_setflags(
        &attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | flags));
}

}  // namespace platform
