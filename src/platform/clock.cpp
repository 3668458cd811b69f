#include "platform/clock.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace platform {

std::int64_t now_seconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string format_local_time(std::int64_t seconds, const char* pattern) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    // strftime reports 0 both for "did not fit" and for an empty result; the buffer grows
    // a few times before the result is taken as empty.
    std::string out(64, '\0');
    for (int attempt = 0; attempt < 6; ++attempt) {
        const std::size_t length = std::strftime(out.data(), out.size(), pattern, &local);
        if (length > 0) {
            out.resize(length);
            return out;
        }
        out.resize(out.size() * 4);
    }
    return {};
}

std::uint64_t random_u64() {
    std::uint64_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t filled = 0;
    while (filled < sizeof value) {
        const ssize_t got = ::getrandom(bytes + filled, sizeof value - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // No kernel source: names only need to differ, not to be unguessable.
            static thread_local std::mt19937_64 fallback{std::random_device{}()};
            return fallback();
        }
        filled += static_cast<std::size_t>(got);
    }
    return value;
}

}  // namespace platform
