// A tmpfs mounted on a folder for a test's lifetime (root only), for real full-disk faults.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace Reliability {

// A tmpfs mounted on a folder for the test's lifetime.
class Tmpfs {
public:
    Tmpfs(const std::filesystem::path& at, const std::string& options) : at_(at) {
        std::filesystem::create_directories(at_);
        if (::mount("velomark-test", at_.c_str(), "tmpfs", 0, options.c_str()) == 0) mounted_ = true;
        else error_ = errno;
    }
    ~Tmpfs() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    std::string Why() const { return std::strerror(error_); }
    void Remount(unsigned long flags, const std::string& options) {
        ASSERT_EQ(::mount("velomark-test", at_.c_str(), "tmpfs", MS_REMOUNT | flags, options.c_str()), 0)
            << std::strerror(errno);
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    int error_ = 0;
};

// Why a test cannot use the tmpfs; nothing when it can.
inline std::optional<std::string> WhyUnusable(const Tmpfs& fs) {
    if (::geteuid() != 0) return "needs root to mount a tmpfs (CI runs as root)";
    if (!fs.Mounted()) return "mounting a tmpfs is not permitted here: " + fs.Why();
    return std::nullopt;
}

// Skips the test unless the tmpfs is there.
#define SKIP_UNLESS_MOUNTED(fs) \
    if (const auto why = WhyUnusable(fs)) GTEST_SKIP() << *why

}  // namespace Reliability
