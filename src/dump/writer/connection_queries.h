// The small questions the dump code asks of a connection on the side of its real work: one value
// of a query, and a text written as an SQL string literal the connection reads back exactly.
#pragma once

#include <string>
#include <string_view>

#include "dump/core/dump_connection.h"

namespace dumpvakt {

// Column `column` of the first row of `sql`; empty when there is no row, no such column or NULL.
// Errors are the connection's (DatabaseError).
std::string FirstValueOf(DumpConnection& connection, const std::string& sql, std::size_t column = 0);

// `text` as a quoted string literal in the escaping the connection's sql_mode reads.
std::string SqlStringFor(DumpConnection& connection, std::string_view text);

// `text` with A to Z made lower case, every other byte as it is (names and type words compared
// without case, whatever the character set).
std::string AsciiLower(std::string_view text);

// A character set or collation name from the server, checked to be one plain word so it can be
// written into a SET statement as it is; DumpError otherwise.
std::string PlainSettingWord(const std::string& word);

// Switches the session's character_set_results for reading definitions in the character set they
// were created under. PutBack() at the end of the reads puts the session's own value back and
// raises the server's refusal: rows read next in a trigger's character set would be garbled. When
// it goes without PutBack() (an error is already on its way) it tries once and leaves any error.
class ResultsCharacterSet {
public:
    explicit ResultsCharacterSet(DumpConnection& connection);
    ~ResultsCharacterSet();
    ResultsCharacterSet(const ResultsCharacterSet&) = delete;
    ResultsCharacterSet& operator=(const ResultsCharacterSet&) = delete;
    void Use(const std::string& characterSet);
    void PutBack();

private:
    DumpConnection& connection_;
    std::string restore_;
    bool changed_ = false;
};

}  // namespace dumpvakt
