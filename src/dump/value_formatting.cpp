/*
 * Writes column values into a ByteBuffer as SQL literals. StyleForColumn picks one ValueStyle per
 * column from its type, its binary flag and the hex and float options. AppendValue then writes
 * each value in that style: NULL, unquoted, quoted unchanged, quoted with escapes, as a 0x hex
 * literal, or re-read and printed as a shortest float. Backslash escaping uses a 256-entry table
 * built at compile time, so each byte costs one lookup.
 */
#include "dump/value_formatting.h"

#include <array>
#include <charconv>

namespace dumpvakt {

namespace {

// For each byte, the letter that follows the backslash when the byte is escaped, or 0.
constexpr std::array<char, 256> MakeEscapeTable() {
    // A byte with a nonzero entry is written as a backslash followed by that entry; every byte
    // with a zero entry is copied unchanged.
    std::array<char, 256> table{};
    table[0x00] = '0';
    table[0x0A] = 'n';
    table[0x0D] = 'r';
    table[0x1A] = 'Z';
    table['"'] = '"';
    table['\''] = '\'';
    table['\\'] = '\\';
    return table;
}
constexpr std::array<char, 256> kEscape = MakeEscapeTable();

}  // namespace

ValueStyle StyleForColumn(const ColumnInfo& column, bool hexBlob, bool fetchedAsFloat) {
    using namespace mysql_type;
    // Float fetching overrides the column type: the value is the text of a double, to be
    // shortened.
    if (fetchedAsFloat) return ValueStyle::kShortestFloat;
    switch (column.type) {
        case kTinyBlob: case kMediumBlob: case kLongBlob: case kBlob:
        case kVarChar: case kVarString: case kString:
            // Binary strings and blobs become hex only when hexBlob is on; otherwise they are
            // escaped like text.
            if (hexBlob && column.binary) return ValueStyle::kHex;
            return ValueStyle::kEscaped;
        case kDecimal: case kTiny: case kShort: case kLong: case kFloat: case kDouble:
        case kLongLong: case kInt24: case kYear: case kNewDecimal:
            return ValueStyle::kNumber;
        case kTimestamp: case kDate: case kTime: case kDateTime: case kNewDate:
            return ValueStyle::kQuotedAsIs;
        // Types not listed are written as escaped, quoted text.
        default:
            return ValueStyle::kEscaped;
    }
}

void AppendQuotedBytes(ByteBuffer& out, std::string_view bytes, EscapeMode mode) {
    // Worst case every byte doubles; reserve once, then copy runs of plain bytes in one go.
    out.Reserve(out.size() + bytes.size() * 2 + 2);
    out.Append('\'');
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    const char* run = p;
    // The other mode only doubles single quotes. Example: it's becomes 'it''s'. The run up to and
    // including the quote is copied, then run restarts at the quote so it is copied again with the
    // next run.
    if (mode == EscapeMode::kBackslash) {
        for (; p != end; ++p) {
            const char letter = kEscape[static_cast<unsigned char>(*p)];
            if (letter == 0) continue;
            out.Append(std::string_view(run, static_cast<std::size_t>(p - run)));
            char* two = out.Extend(2);
            two[0] = '\\';
            two[1] = letter;
            run = p + 1;
        }
    } else {
        for (; p != end; ++p) {
            if (*p != '\'') continue;
            out.Append(std::string_view(run, static_cast<std::size_t>(p + 1 - run)));
            run = p;  // the quote is copied once more with the next run
        }
    }
    out.Append(std::string_view(run, static_cast<std::size_t>(end - run)));
    out.Append('\'');
}

void AppendHexBytes(ByteBuffer& out, std::string_view bytes) {
    // An empty value is written as '' rather than as a bare 0x.
    if (bytes.empty()) {
        out.Append("''");
        return;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Each byte becomes two uppercase digits, high half first; a byte of 0xA5 gives "A5".
    char* p = out.Extend(2 + bytes.size() * 2);
    *p++ = '0';
    *p++ = 'x';
    for (unsigned char b : bytes) {
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 0x0F];
    }
}

void AppendShortestFloat(ByteBuffer& out, std::string_view doubleText) {
    double value = 0;
    auto [end, error] = std::from_chars(doubleText.data(), doubleText.data() + doubleText.size(), value);
    // Text that from_chars cannot read as one whole number is copied unchanged.
    if (error != std::errc() || end != doubleText.data() + doubleText.size()) {
        out.Append(doubleText);
        return;
    }
    // to_chars on a float gives the shortest text that reads back to the same float. 32 bytes are
    // reserved first, and Truncate then drops the unused tail.
    char* p = out.Extend(32);
    auto result = std::to_chars(p, p + 32, static_cast<float>(value));
    out.Truncate(out.size() - 32 + static_cast<std::size_t>(result.ptr - p));
}

void AppendValue(ByteBuffer& out, ValueStyle style, bool isNull, std::string_view value, EscapeMode mode) {
    if (isNull) {
        out.Append("NULL");
        return;
    }
    switch (style) {
        case ValueStyle::kNumber:
            out.Append(value);
            return;
        // Adds the quotes but escapes nothing inside them.
        case ValueStyle::kQuotedAsIs: {
            char* p = out.Extend(value.size() + 2);
            *p = '\'';
            if (!value.empty()) std::memcpy(p + 1, value.data(), value.size());
            p[value.size() + 1] = '\'';
            return;
        }
        case ValueStyle::kEscaped:
            AppendQuotedBytes(out, value, mode);
            return;
        case ValueStyle::kHex:
            AppendHexBytes(out, value);
            return;
        case ValueStyle::kShortestFloat:
            AppendShortestFloat(out, value);
            return;
    }
}

}  // namespace dumpvakt
