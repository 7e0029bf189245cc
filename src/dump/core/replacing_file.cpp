#include "dump/core/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "dump/core/file_system.h"

namespace dumpvakt {

namespace {
// How much written data may wait in the page cache before its write-back is started.
constexpr std::uint64_t kWriteBackStep = 8u << 20;

[[noreturn]] void ThrowSystemError(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

constexpr std::size_t kSuffixLength = 8;

std::string RandomSuffix() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, sizeof(kChars) - 2);
    std::string suffix(kSuffixLength, 'x');
    for (char& c : suffix) c = kChars[pick(generator)];
    return suffix;
}
}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {
    const std::size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = folder + "." + base + "." + RandomSuffix() + ".tmp";
        fd_ = Files().OpenAt(AT_FDCWD, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            // The mode of the file this one replaces, when there is one; otherwise 0600 as created.
            // A target that cannot be looked at is no reason to go on: the rename would fail too.
            struct stat old {};
            const bool exists = Files().StatAt(AT_FDCWD, target_.c_str(), &old, 0) == 0;
            if ((!exists && errno != ENOENT) ||
                (exists && S_ISREG(old.st_mode) && Files().ChangeMode(fd_, old.st_mode & 07777) != 0)) {
                const int error = errno;
                Files().Close(fd_);
                fd_ = -1;
                Files().UnlinkAt(AT_FDCWD, temporary_.c_str(), 0);
                errno = error;
                ThrowSystemError("cannot create " + target_);
            }
            return;
        }
        if (errno != EEXIST) ThrowSystemError("cannot create " + target_);
    }
    ThrowSystemError("cannot create " + target_);
}

std::size_t ReplacingFile::TemporaryNameLength(std::string_view fileName) {
    return 1 + fileName.size() + 1 + kSuffixLength + 4;
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) Files().Close(fd_);
    if (committed_) return;
    // A removal that fails once (a device's passing trouble) is tried once more: a temporary file
    // left behind would take the space of a whole table until somebody finds it.
    for (int attempt = 0; attempt < 2; ++attempt)
        if (Files().UnlinkAt(AT_FDCWD, temporary_.c_str(), 0) == 0 || errno == ENOENT) return;
}

void ReplacingFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = Files().Write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError("cannot write " + target_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        written_ += static_cast<std::uint64_t>(n);
    }
    if (writeBackHints_ && written_ - writeBackFrom_ >= kWriteBackStep) StartWriteBack();
}

// Starts the write-back of the bytes written since the last call without waiting for it. Only a
// hint: durability still comes from Commit()'s fdatasync, whose error decides. File systems that
// do not support it (some network file systems, pipes) say so once and are not asked again.
void ReplacingFile::StartWriteBack() {
    const auto length = static_cast<off_t>(written_ - writeBackFrom_);
    if (sync_file_range(fd_, static_cast<off_t>(writeBackFrom_), length, SYNC_FILE_RANGE_WRITE) != 0) {
        writeBackHints_ = false;
        return;
    }
    writeBackFrom_ = written_;
}

void ReplacingFile::Commit() {
    if (Files().SyncData(fd_) != 0) ThrowSystemError("cannot write " + target_);
    struct stat info {};
    if (Files().Stat(fd_, &info) != 0) ThrowSystemError("cannot write " + target_);
    device_ = static_cast<std::uint64_t>(info.st_dev);
    inode_ = static_cast<std::uint64_t>(info.st_ino);
    const int fd = fd_;
    fd_ = -1;
    if (Files().Close(fd) != 0) ThrowSystemError("cannot write " + target_);
    if (Files().RenameAt(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), 0) != 0)
        ThrowSystemError("cannot replace " + target_);
    committed_ = true;
}

}  // namespace dumpvakt
