// Work spread over a few threads for the length of one call, all joined before the call goes
// on: for calls that meet many independent items at once (folders to list, notes to read,
// documents to search).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

// Threads one call may start besides its own, at most.
constexpr std::size_t MAX_HELPER_THREADS = 8;

// How many helper threads to start when `wanted` would help: never more than the cores.
inline std::size_t helper_threads(std::size_t wanted) {
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    return std::min({wanted, MAX_HELPER_THREADS, hardware});
}

// Runs `each(i)` for every i below `count`, on the calling thread and up to `helpers` more,
// each taking the next `batch` indices as it gets to them; all joined before returning. A
// thread that cannot start leaves its share to the others, so the work is always done.
template <class Each>
void for_each_index(std::size_t count, std::size_t helpers, std::size_t batch, const Each& each) {
    std::atomic<std::size_t> next = 0;
    const auto run = [&] {
        for (std::size_t start; (start = next.fetch_add(batch)) < count;) {
            for (std::size_t i = start; i < std::min(count, start + batch); ++i) each(i);
        }
    };
    std::vector<std::jthread> workers;
    for (std::size_t started = 0; started < helpers; ++started) {
        try {
            workers.emplace_back(run);
        } catch (const std::system_error&) {
            break;
        }
    }
    run();
}

}  // namespace platform
