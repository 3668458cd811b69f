// Reading the X11 clipboard as UTF-8 text away from the UI thread, on a display connection of
// its own, so that large (INCR) transfers neither block the frame nor get lost. An owner that
// never answers produces no result; the caller's own time-out applies.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace gui {

class X11ClipboardReader {
public:
    // `deliver` runs on the worker thread with the text read. The selection is the clipboard
    // unless another is named.
    explicit X11ClipboardReader(std::function<void(std::string)> deliver,
                                std::string selection = "CLIPBOARD");
    ~X11ClipboardReader();
    X11ClipboardReader(const X11ClipboardReader&) = delete;
    X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

    // Starts one read; reads already under way go on.
    void request();

private:
    void read_once(std::stop_token stop);

    std::function<void(std::string)> deliver_;
    std::string selection_;
    std::mutex mutex_;
    struct Worker {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread;
    };
    std::vector<Worker> workers_;
};

}  // namespace gui
