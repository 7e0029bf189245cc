#include "dump/statement_class.h"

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
bool TakeRow(const char*& p, const char* const end) {
    int depth = 0;
    while (p != end) {
        const char c = *p++;
        switch (c) {
            case '\'':
            case '"':
                for (;;) {
                    while (p != end && *p != c && *p != '\\') ++p;
                    if (p == end) return false;
                    if (*p == c) break;
                    if (end - p < 2) return false;
                    p += 2;  // the escaped character
                }
                ++p;
                break;
            case '`':
                while (p != end && *p != '`') ++p;
                if (p == end) return false;
                ++p;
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
                std::string_view inside = Front(std::string_view(p, static_cast<std::size_t>(end - p)), false);
                if (TakeWord(inside, "SELECT") || TakeWord(inside, "WITH") || TakeWord(inside, "VALUES") ||
                    TakeWord(inside, "TABLE"))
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
bool OnlyRowsFollow(std::string_view s) {
    const char* const end = s.data() + s.size();
    for (;;) {
        SkipBlanks(s);
        if (s.empty() || s.front() != '(') return false;
        const char* p = s.data();
        if (!TakeRow(p, end)) return false;
        s = std::string_view(p, static_cast<std::size_t>(end - p));
        SkipBlanks(s);
        if (s.empty()) return true;
        if (s.front() != ',') return false;
        s.remove_prefix(1);
    }
}

}  // namespace

bool IsRowsInsertStatement(std::string_view sql) {
    if (!IsInsertStatement(sql)) return false;
    std::string_view s = Front(sql, false);
    TakeWord(s, "INSERT");
    SkipBlanks(s);
    while (TakeWord(s, "LOW_PRIORITY") || TakeWord(s, "DELAYED") || TakeWord(s, "HIGH_PRIORITY")) SkipBlanks(s);
    TakeWord(s, "INTO");
    SkipBlanks(s);
    // The table, perhaps with its database.
    if (!TakeName(s)) return false;
    SkipBlanks(s);
    if (s.starts_with(".")) {
        s.remove_prefix(1);
        SkipBlanks(s);
        if (!TakeName(s)) return false;
        SkipBlanks(s);
    }
    // The column list: names, commas and blanks only (a SELECT in brackets is not one).
    if (s.starts_with("(")) {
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
            if (!TakeName(s)) return false;
        }
        SkipBlanks(s);
    }
    return (TakeWord(s, "VALUES") || TakeWord(s, "VALUE")) && OnlyRowsFollow(s);
}

bool IsTableLockStatement(std::string_view sql) {
    std::string_view s = Front(sql, true);
    if (!TakeWord(s, "LOCK") && !TakeWord(s, "UNLOCK")) return false;
    return TakeWord(s, "TABLES") || TakeWord(s, "TABLE");
}

bool IsSessionStatement(std::string_view sql) {
    std::string_view s = Front(sql, true);
    if (TakeWord(s, "SET")) {
        std::string_view rest = s;
        // SET STATEMENT ... FOR runs the statement it carries: once, not on every connection.
        if (TakeWord(rest, "GLOBAL") || TakeWord(rest, "PASSWORD") || TakeWord(rest, "STATEMENT")) return false;
        return !s.starts_with("@@GLOBAL.") && !s.starts_with("@@global.");
    }
    if (TakeWord(s, "START")) return TakeWord(s, "TRANSACTION");
    if (TakeWord(s, "BEGIN")) return !TakeWord(s, "NOT");  // BEGIN NOT ATOMIC starts a compound statement
    return TakeWord(s, "USE") || TakeWord(s, "COMMIT") || TakeWord(s, "ROLLBACK");
}

}  // namespace dumpvakt
