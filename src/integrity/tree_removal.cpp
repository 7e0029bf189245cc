#include "integrity/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace dumpvakt {

namespace {

// Deeper than any tree this program makes; a deeper one is refused rather than risk the stack.
constexpr int kMaxDepth = 64;

[[noreturn]] void Fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

class Directory {
public:
    explicit Directory(DIR* dir) : dir_(dir) {}
    ~Directory() {
        if (dir_) closedir(dir_);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

void RemoveContents(int fd, const std::string& path, int depth) {
    if (depth > kMaxDepth) Fail(ELOOP, "cannot remove " + path);
    // The names first, then the removals: a listing is not changed under its own reader.
    std::vector<std::string> names;
    {
        Descriptor listing(dup(fd));
        if (listing.get() < 0) Fail(errno, "cannot read " + path);
        Directory dir(fdopendir(listing.get()));
        if (!dir.get()) Fail(errno, "cannot read " + path);
        listing.release();
        rewinddir(dir.get());
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(dir.get());
            if (!entry) {
                if (errno != 0) Fail(errno, "cannot read " + path);
                break;
            }
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
    }
    for (const std::string& name : names) {
        const std::string entryPath = path + "/" + name;
        struct stat info {};
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            Fail(errno, "cannot remove " + entryPath);
        }
        if (S_ISDIR(info.st_mode)) {
            Descriptor child(openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.get() < 0) Fail(errno, "cannot remove " + entryPath);
            RemoveContents(child.get(), entryPath, depth + 1);
            if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) Fail(errno, "cannot remove " + entryPath);
        } else if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
            Fail(errno, "cannot remove " + entryPath);
        }
    }
}

}  // namespace

void RemoveTreeAt(int parentFd, const std::string& name, const std::string& shownPath) {
    Descriptor folder(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) Fail(errno == ELOOP ? ENOTDIR : errno, "cannot remove " + shownPath);
    RemoveContents(folder.get(), shownPath, 0);
    if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) Fail(errno, "cannot remove " + shownPath);
}

}  // namespace dumpvakt
