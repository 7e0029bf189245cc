// Turns the current row of a table's row query into the dump's value text " (v1,v2,...)": each
// column's style is decided once from the query's column facts.
#pragma once

#include <vector>

#include "dump/byte_buffer.h"
#include "dump/dump_connection.h"
#include "dump/value_formatting.h"

namespace dumpvakt {

class RowTextFormatter {
public:
    // `floatColumns[i]` marks a FLOAT column fetched as DOUBLE (missing entries count as false).
    RowTextFormatter(const std::vector<ColumnInfo>& columns, const std::vector<bool>& floatColumns, bool hexBlob) {
        styles_.reserve(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
            styles_.push_back(StyleForColumn(columns[i], hexBlob, i < floatColumns.size() && floatColumns[i]));
    }
    // Appends the row's text to `out`.
    void Append(ByteBuffer& out, const ResultCursor& cursor) const {
        out.Append(" (");
        for (std::size_t i = 0; i < styles_.size(); ++i) {
            if (i) out.Append(',');
            AppendValue(out, styles_[i], cursor.IsNull(i), cursor.Value(i), EscapeMode::kBackslash);
        }
        out.Append(')');
    }

private:
    std::vector<ValueStyle> styles_;
};

}  // namespace dumpvakt
