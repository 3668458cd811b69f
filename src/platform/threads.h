// Work spread over a few threads for the length of one call, all finished before the call goes
// on: for calls that meet many independent items at once (folders to list, notes to read,
// documents to search). The threads are the process's few workers, started on first need and
// kept, so a call that comes every few seconds (a rescan, a search as the user types) starts
// none of its own.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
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

// Threads that wait for tasks and run them one after another; a thread is started only when a
// task finds every one busy, up to a limit, and stays for later tasks until the pool ends.
class Workers {
public:
    explicit Workers(std::size_t most);
    ~Workers();  // waits for the tasks under way
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // The process's workers, as many as `helper_threads` gives at most.
    static Workers& shared();

    // Hands `task` to a waiting thread, or to a new one while fewer than the limit run; false
    // when every thread is busy (or none can start), and the caller does the work itself.
    bool start(std::function<void()> task);

private:
    void serve();

    std::size_t most_;
    std::mutex mutex_;
    std::condition_variable task_ready_;
    std::deque<std::function<void()>> tasks_;
    std::size_t waiting_ = 0;  // threads with no task, ready for one
    bool stopping_ = false;
    std::vector<std::jthread> threads_;
};

// Tasks handed to the workers that the caller waits for, at the latest when the group ends.
class TaskGroup {
public:
    explicit TaskGroup(Workers& workers = Workers::shared()) : workers_(workers) {}
    ~TaskGroup() { wait(); }
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // As `Workers::start`; `task` must not outlive what it uses, which `wait` sees to.
    bool start(std::function<void()> task);
    void wait();

private:
    Workers& workers_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::size_t running_ = 0;
};

// Runs `each(i)` for every i below `count`, on the calling thread and up to `helpers` workers,
// each taking the next `batch` indices as it gets to them; all finished before returning. A
// worker that cannot be had leaves its share to the others, so the work is always done.
template <class Each>
void for_each_index(std::size_t count, std::size_t helpers, std::size_t batch, const Each& each) {
    std::atomic<std::size_t> next = 0;
    const auto run = [&] {
        for (std::size_t start; (start = next.fetch_add(batch)) < count;) {
            for (std::size_t i = start; i < std::min(count, start + batch); ++i) each(i);
        }
    };
    TaskGroup group;
    for (std::size_t started = 0; started < helpers; ++started) {
        if (!group.start(run)) break;
    }
    run();
}

}  // namespace platform
