// A result set read from Connector/C, row by row. Forward-only results (mysql_use_result) keep the
// connection busy until the last row has been read or the cursor is destroyed; buffered results
// (mysql_store_result) hold every row in memory. Values are the server's bytes with the lengths
// from mysql_fetch_lengths, so NUL bytes inside a value are kept.
#pragma once

#include <vector>

#include "dump/client/mysql_handles.h"
#include "dump/core/dump_connection.h"

namespace dumpvakt {

class MySqlResult final : public ResultCursor {
public:
    // Takes ownership of `result`; `mysql` is the connection it belongs to (for error texts).
    MySqlResult(MYSQL* mysql, MysqlResultHandle result);

    const std::vector<ColumnInfo>& Columns() const override { return columns_; }
    bool Next() override;
    bool IsNull(std::size_t column) const override { return row_[column] == nullptr; }
    std::string_view Value(std::size_t column) const override {
        const char* value = row_[column];
        return value ? std::string_view(value, lengths_[column]) : std::string_view();
    }

private:
    MYSQL* mysql_;
    MysqlResultHandle result_;
    std::vector<ColumnInfo> columns_;
    MYSQL_ROW row_ = nullptr;
    unsigned long* lengths_ = nullptr;
    bool finished_ = false;
};

// Describes one Connector/C field in the engine's terms. The binary flag means the column holds
// bytes (binary character set), not merely a binary collation.
ColumnInfo DescribeField(const MYSQL_FIELD& field);

}  // namespace dumpvakt
