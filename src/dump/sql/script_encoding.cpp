#include "dump/sql/script_encoding.h"

namespace dumpvakt {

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
