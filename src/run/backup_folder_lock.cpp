/*
 * Takes a non-blocking exclusive flock on the backup folder's own descriptor. When another process
 * holds it, /proc/locks is read for the holder's process id. The lock lasts as long as the
 * descriptor the BackupFolderLock owns; moving passes it on and destruction closes it.
 */
#include "run/backup_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace dumpvakt {

namespace {

// The process holding a flock on the file with `st`'s device and inode, from /proc/locks
// ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"); 0 when none is listed.
long FlockHolder(const struct stat& st) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, file;
        fields >> number >> kind;
        // A waiter's line carries an extra "->" field before the kind, which shifts the columns by
        // one.
        if (kind == "->") fields >> kind;  // a waiter's line
        fields >> mode >> access >> pid >> file;
        if (kind != "FLOCK") continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // In /proc/locks the device's major and minor numbers are hex and the inode is decimal.
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (inode == st.st_ino && major == ::major(st.st_dev) && minor == ::minor(st.st_dev))
            return std::strtol(pid.c_str(), nullptr, 10);
    }
    return 0;
}

}  // namespace

BackupFolderLock BackupFolderLock::TryTake(const std::string& folder, std::optional<Busy>& busy) {
    busy.reset();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + folder);
    // Owning the descriptor at once closes it on every exit below, a throw included.
    BackupFolderLock lock(fd);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) throw std::system_error(errno, std::generic_category(), "cannot lock " + folder);
        struct stat st {};
        // The descriptor is closed when `lock` goes out of scope here, and the returned lock is
        // empty, so Held() is false.
        busy = Busy{::fstat(fd, &st) == 0 ? FlockHolder(st) : 0};
        return {};
    }
    return lock;
}

BackupFolderLock::~BackupFolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

BackupFolderLock& BackupFolderLock::operator=(BackupFolderLock&& other) noexcept {
    if (this != &other) {
        // The lock held before is released before this one takes over the other's descriptor.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

}  // namespace dumpvakt
