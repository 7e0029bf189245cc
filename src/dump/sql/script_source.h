// Where a script's bytes come from. The statement scanner pulls its text through this interface
// in blocks, so a script of any size is read once, front to back, and never held whole.
//
// Sources deliver bytes only; decoding is a source of its own (Utf16LeScriptSource) stacked on
// another, so the scanner always sees either the file's own bytes or UTF-8.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dumpvakt {

class ScriptSource {
public:
    virtual ~ScriptSource() = default;
    // Reads up to `size` bytes into `dst` and returns how many were read; 0 means the end.
    // A short read is not the end. Read errors are thrown with the system's message.
    virtual std::size_t Read(char* dst, std::size_t size) = 0;
};

// Reads up to `n` bytes from `source`, however it cuts them; fewer only at its end.
std::string ReadUpTo(ScriptSource& source, std::size_t n);

// A script held in memory. The text must outlive the source.
class MemoryScriptSource : public ScriptSource {
public:
    explicit MemoryScriptSource(std::string_view text) : text_(text) {}
    std::size_t Read(char* dst, std::size_t size) override;

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A standard stream, read from its current position.
class StreamScriptSource : public ScriptSource {
public:
    explicit StreamScriptSource(std::istream& in) : in_(in) {}
    std::size_t Read(char* dst, std::size_t size) override;

private:
    std::istream& in_;
};

// Raised by a read that waited for a pipe's bytes when StopWaitingForScriptInput() was called.
class ScriptInputStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ends, for the rest of the process, every wait of a FileScriptSource for bytes that have not
// come (a pipe, a named pipe whose writer has not opened it, a terminal): the wait under way and
// every later one throws ScriptInputStopped, while bytes that are there are still read. For a stop
// request, which must end a run however long its input stays silent. Safe from any thread.
void StopWaitingForScriptInput();

// A file opened read-only; the descriptor is closed with the object. The file may be a regular
// file or anything else that can be read front to back (a pipe, a named pipe, a terminal): only a
// regular file can be looked at ahead of the run (ReadAt), and nothing is ever read twice.
// Opening never waits (a named pipe's writer is waited for by the first read), and every wait for
// bytes ends with StopWaitingForScriptInput(). Its file operations go through Files()
// (dump/file_system.h).
class FileScriptSource : public ScriptSource {
public:
    // Throws std::system_error with the system's message when the file cannot be opened.
    explicit FileScriptSource(const std::string& fileName);
    // Reads an already open descriptor (standard input for "-"); it is duplicated, so the caller's
    // descriptor stays open. `name` is the name errors give.
    FileScriptSource(int descriptor, std::string name);
    ~FileScriptSource() override;
    FileScriptSource(const FileScriptSource&) = delete;
    FileScriptSource& operator=(const FileScriptSource&) = delete;

    std::size_t Read(char* dst, std::size_t size) override;
    // Reads up to `size` bytes at `offset` from where reading began without moving the reading
    // position (regular files only); fewer only at the end of the file.
    std::size_t ReadAt(std::uint64_t offset, char* dst, std::size_t size) const;
    // Bytes from where reading began to the end of the file (0 for anything but a regular file).
    // A descriptor handed in may already have been read from: its script starts there.
    std::uint64_t Size() const;
    // A regular file: its size is known and it can be looked at before it is run.
    bool IsRegular() const { return regular_; }
    const std::string& Name() const { return fileName_; }
    // Bytes read so far by Read(); safe to ask from another thread (a progress display).
    std::uint64_t BytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }

private:
    void Examine();
    // Waits until the file has bytes or its end to give (anything but a regular file).
    void WaitForInput() const;

    std::string fileName_;
    int fd_ = -1;
    bool regular_ = false;
    std::uint64_t start_ = 0;  // the reading position when the file was handed over
    std::atomic<std::uint64_t> bytesRead_{0};
};

// Bytes that were read ahead (while looking for a byte-order mark) followed by the rest of
// another source.
class PrefixedScriptSource : public ScriptSource {
public:
    PrefixedScriptSource(std::string prefix, ScriptSource& rest) : prefix_(std::move(prefix)), rest_(rest) {}
    std::size_t Read(char* dst, std::size_t size) override;
    const std::string& Prefix() const { return prefix_; }

private:
    std::string prefix_;
    std::size_t pos_ = 0;
    ScriptSource& rest_;
};

// Decodes UTF-16 little-endian from another source into UTF-8. Unpaired surrogates become
// U+FFFD; an odd last byte is dropped. One UTF-16 code unit never yields more than 3 bytes and a
// surrogate pair exactly 4, which is what the scanner's position count relies on.
class Utf16LeScriptSource : public ScriptSource {
public:
    explicit Utf16LeScriptSource(ScriptSource& raw) : raw_(raw) {}
    std::size_t Read(char* dst, std::size_t size) override;

private:
    bool FillRaw();

    ScriptSource& raw_;
    std::string in_;           // raw bytes read but not yet decoded
    std::size_t inPos_ = 0;
    bool rawEnd_ = false;
    char32_t pendingHigh_ = 0; // a high surrogate waiting for its partner
    std::string out_;          // decoded bytes that did not fit the caller's buffer
    std::size_t outPos_ = 0;
};

}  // namespace dumpvakt
