/*
 * Wraps a raw file descriptor for line-by-line text. The free functions open, write and close it
 * and report failures through the reporter, while ReadLine keeps read-ahead bytes in the object
 * until it finds a line end. Open and Close reset that buffer, so one handle can be reused for
 * another file.
 */
#include "environment/text_file.h"

#include "environment/reporter.h"
#include "environment/text_codec.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace dumpvakt {

namespace {

const QString kErrorTitle = QStringLiteral("FEIL");

int Report(int error, const QString& message) {
    // The number is returned unchanged, so the caller still sees the failure after the message.
    if (error != 0) CurrentReporter().ShowMessage(message, kErrorTitle);
    return error;
}

int WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            // A write interrupted by a signal is retried. A partial write moves the pointer on and
            // the rest is written.
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        left -= n;
    }
    return 0;
}

}  // namespace

TextFile::~TextFile() { Close(); }

int TextFile::Open(const QString& fileName, int flags) {
    Close();
    // O_CLOEXEC keeps the descriptor from child processes. The mode 0666 applies only with O_CREAT
    // and is narrowed by the process umask.
    fd_ = ::open(QFile::encodeName(fileName).constData(), flags | O_CLOEXEC, 0666);
    return fd_ >= 0 ? 0 : errno;
}

int TextFile::Close() {
    buffer_.clear();
    endOfFile_ = false;
    // Closing a closed handle returns EBADF, which CloseTextFile would report.
    if (fd_ < 0) return EBADF;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
}

bool TextFile::ReadLine(QString& line) {
    if (fd_ < 0) return false;
    qsizetype end = buffer_.indexOf('\n');
    while (end < 0 && !endOfFile_) {
        char chunk[65536];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // A read error is treated like the end of the file: whatever is buffered is still
        // returned, and false comes after it.
        if (n <= 0) {
            endOfFile_ = true;
            break;
        }
        // Only the new bytes are searched, because the older ones held no line end.
        const qsizetype searchFrom = buffer_.size();
        buffer_.append(chunk, n);
        end = buffer_.indexOf('\n', searchFrom);
    }
    // A last line without LF is returned as it is. For "a\nb" the calls give "a", then "b", then
    // false.
    if (end < 0 && buffer_.isEmpty()) return false;
    QByteArrayView bytes(buffer_.constData(), end < 0 ? buffer_.size() : end);
    if (bytes.endsWith('\r')) bytes.chop(1);
    line = DecodeTextFile(bytes);
    buffer_.remove(0, end < 0 ? buffer_.size() : end + 1);
    return true;
}

int OpenTextForRead(TextFile& file, const QString& fileName) {
    const int error = file.Open(fileName, O_RDONLY);
    return Report(error, QStringLiteral("Feil under åpning av ") + fileName + QStringLiteral("  (FEILNR.: ") +
                             QString::number(error) + u')');
}

int OpenTextForAppend(TextFile& file, const QString& fileName) {
    const int error = file.Open(fileName, O_WRONLY | O_APPEND);
    return Report(error, QStringLiteral("Feil under åpning av ") + fileName + QStringLiteral("  (") +
                             QString::number(error) + u')');
}

int CreateTextFile(TextFile& file, const QString& fileName) {
    const int error = file.Open(fileName, O_WRONLY | O_CREAT | O_TRUNC);
    return Report(error, QStringLiteral("Feil under oppretting av ny fil: ") + fileName + QStringLiteral("  (") +
                             QString::number(error) + u')');
}

int CloseTextFile(TextFile& file) { return Report(file.Close(), QStringLiteral("Feil under lukking av fil")); }

int WriteTextLine(TextFile& file, const QString& text) {
    if (!file.IsOpen()) return EBADF;
    // Writes straight to the descriptor, past the read buffer; a failure is returned, not
    // reported.
    return WriteAll(file.fd_, text.toUtf8() + "\r\n");
}

int AppendLineToFile(const QString& fileName, const QString& text) {
    TextFile file;
    const int opened = QFileInfo::exists(fileName) ? OpenTextForAppend(file, fileName) : CreateTextFile(file, fileName);
    if (opened != 0) return opened;
    // The write's result is dropped; only the open's or the close's result reaches the caller.
    WriteTextLine(file, text);
    return CloseTextFile(file);
}

}  // namespace dumpvakt
