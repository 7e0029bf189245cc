// A small file system of its own (tmpfs) mounted on a folder for one test, so the test can fill
// it up the way a full disk fails; unmounted when the object goes. Mounting needs root: a test
// checks mounted() and skips or fails as it sees fit.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace dumpvakt::testing {

class SmallDisk {
public:
    // `size` as tmpfs takes it ("1m", "64k").
    SmallDisk(const std::filesystem::path& where, const std::string& size) : where_(where) {
        std::filesystem::create_directories(where_);
        mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

}  // namespace dumpvakt::testing
