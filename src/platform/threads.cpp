#include "platform/threads.h"

#include <system_error>

namespace platform {

Workers::Workers(std::size_t most) : most_(most) {}

Workers::~Workers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    task_ready_.notify_all();
    threads_.clear();  // each one finishes its task and is joined
}

Workers& Workers::shared() {
    static Workers workers(helper_threads(MAX_HELPER_THREADS));
    return workers;
}

bool Workers::start(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    if (waiting_ > tasks_.size()) {
        tasks_.push_back(std::move(task));
        lock.unlock();
        task_ready_.notify_one();
        return true;
    }
    if (threads_.size() >= most_) return false;
    try {
        threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
        return false;
    }
    tasks_.push_back(std::move(task));
    lock.unlock();
    task_ready_.notify_one();
    return true;
}

void Workers::serve() {
    std::unique_lock lock(mutex_);
    while (true) {
        ++waiting_;
        task_ready_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
        --waiting_;
        if (tasks_.empty()) return;  // stopping, with nothing left to do
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

bool TaskGroup::start(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    const bool started = workers_.start([this, task = std::move(task)] {
        task();
        // Under the lock, so that a `wait` that sees the count reach 0 returns only once this
        // task no longer touches the group.
        std::lock_guard lock(mutex_);
        --running_;
        finished_.notify_all();
    });
    if (!started) {
        std::lock_guard lock(mutex_);
        --running_;
    }
    return started;
}

void TaskGroup::wait() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return running_ == 0; });
}

}  // namespace platform
