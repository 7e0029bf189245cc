// Recognises a script's text encoding by its byte-order mark: FF FE is UTF-16 little-endian
// (text after 2 bytes), EF BB is UTF-8 (text after 3 bytes, the third not looked at), anything
// else is the script's own 8-bit bytes, sent to the server unchanged (text from byte 0).
#pragma once

#include <cstdint>
#include <string>

#include "dump/sql/script_source.h"

namespace dumpvakt {

enum class ScriptEncoding { EightBit, Utf8, Utf16Le };

struct DetectedEncoding {
    ScriptEncoding encoding = ScriptEncoding::EightBit;
    std::uint64_t textStart = 0;  // bytes of the mark
    std::string readAhead;        // bytes read that belong to the text (none after a mark)
};

// Reads the first bytes of `raw` (at most three) and says what they are.
DetectedEncoding DetectScriptEncoding(ScriptSource& raw);

}  // namespace dumpvakt
