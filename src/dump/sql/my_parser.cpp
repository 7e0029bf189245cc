/*
 * Lexes a script as a stream. Each Skip helper scans the bytes already in the buffer, then calls
 * Fill() for more and goes on, so a lexeme can span any number of blocks. Fill() drops only text
 * before the smallest of the kept offset, the current lexeme's start and the read position, which
 * is why Next(), SkipPlain() and ReadRawValue() set lexStart_ before they read. Fill() may move
 * the data into a new buffer, so the helpers fetch buffer_.get() again after each call. UTF-16
 * positions are counted lazily by CountUnits(), which Fill() runs up to the drop point before
 * those bytes go.
 */
#include "dump/sql/my_parser.h"

#include "dump/sql/quote_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

namespace dumpvakt {

namespace {

// What a character starts when it stands at the start of a lexeme.
enum CharClass : unsigned char {
    // SkipPlain() tests kClass[c] <= kDigit to pass blanks, words and numbers, so these three must
    // stay first and in this order.
    kBlank,
    kWordStart,
    kDigit,
    kQuote,     // ' and "
    kBacktick,
    kHash,
    kMinus,
    kSlash,
    kSymbol,
    kUnknown,
};

// Earlier branches win: quotes, '#', '-', '/' and '`' lie inside the symbol ranges below but keep
// their own class. Only control bytes other than tab, line feed and carriage return stay kUnknown
// (0x00 or 0x1B, for example); 0x7F counts as a symbol.
constexpr std::array<unsigned char, 256> MakeClasses() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        unsigned char k = kUnknown;
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
            k = kBlank;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 128)
            k = kWordStart;
        else if (c >= '0' && c <= '9')
            k = kDigit;
        else if (c == '\'' || c == '"')
            k = kQuote;
        else if (c == '`')
            k = kBacktick;
        else if (c == '#')
            k = kHash;
        else if (c == '-')
            k = kMinus;
        else if (c == '/')
            k = kSlash;
        else if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x5E) || c == 0x60 ||
                 (c >= 0x7B && c <= 0x7F))
            k = kSymbol;
        t[c] = k;
    }
    return t;
}

// Digits and '$' continue a word but cannot start one, so "t1$x" is one Word, while "1t" lexes as
// the Number "1" and then the Word "t".
constexpr std::array<bool, 256> MakeWordContinue() {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c >= 128;
    return t;
}

constexpr std::array<unsigned char, 256> kClass = MakeClasses();
constexpr std::array<bool, 256> kWordContinue = MakeWordContinue();

// The cast keeps bytes from 128 up at table indexes 128 to 255; a negative char would index before
// the tables.
inline unsigned char U(char c) { return static_cast<unsigned char>(c); }

inline bool IsBlank(unsigned char c) { return kClass[c] == kBlank; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TMyParser::TMyParser(ScriptSource& source, PositionUnit unit) : source_(&source), unit_(unit) {
    // Two blocks to start with; the bytes are left uninitialised because only those below end_ are
    // ever read.
    capacity_ = 2 * kBlockSize;
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
}

// Counts UTF-16 units by counting each byte that is not a UTF-8 continuation byte (10xxxxxx) once,
// and twice when it leads a four-byte sequence: an ASCII byte, a two-byte sequence and a four-byte
// sequence give 1 + 1 + 2 = 4 units. The bytes from counted_ to upTo must still be in the buffer,
// which is why Fill() and Release() call it before moving base_.
void TMyParser::CountUnits(std::uint64_t upTo) {
    if (unit_ != PositionUnit::Utf16CodeUnit || upTo <= counted_) return;
    const char* p = buffer_.get() + (counted_ - base_);
    const char* e = buffer_.get() + (upTo - base_);
    std::uint64_t n = 0;
    for (; p < e; ++p) {
        unsigned char c = U(*p);
        if ((c & 0xC0) != 0x80) n += (c >= 0xF0) ? 2 : 1;  // a 4-byte sequence was a surrogate pair
    }
    units_ += n;
    counted_ = upTo;
}

std::uint64_t TMyParser::Position(std::uint64_t offset) {
    if (unit_ == PositionUnit::Byte) return offset;
    // Counting only goes forward: an offset below counted_ gets the units counted so far, not its
    // own position.
    CountUnits(offset);
    return units_;
}

bool TMyParser::Fill() {
    // Nothing more is read after Release() or once the source has returned 0.
    if (atEnd_ || !buffer_) return false;
    // Clamping to base_ covers a kept offset whose bytes were already dropped.
    std::uint64_t keepFrom = std::min({keep_, lexStart_, base_ + pos_});
    if (keepFrom < base_) keepFrom = base_;
    // Example: with a limit of 1 MiB and 1.1 MiB held from keepFrom, the head of the kept text is
    // saved once for this keep_, and keepFrom moves up to one block before the read position, so
    // about 64 KiB stay held.
    if (keepLimit_ && base_ + end_ - keepFrom > keepLimit_) {
        // Too long to hold: only its first bytes stay known, and the last block read.
        if (droppedFrom_ != keep_ && keep_ >= base_) {
            droppedFrom_ = keep_;
            droppedHead_.assign(Text(keep_, std::min<std::uint64_t>(keep_ + kDroppedHeadBytes, base_ + end_)));
        }
        const std::uint64_t here = base_ + pos_;
        keepFrom = std::max(keepFrom, here - std::min<std::uint64_t>(here - base_, kBlockSize));
    }
    // Units must be counted before the bytes below keepFrom leave the buffer.
    CountUnits(keepFrom);
    std::size_t drop = static_cast<std::size_t>(keepFrom - base_);
    std::size_t live = end_ - drop;
    // Bytes are dropped only when less than a block of room is left at the tail; otherwise the new
    // block goes after what is held and earlier bytes stay.
    if (capacity_ - end_ < kBlockSize) {
        // Compact in place when that frees enough room and at least half the buffer (so a long
        // statement is not moved again and again); otherwise move into a buffer half as large
        // again (a long statement then takes at most about one and a half times its size).
        if (capacity_ - live >= kBlockSize && live <= capacity_ / 2) {
            std::memmove(buffer_.get(), buffer_.get() + drop, live);
        } else {
            std::size_t newCapacity = std::max(capacity_ + capacity_ / 2, live + kBlockSize);
            auto bigger = std::make_unique_for_overwrite<char[]>(newCapacity);
            std::memcpy(bigger.get(), buffer_.get() + drop, live);
            buffer_ = std::move(bigger);
            capacity_ = newCapacity;
        }
        // Text offsets (base_, keep_, lexStart_) stay valid across the move; only indexes into the
        // buffer shift.
        base_ += drop;
        pos_ -= drop;
        end_ = live;
    }
    std::size_t n = source_->Read(buffer_.get() + end_, kBlockSize);
    if (n == 0) {
        atEnd_ = true;
        return false;
    }
    end_ += n;
    return true;
}

bool TMyParser::EnsureSlow(std::size_t n) {
    while (end_ - pos_ < n)
        if (!Fill()) return false;
    return true;
}

void TMyParser::Release() {
    // base_ takes the current offset so Offset() is unchanged once the buffer is gone; with end_
    // zero and atEnd_ set, Ensure() fails and Next() answers End there.
    CountUnits(base_ + pos_);
    base_ += pos_;
    pos_ = end_ = 0;
    buffer_.reset();
    capacity_ = 0;
    atEnd_ = true;
}

void TMyParser::SkipBlanks() {
    for (;;) {
        // Fetched again on every round, since Fill() may have replaced the buffer.
        const char* b = buffer_.get();
        while (pos_ < end_ && IsBlank(U(b[pos_]))) ++pos_;
        if (pos_ < end_ || !Fill()) return;
    }
}

void TMyParser::SkipWord() {
    for (;;) {
        const char* b = buffer_.get();
        while (pos_ < end_ && kWordContinue[U(b[pos_])]) ++pos_;
        if (pos_ < end_ || !Fill()) return;
    }
}

// Example: "12.5.7x" gives the Number "12.5.7", since each "." is followed by a digit; "3.x" gives
// "3" and leaves "." as a Symbol. Signs and exponents are not part of it: "1e5" is "1" and then
// the Word "e5".
void TMyParser::SkipNumber() {
    for (;;) {
        for (;;) {
            while (pos_ < end_ && IsDigit(buffer_[pos_])) ++pos_;
            if (pos_ < end_ || !Fill()) break;
        }
        // A "." continues the number only when a digit follows it.
        if (!Ensure(2) || buffer_[pos_] != '.' || !IsDigit(buffer_[pos_ + 1])) return;
        pos_ += 2;
    }
}

// In quotes a doubled quote ends one string and starts another, so "'a''b'" lexes as "'a'" and
// "'b'"; a backslash takes the next byte, so "'a\'b'" is one String.
void TMyParser::SkipQuoted(char quote) {
    // Inside backticks a backslash is an ordinary character, as the server reads identifiers: a
    // table named `a\` must not swallow the statements after it. A doubled backtick simply ends
    // one quoted run and starts the next, which splits statements the same way.
    const bool backslashEscapes = quote != '`';
    ++pos_;
    for (;;) {
        const char* b = buffer_.get();
        const char* p = b + pos_;
        const char* e = b + end_;
        while (p < e) {
            if (!backslashEscapes) {
                const void* hit = std::memchr(p, quote, static_cast<std::size_t>(e - p));
                p = hit ? static_cast<const char*>(hit) : e;
            } else {
                // FindQuoteOrBackslash() yields the first quote or backslash from p on, or e when
                // there is none.
                p = FindQuoteOrBackslash(p, e, quote);
            }
            if (p == e) break;
            if (*p == quote) {
                pos_ = static_cast<std::size_t>(p + 1 - b);
                return;
            }
            p += 2;  // a backslash takes the next character with it
        }
        // A backslash as the block's last byte stepped one past the data; Fill keeps pos_ as is.
        pos_ = static_cast<std::size_t>(p - b);
        // An unterminated quote runs to the end of the text; the clamp undoes a step one past the
        // data.
        if (!Fill()) {
            pos_ = std::min(pos_, end_);
            return;
        }
    }
}

// Stops in front of the line break, so the break becomes the next Blank lexeme.
void TMyParser::SkipLineComment() {
    for (;;) {
        const char* b = buffer_.get();
        const char* p = b + pos_;
        const char* e = b + end_;
        while (p < e && *p != '\n' && *p != '\r') ++p;
        pos_ = static_cast<std::size_t>(p - b);
        if (pos_ < end_ || !Fill()) return;
    }
}

void TMyParser::SkipBlockComment() {
    pos_ += 2;
    for (;;) {
        const char* b = buffer_.get();
        while (pos_ + 1 < end_) {
            const void* star = std::memchr(b + pos_, '*', end_ - pos_ - 1);
            if (!star) {
                pos_ = end_ - 1;
                break;
            }
            pos_ = static_cast<std::size_t>(static_cast<const char*>(star) - b);
            if (b[pos_ + 1] == '/') {
                pos_ += 2;
                return;
            }
            ++pos_;
        }
        if (!Fill()) {
            pos_ = end_;
            return;
        }
    }
}

// Example: "-- x" and "--  " are comments; "--x", and "-- " as the last three bytes of the text,
// are not, and the "-" is then a Symbol.
bool TMyParser::IsDashComment() {
    // "--", a space, and at least one more character.
    return Ensure(4) && buffer_[pos_ + 1] == '-' && buffer_[pos_ + 2] == ' ';
}

// The byte is shown as four hexadecimal digits, 0x01 as "$0001" for instance, followed by the byte
// itself in quotes.
void TMyParser::ThrowUnknown(unsigned char c) const {
    char code[8];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
    std::string message = "Parser: The unknown symbol $";
    message += code;
    message += "  '";
    message += static_cast<char>(c);
    message += "'";
    throw ScannerError(message);
}

Lexeme TMyParser::Next() {
    if (!Ensure(1)) return Lexeme{LexemeKind::End, base_ + pos_, base_ + pos_};
    // Setting lexStart_ makes Fill() keep the lexeme's first byte however many blocks it spans.
    lexStart_ = base_ + pos_;
    unsigned char c = U(buffer_[pos_]);
    LexemeKind kind;
    switch (kClass[c]) {
        case kBlank:
            kind = LexemeKind::Blank;
            SkipBlanks();
            break;
        case kWordStart:
            kind = LexemeKind::Word;
            ++pos_;
            SkipWord();
            break;
        case kDigit:
            kind = LexemeKind::Number;
            SkipNumber();
            break;
        case kQuote:
            kind = LexemeKind::String;
            SkipQuoted(static_cast<char>(c));
            break;
        case kBacktick:
            kind = LexemeKind::QuotedIdentifier;
            SkipQuoted('`');
            break;
        case kHash:
            kind = LexemeKind::Comment;
            SkipLineComment();
            break;
        case kMinus:
            if (IsDashComment()) {
                kind = LexemeKind::Comment;
                SkipLineComment();
            } else {
                kind = LexemeKind::Symbol;
                ++pos_;
            }
            break;
        case kSlash:
            if (Ensure(2) && buffer_[pos_ + 1] == '*') {
                kind = LexemeKind::Comment;
                SkipBlockComment();
            } else {
                kind = LexemeKind::Symbol;
                ++pos_;
            }
            break;
        case kSymbol:
            kind = LexemeKind::Symbol;
            ++pos_;
            break;
        default:
            ThrowUnknown(c);
    }
    return Lexeme{kind, lexStart_, base_ + pos_};
}

// '$' and '.' are left out because SkipPlain() stops on single bytes: with '$' as delimiter it
// would stop inside the word "a$b", with '.' inside the number "1.5".
bool TMyParser::IsPlainSymbol(unsigned char c) { return kClass[c] == kSymbol && c != '$' && c != '.'; }

bool TMyParser::SkipPlain(unsigned char delimiter) {
    // The stop table is rebuilt only when the delimiter changes. It stops at the delimiter,
    // quotes, backticks, '#', '-', '/' and unknown bytes; every other symbol passes with the words
    // and numbers around it.
    if (plainStopDelimiter_ != delimiter) {
        // Words, numbers, blanks and plain symbols need no lexeme of their own here.
        for (int c = 0; c < 256; ++c)
            plainStop_[c] = !(kClass[c] <= kDigit || (kClass[c] == kSymbol && c != delimiter));
        plainStopDelimiter_ = delimiter;
    }
    const std::uint64_t start = base_ + pos_;
    lexStart_ = start;
    for (;;) {
        const char* b = buffer_ ? buffer_.get() : nullptr;
        std::size_t p = pos_;
        while (p < end_ && !plainStop_[U(b[p])]) ++p;
        pos_ = p;
        if (p == end_) {
            if (!Fill()) break;
            continue;
        }
        const unsigned char c = U(b[p]);
        // lexStart_ follows each quote or comment being skipped, so Fill() may drop text already
        // passed (as far as the kept offset allows) during a long run.
        lexStart_ = base_ + pos_;
        switch (kClass[c]) {
            case kQuote:
                SkipQuoted(static_cast<char>(c));
                continue;
            case kBacktick:
                SkipQuoted('`');
                continue;
            case kHash:
                SkipLineComment();
                continue;
            case kMinus:
                if (IsDashComment())
                    SkipLineComment();
                else
                    ++pos_;
                continue;
            case kSlash:
                if (Ensure(2) && buffer_[pos_ + 1] == '*') {
                    SkipBlockComment();
                    continue;
                }
                break;
            default:
                break;  // the delimiter, or a character for Next() to report
        }
        break;
    }
    return base_ + pos_ != start;
}

// Example: for "  $$ x" it returns "$$" and stops before " x"; for " \n" it returns an empty view,
// as only spaces and tabs are skipped. lexStart_ keeps the value's start held while Fill() reads
// on.
std::string_view TMyParser::ReadRawValue(std::uint64_t& valueEnd) {
    while (Ensure(1) && (buffer_[pos_] == ' ' || buffer_[pos_] == '\t')) ++pos_;
    std::uint64_t begin = base_ + pos_;
    lexStart_ = begin;
    for (;;) {
        const char* b = buffer_ ? buffer_.get() : nullptr;
        while (pos_ < end_ && !IsBlank(U(b[pos_]))) ++pos_;
        if (pos_ < end_ || !Fill()) break;
    }
    valueEnd = base_ + pos_;
    return Text(begin, valueEnd);
}

// Bytes below the kept offset may be gone, so the walk stops there; reaching that floor above
// offset 0 answers false, and only reaching the start of the text answers true.
bool TMyParser::AtLineStart(std::uint64_t offset) const {
    if (offset == 0) return true;
    std::uint64_t floor = std::max(keep_, base_);
    std::uint64_t i = offset;
    while (i > floor) {
        char c = buffer_[static_cast<std::size_t>(i - 1 - base_)];
        if (c == '\n' || c == '\r') return true;
        if (c != ' ' && c != '\t') return false;
        --i;
    }
    return i == 0;
}

}  // namespace dumpvakt
