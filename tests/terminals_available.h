// Whether this machine lets a test open pseudo terminals; the tests that need one skip
// without it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

inline bool can_open_terminals() {
    const int fd = ::open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

#define SKIP_WITHOUT_TERMINALS() \
    if (!can_open_terminals()) GTEST_SKIP() << "/dev/ptmx cannot be opened here"
