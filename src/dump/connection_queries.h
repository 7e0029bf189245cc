// The small questions the dump code asks of a connection on the side of its real work: one value
// of a query, and a text written as an SQL string literal the connection reads back exactly.
#pragma once

#include <string>
#include <string_view>

#include "dump/dump_connection.h"

namespace dumpvakt {

// Column `column` of the first row of `sql`; empty when there is no row, no such column or NULL.
// Errors are the connection's (DatabaseError).
std::string FirstValueOf(DumpConnection& connection, const std::string& sql, std::size_t column = 0);

// `text` as a quoted string literal in the escaping the connection's sql_mode reads.
std::string SqlStringFor(DumpConnection& connection, std::string_view text);

// `text` with A to Z made lower case, every other byte as it is (names and type words compared
// without case, whatever the character set).
std::string AsciiLower(std::string_view text);

}  // namespace dumpvakt
