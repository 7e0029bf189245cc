/*
 * Sources of a script's bytes: a string in memory, a std::istream, a file descriptor, a replay of
 * bytes read ahead before another source, and a UTF-16LE to UTF-8 decoder over another source.
 * FileScriptSource opens without waiting for a named pipe's writer, then reads in the waiting way.
 * For anything but a regular file, each Read first polls the descriptor together with one
 * process-wide pipe, so StopWaitingForScriptInput can end the wait with ScriptInputStopped. A
 * regular file keeps the offset where its reading began, and ReadAt and Size count from there
 * without moving the reading position.
 */
#include "dump/sql/script_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dump/core/file_system.h"

namespace dumpvakt {

namespace {
// Raw bytes asked of the inner source per FillRaw.
constexpr std::size_t kRawBlock = 64 * 1024;

// A pipe that turns readable, and stays so, once waits for script input must end.
class InputWaitsEnd {
public:
    InputWaitsEnd() {
        // Without this pipe, WaitForInput polls the file alone and Signal does nothing. Its byte
        // is never read, so once signalled it stays readable and every later wait ends too; the
        // write end does not block.
        if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
    }
    int ReadEnd() const { return fds_[0]; }
    void Signal() const {
        if (fds_[1] < 0) return;
        const char byte = 1;
        while (::write(fds_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }

private:
    int fds_[2];
};

const InputWaitsEnd& WaitsEnd() {
    // Built on first use and shared by every source; never closed.
    static const InputWaitsEnd end;
    return end;
}

void AppendUtf8(std::string& out, char32_t c) {
    // The shortest UTF-8 form of c, for example U+00E9 gives 0xC0|(0xE9>>6) = C3, then
    // 0x80|(0xE9&0x3F) = A9.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}
}  // namespace

std::size_t MemoryScriptSource::Read(char* dst, std::size_t size) {
    // pos_ never passes text_.size(), so at the end this copies 0 bytes and returns 0.
    std::size_t n = std::min(size, text_.size() - pos_);
    std::memcpy(dst, text_.data() + pos_, n);
    pos_ += n;
    return n;
}

std::size_t StreamScriptSource::Read(char* dst, std::size_t size) {
    // A short read at the end sets failbit and eofbit, but gcount still holds the bytes read; only
    // badbit is an error.
    in_.read(dst, static_cast<std::streamsize>(size));
    std::size_t n = static_cast<std::size_t>(in_.gcount());
    if (in_.bad()) throw std::runtime_error("Read error in the script stream");
    return n;
}

void StopWaitingForScriptInput() { WaitsEnd().Signal(); }

FileScriptSource::FileScriptSource(const std::string& fileName) : fileName_(fileName) {
    // Not waiting here for a named pipe's writer; the descriptor is this object's own, so it
    // reads in the normal, waiting way afterwards.
    do {
        // O_NONBLOCK makes opening a named pipe return at once, even with no writer yet.
        fd_ = Files().OpenAt(AT_FDCWD, fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), fileName);
    Examine();
    const int flags = ::fcntl(fd_, F_GETFL);
    // With the flag cleared, Read blocks until bytes or the end come.
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

FileScriptSource::FileScriptSource(int descriptor, std::string name) : fileName_(std::move(name)) {
    // The duplicate belongs to this object, so its destructor closes only the copy and leaves
    // `descriptor` open.
    fd_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), fileName_);
    Examine();
}

void FileScriptSource::Examine() {
    struct stat st {};
    if (Files().Stat(fd_, &st) != 0) {
        const int error = errno;
        Files().Close(fd_);
        fd_ = -1;
        throw std::system_error(error, std::generic_category(), fileName_);
    }
    if (S_ISDIR(st.st_mode)) {
        Files().Close(fd_);
        fd_ = -1;
        throw std::system_error(EISDIR, std::generic_category(), fileName_);
    }
    regular_ = S_ISREG(st.st_mode);
    if (regular_) {
        // Where reading begins, for example standard input redirected from a file already read 100
        // bytes into: start_ is 100 and ReadAt(0) reads the file's byte 100. A failing lseek gives
        // -1, and that becomes 0.
        const off_t position = ::lseek(fd_, 0, SEEK_CUR);
        start_ = position > 0 ? static_cast<std::uint64_t>(position) : 0;
    }
}

FileScriptSource::~FileScriptSource() {
    if (fd_ >= 0) Files().Close(fd_);
}

void FileScriptSource::WaitForInput() const {
    // A named pipe opened before its writer reports neither bytes nor its end until a writer
    // has come and gone, so this waits for the writer too.
    pollfd waits[2] = {{fd_, POLLIN, 0}, {WaitsEnd().ReadEnd(), POLLIN, 0}};
    const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
    for (;;) {
        if (::poll(waits, count, -1) < 0) {
            if (errno == EINTR) continue;
            return;  // the read reports what is wrong
        }
        // Checked before the stop pipe, so input that is ready wins over a stop. POLLHUP or
        // POLLERR also end the wait; the read then sees the end or the error.
        if (waits[0].revents != 0) return;
        if (count == 2 && waits[1].revents != 0)
            throw ScriptInputStopped(fileName_ + ": stopped while waiting for input");
    }
}

std::size_t FileScriptSource::Read(char* dst, std::size_t size) {
    if (!regular_) WaitForInput();
    for (;;) {
        ssize_t n = Files().Read(fd_, dst, size);
        if (n >= 0) {
            // The count grows by what is handed out; it is never reset.
            bytesRead_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), fileName_);
    }
}

std::size_t FileScriptSource::ReadAt(std::uint64_t offset, char* dst, std::size_t size) const {
    std::size_t got = 0;
    while (got < size) {
        // pread at start_ + offset leaves the reading position alone. The loop returns fewer than
        // `size` bytes only at the end of the file.
        ssize_t n = Files().ReadAt(fd_, dst + got, size - got, static_cast<off_t>(start_ + offset + got));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), fileName_);
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::uint64_t FileScriptSource::Size() const {
    if (!regular_) return 0;
    struct stat st {};
    if (Files().Stat(fd_, &st) != 0) throw std::system_error(errno, std::generic_category(), fileName_);
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    // A file cut shorter than start_ has size 0, not a wrapped-around value.
    return size > start_ ? size - start_ : 0;
}

std::string ReadUpTo(ScriptSource& source, std::size_t n) {
    std::string bytes(n, '\0');
    std::size_t got = 0;
    // A single Read may return fewer bytes than asked for, so the loop goes on until n bytes or a
    // 0.
    while (got < n) {
        const std::size_t r = source.Read(bytes.data() + got, n - got);
        if (r == 0) break;
        got += r;
    }
    bytes.resize(got);
    return bytes;
}

std::size_t PrefixedScriptSource::Read(char* dst, std::size_t size) {
    // One call hands out prefix bytes or inner bytes, never both.
    if (pos_ < prefix_.size()) {
        std::size_t n = std::min(size, prefix_.size() - pos_);
        std::memcpy(dst, prefix_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    return rest_.Read(dst, size);
}

bool Utf16LeScriptSource::FillRaw() {
    // Keep an odd byte left over from the last block; it pairs with the next block's first.
    in_.erase(0, inPos_);
    inPos_ = 0;
    std::size_t old = in_.size();
    in_.resize(old + kRawBlock);
    std::size_t n = raw_.Read(in_.data() + old, kRawBlock);
    in_.resize(old + n);
    if (n == 0) rawEnd_ = true;
    return n > 0;
}

std::size_t Utf16LeScriptSource::Read(char* dst, std::size_t size) {
    // An iteration can yield no output, for example when the units end on a high surrogate that
    // waits for its partner, so the loop refills until there is output or the end.
    while (outPos_ == out_.size()) {
        out_.clear();
        outPos_ = 0;
        if (in_.size() - inPos_ < 2 && !rawEnd_) FillRaw();
        if (in_.size() - inPos_ < 2) {
            // The end: a dangling high surrogate becomes U+FFFD, an odd last byte is dropped.
            if (pendingHigh_ != 0) {
                AppendUtf8(out_, 0xFFFD);
                pendingHigh_ = 0;
                continue;
            }
            return 0;
        }
        while (in_.size() - inPos_ >= 2) {
            char32_t unit = static_cast<unsigned char>(in_[inPos_]) |
                            (static_cast<char32_t>(static_cast<unsigned char>(in_[inPos_ + 1])) << 8);
            inPos_ += 2;
            if (pendingHigh_ != 0) {
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // U+1F600.
                    AppendUtf8(out_, 0x10000 + ((pendingHigh_ - 0xD800) << 10) + (unit - 0xDC00));
                    pendingHigh_ = 0;
                    continue;
                }
                // A high surrogate with no low one after it becomes U+FFFD, and the current unit
                // is then decoded on its own.
                AppendUtf8(out_, 0xFFFD);
                pendingHigh_ = 0;
            }
            if (unit >= 0xD800 && unit <= 0xDBFF)
                pendingHigh_ = unit;
            else if (unit >= 0xDC00 && unit <= 0xDFFF)
                AppendUtf8(out_, 0xFFFD);
            else
                AppendUtf8(out_, unit);
        }
    }
    // Output that does not fit stays in out_ for the next call.
    std::size_t n = std::min(size, out_.size() - outPos_);
    std::memcpy(dst, out_.data() + outPos_, n);
    outPos_ += n;
    return n;
}

}  // namespace dumpvakt
