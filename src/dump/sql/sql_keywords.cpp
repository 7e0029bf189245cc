/*
 * Finds the scanner keyword a word names by checking it against a fixed table, one entry after
 * another. Only the letters a to z are raised to upper case before comparing, and words of a
 * length no entry has are turned away before the table is read.
 */
#include "dump/sql/sql_keywords.h"

#include <array>
#include <utility>

namespace dumpvakt {

namespace {

struct Entry {
    std::string_view word;
    ScanKeyword keyword;
};

// Every word must be written in upper case here, since only the looked-up word is folded. A word
// added outside 3 to 13 letters also needs the bound in KeywordOf changed.
constexpr std::array kKeywords = {
    Entry{"BEGIN", ScanKeyword::Begin},          Entry{"END", ScanKeyword::End},
    Entry{"CREATE", ScanKeyword::Create},        Entry{"ALTER", ScanKeyword::Alter},
    Entry{"FUNCTION", ScanKeyword::Function},    Entry{"PROCEDURE", ScanKeyword::Procedure},
    Entry{"TRIGGER", ScanKeyword::Trigger},      Entry{"DELIMITER", ScanKeyword::Delimiter},
    Entry{"CHARSET", ScanKeyword::OtherGroup},   Entry{"COLUMNS", ScanKeyword::OtherGroup},
    Entry{"CROSS", ScanKeyword::OtherGroup},     Entry{"DESCRIBE", ScanKeyword::OtherGroup},
    Entry{"DISTINCTROW", ScanKeyword::OtherGroup}, Entry{"ENGINES", ScanKeyword::OtherGroup},
    Entry{"EXPLAIN", ScanKeyword::OtherGroup},   Entry{"FORCE", ScanKeyword::OtherGroup},
    Entry{"HANDLER", ScanKeyword::OtherGroup},   Entry{"IGNORE", ScanKeyword::OtherGroup},
    Entry{"NATURAL", ScanKeyword::OtherGroup},   Entry{"PRIVILEGES", ScanKeyword::OtherGroup},
    Entry{"PROCESSLIST", ScanKeyword::OtherGroup}, Entry{"REPLACE", ScanKeyword::OtherGroup},
    Entry{"SHOW", ScanKeyword::OtherGroup},      Entry{"SLAVE", ScanKeyword::OtherGroup},
    Entry{"STATUS", ScanKeyword::OtherGroup},    Entry{"STRAIGHT_JOIN", ScanKeyword::OtherGroup},
    Entry{"USE", ScanKeyword::OtherGroup},       Entry{"LOOP", ScanKeyword::OtherGroup},
    Entry{"REPEAT", ScanKeyword::OtherGroup},    Entry{"WHILE", ScanKeyword::OtherGroup},
    Entry{"USING", ScanKeyword::OtherGroup},
};

// Compares ignoring the case of A to Z only; other characters must match exactly.
bool EqualsUpper(std::string_view word, std::string_view upper) {
    // Comparing the sizes first keeps upper[i] within range in the loop below.
    if (word.size() != upper.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

}  // namespace

ScanKeyword KeywordOf(std::string_view word) {
    // The bounds match the table: END and USE have 3 letters, STRAIGHT_JOIN has 13. "IF" returns
    // None here without reading the table.
    if (word.size() < 3 || word.size() > 13) return ScanKeyword::None;
    for (const Entry& e : kKeywords)
        if (EqualsUpper(word, e.word)) return e.keyword;
    return ScanKeyword::None;
}

}  // namespace dumpvakt
