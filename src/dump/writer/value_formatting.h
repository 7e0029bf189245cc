// How one column value of a row is written as SQL text inside a dump file, and how bytes are
// escaped inside single quotes. Pure functions of the value, the column's metadata and the escape
// mode; they append to a reusable ByteBuffer and allocate nothing per value.
#pragma once

#include <string_view>

#include "dump/core/byte_buffer.h"
#include "dump/core/dump_connection.h"

namespace dumpvakt {

// MySQL protocol type codes the rules look at.
namespace mysql_type {
constexpr int kDecimal = 0, kTiny = 1, kShort = 2, kLong = 3, kFloat = 4, kDouble = 5, kNull = 6,
              kTimestamp = 7, kLongLong = 8, kInt24 = 9, kDate = 10, kTime = 11, kDateTime = 12,
              kYear = 13, kNewDate = 14, kVarChar = 15, kBit = 16, kNewDecimal = 246, kEnum = 247,
              kSet = 248, kTinyBlob = 249, kMediumBlob = 250, kLongBlob = 251, kBlob = 252,
              kVarString = 253, kString = 254, kGeometry = 255;
}

enum class EscapeMode {
    kBackslash,      // NUL, LF, CR, 1A, double quote, "'" and backslash escaped with a backslash
    kQuoteDoubling,  // only "'" doubled (the server runs with NO_BACKSLASH_ESCAPES)
};

// How the values of one column are written, decided once per column.
enum class ValueStyle {
    kNumber,        // the server's text as it is, no quotes (numbers, YEAR)
    kQuotedAsIs,    // the server's text in single quotes, not escaped (dates and times)
    kEscaped,       // escaped and quoted (text, BIT, bytes)
    kHex,           // 0x + upper-case hex digits (binary columns with the hex-blob option)
    kShortestFloat, // a FLOAT column fetched as DOUBLE: the shortest text of the float value
    kStoredBytes,   // text read as its stored bytes: "_charset 0x..." (AppendStoredBytes)
};

// The style for a column: the protocol type decides; binary string and BLOB columns are written in
// hex when `hexBlob` is on. `fetchedAsFloat` marks a FLOAT column whose values arrive as DOUBLE text.
ValueStyle StyleForColumn(const ColumnInfo& column, bool hexBlob, bool fetchedAsFloat = false);

// Appends "'" + the escaped bytes + "'".
void AppendQuotedBytes(ByteBuffer& out, std::string_view bytes, EscapeMode mode);

// Appends "0x" and two upper-case hex digits per byte; two single quotes for no bytes.
void AppendHexBytes(ByteBuffer& out, std::string_view bytes);

// Appends the shortest decimal text that reads back as the same single-precision value as the
// double given in `doubleText` (0.10000000149011612 gives 0.1). Text that is no number is written
// as it is.
void AppendShortestFloat(ByteBuffer& out, std::string_view doubleText);

// Appends text of a column whose character set does not carry every value through the file's
// Unicode unchanged, from its stored bytes: `introducer` ("_sjis ") and the bytes in hex, so the
// server takes exactly those bytes in that character set; two single quotes for no bytes.
void AppendStoredBytes(ByteBuffer& out, std::string_view introducer, std::string_view bytes);

// Appends one value (NULL when `isNull`) in the given style (kStoredBytes without its introducer:
// see AppendStoredBytes).
void AppendValue(ByteBuffer& out, ValueStyle style, bool isNull, std::string_view value, EscapeMode mode);

}  // namespace dumpvakt
