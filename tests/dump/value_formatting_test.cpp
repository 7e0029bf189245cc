/*
 * Tests for turning fetched column values into SQL literal text. Render builds a ColumnInfo from a
 * protocol type and binary flag, lets StyleForColumn pick a style and appends through AppendValue,
 * while the other tests call AppendQuotedBytes and AppendShortestFloat directly. The expectations
 * show numbers and years passing through bare, date, time and text types quoted and escaped, NULL
 * taking precedence over any value, and hex output only for binary strings and blobs.
 */
#include "dump/writer/value_formatting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace dumpvakt {
namespace {

using namespace std::string_literals;

// The defaults give backslash escaping, no hex and a non-null value, so most rows vary only type,
// binary flag and bytes; the result is the buffer's bytes copied into a std::string.
std::string Render(int type, bool binary, const std::string& value, bool hexBlob = false,
                   EscapeMode mode = EscapeMode::kBackslash, bool isNull = false) {
    ColumnInfo column;
    column.type = type;
    column.binary = binary;
    ByteBuffer out;
    AppendValue(out, StyleForColumn(column, hexBlob), isNull, value, mode);
    return std::string(out.view());
}

TEST(ValueFormatting, RendersByProtocolType) {
    using namespace mysql_type;
    struct Case {
        int type;
        bool binary;
        std::string value;
        std::string expected;
    };
    // Each row pairs raw fetched text with the exact literal expected; the "s" suffix keeps
    // embedded NUL bytes that a plain literal would cut off.
    const Case cases[] = {
        {kLong, true, "42", "42"},
        {kNewDecimal, true, "12.50", "12.50"},
        {kDouble, true, "1.5e-7", "1.5e-7"},
        {kLongLong, true, "-9223372036854775808", "-9223372036854775808"},
        {kYear, true, "2024", "2024"},
        {kDateTime, true, "2024-01-02 10:00:00", "'2024-01-02 10:00:00'"},
        {kDateTime, true, "0000-00-00 00:00:00", "'0000-00-00 00:00:00'"},
        {kTime, true, "-01:30:00", "'-01:30:00'"},
        {kTimestamp, true, "2024-01-02 10:00:00.123456", "'2024-01-02 10:00:00.123456'"},
        {kDate, true, "0000-00-00", "'0000-00-00'"},
        {kVarString, false, "a'b\\c\nd", "'a\\'b\\\\c\\nd'"},
        {kString, false, "ja", "'ja'"},                       // ENUM and SET arrive as STRING
        {kVarString, false, "", "''"},
        {kBlob, true, "", "''"},
        {kBit, true, "\0\x05"s, "'\\0\x05'"},               // a BIT value is carried whole
        {kVarString, false, "x\0y"s, "'x\\0y'"},            // so is a short text with a NUL
        {kBlob, false, "æøå 😀 \"q\" \r\x1a", "'æøå 😀 \\\"q\\\" \\r\\Z'"},
        {kGeometry, true, "\0\0\0\0\x01"s, "'\\0\\0\\0\\0\x01'"},
    };
    // The streamed type and value name the failing row, because the table rows carry no labels.
    for (const Case& c : cases)
        EXPECT_EQ(Render(c.type, c.binary, c.value), c.expected) << "type " << c.type << " value " << c.value;
    // With isNull set the output is NULL although the value is non-empty, and the next line shows
    // the same even with hexBlob on a binary blob.
    EXPECT_EQ(Render(kVarString, false, "x", false, EscapeMode::kBackslash, true), "NULL");
    EXPECT_EQ(Render(kBlob, true, "x", true, EscapeMode::kBackslash, true), "NULL");
}

// Feeds all 256 byte values in one string and builds the expected text byte by byte, so an extra
// escaped byte or a dropped byte shows as a mismatch.
TEST(ValueFormatting, EveryByteValueEscapesOnlyTheSevenOfTheTable) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    ByteBuffer out;
    AppendQuotedBytes(out, all, EscapeMode::kBackslash);
    std::string expected = "'";
    for (int b = 0; b < 256; ++b) {
        switch (b) {
            case 0x00: expected += "\\0"; break;
            case 0x0A: expected += "\\n"; break;
            case 0x0D: expected += "\\r"; break;
            case 0x1A: expected += "\\Z"; break;
            case '"': expected += "\\\""; break;
            case '\'': expected += "\\'"; break;
            case '\\': expected += "\\\\"; break;
            default: expected += static_cast<char>(b);
        }
    }
    expected += "'";
    EXPECT_EQ(out.view(), expected);

    // In quote-doubling mode only the single quote is doubled; backslash, newline and NUL stay as
    // they are.
    out.Clear();
    AppendQuotedBytes(out, "it's a\\b\n'"s + '\0', EscapeMode::kQuoteDoubling);
    EXPECT_EQ(out.view(), "'it''s a\\b\n''"s + '\0' + "'");
}

// With hexBlob on, binary values become 0x plus uppercase hex pairs, so "AZ" gives 0x415A; an
// empty binary value still prints '' rather than a bare 0x, and text blobs, non-binary strings and
// numbers ignore the flag.
TEST(ValueFormatting, HexBlobAppliesToBinaryStringsAndBlobsOnly) {
    using namespace mysql_type;
    EXPECT_EQ(Render(kBlob, true, "\0\xab\xff"s, true), "0x00ABFF");
    EXPECT_EQ(Render(kVarString, true, "AZ", true), "0x415A");
    EXPECT_EQ(Render(kString, true, "", true), "''");
    EXPECT_EQ(Render(kBlob, false, "text", true), "'text'");      // TEXT shares the BLOB code
    EXPECT_EQ(Render(kVarString, false, "v", true), "'v'");
    EXPECT_EQ(Render(kLong, true, "7", true), "7");
}

// Inputs are float values written as double text; the expected output is the shortest text that
// reads back to the same float, so 0.10000000149011612 gives 0.1, and 16777217, which no float
// holds, gives 16777216.
TEST(ValueFormatting, FloatsFetchedAsDoubleComeOutAsTheShortestFloatText) {
    const std::pair<std::string, std::string> cases[] = {
        {"0.10000000149011612", "0.1"},
        {"123456792", "123456792"},
        {"-3.4028234663852886e38", "-3.4028235e+38"},
        {"1.401298464324817e-45", "1e-45"},
        {"0", "0"},
        {"-0", "-0"},
        {"16777217", "16777216"},
        {"not a number", "not a number"},
    };
    // Text that does not parse as a number is copied unchanged, as the last row shows.
    for (const auto& [text, expected] : cases) {
        ByteBuffer out;
        AppendShortestFloat(out, text);
        EXPECT_EQ(out.view(), expected) << text;
    }
}

}  // namespace
}  // namespace dumpvakt
