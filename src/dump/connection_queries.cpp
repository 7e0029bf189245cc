/*
 * Small helpers used beside the dump's real work: a single value from a query, a quoted literal,
 * and ASCII lower case. They reach the server only through DumpConnection.
 */
#include "dump/connection_queries.h"

#include "dump/byte_buffer.h"
#include "dump/value_formatting.h"

namespace dumpvakt {

std::string FirstValueOf(DumpConnection& connection, const std::string& sql, std::size_t column) {
    auto cursor = connection.OpenQuery(sql, false);
    // The query is buffered (forwardOnly false), so the whole result is fetched first. A missing
    // row, an out-of-range column and NULL all give an empty string.
    if (!cursor->Next() || column >= cursor->Columns().size() || cursor->IsNull(column)) return std::string();
    return std::string(cursor->Value(column));
}

std::string SqlStringFor(DumpConnection& connection, std::string_view text) {
    ByteBuffer quoted;
    AppendQuotedBytes(quoted, text, connection.BackslashEscapes() ? EscapeMode::kBackslash : EscapeMode::kQuoteDoubling);
    return std::string(quoted.view());
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace dumpvakt
