/*
 * Decides when a name needs backticks and converts names between plain, quoted and qualified
 * forms. QuoteName and QuoteQualifiedName keep parts that are already quoted as they are, while
 * QuoteServerName applies its own rule to every name. Qualified names are split at the last dot
 * outside backticks. CommentText escapes control characters so that text stays on one comment
 * line.
 */
#include "dump/core/name_quoting.h"

namespace dumpvakt {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Adding 32 maps 'A'..'Z' onto 'a'..'z'; other bytes, including non-ASCII ones, are
        // compared as they are.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

namespace {
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsQuoteChar(char c) { return c == '`' || c == '"' || c == '\''; }

// Positions of the "." characters that stand outside backticks, the last one returned.
std::size_t LastDotOutsideBackticks(std::string_view name) {
    std::size_t last = std::string_view::npos;
    bool inside = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Each backtick toggles the state; a doubled backtick toggles twice and stays inside.
        // Example: in "`a.b`.c" only the dot at index 5 counts.
        if (name[i] == '`') inside = !inside;
        else if (name[i] == '.' && !inside) last = i;
    }
    return last;
}
}  // namespace

bool NameNeedsQuoting(std::string_view name) {
    // An empty name or one that starts with a digit, such as "1abc", is quoted.
    if (name.empty() || !IsAsciiLetter(name[0])) return true;
    for (char c : name.substr(1))
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$') return true;
    // Reached only for names made of letters, digits, "_" and "$"; among these, only reserved
    // words are quoted.
    return IsReservedWord(name);
}

bool IsQuotedName(std::string_view name) {
    // At least two characters, so a lone backtick is not taken as quoted; "''" counts as a quoted
    // empty name.
    return name.size() >= 2 && IsQuoteChar(name.front()) && name.back() == name.front();
}

std::string QuoteName(std::string_view name, bool quoteAll) {
    // Example: "`x`" and "\"x\"" both come back unchanged.
    if (IsQuotedName(name)) return std::string(name);
    return QuoteServerName(name, quoteAll);
}

std::string QuoteServerName(std::string_view name, bool quoteAll) {
    if (!quoteAll && !NameNeedsQuoting(name)) return std::string(name);
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '`';
    for (char c : name) {
        // Example: a`b becomes `a``b`.
        if (c == '`') quoted += '`';
        quoted += c;
    }
    quoted += '`';
    return quoted;
}

std::string CommentText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                // Covers the remaining C0 controls and DEL; bytes from 0x80 up (UTF-8) pass
                // unchanged. Example: 0x1B becomes \x1B.
                if (c < 0x20 || c == 0x7F) {
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

bool ClosesComment(std::string_view text) { return text.find("*/") != std::string_view::npos; }

std::string QuoteQualifiedName(std::string_view name, bool quoteAll) {
    const std::size_t dot = LastDotOutsideBackticks(name);
    if (dot == std::string_view::npos) return QuoteName(name, quoteAll);
    // Recurses on the left part, so every part is quoted on its own: "my-db.t" becomes
    // "`my-db`.t".
    return QuoteQualifiedName(name.substr(0, dot), quoteAll) + "." + QuoteName(name.substr(dot + 1), quoteAll);
}

std::string UnquoteName(std::string_view name) {
    if (!IsQuotedName(name)) return std::string(name);
    const char quote = name.front();
    std::string plain;
    plain.reserve(name.size() - 2);
    std::string_view inner = name.substr(1, name.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        plain += inner[i];
        // Example: "`a``b`" has the inner text "a``b", which becomes a`b.
        if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote) ++i;
    }
    return plain;
}

std::pair<std::string, std::string> SplitQualifiedName(std::string_view name) {
    const std::size_t dot = LastDotOutsideBackticks(name);
    // Without a dot outside backticks, the whole name is the object.
    if (dot == std::string_view::npos) return {std::string(), std::string(name)};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

}  // namespace dumpvakt
