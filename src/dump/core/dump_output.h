// Where the dump writer's lines go: into a byte sink (a stream or a file) with CR LF after each line
// in one of three encodings, buffered so the sink sees large writes; or into a list of lines.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "dump/core/byte_buffer.h"

namespace dumpvakt {

// Receives the bytes of a dump file. Write errors are thrown with the system's message.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(std::string_view bytes) = 0;
};

class OstreamSink final : public ByteSink {
public:
    explicit OstreamSink(std::ostream& out) : out_(out) {}
    void Write(std::string_view bytes) override;

private:
    std::ostream& out_;
};

// Hands each write to two sinks in turn: the first (the file) and then the second (an observer).
class TeeSink final : public ByteSink {
public:
    TeeSink(ByteSink& first, ByteSink& second) : first_(first), second_(second) {}
    void Write(std::string_view bytes) override {
        first_.Write(bytes);
        second_.Write(bytes);
    }

private:
    ByteSink& first_;
    ByteSink& second_;
};

enum class DumpEncoding {
    kServerBytes,  // the bytes as the server sent them, no byte-order mark
    kUtf8,         // UTF-8 after EF BB BF
    kUtf16Le,      // UTF-16 little-endian after FF FE, converted from the server's UTF-8
};

class DumpOutput {
public:
    virtual ~DumpOutput() = default;
    // One line without its line break.
    virtual void WriteLine(std::string_view line) = 0;
    // Writes what is still buffered.
    virtual void Flush() {}
    // Writes a text of several lines: split at CR, LF or CR LF, a break at the very end making no
    // extra empty line, an empty line inside staying.
    void WriteText(std::string_view text);
};

class SinkOutput final : public DumpOutput {
public:
    SinkOutput(ByteSink& sink, DumpEncoding encoding);
    ~SinkOutput() override = default;
    // Writes the byte-order mark of the encoding (none for kServerBytes).
    void WriteByteOrderMark();
    void WriteLine(std::string_view line) override;
    void Flush() override;

private:
    void AppendUtf16(std::string_view utf8);

    ByteSink& sink_;
    DumpEncoding encoding_;
    ByteBuffer buffer_;
};

class LineListOutput final : public DumpOutput {
public:
    explicit LineListOutput(std::vector<std::string>& lines) : lines_(lines) {}
    void WriteLine(std::string_view line) override { lines_.emplace_back(line); }

private:
    std::vector<std::string>& lines_;
};

}  // namespace dumpvakt
