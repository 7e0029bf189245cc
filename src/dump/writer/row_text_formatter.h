// Turns the current row of a table's row query into the dump's value text " (v1,v2,...)": each
// column's style is decided once from the query's column facts. A column named in
// `storedBytesIntroducers` (its character set does not survive the file's Unicode; the row query
// reads its stored bytes) is written as those bytes under its character set's introducer.
#pragma once

#include <string>
#include <vector>

#include "dump/core/byte_buffer.h"
#include "dump/core/dump_connection.h"
#include "dump/writer/value_formatting.h"

namespace dumpvakt {

class RowTextFormatter {
public:
    // `floatColumns[i]` marks a FLOAT column fetched as DOUBLE (missing entries count as false).
    // `storedBytesIntroducers[i]` not empty ("_sjis ") marks a column read as its stored bytes.
    RowTextFormatter(const std::vector<ColumnInfo>& columns, const std::vector<bool>& floatColumns, bool hexBlob,
                     const std::vector<std::string>& storedBytesIntroducers = {}) {
        styles_.reserve(columns.size());
        introducers_.resize(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i < storedBytesIntroducers.size() && !storedBytesIntroducers[i].empty()) {
                styles_.push_back(ValueStyle::kStoredBytes);
                introducers_[i] = storedBytesIntroducers[i];
            } else {
                styles_.push_back(StyleForColumn(columns[i], hexBlob, i < floatColumns.size() && floatColumns[i]));
            }
        }
    }
    // Appends the row's text to `out`.
    void Append(ByteBuffer& out, const ResultCursor& cursor) const {
        out.Append(" (");
        for (std::size_t i = 0; i < styles_.size(); ++i) {
            if (i) out.Append(',');
            if (styles_[i] == ValueStyle::kStoredBytes && !cursor.IsNull(i))
                AppendStoredBytes(out, introducers_[i], cursor.Value(i));
            else
                AppendValue(out, styles_[i], cursor.IsNull(i), cursor.Value(i), EscapeMode::kBackslash);
        }
        out.Append(')');
    }

private:
    std::vector<ValueStyle> styles_;
    std::vector<std::string> introducers_;
};

}  // namespace dumpvakt
