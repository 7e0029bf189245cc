// File operations that fail one chosen call the way a disk does: every call goes to the system's
// own, except call number N (counted over all operations, from 1), which fails with the errno
// given (ENOSPC for a full disk, EROFS for a file system remounted read-only, EIO for a failing
// disk) without doing anything. Only the close of a file opened for writing counts (the close of
// anything only read has nothing to lose); a close that fails still releases its descriptor, as
// close() does.
// Put in place with FileSystemOverride (dump/file_system.h).
#pragma once

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>

#include "dump/core/file_system.h"

namespace dumpvakt::testing {

class FailingFileSystem final : public FileSystem {
public:
    // Fails call number `n` (0: none) with `error`, counting from the next call.
    void FailCall(unsigned long n, int error) {
        std::lock_guard lock(mutex_);
        failAt_ = n;
        error_ = error;
        calls_ = 0;
        failed_.clear();
    }
    unsigned long Calls() const { return calls_.load(); }
    // The call that was failed ("write", "rename" ... with its path where it has one); empty
    // while none was.
    std::string Failed() const {
        std::lock_guard lock(mutex_);
        return failed_;
    }

    int OpenAt(int folder, const char* path, int flags, mode_t mode = 0) override {
        if (Fails("open", path)) return -1;
        const int fd = real_.OpenAt(folder, path, flags, mode);
        if (fd >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
            std::lock_guard lock(mutex_);
            written_.insert(fd);
        }
        return fd;
    }
    int Close(int fd) override {
        bool writing = false;
        {
            std::lock_guard lock(mutex_);
            writing = written_.erase(fd) > 0;
        }
        const bool fails = writing && Fails("close", "");
        const int result = real_.Close(fd);
        if (!fails) return result;
        errno = error_;
        return -1;
    }
    ssize_t Read(int fd, void* buffer, std::size_t size) override {
        return Fails("read", "") ? -1 : real_.Read(fd, buffer, size);
    }
    ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset) override {
        return Fails("pread", "") ? -1 : real_.ReadAt(fd, buffer, size, offset);
    }
    ssize_t Write(int fd, const void* bytes, std::size_t size) override {
        return Fails("write", "") ? -1 : real_.Write(fd, bytes, size);
    }
    int SyncData(int fd) override { return Fails("fdatasync", "") ? -1 : real_.SyncData(fd); }
    int Sync(int fd) override { return Fails("fsync", "") ? -1 : real_.Sync(fd); }
    int StatAt(int folder, const char* path, struct stat* info, int flags) override {
        return Fails("stat", path) ? -1 : real_.StatAt(folder, path, info, flags);
    }
    int Stat(int fd, struct stat* info) override { return Fails("fstat", "") ? -1 : real_.Stat(fd, info); }
    int ChangeMode(int fd, mode_t mode) override { return Fails("fchmod", "") ? -1 : real_.ChangeMode(fd, mode); }
    int MakeFolderAt(int folder, const char* path, mode_t mode) override {
        return Fails("mkdir", path) ? -1 : real_.MakeFolderAt(folder, path, mode);
    }
    int RenameAt(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) override {
        return Fails("rename", from) ? -1 : real_.RenameAt(fromFolder, from, toFolder, to, flags);
    }
    int LinkAt(int fromFolder, const char* from, int toFolder, const char* to) override {
        return Fails("link", from) ? -1 : real_.LinkAt(fromFolder, from, toFolder, to);
    }
    int UnlinkAt(int folder, const char* path, int flags) override {
        return Fails("unlink", path) ? -1 : real_.UnlinkAt(folder, path, flags);
    }
    int ListFolder(int fd, std::vector<std::string>& names) override {
        return Fails("list", "") ? -1 : real_.ListFolder(fd, names);
    }

private:
    bool Fails(const char* what, const char* path) {
        const unsigned long n = ++calls_;
        int error = 0;
        {
            std::lock_guard lock(mutex_);
            if (n != failAt_) return false;
            failed_ = std::string(what) + (path && *path ? std::string(" ") + path : std::string());
            error = error_;
        }
        errno = error;
        return true;
    }

    PosixFileSystem real_;
    mutable std::mutex mutex_;
    std::atomic<unsigned long> calls_{0};
    unsigned long failAt_ = 0;
    int error_ = EIO;
    std::string failed_;
    std::set<int> written_;  // descriptors open for writing
};

}  // namespace dumpvakt::testing
