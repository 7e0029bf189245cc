/*
 * Scrambles text by moving bytes along a fixed ring of 92 printable characters. Each byte moves by
 * a shift that depends only on its position. Turn does the work in both directions: +1 to scramble
 * and -1 to undo. The public functions convert to and from Windows-1252 bytes and add or remove
 * the marker characters.
 */
#include "environment/scramble.h"

#include "environment/text_codec.h"

#include <array>

namespace dumpvakt {

namespace {

constexpr int kRingSize = 92;

struct Ring {
    std::array<char, kRingSize> characters{};
    std::array<int, 128> position{};  // -1 for a byte that is not on the ring

    // Built at compile time. Each printable byte from 0x20 to 0x7E except the three quoting
    // characters gets the next ring slot. For example, 'A' (0x41) lands at slot 31, after the two
    // quotes below it are skipped.
    constexpr Ring() {
        for (int& p : position) p = -1;
        int n = 0;
        for (int c = 0x20; c <= 0x7E; ++c) {
            if (c == '\'' || c == '"' || c == '\\') continue;
            characters[n] = static_cast<char>(c);
            position[c] = n++;
        }
    }
};

constexpr Ring kRing;
// 0x7E is the last printable byte, so its slot being 91 proves the ring holds exactly 92
// characters.
static_assert(kRing.position[0x7E] == kRingSize - 1, "the ring holds 92 characters");

// The index is reduced first so 7 * index cannot overflow for long texts. Index 0 gives 11 and
// index 1 gives 18.
int Shift(qsizetype index) { return static_cast<int>((7 * (index % kRingSize) + 11) % kRingSize); }

// Moves each ring byte `direction` times its position's shift along the ring.
QByteArray Turn(QByteArray bytes, int direction) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 128 || kRing.position[b] < 0) continue;
        // Adding kRingSize keeps the sum non-negative when undoing, since the slot minus a shift
        // is at least -91. Example: 'A' at index 0 goes from slot 31 to 42, which is 'L', so "A"
        // scrambles to "{L}".
        const int moved = (kRing.position[b] + direction * Shift(i) + kRingSize) % kRingSize;
        bytes[i] = kRing.characters[moved];
    }
    return bytes;
}

}  // namespace

QString ScrambleText(const QString& plain) {
    return QChar(kScrambleLeadingMarker) + DecodeWindows1252(Turn(EncodeWindows1252(plain), +1)) +
           QChar(kScrambleTrailingMarker);
}

QString UnscrambleText(const QString& text) {
    // A text shorter than two characters, or one without both markers, is returned as it is.
    if (text.size() < 2 || text.front() != QChar(kScrambleLeadingMarker) ||
        text.back() != QChar(kScrambleTrailingMarker))
        return text;
    const QString inner = text.sliced(1, text.size() - 2);
    return DecodeWindows1252(Turn(EncodeWindows1252(inner), -1));
}

}  // namespace dumpvakt
