// TMyScriptProcessor: the statement scanner. It drives the lexer (TMyParser) and assembles the
// lexemes into the statements a script runner executes one at a time: up to the current
// delimiter, keeping the semicolons inside the BEGIN ... END bodies of stored routines and
// triggers, and reading the client-side DELIMITER command (handed over marked to be skipped).
//
// Guarantees:
// - A statement's text is the script's text exactly, from its first lexeme that is not blank up
//   to the delimiter (comments kept, the delimiter removed); nothing is expanded or rewritten.
// - The script is streamed: memory holds the statement being assembled plus one block, whatever
//   the size of the script.
// - Every script starts with the delimiter given at construction; the current delimiter persists
//   from statement to statement, everything else is reset for each one.
// - DELIMITER is a command only as the first word of a statement, and its value is the run of
//   characters after it up to the next blank, as MySQL's clients read it ("DELIMITER ;;" while
//   ";" is current sets ";;"). Elsewhere "delimiter" is an ordinary word (a column name).
// - In a routine body with the delimiter ";", the ";" after an END is counted once, so a
//   BEGIN ... END nested in another body does not end the statement early.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "dump/sql/my_parser.h"
#include "dump/sql/script_source.h"
#include "dump/sql/sql_keywords.h"

namespace dumpvakt {

struct ScannedStatement {
    std::string_view text;  // valid until the next request to the scanner
    bool skip = false;      // a DELIMITER command: it is not sent to the server
    // Longer than the scanner's maximum statement size: `text` holds only its first bytes (up to
    // 4 KiB), `bytes` its whole length; it is not to be sent.
    bool tooLong = false;
    std::uint64_t bytes = 0;
};

class TMyScriptProcessor {
public:
    // `delimiter` is the script's Delimiter property: the delimiter every script starts with, and
    // the one under which a "/" alone on its line ends a statement.
    explicit TMyScriptProcessor(ScriptSource& source, std::string delimiter = ";",
                                PositionUnit unit = PositionUnit::Byte);

    // The next statement; false when none is left (the end of the script, or a stop request).
    // Throws ScannerError at a character that fits no lexeme; statements handed over before it
    // are unaffected.
    bool NextStatement(ScannedStatement& statement);

    // Statements longer than `bytes` (0: no limit) are not held whole: the scanner reads on to
    // their end keeping only their first bytes and hands them over marked tooLong, so memory stays
    // bounded by the limit whatever the script holds.
    void SetMaxStatementBytes(std::uint64_t bytes);

    // Asks the scanner to answer the next request with "none left". Safe from another thread
    // while a statement is being executed; the text handed over stays valid until then.
    void Stop() { stopRequested_ = true; }

    // Start of the statement last handed over, or of the next one once a statement has been
    // handed over and executed: the position noted after the last statement, in the position unit.
    std::uint64_t StatementStart() const { return statementStart_; }
    // The scanner's position in the script, in the position unit.
    std::uint64_t Position() { return parser_.Position(parser_.Offset()); }
    const std::string& CurrentDelimiter() const { return delimiter_; }
    // Bytes the lexer's buffer holds room for.
    std::size_t BufferCapacity() const { return parser_.Capacity(); }

private:
    enum class StatementKind { Normal, DelimiterCommand, Body };

    void ResetStatement();
    void NoteStart() { statementStart_ = parser_.Position(parser_.Offset()); }
    bool MatchesDelimiter(std::string_view text) const;
    void ApplyWordRules(const Lexeme& lexeme, std::string_view text, bool countedAsDelimiter);
    void SetDelimiter(std::string delimiter);
    bool TextIsBlank() const;

    TMyParser parser_;
    const std::string scriptDelimiter_;
    std::string delimiter_;
    std::uint64_t maxStatementBytes_ = 0;
    bool plainDelimiter_ = false;  // one character that SkipPlain can stop at
    std::atomic<bool> stopRequested_{false};
    bool finished_ = false;
    std::uint64_t statementStart_ = 0;
    bool atLineStart_ = true;      // only spaces and tabs since the last line break or the start

    // Per statement.
    bool hasText_ = false;
    std::uint64_t textBegin_ = 0;
    std::uint64_t textEnd_ = 0;
    StatementKind kind_ = StatementKind::Normal;
    int wordPosition_ = 1;
    ScanKeyword firstWord_ = ScanKeyword::None;
    int depth_ = 0;
    bool previousWordIsEnd_ = false;
    bool previousIsDelimiterStart_ = false;  // last lexeme (not blank, not comment) is the delimiter's first character
};

}  // namespace dumpvakt
