/*
 * Turns the lexer's lexemes into whole statements, one per NextStatement call. Each call reads
 * lexemes and grows the statement's extent, kept as the offsets textBegin_ and textEnd_ into the
 * lexer's buffer. It ends the statement at the current delimiter, at a lone "/" line, or at the
 * end of the script. ApplyWordRules sorts each statement from its first words into plain,
 * DELIMITER command or routine body, and counts BEGIN/END depth in bodies; that depth decides
 * whether a matched delimiter really ends the statement. The delimiter, atLineStart_ and
 * statementStart_ carry over between calls, and ResetStatement clears everything else.
 */
#include "dump/sql/statement_scanner.h"

#include <utility>

namespace dumpvakt {

namespace {
// Tells whether a blank lexeme reaches a new line, which feeds atLineStart_ and the lone "/" rule.
bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }
bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

// The initializer list copies the starting delimiter into scriptDelimiter_ before the body moves
// it into SetDelimiter, so both start from the same value.
TMyScriptProcessor::TMyScriptProcessor(ScriptSource& source, std::string delimiter, PositionUnit unit)
    : parser_(source, unit), scriptDelimiter_(delimiter) {
    SetDelimiter(std::move(delimiter));
}

void TMyScriptProcessor::SetDelimiter(std::string delimiter) {
    delimiter_ = std::move(delimiter);
    // Only a one-character delimiter that the lexer treats as a plain symbol enables the SkipPlain
    // fast path; a longer delimiter is always matched lexeme by lexeme.
    plainDelimiter_ = delimiter_.size() == 1 && TMyParser::IsPlainSymbol(static_cast<unsigned char>(delimiter_[0]));
}

void TMyScriptProcessor::SetMaxStatementBytes(std::uint64_t bytes) {
    // Zero means no limit, both here and in the lexer's keep limit below.
    maxStatementBytes_ = bytes;
    // Some room above the limit for the block read ahead: a statement is dropped only when it is
    // surely longer than the limit.
    parser_.SetKeepLimit(bytes ? bytes + 2 * TMyParser::kBlockSize : 0);
}

// Leaves the delimiter, atLineStart_ and statementStart_ alone, so they carry across statements.
void TMyScriptProcessor::ResetStatement() {
    hasText_ = false;
    textBegin_ = textEnd_ = 0;
    kind_ = StatementKind::Normal;
    wordPosition_ = 1;
    firstWord_ = ScanKeyword::None;
    depth_ = 0;
    previousWordIsEnd_ = false;
    previousIsDelimiterStart_ = false;
}

// With "$$" current, a "$" lexeme matches only if the last lexeme that was not blank or comment
// was also "$"; blanks and comments between the halves do not reset that.
bool TMyScriptProcessor::MatchesDelimiter(std::string_view text) const {
    if (text == delimiter_) return true;
    // A two-character delimiter such as "$$" or ";;" arrives as two one-character lexemes.
    return delimiter_.size() == 2 && text.size() == 1 && text[0] == delimiter_[1] && previousIsDelimiterStart_;
}

// Comments set hasText_ too, so a statement holding only a comment is not blank and is handed
// over.
bool TMyScriptProcessor::TextIsBlank() const {
    if (!hasText_) return true;
    for (char c : parser_.Text(textBegin_, textEnd_))
        if (!IsBlankChar(c)) return false;
    return true;
}

// wordPosition_ moves from 1 to 3 over the first words, ignoring blanks and comments. After CREATE
// or ALTER, position 2 passes over every word outside InKeywordGroup until one names what is
// created.
void TMyScriptProcessor::ApplyWordRules(const Lexeme& lexeme, std::string_view text, bool countedAsDelimiter) {
    if (lexeme.kind == LexemeKind::Blank || lexeme.kind == LexemeKind::Comment) return;
    if (wordPosition_ == 1) {
        firstWord_ = lexeme.kind == LexemeKind::Word ? KeywordOf(text) : ScanKeyword::None;
        wordPosition_ = 2;
        if (firstWord_ == ScanKeyword::Delimiter) kind_ = StatementKind::DelimiterCommand;
        return;
    }
    if (wordPosition_ == 2) {
        if (firstWord_ == ScanKeyword::Create || firstWord_ == ScanKeyword::Alter) {
            // CREATE DEFINER=... PROCEDURE: wait for the keyword that says what is created.
            if (lexeme.kind != LexemeKind::Word) return;
            ScanKeyword k = KeywordOf(text);
            if (!InKeywordGroup(k)) return;
            wordPosition_ = 3;
            if (k == ScanKeyword::Function || k == ScanKeyword::Procedure || k == ScanKeyword::Trigger)
                kind_ = StatementKind::Body;
        } else {
            wordPosition_ = 3;
        }
    }
    // Example with ";" in a body: "BEGIN BEGIN END; END;" raises depth to 2. The first "END;"
    // drops it to 1, so the statement goes on; the second drops it to 0 and ends it.
    // countedAsDelimiter stops the ";" branch from lowering depth a second time after
    // NextStatement already did.
    if (kind_ != StatementKind::Body) return;
    if (lexeme.kind == LexemeKind::Word) {
        ScanKeyword k = KeywordOf(text);
        if (k == ScanKeyword::Begin) ++depth_;
        previousWordIsEnd_ = k == ScanKeyword::End;
    } else if (lexeme.kind == LexemeKind::Symbol) {
        // END IF, END LOOP and END WHILE leave another word as the previous one.
        if (text == ";" && previousWordIsEnd_ && !countedAsDelimiter) --depth_;
    } else {
        // Any lexeme other than a word or symbol breaks an END ";" pair.
        previousWordIsEnd_ = false;
    }
}

bool TMyScriptProcessor::NextStatement(ScannedStatement& statement) {
    // Once finished, every later call returns false; a stop request takes effect only between
    // statements.
    if (finished_) return false;
    if (stopRequested_) {
        parser_.Release();
        finished_ = true;
        return false;
    }
    statement.tooLong = false;
    statement.bytes = 0;
    ResetStatement();
    // Marks where the search for this statement begins, which StatementStart reports.
    NoteStart();
    for (;;) {
        // Runs only once wordPosition_ reaches 3, so the DELIMITER and CREATE ... PROCEDURE checks
        // have already seen their words. What SkipPlain passes over becomes part of the statement
        // by moving textEnd_.
        if (plainDelimiter_ && kind_ == StatementKind::Normal && wordPosition_ >= 3) {
            parser_.Keep(textBegin_);
            if (parser_.SkipPlain(static_cast<unsigned char>(delimiter_[0]))) {
                textEnd_ = parser_.Offset();
                atLineStart_ = parser_.AtLineStart(textEnd_);
            }
        }
        // Tells the lexer the earliest offset still needed: the statement's start, or the current
        // offset while nothing but blanks has been read.
        parser_.Keep(hasText_ ? textBegin_ : parser_.Offset());
        const Lexeme lexeme = parser_.Next();
        const std::string_view text = parser_.Text(lexeme);

        bool ends = lexeme.kind == LexemeKind::End;
        bool matched = false;
        bool endsAtLineBreak = false;
        // A string lexeme never matches, so a delimiter inside quotes stays text.
        if (!ends && lexeme.kind != LexemeKind::String && MatchesDelimiter(text)) {
            matched = true;
            if (previousWordIsEnd_) --depth_;
            ends = !(kind_ == StatementKind::Body && depth_ > 0);
        }
        // Applies only while the script's starting delimiter is in force and only spaces and tabs
        // came before it on its line. The next lexeme is read ahead and put back unless it ends
        // the script or is a line-breaking blank.
        if (!ends && !matched && lexeme.kind == LexemeKind::Symbol && text == "/" && atLineStart_ &&
            delimiter_ == scriptDelimiter_) {
            // A "/" alone on its line ends the statement; the line break after it goes with it.
            const Lexeme after = parser_.Next();
            if (after.kind == LexemeKind::End ||
                (after.kind == LexemeKind::Blank && HasLineBreak(parser_.Text(after)))) {
                ends = true;
                endsAtLineBreak = after.kind == LexemeKind::Blank;
            } else {
                parser_.PutBack(after);
            }
        }

        if (!ends) {
            ApplyWordRules(lexeme, text, matched);
            // hasText_ starts at the first lexeme that is not blank, so leading blanks are left
            // out of the text but leading comments are kept.
            if (hasText_) {
                textEnd_ = lexeme.end;
            } else if (lexeme.kind != LexemeKind::Blank) {
                hasText_ = true;
                textBegin_ = lexeme.begin;
                textEnd_ = lexeme.end;
            }
            if (kind_ == StatementKind::DelimiterCommand) {
                // The value: spaces and tabs, then every character up to the next blank; the
                // command ends with it.
                std::uint64_t valueEnd = 0;
                const std::string_view value = parser_.ReadRawValue(valueEnd);
                textEnd_ = valueEnd;
                statement.text = parser_.Text(textBegin_, textEnd_);
                statement.skip = true;
                // An empty value, as for a bare DELIMITER at the end of the script, leaves the
                // current delimiter in force.
                if (!value.empty()) SetDelimiter(std::string(value));
                atLineStart_ = false;
                NoteStart();
                return true;
            }
            if (lexeme.kind == LexemeKind::Blank) {
                // Only a blank holding a line break sets atLineStart_; any other lexeme clears it.
                atLineStart_ = HasLineBreak(text);
            } else {
                atLineStart_ = false;
                if (lexeme.kind != LexemeKind::Comment)
                    previousIsDelimiterStart_ = delimiter_.size() == 2 && text.size() == 1 && text[0] == delimiter_[0];
            }
            continue;
        }

        // The next statement begins at a line start only when a lone "/" took its line break
        // along.
        atLineStart_ = endsAtLineBreak;
        // The first half of a two-character delimiter is not part of the statement.
        if (lexeme.kind != LexemeKind::End && hasText_ && delimiter_.size() > 1) {
            const std::string_view current = parser_.Text(textBegin_, textEnd_);
            // Example with "$$": the first "$" was added as an ordinary symbol, so "SELECT 1$" is
            // cut back one byte to "SELECT 1". The min keeps textEnd_ from passing textBegin_.
            if (!current.empty() && current.back() == delimiter_[0])
                textEnd_ -= std::min<std::uint64_t>(delimiter_.size() - 1, textEnd_ - textBegin_);
        }
        // Empty statements, such as the gap in ";;" with ";" current, are skipped; a blank tail at
        // the end of the script finishes the scanner.
        if (TextIsBlank()) {
            if (lexeme.kind == LexemeKind::End) {
                parser_.Release();
                finished_ = true;
                return false;
            }
            ResetStatement();
            NoteStart();
            continue;
        }
        // Text left at the end of the script without a delimiter is still handed over.
        statement.text = parser_.Text(textBegin_, textEnd_);
        statement.skip = false;
        statement.bytes = textEnd_ - textBegin_;
        statement.tooLong = maxStatementBytes_ && statement.bytes > maxStatementBytes_;
        // The head comes from the lexer's saved copy when it has already dropped the statement's
        // start, otherwise from the first kDroppedHeadBytes of the held text.
        if (statement.tooLong) {
            statement.text = parser_.Dropped(textBegin_)
                                 ? std::string_view(parser_.HeadOfDropped())
                                 : statement.text.substr(0, TMyParser::kDroppedHeadBytes);
        }
        NoteStart();
        return true;
    }
}

}  // namespace dumpvakt
