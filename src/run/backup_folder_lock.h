// The one-run-at-a-time lock on a database's backup folder. Two runs writing one folder at once
// (a systemd timer and a cron line, "auto" started twice) would mix their files under one
// manifest; every backup run holds this lock from before it touches the first file or the
// manifest until it has kept its history.
//
// Guarantees: the lock is the kernel's (flock on the folder itself, no marker file), so it is
// released on every path out of the run, a crash included; taking it never waits; a run that
// finds the folder taken learns the holder's process id where the system tells it.
#pragma once

#include <optional>
#include <string>

namespace dumpvakt {

class BackupFolderLock {
public:
    // The folder is held by another run: its process id, 0 when the system does not say.
    struct Busy {
        long pid = 0;
    };

    // Takes the lock on `folder` (an existing folder) at once or not at all; std::system_error when
    // the folder cannot be opened or locked for another reason.
    static BackupFolderLock TryTake(const std::string& folder, std::optional<Busy>& busy);

    BackupFolderLock() = default;
    ~BackupFolderLock();
    BackupFolderLock(BackupFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    BackupFolderLock& operator=(BackupFolderLock&& other) noexcept;
    BackupFolderLock(const BackupFolderLock&) = delete;
    BackupFolderLock& operator=(const BackupFolderLock&) = delete;

    bool Held() const { return fd_ >= 0; }

private:
    explicit BackupFolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace dumpvakt
