/*
 * Answers the small side questions the dump code asks of a connection, and guards the session's
 * character_set_results while definitions are read. ResultsCharacterSet captures the session's
 * current value at construction as a ready SET statement. Use() changes the setting and marks it
 * changed. PutBack() or the destructor replays the captured statement, and only when Use() has run
 * since the last restore.
 */
#include "dump/writer/connection_queries.h"

#include "dump/core/byte_buffer.h"
#include "dump/core/dump_errors.h"
#include "dump/writer/value_formatting.h"

namespace dumpvakt {

std::string FirstValueOf(DumpConnection& connection, const std::string& sql, std::size_t column) {
    auto cursor = connection.OpenQuery(sql, false);
    // A missing row, a column index past the result's width and a NULL value all give the same
    // empty string, so a caller cannot tell them apart.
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

std::string PlainSettingWord(const std::string& word) {
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            throw DumpError("unexpected character set name from the server: " + word);
    return word;
}

ResultsCharacterSet::ResultsCharacterSet(DumpConnection& connection) : connection_(connection) {
    const std::string results = FirstValueOf(connection, "SELECT @@SESSION.character_set_results");
    // An empty value is restored as NULL, not as an empty string literal; a non-empty one is
    // quoted in the escaping the connection reads.
    restore_ = "SET character_set_results = " + (results.empty() ? std::string("NULL") : SqlStringFor(connection, results));
}

ResultsCharacterSet::~ResultsCharacterSet() {
    if (!changed_) return;
    try {
        connection_.Execute(restore_);
    } catch (...) {
    }
}

void ResultsCharacterSet::PutBack() {
    if (!changed_) return;
    // The flag is cleared before Execute, so a restore that throws here is not tried a second time
    // by the destructor.
    changed_ = false;
    connection_.Execute(restore_);
}

void ResultsCharacterSet::Use(const std::string& characterSet) {
    // The name passes PlainSettingWord first, which throws on any byte other than letters, digits
    // and underscore, before anything is sent to the server.
    connection_.Execute("SET character_set_results = " + PlainSettingWord(characterSet));
    changed_ = true;
}

}  // namespace dumpvakt
