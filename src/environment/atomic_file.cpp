/*
 * Writes a file through a temporary sibling made by mkstemp from the target name plus the suffix.
 * All bytes are written, any old file's permission bits are copied across, and the file is
 * flushed, closed and renamed over the target. Only after that is it marked committed, so the
 * TemporaryFile destructor leaves it in place; the folder is flushed last. Any failed step throws
 * FileError through Fail, and the destructor then closes the descriptor and unlinks the temporary
 * file as the exception passes. The two readers at the end are small helpers over stat and QFile.
 */
#include "environment/atomic_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dumpvakt {

namespace {

// The message is the path followed by strerror's text; errno is passed in by value, so it is read
// before this function makes any call of its own.
[[noreturn]] void Fail(const QString& path, int errorNumber) {
    throw FileError(path.toStdString() + ": " + std::strerror(errorNumber), errorNumber);
}

// Closes a descriptor and removes the temporary file unless the write was committed.
class TemporaryFile {
public:
    // mkstemp replaces the trailing XXXXXX in the buffer in place, so name_ holds the real name
    // afterwards; on failure fd_ stays negative and created_ false, so the destructor unlinks
    // nothing.
    explicit TemporaryFile(QByteArray pattern) : name_(std::move(pattern)) {
        fd_ = ::mkstemp(name_.data());
        created_ = fd_ >= 0;
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (created_ && !committed_) ::unlink(name_.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const char* name() const { return name_.constData(); }
    // fd_ becomes -1 whatever close returns, so the destructor never closes the descriptor a
    // second time.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    void Commit() { committed_ = true; }

private:
    QByteArray name_;
    int fd_ = -1;
    bool created_ = false;
    bool committed_ = false;
};

// Makes the rename itself durable; a failure here loses nothing that the rename did not.
void SyncFolderOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY);
    // A folder that cannot be opened is skipped, and the fsync result is not looked at.
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

void WriteFileAtomically(const QString& requestedPath, const QByteArray& bytes) {
    QString path = requestedPath;
    const QFileInfo info(requestedPath);
    // Only a link whose target resolves is followed; a dangling link keeps the link path, so the
    // rename replaces the link itself.
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty()) path = info.canonicalFilePath();
    const QByteArray target = QFile::encodeName(path);

    // The temporary file sits in the target's folder, so the rename stays within one file system.
    TemporaryFile temp(target + kAtomicTemporarySuffix);
    if (!temp.valid()) Fail(path, errno);

    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked; the loop advances by what was written and retries
        // on EINTR.
        const ssize_t n = ::write(temp.fd(), data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(path, errno);
        }
        data += n;
        left -= n;
    }
    struct stat old {};
    // With no old file, stat fails and the file keeps mkstemp's owner-only mode; otherwise all
    // permission bits, setuid, setgid and sticky included, are copied.
    if (::stat(target.constData(), &old) == 0 && ::fchmod(temp.fd(), old.st_mode & 07777) != 0)
        Fail(path, errno);
    if (::fsync(temp.fd()) != 0) Fail(path, errno);
    if (temp.Close() != 0) Fail(path, errno);
    if (::rename(temp.name(), target.constData()) != 0) Fail(path, errno);
    // Commit follows a successful rename only; if the rename fails, the destructor unlinks the
    // temporary file.
    temp.Commit();
    SyncFolderOf(path);
}

bool IsReadOnlyFile(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    // Only the owner's write bit is tested; a missing file counts as not read-only.
    return (st.st_mode & S_IWUSR) == 0;
}

std::optional<QByteArray> ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

}  // namespace dumpvakt
