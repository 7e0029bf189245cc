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

bool IsTableLockStatement(std::string_view sql) {
    std::string_view s = Front(sql, true);
    if (!TakeWord(s, "LOCK") && !TakeWord(s, "UNLOCK")) return false;
    return TakeWord(s, "TABLES") || TakeWord(s, "TABLE");
}

bool IsSessionStatement(std::string_view sql) {
    std::string_view s = Front(sql, true);
    if (TakeWord(s, "SET")) {
        std::string_view rest = s;
        if (TakeWord(rest, "GLOBAL") || TakeWord(rest, "PASSWORD")) return false;
        return !s.starts_with("@@GLOBAL.") && !s.starts_with("@@global.");
    }
    if (TakeWord(s, "START")) return TakeWord(s, "TRANSACTION");
    if (TakeWord(s, "BEGIN")) return !TakeWord(s, "NOT");  // BEGIN NOT ATOMIC starts a compound statement
    return TakeWord(s, "USE") || TakeWord(s, "COMMIT") || TakeWord(s, "ROLLBACK");
}

}  // namespace dumpvakt
