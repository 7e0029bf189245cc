/*
 * Turns the dump writer's lines into bytes. WriteText splits a multi-line text into WriteLine
 * calls. SinkOutput appends each line and CR LF to one buffer, converted to UTF-16LE when that
 * encoding is chosen, and hands the buffer to its ByteSink once it holds at least kFlushAt bytes
 * or on Flush. The byte-order mark must be written before the first line. Flush must be called at
 * the end, since the destructor writes nothing.
 */
#include "dump/core/dump_output.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace dumpvakt {

namespace {
// 1 MiB, that is 1,048,576 bytes.
constexpr std::size_t kFlushAt = 1 << 20;
}

void OstreamSink::Write(std::string_view bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed stream need not set errno, so EIO is reported then and the error code is never 0.
    if (!out_) throw std::system_error(errno ? errno : EIO, std::generic_category(), "cannot write the dump");
}

void DumpOutput::WriteText(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        // Example: "a\r\nb\n" gives the lines "a" and "b"; the loop ends when start reaches the
        // end, so a final break adds no empty line.
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            WriteLine(text.substr(start));
            return;
        }
        WriteLine(text.substr(start, end - start));
        start = end + 1;
        // CR LF is one break; CR CR is two, leaving an empty line between them.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    // An empty text still writes one empty line.
    if (text.empty()) WriteLine(text);
}

SinkOutput::SinkOutput(ByteSink& sink, DumpEncoding encoding) : sink_(sink), encoding_(encoding) {
    // A quarter more than the flush threshold, so a buffer just under it plus one more line
    // usually fits without growing.
    buffer_.Reserve(kFlushAt + (kFlushAt >> 2));
}

void SinkOutput::WriteByteOrderMark() {
    if (encoding_ == DumpEncoding::kUtf8) buffer_.Append("\xEF\xBB\xBF");
    if (encoding_ == DumpEncoding::kUtf16Le) buffer_.Append("\xFF\xFE");
}

void SinkOutput::WriteLine(std::string_view line) {
    if (encoding_ == DumpEncoding::kUtf16Le) {
        AppendUtf16(line);
        AppendUtf16("\r\n");
    } else {
        char* p = buffer_.Extend(line.size() + 2);
        if (!line.empty()) std::memcpy(p, line.data(), line.size());
        p[line.size()] = '\r';
        p[line.size() + 1] = '\n';
    }
    // Checked only after a whole line, so the buffer may pass kFlushAt by up to one line.
    if (buffer_.size() >= kFlushAt) Flush();
}

void SinkOutput::Flush() {
    if (buffer_.empty()) return;
    sink_.Write(buffer_.view());
    // Cleared only after the sink accepted the bytes; if Write throws, they stay buffered.
    buffer_.Clear();
}

void SinkOutput::AppendUtf16(std::string_view utf8) {
    auto unit = [this](unsigned u) {
        buffer_.Append(static_cast<char>(u & 0xFF));
        buffer_.Append(static_cast<char>(u >> 8));
    };
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        unsigned c = *p;
        // The lead byte gives the continuation count: 110xxxxx one, 1110xxxx two, 11110xxx three;
        // a continuation byte or 0xF8 and above gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        bool valid = extra >= 0 && end - p > extra;
        unsigned code = extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        for (int i = 1; valid && i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // An ASCII byte is its own code, not the three-bit mask taken above.
        if (extra == 0) code = c;
        if (!valid) {
            // A byte that is not UTF-8 is taken as the Latin-1 character of the same number.
            unit(c);
            ++p;
            continue;
        }
        p += extra + 1;
        // Example: U+1F600 less 0x10000 is 0xF600, giving the surrogates 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            unit(0xD800 + (code >> 10));
            unit(0xDC00 + (code & 0x3FF));
        } else {
            unit(code);
        }
    }
}

}  // namespace dumpvakt
