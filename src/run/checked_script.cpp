/*
 * Opens a regular path once, runs the name-based check while that descriptor is held, and hands
 * the same descriptor to a FileScriptSource. Device and inode of the path, and the change time
 * seen through the descriptor, are compared before and after the check. A test hook runs between
 * the check and the hand-off.
 */
#include "run/checked_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace dumpvakt {

namespace {

// Function-local static, so the hook exists on first use; empty until SetAfterScriptCheckHook sets
// one.
std::function<void(const std::string&)>& AfterCheckHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Seconds and nanoseconds must both match; a write, chmod or link change moves ctime.
bool SameChangeTime(const struct stat& a, const struct stat& b) {
    return a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Closes the descriptor on every path.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

void SetAfterScriptCheckHook(std::function<void(const std::string& path)> hook) { AfterCheckHook() = std::move(hook); }

CheckedScript OpenCheckedScript(const std::string& path) {
    CheckedScript result;
    struct stat named {};
    // Only a regular file is opened here: opening a named pipe would wait for its writer.
    const Descriptor file{::stat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode)
                              ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)
                              : -1};
    struct stat before {};
    // fstat on the descriptor catches a path swapped between stat and open.
    if (file.fd < 0 || ::fstat(file.fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        // Source stays null; the check by name still gives the caller its reason.
        result.check = CheckBackupFileInItsFolder(path);
        return result;
    }
    result.check = CheckBackupFileInItsFolder(path);
    struct stat after {}, now {};
    const bool same = ::fstat(file.fd, &after) == 0 && ::stat(path.c_str(), &now) == 0 &&
                      now.st_dev == before.st_dev && now.st_ino == before.st_ino && SameChangeTime(before, after);
    // A result already damaged keeps its own reason.
    if (!same && result.check.state != BackupFileState::Damaged) {
        result.check.state = BackupFileState::Damaged;
        result.check.reason = "the file was replaced or changed while it was checked";
    }
    if (AfterCheckHook()) AfterCheckHook()(path);
    const int flags = ::fcntl(file.fd, F_GETFL);
    // O_NONBLOCK only guarded the open; clearing it lets the runner's reads block normally.
    if (flags >= 0) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
    result.source = std::make_unique<FileScriptSource>(file.fd, path);
    return result;
}

}  // namespace dumpvakt
