/*
 * Turns column values into SQL literal text appended to a ByteBuffer. StyleForColumn fixes a
 * column's style once from its type, and AppendValue then writes each value in that style: NULL,
 * the text as it is, quoted as it is, quoted with escaping, hex, or a float cut to its shortest
 * text. Quoting either escapes with backslashes, finding the bytes to escape sixteen at a time
 * with SSE2 where available, or doubles single quotes. Both ways reserve room for the worst case,
 * write in place and then cut the buffer back.
 */
#include "dump/writer/value_formatting.h"

#include <array>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dumpvakt {

namespace {

// For each byte, the letter that follows the backslash when the byte is escaped, or 0.
constexpr std::array<char, 256> MakeEscapeTable() {
    // A zero entry means the byte is copied unchanged; the seven bytes set below get a backslash
    // and the letter.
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

// The first byte in [p, end) that backslash mode escapes, or end. Values are mostly plain text, so
// sixteen bytes are tested at a time where the processor can.
const char* FindByteToEscape(const char* p, const char* end) {
#if defined(__SSE2__)
    // These seven bytes have to match the nonzero entries of kEscape, or the vector path and the
    // byte-by-byte path would stop at different bytes.
    const __m128i nul = _mm_setzero_si128(), lf = _mm_set1_epi8(0x0A), cr = _mm_set1_epi8(0x0D),
                  eof = _mm_set1_epi8(0x1A), dquote = _mm_set1_epi8('"'), quote = _mm_set1_epi8('\''),
                  backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, lf)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, eof))),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, dquote), _mm_cmpeq_epi8(v, quote)),
                         _mm_cmpeq_epi8(v, backslash)));
        const int mask = _mm_movemask_epi8(hits);
        // Each set bit marks a matching byte and the lowest bit is the first one, so mask 0x0010
        // gives p + 4.
        if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p != end && kEscape[static_cast<unsigned char>(*p)] == 0) ++p;
    return p;
}

}  // namespace

ValueStyle StyleForColumn(const ColumnInfo& column, bool hexBlob, bool fetchedAsFloat) {
    using namespace mysql_type;
    // A FLOAT read as DOUBLE is decided before the column type is looked at.
    if (fetchedAsFloat) return ValueStyle::kShortestFloat;
    switch (column.type) {
        case kTinyBlob: case kMediumBlob: case kLongBlob: case kBlob:
        case kVarChar: case kVarString: case kString:
            // Under hexBlob only binary columns of these types become hex; the others are escaped.
            if (hexBlob && column.binary) return ValueStyle::kHex;
            return ValueStyle::kEscaped;
        case kDecimal: case kTiny: case kShort: case kLong: case kFloat: case kDouble:
        case kLongLong: case kInt24: case kYear: case kNewDecimal:
            return ValueStyle::kNumber;
        case kTimestamp: case kDate: case kTime: case kDateTime: case kNewDate:
            return ValueStyle::kQuotedAsIs;
        // Any type not listed is written as quoted, escaped text.
        default:
            return ValueStyle::kEscaped;
    }
}

void AppendQuotedBytes(ByteBuffer& out, std::string_view bytes, EscapeMode mode) {
    // Room for the worst case (every byte doubled) is taken at once; runs of plain bytes are then
    // copied in one go and the size is cut back to what was written.
    const std::size_t start = out.size();
    // In backslash mode "a'b" is written as 'a\'b', 6 of the 8 bytes reserved.
    char* const base = out.Extend(bytes.size() * 2 + 2);
    char* w = base;
    *w++ = '\'';
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    const char* run = p;
    auto copyRun = [&w](const char* from, const char* to) {
        const std::size_t n = static_cast<std::size_t>(to - from);
        if (n) std::memcpy(w, from, n);
        w += n;
    };
    if (mode == EscapeMode::kBackslash) {
        while ((p = FindByteToEscape(p, end)) != end) {
            copyRun(run, p);
            *w++ = '\\';
            *w++ = kEscape[static_cast<unsigned char>(*p)];
            run = ++p;
        }
    } else {
        while (p != end && (p = static_cast<const char*>(std::memchr(p, '\'', static_cast<std::size_t>(end - p))))) {
            // The run is copied through the quote and starts again at it, so each quote is written
            // twice: "it's" becomes 'it''s'.
            copyRun(run, p + 1);
            run = p++;  // the quote is copied once more with the next run
        }
    }
    copyRun(run, end);
    *w++ = '\'';
    out.Truncate(start + static_cast<std::size_t>(w - base));
}

void AppendHexBytes(ByteBuffer& out, std::string_view bytes) {
    // An empty value is written as '' rather than a bare 0x.
    if (bytes.empty()) {
        out.Append("''");
        return;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char* p = out.Extend(2 + bytes.size() * 2);
    *p++ = '0';
    *p++ = 'x';
    for (unsigned char b : bytes) {
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 0x0F];
    }
}

void AppendStoredBytes(ByteBuffer& out, std::string_view introducer, std::string_view bytes) {
    // An empty value gets no introducer, only the ''.
    if (!bytes.empty()) out.Append(introducer);
    AppendHexBytes(out, bytes);
}

void AppendShortestFloat(ByteBuffer& out, std::string_view doubleText) {
    double value = 0;
    auto [end, error] = std::from_chars(doubleText.data(), doubleText.data() + doubleText.size(), value);
    // Text that does not parse whole as a double is copied unchanged.
    if (error != std::errc() || end != doubleText.data() + doubleText.size()) {
        out.Append(doubleText);
        return;
    }
    char* p = out.Extend(32);
    // to_chars of a float gives the shortest text that reads back as the same float, so
    // 0.10000000149011612 becomes 0.1. The 32 reserved bytes are cut back to the characters
    // written.
    auto result = std::to_chars(p, p + 32, static_cast<float>(value));
    out.Truncate(out.size() - 32 + static_cast<std::size_t>(result.ptr - p));
}

void AppendValue(ByteBuffer& out, ValueStyle style, bool isNull, std::string_view value, EscapeMode mode) {
    // NULL is written first, whatever the style.
    if (isNull) {
        out.Append("NULL");
        return;
    }
    switch (style) {
        case ValueStyle::kNumber:
            out.Append(value);
            return;
        case ValueStyle::kQuotedAsIs: {
            // Dates and times are quoted with no escaping.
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
        case ValueStyle::kStoredBytes:
            AppendHexBytes(out, value);
            return;
        case ValueStyle::kShortestFloat:
            AppendShortestFloat(out, value);
            return;
    }
}

}  // namespace dumpvakt
