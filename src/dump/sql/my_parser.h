// TMyParser: the lexer of the statement scanner. It cuts a script into lexemes by MySQL's rules
// for blanks, comments, words, numbers, strings, quoted identifiers and one-character symbols.
//
// It reads its source in 64 KiB blocks into one reusable buffer and keeps only what its driver
// still needs (from the offset given to Keep() on), so memory is bounded by the largest
// statement, not by the script. Lexemes are offsets into the text, never copies; a lexeme's text
// can be looked at for as long as it lies at or after the kept offset.
//
// The text is either the script's own 8-bit bytes or UTF-8; every byte from 128 up counts as a
// character from 128 up, which is exactly how both cases lex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dump/sql/script_source.h"

namespace dumpvakt {

// Raised when the script holds a character that fits no lexeme rule (a raw control character
// outside quotes and comments).
class ScannerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class LexemeKind : unsigned char { End, Blank, Comment, Word, Number, String, QuotedIdentifier, Symbol };

struct Lexeme {
    LexemeKind kind = LexemeKind::End;
    std::uint64_t begin = 0;  // byte offsets into the whole text
    std::uint64_t end = 0;
};

// The unit positions are counted in: bytes of the text, or UTF-16 code units when the text was
// decoded from UTF-16 (so positions compare with the raw file's size).
enum class PositionUnit { Byte, Utf16CodeUnit };

class TMyParser {
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    static constexpr std::size_t kDroppedHeadBytes = 4096;

    explicit TMyParser(ScriptSource& source, PositionUnit unit = PositionUnit::Byte);
    TMyParser(const TMyParser&) = delete;
    TMyParser& operator=(const TMyParser&) = delete;

    // The next lexeme; at the end of the text an End lexeme (again on every later call).
    // Throws ScannerError for a character that fits no rule.
    Lexeme Next();
    // Moves back to the start of a lexeme just read, so that Next() gives it again.
    void PutBack(const Lexeme& lexeme) { pos_ = static_cast<std::size_t>(lexeme.begin - base_); }

    // Skips, from the current offset, every lexeme that cannot end or shape a plain statement
    // once its first words are known: words, numbers, blanks, strings, quoted identifiers,
    // comments and symbols other than `delimiter` and "/". Stops in front of `delimiter`, a "/"
    // that does not open a comment, a character that fits no rule, or at the end. Returns true
    // when it moved. `delimiter` must be a one-character symbol that cannot continue a word or
    // a number.
    bool SkipPlain(unsigned char delimiter);
    // True for a character that SkipPlain() can take as the delimiter: a one-character symbol
    // that cannot continue a word or a number and does not start a quote or a comment.
    static bool IsPlainSymbol(unsigned char c);

    // The raw value of a DELIMITER command: skips spaces and tabs, then takes every character up
    // to the next blank or the end. Empty when a line break or the end comes first.
    std::string_view ReadRawValue(std::uint64_t& valueEnd);

    // Text between two offsets; both must lie at or after the kept offset.
    // With a keep limit, the part of a longer text that was dropped is left out (the view starts
    // at the oldest byte still held).
    std::string_view Text(std::uint64_t begin, std::uint64_t end) const {
        if (begin < base_) begin = end < base_ ? end : base_;
        if (begin == end) return {};
        return std::string_view(buffer_.get() + (begin - base_), static_cast<std::size_t>(end - begin));
    }
    std::string_view Text(const Lexeme& l) const { return Text(l.begin, l.end); }

    // True when only spaces and tabs stand between the last line break (or the start of the text)
    // and `offset`. Looks back no further than the kept offset.
    bool AtLineStart(std::uint64_t offset) const;

    // Data from `offset` on must stay available; earlier data may be dropped on the next refill.
    void Keep(std::uint64_t offset) { keep_ = offset; }
    // At most `bytes` are kept from the kept offset (0: no limit): beyond that, the text from the
    // kept offset is no longer held (only its first bytes, HeadOfDropped()), and reading goes on
    // with the last block only.
    void SetKeepLimit(std::uint64_t bytes) { keepLimit_ = bytes; }
    // True when text from `offset` (a kept offset) on was dropped under the keep limit.
    bool Dropped(std::uint64_t offset) const { return droppedFrom_ == offset; }
    // The first bytes of the text dropped last.
    const std::string& HeadOfDropped() const { return droppedHead_; }

    // The current byte offset into the text.
    std::uint64_t Offset() const { return base_ + pos_; }
    // `offset` (at or after the last one asked for, and at or after the kept offset) in the
    // position unit.
    std::uint64_t Position(std::uint64_t offset);

    // Frees the buffer and stops reading; Next() then answers End.
    void Release();

    // Bytes the buffer holds room for (for checking that memory stays bounded).
    std::size_t Capacity() const { return capacity_; }

private:
    // Reads the next block, dropping data before the kept offset. False at the end.
    bool Fill();
    // Makes at least `n` bytes available from pos_ (fewer only at the end of the text).
    bool Ensure(std::size_t n) { return end_ - pos_ >= n || EnsureSlow(n); }
    bool EnsureSlow(std::size_t n);
    void CountUnits(std::uint64_t upTo);

    void SkipBlanks();
    void SkipWord();
    void SkipNumber();
    void SkipQuoted(char quote);       // pos_ at the opening quote
    void SkipLineComment();            // pos_ at "#" or the first "-"
    void SkipBlockComment();           // pos_ at "/" of "/*"
    bool IsDashComment();              // "-- " followed by one more character
    [[noreturn]] void ThrowUnknown(unsigned char c) const;

    ScriptSource* source_;
    PositionUnit unit_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t pos_ = 0;        // next byte to read, index into buffer_
    std::size_t end_ = 0;        // end of valid data, index into buffer_
    std::uint64_t base_ = 0;     // text offset of buffer_[0]
    std::uint64_t keep_ = 0;     // text offset from which data is kept
    std::uint64_t lexStart_ = 0; // text offset of the lexeme being read (kept as well)
    bool atEnd_ = false;
    std::uint64_t keepLimit_ = 0;
    std::uint64_t droppedFrom_ = UINT64_MAX;
    std::string droppedHead_;
    // Characters SkipPlain() stops at, for the delimiter it was last given.
    bool plainStop_[256] = {};
    int plainStopDelimiter_ = -1;
    std::uint64_t counted_ = 0;  // offset up to which UTF-16 units are counted
    std::uint64_t units_ = 0;    // units up to counted_
};

}  // namespace dumpvakt
