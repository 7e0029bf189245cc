// The file operations a backup or a restore run makes (create, write, flush, rename, link,
// remove, read, look at, make a folder), behind one small interface, so that a test can make any
// one of them fail the way life does (a full disk, a read-only mount, a failing disk) without root
// and without a special file system, as DumpConnection lets a test fail a server statement.
//
// Every call has the contract of the POSIX call it is named after: the same arguments and result,
// -1 with errno set on failure. The callers turn failures into exceptions with the system's
// message, exactly as before. Files() is the one in use: the system's own unless a
// FileSystemOverride has put another in place (tests only). It is read on every call, from any
// thread; the override must outlive every operation started while it is in place.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace dumpvakt {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // openat(): a descriptor, or -1.
    virtual int OpenAt(int folder, const char* path, int flags, mode_t mode = 0) = 0;
    // close(): the descriptor is released even when it fails.
    virtual int Close(int fd) = 0;
    // read() and pread().
    virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
    virtual ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset) = 0;
    // write().
    virtual ssize_t Write(int fd, const void* bytes, std::size_t size) = 0;
    // fdatasync() and fsync().
    virtual int SyncData(int fd) = 0;
    virtual int Sync(int fd) = 0;
    // fstatat() and fstat().
    virtual int StatAt(int folder, const char* path, struct stat* info, int flags) = 0;
    virtual int Stat(int fd, struct stat* info) = 0;
    // fchmod().
    virtual int ChangeMode(int fd, mode_t mode) = 0;
    // mkdirat().
    virtual int MakeFolderAt(int folder, const char* path, mode_t mode) = 0;
    // renameat2() (flags 0: renameat()).
    virtual int RenameAt(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) = 0;
    // linkat() without following a link.
    virtual int LinkAt(int fromFolder, const char* from, int toFolder, const char* to) = 0;
    // unlinkat().
    virtual int UnlinkAt(int folder, const char* path, int flags) = 0;
    // The names in the open folder `fd` other than "." and "..", in the order the system gives
    // them, replacing `names`; the folder's own descriptor is left as it was.
    virtual int ListFolder(int fd, std::vector<std::string>& names) = 0;
};

// The system's own file operations.
class PosixFileSystem final : public FileSystem {
public:
    int OpenAt(int folder, const char* path, int flags, mode_t mode = 0) override;
    int Close(int fd) override;
    ssize_t Read(int fd, void* buffer, std::size_t size) override;
    ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset) override;
    ssize_t Write(int fd, const void* bytes, std::size_t size) override;
    int SyncData(int fd) override;
    int Sync(int fd) override;
    int StatAt(int folder, const char* path, struct stat* info, int flags) override;
    int Stat(int fd, struct stat* info) override;
    int ChangeMode(int fd, mode_t mode) override;
    int MakeFolderAt(int folder, const char* path, mode_t mode) override;
    int RenameAt(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) override;
    int LinkAt(int fromFolder, const char* from, int toFolder, const char* to) override;
    int UnlinkAt(int folder, const char* path, int flags) override;
    int ListFolder(int fd, std::vector<std::string>& names) override;
};

// The file operations in use.
FileSystem& Files();

// Puts `files` in place of the file operations in use for its own lifetime, then the previous
// ones back.
class FileSystemOverride {
public:
    explicit FileSystemOverride(FileSystem& files);
    ~FileSystemOverride();
    FileSystemOverride(const FileSystemOverride&) = delete;
    FileSystemOverride& operator=(const FileSystemOverride&) = delete;

private:
    FileSystem* previous_;
};

// A descriptor opened through Files(), closed through it when the object goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) Files().Close(fd_);
        fd_ = fd;
    }
    // Closes and gives close()'s result (a file's last bytes may fail there); -1 with errno.
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 ? 0 : Files().Close(fd);
    }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace dumpvakt
