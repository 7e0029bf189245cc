// The keywords the statement scanner acts on, and the MySQL keyword group that moves a CREATE or
// ALTER statement past its second word. Words compare without regard to the case of A to Z.
#pragma once

#include <string_view>

namespace dumpvakt {

enum class ScanKeyword : unsigned char {
    None,       // any other word
    Begin,
    End,
    Create,
    Alter,
    Function,
    Procedure,
    Trigger,
    Delimiter,
    OtherGroup, // a member of the keyword group that the scanner does not act on otherwise
};

// The keyword a word is, or None.
ScanKeyword KeywordOf(std::string_view word);

// True for the members of the MySQL keyword group: ALTER, CHARSET, COLUMNS, CREATE, CROSS,
// DELIMITER, DESCRIBE, DISTINCTROW, ENGINES, EXPLAIN, FORCE, FUNCTION, HANDLER, IGNORE, NATURAL,
// PRIVILEGES, PROCEDURE, PROCESSLIST, REPLACE, SHOW, SLAVE, STATUS, STRAIGHT_JOIN, TRIGGER, USE,
// LOOP, REPEAT, WHILE, USING.
inline bool InKeywordGroup(ScanKeyword k) {
    return k != ScanKeyword::None && k != ScanKeyword::Begin && k != ScanKeyword::End;
}

}  // namespace dumpvakt
