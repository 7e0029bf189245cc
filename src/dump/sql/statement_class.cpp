#include "dump/sql/statement_class.h"
#include "dump/core/name_quoting.h"
#include "dump/sql/quote_search.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dumpvakt {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The statement after leading blanks and plain comments; with `enterVersioned`, a versioned
// comment's opening ("/*!40101 ", "/*M!100101 ") is passed over too, so its content counts.
// Empty when nothing but comments is there.
std::string_view Front(std::string_view s, bool enterVersioned) {
    for (;;) {
        while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
        if (s.starts_with("#") || s.starts_with("-- ") || s.starts_with("--\t") || s.starts_with("--\r") ||
            s.starts_with("--\n")) {
            const std::size_t end = s.find('\n');
            if (end == std::string_view::npos) return {};
            s.remove_prefix(end + 1);
        } else if (enterVersioned && (s.starts_with("/*!") || s.starts_with("/*M!"))) {
            s.remove_prefix(s[2] == '!' ? 3 : 4);
            while (!s.empty() && s.front() >= '0' && s.front() <= '9') s.remove_prefix(1);
        } else if (s.starts_with("/*") && !s.starts_with("/*!") && !s.starts_with("/*M!")) {
            const std::size_t end = s.find("*/", 2);
            if (end == std::string_view::npos) return {};
            s.remove_prefix(end + 2);
        } else {
            return s;
        }
    }
}

// Whether `s` starts with `word` (A to Z compared without case) followed by a character that
// cannot continue a word; the rest after it goes to `rest`.
bool TakeWord(std::string_view& s, std::string_view word) {
    if (s.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((s[i] & ~0x20) != word[i]) return false;
    if (s.size() > word.size()) {
        const unsigned char after = static_cast<unsigned char>(s[word.size()]);
        if ((after >= 'A' && after <= 'Z') || (after >= 'a' && after <= 'z') || (after >= '0' && after <= '9') ||
            after == '_' || after == '$' || after >= 0x80)
            return false;
    }
    s.remove_prefix(word.size());
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return true;
}

}  // namespace

bool IsInsertStatement(std::string_view sql) {
    std::string_view s = Front(sql, false);
    if (s.size() < 7) return false;
    static constexpr std::string_view kInsert = "INSERT";
    for (std::size_t i = 0; i < kInsert.size(); ++i)
        if ((s[i] & ~0x20) != kInsert[i]) return false;
    const char after = s[6];
    return IsBlank(after) || after == '/';
}

namespace {

// Passes over one name part: a word, or a quoted identifier (a doubled backtick inside it).
bool TakeName(std::string_view& s) {
    if (s.starts_with("`")) {
        for (std::size_t i = 1; i < s.size(); ++i) {
            if (s[i] != '`') continue;
            if (i + 1 < s.size() && s[i + 1] == '`') {
                ++i;
                continue;
            }
            s.remove_prefix(i + 1);
            return true;
        }
        return false;
    }
    std::size_t n = 0;
    while (n < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[n]);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
              c >= 0x80))
            break;
        ++n;
    }
    if (n == 0) return false;
    s.remove_prefix(n);
    return true;
}

void SkipBlanks(std::string_view& s) { s = Front(s, false); }

// Passes over one row "( ... )" that starts at p, with its quotes (a backslash escapes the next
// character in a string, as the statement scanner reads it; a doubled quote ends one quote and
// opens the next). False when the row is not plain: it holds a query ("(SELECT", "(WITH",
// "(VALUES", "(TABLE"), a user variable, a comment, or it does not end.
// Just past the `quote` that closes a quoted run starting at p (just after its opening quote), or
// nullptr when it does not close. In strings a backslash escapes the next character, as the
// statement scanner reads them; inside backticks it is an ordinary character.
const char* PastQuoted(const char* p, const char* const end, char quote) {
    if (quote == '`') {
        const void* close = std::memchr(p, '`', static_cast<std::size_t>(end - p));
        return close ? static_cast<const char*>(close) + 1 : nullptr;
    }
    for (;;) {
        p = FindQuoteOrBackslash(p, end, quote);
        if (p == end) return nullptr;
        if (*p == quote) return p + 1;
        if (end - p < 2) return nullptr;
        p += 2;  // the escaped character
    }
}

// The bytes TakeRow must look at; every other byte of a row is passed over in a tight loop.
constexpr auto kRowSpecial = [] {
    std::array<bool, 256> special{};
    for (const unsigned char c : {'\'', '"', '`', '@', '#', '-', '/', '(', ')'}) special[c] = true;
    return special;
}();

bool TakeRow(const char*& p, const char* const end) {
    int depth = 0;
    while (p != end) {
        while (p != end && !kRowSpecial[static_cast<unsigned char>(*p)]) ++p;
        if (p == end) break;
        const char c = *p++;
        switch (c) {
            case '\'':
            case '"':
            case '`':
                p = PastQuoted(p, end, c);
                if (!p) return false;
                break;
            case '@':
            case '#':
                return false;
            case '-':
            case '/':
                if (p != end && *p == (c == '-' ? '-' : '*')) return false;
                break;
            case '(': {
                ++depth;
                // A value starts with a digit, a quote, N(ULL) or a sign far more often than with
                // a letter that can open a query: only those are read as words.
                std::string_view inside = Front(std::string_view(p, static_cast<std::size_t>(end - p)), false);
                const char first = inside.empty() ? '\0' : static_cast<char>(inside.front() & ~0x20);
                if ((first == 'S' || first == 'W' || first == 'V' || first == 'T') &&
                    (TakeWord(inside, "SELECT") || TakeWord(inside, "WITH") || TakeWord(inside, "VALUES") ||
                     TakeWord(inside, "TABLE")))
                    return false;
                break;
            }
            case ')':
                if (--depth == 0) return true;
                break;
            default:
                break;
        }
    }
    return false;
}

// The rest of an INSERT after VALUES holds rows and nothing else: plain rows separated by commas,
// then only blanks and comments. Anything that could make the statement depend on the order it
// runs in keeps it on the file's own connection: a query inside a row (it reads what other rows
// wrote), a user variable (it may be assigned on the way), or a clause after the rows (ON
// DUPLICATE KEY UPDATE decides by what is already there). Walks every byte of the rows once, so
// it stays a tight loop: it runs for every row statement a restore spreads.
// `lastRowEnd` is set to just after the last row's ")", `rows` to the number of rows.
bool OnlyRowsFollow(std::string_view s, const char** lastRowEnd = nullptr, std::size_t* rows = nullptr) {
    const char* const end = s.data() + s.size();
    for (std::size_t count = 1;; ++count) {
        SkipBlanks(s);
        if (s.empty() || s.front() != '(') return false;
        const char* p = s.data();
        if (!TakeRow(p, end)) return false;
        if (lastRowEnd) *lastRowEnd = p;
        if (rows) *rows = count;
        s = std::string_view(p, static_cast<std::size_t>(end - p));
        SkipBlanks(s);
        if (s.empty()) return true;
        if (s.front() != ',') return false;
        s.remove_prefix(1);
    }
}

}  // namespace

namespace {

std::string Unquoted(std::string_view name) {
    if (!name.starts_with("`")) return std::string(name);
    std::string out;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        out += name[i];
        if (name[i] == '`') ++i;  // a doubled backtick is one
    }
    return out;
}

// Reads the front of a rows INSERT up to VALUES: its table and column list go to `target` (when
// given), the text after VALUES to `rest`. False when the statement is not shaped so.
bool ReadInsertFront(std::string_view sql, RowsInsertTarget* target, std::string_view& rest) {
    if (!IsInsertStatement(sql)) return false;
    std::string_view s = Front(sql, false);
    TakeWord(s, "INSERT");
    SkipBlanks(s);
    while (TakeWord(s, "LOW_PRIORITY") || TakeWord(s, "DELAYED") || TakeWord(s, "HIGH_PRIORITY")) SkipBlanks(s);
    TakeWord(s, "INTO");
    SkipBlanks(s);
    // The table, perhaps with its database.
    std::string_view before = s;
    if (!TakeName(s)) return false;
    std::string_view first = before.substr(0, before.size() - s.size());
    std::string_view second;
    SkipBlanks(s);
    if (s.starts_with(".")) {
        s.remove_prefix(1);
        SkipBlanks(s);
        before = s;
        if (!TakeName(s)) return false;
        second = before.substr(0, before.size() - s.size());
        SkipBlanks(s);
    }
    if (target) {
        *target = RowsInsertTarget{};
        if (second.empty()) {
            target->table = Unquoted(first);
        } else {
            target->database = Unquoted(first);
            target->table = Unquoted(second);
        }
    }
    // The column list: names, commas and blanks only (a SELECT in brackets is not one).
    if (s.starts_with("(")) {
        if (target) target->columnList = true;
        s.remove_prefix(1);
        for (;;) {
            SkipBlanks(s);
            if (s.starts_with(")")) {
                s.remove_prefix(1);
                break;
            }
            if (s.starts_with(",")) {
                s.remove_prefix(1);
                continue;
            }
            std::string_view word = s;
            if (TakeWord(word, "SELECT") || TakeWord(word, "WITH") || TakeWord(word, "VALUES")) return false;
            before = s;
            if (!TakeName(s)) return false;
            if (target) target->columns.push_back(Unquoted(before.substr(0, before.size() - s.size())));
        }
        SkipBlanks(s);
    }
    if (!TakeWord(s, "VALUES") && !TakeWord(s, "VALUE")) return false;
    rest = s;
    return true;
}

bool IsZeroNumber(std::string_view v) {
    if (v.starts_with("+") || v.starts_with("-")) v.remove_prefix(1);
    bool digit = false;
    for (char c : v) {
        if (c == '0') {
            digit = true;
        } else if (c != '.') {
            return false;
        }
    }
    return digit;
}

// A value that leaves an AUTO_INCREMENT column to the server: NULL, DEFAULT, a zero (also '0',
// '' as text), or none.
bool LeavesValueToServer(std::string_view v) {
    while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
    while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
    if (v.empty()) return true;
    std::string_view word = v;
    if ((TakeWord(word, "NULL") || TakeWord(word, "DEFAULT")) && word.empty()) return true;
    if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) {
        const std::string_view inside = v.substr(1, v.size() - 2);
        return inside.empty() || IsZeroNumber(inside);
    }
    return IsZeroNumber(v);
}

}  // namespace

bool IsRowsInsertStatement(std::string_view sql) {
    std::string_view rest;
    return ReadInsertFront(sql, nullptr, rest) && OnlyRowsFollow(rest);
}

bool ReadRowsInsertTarget(std::string_view sql, RowsInsertTarget& target) {
    std::string_view rest;
    return ReadInsertFront(sql, &target, rest) && OnlyRowsFollow(rest);
}

bool SplitRowsInsert(std::string_view sql, RowsInsertParts& parts) {
    std::string_view rest;
    if (!ReadInsertFront(sql, nullptr, rest)) return false;
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    if (!rest.starts_with("(")) return false;
    const char* lastRowEnd = nullptr;
    std::size_t rows = 0;
    if (!OnlyRowsFollow(rest, &lastRowEnd, &rows)) return false;
    // Only blanks after the last row: the statement is its front and its rows, nothing else.
    for (const char* p = lastRowEnd; p != sql.data() + sql.size(); ++p)
        if (!IsBlank(*p)) return false;
    const std::size_t rowsAt = static_cast<std::size_t>(rest.data() - sql.data());
    parts.front = sql.substr(0, rowsAt);
    parts.rows = sql.substr(rowsAt, static_cast<std::size_t>(lastRowEnd - rest.data()));
    parts.count = rows;
    return true;
}

bool RowsGiveOwnValue(std::string_view sql, std::size_t index) {
    std::string_view rest;
    if (!ReadInsertFront(sql, nullptr, rest)) return false;
    // Rows as OnlyRowsFollow takes them: values split at the commas of the row's own level.
    const char* p = rest.data();
    const char* const end = rest.data() + rest.size();
    int depth = 0;
    std::size_t position = 0;
    const char* valueStart = nullptr;
    bool seen = false;  // the row's value at `index` was looked at
    while (p != end) {
        const char c = *p++;
        switch (c) {
            case '\'':
            case '"':
            case '`':
                if (const char* past = PastQuoted(p, end, c)) p = past; else p = end;
                break;
            case '(':
                if (++depth == 1) {
                    position = 0;
                    valueStart = p;
                    seen = false;
                }
                break;
            case ',':
            case ')':
                if (depth == 1) {
                    if (position == index) {
                        if (LeavesValueToServer(std::string_view(valueStart, static_cast<std::size_t>(p - 1 - valueStart))))
                            return false;
                        seen = true;
                    }
                    ++position;
                    valueStart = p;
                    if (c == ')' && !seen) return false;  // the row has no value there
                }
                if (c == ')') --depth;
                break;
            default:
                break;
        }
    }
    return true;
}

bool IsTableLockStatement(std::string_view sql) {
    std::string_view s = Front(sql, true);
    if (!TakeWord(s, "LOCK") && !TakeWord(s, "UNLOCK")) return false;
    return TakeWord(s, "TABLES") || TakeWord(s, "TABLE");
}

namespace {

// The part of a SET after the word SET, without the closing of a versioned comment; empty when
// the statement is no plain SET.
bool TakeSet(std::string_view sql, std::string_view& rest) {
    std::string_view s = Front(sql, true);
    if (!TakeWord(s, "SET")) return false;
    std::string_view after = s;
    if (TakeWord(after, "STATEMENT")) return false;  // SET STATEMENT ... FOR runs a statement
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    if (s.ends_with("*/")) s.remove_suffix(2);
    rest = s;
    return true;
}

// Splits SET assignments at the commas outside quotes and brackets. False when an assignment
// holds a bracket (a function or a query: its value is not a plain setting).
bool SplitAssignments(std::string_view s, std::vector<std::string_view>& parts) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == '\\' && c != '`') ++i;
        } else if (c == '(' || c == ')') {
            return false;
        } else if (c == ',') {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(s.substr(start));
    return true;
}

// The name an assignment sets and its value, with SESSION / LOCAL / @@SESSION. passed over;
// `userVariable` says it is a user variable (@name), `global` a server-wide setting.
struct Assignment {
    std::string_view name;
    std::string_view value;
    bool userVariable = false;
    bool global = false;
};

bool ReadAssignment(std::string_view s, Assignment& a) {
    s = Front(s, false);
    if (TakeWord(s, "GLOBAL") || s.starts_with("@@GLOBAL.") || s.starts_with("@@global.")) a.global = true;
    TakeWord(s, "SESSION");
    TakeWord(s, "LOCAL");
    if (s.starts_with("@@")) {
        s.remove_prefix(2);
        for (std::string_view scope : {"SESSION.", "LOCAL.", "GLOBAL."}) {
            std::string_view front = s.substr(0, std::min(s.size(), scope.size()));
            if (EqualsIgnoringAsciiCase(front, scope)) s.remove_prefix(scope.size());
        }
    } else if (s.starts_with("@")) {
        a.userVariable = true;
        s.remove_prefix(1);
    }
    std::string_view before = s;
    if (!TakeName(s)) return false;
    a.name = before.substr(0, before.size() - s.size());
    s = Front(s, false);
    if (s.starts_with(":=")) {
        s.remove_prefix(2);
    } else if (s.starts_with("=")) {
        s.remove_prefix(1);
    } else if (!EqualsIgnoringAsciiCase(a.name, "NAMES") && !EqualsIgnoringAsciiCase(a.name, "CHARSET") &&
               !EqualsIgnoringAsciiCase(a.name, "CHARACTER")) {
        return false;
    }
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    a.value = s;
    return true;
}

bool IsReadingSetting(std::string_view name) {
    for (std::string_view known : {"NAMES", "CHARSET", "CHARACTER", "character_set_client", "character_set_results",
                                   "character_set_connection", "collation_connection", "sql_mode", "time_zone",
                                   "unique_checks", "foreign_key_checks"})
        if (EqualsIgnoringAsciiCase(name, known)) return true;
    return false;
}

// A value that is exactly a server setting: @@name, @@SESSION.name, ...
bool IsServerSettingValue(std::string_view v) {
    if (!v.starts_with("@@")) return false;
    v.remove_prefix(2);
    if (!TakeName(v)) return false;
    if (v.starts_with(".")) {
        v.remove_prefix(1);
        if (!TakeName(v)) return false;
    }
    return v.empty();
}

// Whether the text, outside quotes and comments, uses a user variable or a sequence value or the
// last generated id.
bool UsesVariableOrSequence(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == '\\' && c != '`') ++i;
            continue;
        }
        if (c == '@') {
            if (i + 1 < s.size() && s[i + 1] == '@') {
                ++i;  // a server setting
                continue;
            }
            return true;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*' && (i + 2 >= s.size() || (s[i + 2] != '!' && s[i + 2] != 'M'))) {
            const std::size_t close = s.find("*/", i + 2);
            if (close == std::string_view::npos) return false;
            i = close + 1;
            continue;
        }
        const bool wordStart = i == 0 || !((s[i - 1] >= 'A' && s[i - 1] <= 'Z') || (s[i - 1] >= 'a' && s[i - 1] <= 'z') ||
                                           (s[i - 1] >= '0' && s[i - 1] <= '9') || s[i - 1] == '_' || s[i - 1] == '$');
        if (!wordStart) continue;
        std::string_view rest = s.substr(i);
        std::string_view copy = rest;
        if (TakeWord(copy, "LAST_INSERT_ID") || TakeWord(copy, "NEXTVAL") || TakeWord(copy, "LASTVAL") ||
            TakeWord(copy, "SETVAL"))
            return true;
        copy = rest;
        if ((TakeWord(copy, "NEXT") || TakeWord(copy, "PREVIOUS")) && TakeWord(copy, "VALUE") && TakeWord(copy, "FOR"))
            return true;
    }
    return false;
}

}  // namespace

bool IsSetStatement(std::string_view sql) {
    std::string_view rest;
    return TakeSet(sql, rest);
}

bool IsReplayedSetting(std::string_view sql) {
    std::string_view s = Front(sql, true);
    if (TakeWord(s, "USE")) return true;
    std::string_view rest;
    if (!TakeSet(sql, rest)) return false;
    std::vector<std::string_view> parts;
    if (!SplitAssignments(rest, parts)) return false;
    for (std::string_view part : parts) {
        Assignment a;
        if (!ReadAssignment(part, a) || a.global) return false;
        if (a.userVariable) {
            if (!IsServerSettingValue(a.value)) return false;
        } else if (!IsReadingSetting(a.name) || a.value.find("@@") != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool MakesRowOrderMatter(std::string_view sql) {
    std::string_view s = Front(sql, true);
    std::string_view create = s;
    if (TakeWord(create, "CREATE")) {
        if (TakeWord(create, "OR")) TakeWord(create, "REPLACE");
        return TakeWord(create, "TEMPORARY");
    }
    std::string_view rest;
    if (TakeSet(sql, rest)) {
        // Saves and restores of settings (SET @OLD_X=@@X, SET X=@OLD_X) put nothing into data.
        std::vector<std::string_view> parts;
        if (!SplitAssignments(rest, parts)) return UsesVariableOrSequence(rest);
        for (std::string_view part : parts) {
            Assignment a;
            if (!ReadAssignment(part, a)) return UsesVariableOrSequence(part);
            if (a.userVariable ? !IsServerSettingValue(a.value) : UsesVariableOrSequence(a.value) && !a.value.starts_with("@"))
                return true;
        }
        return false;
    }
    // Only statements that run and write or read data; a definition stores its text.
    for (std::string_view word : {"SELECT", "INSERT", "REPLACE", "UPDATE", "DELETE", "DO", "CALL", "EXECUTE", "WITH",
                                  "VALUES", "LOAD", "TABLE"}) {
        std::string_view copy = s;
        if (TakeWord(copy, word)) return UsesVariableOrSequence(s);
    }
    return false;
}

}  // namespace dumpvakt
