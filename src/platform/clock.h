// Time and randomness, injectable where tests need them fixed.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace platform {

// Seconds since the Unix epoch, from the system clock.
std::int64_t now_seconds();

// Local time formatted with an strftime pattern, such as "%Y-%m-%d %H%M%S".
std::string format_local_time(std::int64_t seconds, const char* pattern);

// A source of the current wall-clock time; tests pass a fixed one.
using WallClock = std::function<std::int64_t()>;
inline WallClock system_clock() {
    return &now_seconds;
}

// 64 random bits for temporary names; not for secrets.
std::uint64_t random_u64();

// A source of random numbers; tests pass a fixed sequence.
using RandomSource = std::function<std::uint64_t()>;
inline RandomSource system_random() {
    return &random_u64;
}

}  // namespace platform
