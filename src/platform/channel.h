// An unbounded queue between threads: any number of senders, one reader.
//
// Shared through a `ChannelHandle`, it is one queue whose users cannot see each other go: the
// terminal's reader drains it every frame and never waits. Made with `make_channel`, it has ends
// that can: a send fails once the `Receiver` is gone, and a receive says `NoMessage::Closed` once
// every `Sender` is gone and nothing is left to take. The receiving end may also wait, with a
// timeout or without one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

// Why a receive gave no message: none came in the time allowed, or none can come any more.
enum class NoMessage { Empty, Closed };

template <class T>
class Sender;
template <class T>
class Receiver;

template <class T>
class Channel {
public:
    // False, and the value dropped, once the receiving end is gone.
    bool send(T value) {
        {
            std::lock_guard lock(mutex_);
            if (receiver_gone_) return false;
            items_.push_back(std::move(value));
        }
        changed_.notify_one();
        return true;
    }
    // Every message waiting, in the order sent; empty when none is.
    std::vector<T> take_all() {
        std::lock_guard lock(mutex_);
        std::vector<T> taken(std::make_move_iterator(items_.begin()),
                             std::make_move_iterator(items_.end()));
        items_.clear();
        return taken;
    }

private:
    friend class Sender<T>;
    friend class Receiver<T>;
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel();

    // Only a channel made with ends can close: a shared queue has no count of its senders.
    enum class Ends { Untracked, Tracked };

    bool closed_locked() const { return ends_ == Ends::Tracked && senders_ == 0; }

    // Waits until a message or the closing, or until `until` says the time is up.
    template <class Wait>
    std::expected<T, NoMessage> receive(Wait wait) {
        std::unique_lock lock(mutex_);
        const bool ready = wait(lock, [&] { return !items_.empty() || closed_locked(); });
        if (!items_.empty()) {
            T value = std::move(items_.front());
            items_.pop_front();
            return value;
        }
        return std::unexpected(ready ? NoMessage::Closed : NoMessage::Empty);
    }

    void add_sender() {
        std::lock_guard lock(mutex_);
        ++senders_;
    }
    void drop_sender() {
        {
            std::lock_guard lock(mutex_);
            --senders_;
        }
        changed_.notify_all();
    }
    // What is still queued goes with the receiver, outside the lock.
    void drop_receiver() {
        std::deque<T> dropped;
        std::lock_guard lock(mutex_);
        receiver_gone_ = true;
        dropped.swap(items_);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> items_;
    Ends ends_ = Ends::Untracked;
    std::size_t senders_ = 0;
    bool receiver_gone_ = false;
};

// Both ends are the one shared queue: each sender holds a copy, the reader the original.
template <class T>
using ChannelHandle = std::shared_ptr<Channel<T>>;

// A sending end; copies are further senders, each counted until it is dropped.
template <class T>
class Sender {
public:
    Sender(const Sender& other) : channel_(other.channel_) {
        if (channel_) channel_->add_sender();
    }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender other) noexcept {
        std::swap(channel_, other.channel_);
        return *this;
    }
    ~Sender() {
        if (channel_) channel_->drop_sender();
    }

    // False, and the value dropped, once the receiving end is gone.
    bool send(T value) { return channel_->send(std::move(value)); }

private:
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel();
    explicit Sender(ChannelHandle<T> channel) : channel_(std::move(channel)) {
        channel_->add_sender();
    }
    ChannelHandle<T> channel_;
};

// The one receiving end; dropping it makes every later send fail.
template <class T>
class Receiver {
public:
    Receiver(Receiver&& other) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        Receiver dropped(std::move(*this));
        channel_ = std::move(other.channel_);
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
        if (channel_) channel_->drop_receiver();
    }

    // The oldest message, without waiting.
    std::expected<T, NoMessage> try_receive() {
        return channel_->receive([](auto&, auto ready) { return ready(); });
    }
    // The oldest message, waiting for one as long as a sender is left.
    std::expected<T, NoMessage> receive() {
        return channel_->receive([this](auto& lock, auto ready) {
            channel_->changed_.wait(lock, ready);
            return true;
        });
    }
    // The oldest message, waiting for one at most `timeout`.
    std::expected<T, NoMessage> receive_for(std::chrono::nanoseconds timeout) {
        return channel_->receive([this, timeout](auto& lock, auto ready) {
            return channel_->changed_.wait_for(lock, timeout, ready);
        });
    }
    // Every message waiting, in the order sent; empty when none is.
    std::vector<T> take_all() { return channel_->take_all(); }
    // Every sender is gone and nothing is left to take: no message can come any more.
    bool closed() {
        std::lock_guard lock(channel_->mutex_);
        return channel_->items_.empty() && channel_->closed_locked();
    }

private:
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel();
    explicit Receiver(ChannelHandle<T> channel) : channel_(std::move(channel)) {}
    ChannelHandle<T> channel_;
};

// A new channel with its two ends.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto channel = std::make_shared<Channel<T>>();
    channel->ends_ = Channel<T>::Ends::Tracked;
    return {Sender<T>(channel), Receiver<T>(std::move(channel))};
}

}  // namespace platform
