// When a table, column or database name is enclosed in backticks in a dump file, and how quotes are
// removed again. A name needs backticks when its first character is not an ASCII letter, when a
// later one is not an ASCII letter, digit, "_" or "$", or when it is a reserved word of MySQL or
// MariaDB (a column named `order` must be quoted or the file's INSERT fails on restore). Letter
// case is never changed.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace dumpvakt {

// True when the word is reserved by MySQL or MariaDB (letter case ignored).
bool IsReservedWord(std::string_view word);
// Whether two names are the same but for the letter case of ASCII letters, as the server compares
// keywords and (on most systems) column names.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

bool NameNeedsQuoting(std::string_view name);

// True when the name begins and ends with the same one of backtick, double quote or "'".
bool IsQuotedName(std::string_view name);

// One name as one identifier: unchanged when it needs no quotes (and `quoteAll` is off) or is
// quoted already, otherwise enclosed in backticks with each inner backtick doubled.
std::string QuoteName(std::string_view name, bool quoteAll = false);

// A name the server gave (a column, table, routine, trigger or database name) as one identifier:
// like QuoteName, but never taken as quoted already, so a name that begins and ends with a quote
// character is enclosed in backticks like any other name that needs them.
std::string QuoteServerName(std::string_view name, bool quoteAll = false);

// A text for a "--" comment line of a dump file: kept on one line, whatever it holds. Control
// characters are written as visible escapes (\n, \r, \t, \0, other ones \xNN) and a backslash as
// two, so a name with a line break cannot end the comment and run the rest as SQL on restore.
std::string CommentText(std::string_view text);

// True when the text could end a "/*! ... */" comment if it were written inside one.
bool ClosesComment(std::string_view text);

// A name of the form database "." object (the "." outside backticks) quoted part by part;
// a name without such a "." as QuoteName.
std::string QuoteQualifiedName(std::string_view name, bool quoteAll = false);

// Removes enclosing quotes (backtick, double quote or "'") and undoubles that quote inside.
std::string UnquoteName(std::string_view name);

// Splits at the last "." that is not inside backticks: {database, object}. The database part is
// empty when there is no such "."; both parts keep their quotes.
std::pair<std::string, std::string> SplitQualifiedName(std::string_view name);

}  // namespace dumpvakt
