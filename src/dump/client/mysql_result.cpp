/*
 * Wraps a Connector/C result set in the engine's cursor. The constructor describes every column
 * once, up front. Next then fetches one row at a time with its lengths. A null row is either the
 * end of the data or, when the connection reports an error number, a DatabaseError.
 */
#include "dump/client/mysql_result.h"

namespace dumpvakt {

namespace {
constexpr unsigned kBinaryCharset = 63;

// A null pointer from the field becomes an empty string instead of a string built from null.
std::string FieldText(const char* text, unsigned length) {
    return text ? std::string(text, length) : std::string();
}
}  // namespace

ColumnInfo DescribeField(const MYSQL_FIELD& field) {
    ColumnInfo info;
    info.name = FieldText(field.name, field.name_length);
    info.type = static_cast<int>(field.type);
    info.binary = field.charsetnr == kBinaryCharset;
    info.length = field.length;
    info.flags = field.flags;
    info.charsetNumber = field.charsetnr;
    info.table = FieldText(field.table, field.table_length);
    info.orgTable = FieldText(field.org_table, field.org_table_length);
    return info;
}

MySqlResult::MySqlResult(MYSQL* mysql, MysqlResultHandle result) : mysql_(mysql), result_(std::move(result)) {
    const unsigned count = mysql_num_fields(result_.get());
    const MYSQL_FIELD* fields = mysql_fetch_fields(result_.get());
    columns_.reserve(count);
    for (unsigned i = 0; i < count; ++i) columns_.push_back(DescribeField(fields[i]));
}

bool MySqlResult::Next() {
    // Once the end or an error has been seen, later calls return false without fetching again.
    if (finished_) return false;
    row_ = mysql_fetch_row(result_.get());
    if (!row_) {
        finished_ = true;
        // A forward-only read that breaks off (server gone, killed query) ends in NULL as well.
        if (mysql_errno(mysql_)) throw DatabaseError(mysql_error(mysql_), mysql_errno(mysql_));
        return false;
    }
    lengths_ = mysql_fetch_lengths(result_.get());
    return true;
}

}  // namespace dumpvakt
