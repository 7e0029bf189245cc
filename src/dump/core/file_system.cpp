/*
 * Puts the system's file calls behind the FileSystem interface and keeps, for the whole process, a
 * pointer to the implementation in use. PosixFileSystem forwards each method to its POSIX call,
 * giving the same result and errno. Files() reads an atomic pointer that starts at one static
 * PosixFileSystem. FileSystemOverride swaps another implementation in and restores the one it
 * replaced when destroyed, so overrides nest when destroyed in reverse order.
 */
#include "dump/core/file_system.h"

#include <dirent.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace dumpvakt {

namespace {
// Created on first use, so no other static needs to be initialised before it.
PosixFileSystem& SystemFiles() {
    static PosixFileSystem files;
    return files;
}

std::atomic<FileSystem*>& InUse() {
    // Atomic, so that Files() may be read from any thread while an override is swapped in.
    static std::atomic<FileSystem*> files{&SystemFiles()};
    return files;
}
}  // namespace

int PosixFileSystem::OpenAt(int folder, const char* path, int flags, mode_t mode) {
    return ::openat(folder, path, flags, mode);
}

int PosixFileSystem::Close(int fd) { return ::close(fd); }

ssize_t PosixFileSystem::Read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }

ssize_t PosixFileSystem::ReadAt(int fd, void* buffer, std::size_t size, off_t offset) {
    return ::pread(fd, buffer, size, offset);
}

ssize_t PosixFileSystem::Write(int fd, const void* bytes, std::size_t size) { return ::write(fd, bytes, size); }

int PosixFileSystem::SyncData(int fd) { return ::fdatasync(fd); }

int PosixFileSystem::Sync(int fd) { return ::fsync(fd); }

int PosixFileSystem::StatAt(int folder, const char* path, struct stat* info, int flags) {
    return ::fstatat(folder, path, info, flags);
}

int PosixFileSystem::Stat(int fd, struct stat* info) { return ::fstat(fd, info); }

int PosixFileSystem::ChangeMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int PosixFileSystem::MakeFolderAt(int folder, const char* path, mode_t mode) { return ::mkdirat(folder, path, mode); }

int PosixFileSystem::RenameAt(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    // With flags 0 only plain renameat is called, so renameat2 is needed only when flags are
    // given.
    if (flags == 0) return ::renameat(fromFolder, from, toFolder, to);
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}

int PosixFileSystem::LinkAt(int fromFolder, const char* from, int toFolder, const char* to) {
    // Flags 0: a symbolic link at `from` is linked itself and not followed.
    return ::linkat(fromFolder, from, toFolder, to, 0);
}

int PosixFileSystem::UnlinkAt(int folder, const char* path, int flags) { return ::unlinkat(folder, path, flags); }

int PosixFileSystem::ListFolder(int fd, std::vector<std::string>& names) {
    names.clear();
    // fdopendir takes ownership of the descriptor it gets and closedir closes it; working on a
    // duplicate leaves `fd` open for the caller.
    const int listing = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (listing < 0) return -1;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        // close may change errno; the caller must see the error from fdopendir.
        const int error = errno;
        ::close(listing);
        errno = error;
        return -1;
    }
    // A duplicate shares its reading position with `fd`: start from the front whatever read it last.
    ::rewinddir(dir);
    int result = 0;
    for (;;) {
        // readdir returns null both at the end and on error; clearing errno before each call tells
        // the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) result = -1;
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    // closedir may overwrite errno, so the value from the loop is kept for the caller.
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return result;
}

FileSystem& Files() { return *InUse().load(); }

// exchange installs the new implementation and gives back the old one in a single atomic step.
FileSystemOverride::FileSystemOverride(FileSystem& files) : previous_(InUse().exchange(&files)) {}

// Puts back the one that was in place at construction, which need not be the system's.
FileSystemOverride::~FileSystemOverride() { InUse().store(previous_); }

}  // namespace dumpvakt
