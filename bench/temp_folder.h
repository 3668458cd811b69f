// A fresh folder of a benchmark's own under the system's temporary folder, named after the
// benchmark with a random number so that two runs at once never share one, and removed with all
// it holds when the benchmark is done with it.
#pragma once

#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

namespace bench_vault {

class TempFolder {
public:
    explicit TempFolder(std::string_view label) {
        std::random_device device;
        root_ = std::filesystem::temp_directory_path() /
                fmt::format("vellumark-bench-{}-{}", label, device());
        std::filesystem::create_directories(root_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return root_ / name;
    }

private:
    std::filesystem::path root_;
};

}  // namespace bench_vault
