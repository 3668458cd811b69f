// An unbounded queue between threads: any number of senders, one reader that never waits.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

template <class T>
class Channel {
public:
    void send(T value) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(value));
    }
    // Every message waiting, in the order sent; empty when none is.
    std::vector<T> take_all() {
        std::lock_guard lock(mutex_);
        return std::exchange(items_, {});
    }

private:
    std::mutex mutex_;
    std::vector<T> items_;
};

// Both ends are the one shared queue: each sender holds a copy, the reader the original.
template <class T>
using ChannelHandle = std::shared_ptr<Channel<T>>;

}  // namespace platform
