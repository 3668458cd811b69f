// A fixture folder for tests of the open vault: files written with their folders, modification
// times set explicitly (so a test never waits for the clock to move), a fixed wall clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"
#include "temp_dir.h"
#include "vault.h"

class VaultFixture : public ::testing::Test {
protected:
    // 2025-03-07 14:22:33 in UTC, the zone the tests run in.
    static constexpr std::int64_t fixed_now = 1741357353;
    static constexpr std::string_view fixed_stamp = "2025-03-07 142233";

    VaultFixture() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~VaultFixture() override { platform::set_fault_hook({}); }

    // Makes `failing` fail with `code` on the file or folder at `path` and nowhere else.
    static void fail_at(platform::FsOp failing, const std::filesystem::path& path, int code) {
        platform::set_fault_hook([=](platform::FsOp op, const std::filesystem::path& at) {
            return op == failing && at == path ? std::optional(platform::os_error(code))
                                               : std::nullopt;
        });
    }

    vault::Services services() const {
        vault::Services services;
        services.clock = [] { return fixed_now; };
        return services;
    }

    vault::Vault open() {
        auto opened = vault::Vault::open(dir.path(), services());
        EXPECT_TRUE(opened.has_value());
        return std::move(*opened);
    }

    // Writes `bytes` at the vault path `rel`, making its folders; each call gives the file a
    // new modification time, so rescans always see the write.
    std::filesystem::path put(std::string_view rel, std::string_view bytes) {
        const std::filesystem::path file = dir / rel;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        touch(rel);
        return file;
    }

    // Gives the file at `rel` a modification time no earlier write had.
    void touch(std::string_view rel) {
        next_time_ += 1'000'000'000;
        EXPECT_TRUE(platform::set_modified(dir / rel, next_time_));
    }

    void mkdir(std::string_view rel) { std::filesystem::create_directories(dir / rel); }
    bool on_disk(std::string_view rel) const {
        return std::filesystem::exists(std::filesystem::symlink_status(dir / rel));
    }
    std::string read(std::string_view rel) const { return dir.read(rel); }

    TempDir dir;

private:
    platform::FileTime next_time_ = 1'600'000'000'000'000'000;
};
