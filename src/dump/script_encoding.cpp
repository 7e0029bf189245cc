#include "dump/script_encoding.h"

namespace dumpvakt {

namespace {
// Reads up to `n` bytes, however the source cuts them.
std::string ReadUpTo(ScriptSource& raw, std::size_t n) {
    std::string bytes(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        std::size_t r = raw.Read(bytes.data() + got, n - got);
        if (r == 0) break;
        got += r;
    }
    bytes.resize(got);
    return bytes;
}
}  // namespace

DetectedEncoding DetectScriptEncoding(ScriptSource& raw) {
    DetectedEncoding d;
    std::string head = ReadUpTo(raw, 2);
    if (head == "\xFF\xFE") {
        d.encoding = ScriptEncoding::Utf16Le;
        d.textStart = 2;
    } else if (head == "\xEF\xBB") {
        // The third byte of the mark is dropped whatever it is.
        d.encoding = ScriptEncoding::Utf8;
        d.textStart = 2 + ReadUpTo(raw, 1).size();
    } else {
        d.readAhead = std::move(head);
    }
    return d;
}

}  // namespace dumpvakt
