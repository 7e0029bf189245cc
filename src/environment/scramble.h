// The suite's reversible password scramble (no key; it keeps a password from being read at a
// glance, it is not encryption). Text is taken as Windows-1252 bytes. A scrambled value is the
// leading marker '{', one byte per plain byte, and the trailing marker '}'.
//
// The change per byte depends only on its position i (counted from 0): the 92 printable ASCII
// characters other than the quote ', the double quote " and the backslash \ form a ring, and a
// byte on that ring moves (7 * i + 11) places along it. Every other byte (controls, the three
// quoting characters, bytes above 0x7E) stays as it is. So printable ASCII scrambles to printable
// ASCII, a scramble never brings in a quote or backslash that was not in the plain text (the
// values travel through INI lines and SQL string literals), and every text comes back unchanged
// from ScrambleText followed by UnscrambleText, whatever its length.
#pragma once

#include <QString>

namespace dumpvakt {

inline constexpr char16_t kScrambleLeadingMarker = u'{';
inline constexpr char16_t kScrambleTrailingMarker = u'}';

// The scrambled form; the empty text gives the two markers alone.
QString ScrambleText(const QString& plain);

// For a text that starts with the leading and ends with the trailing marker: the markers are
// removed and the change undone. Any other text comes back unchanged.
QString UnscrambleText(const QString& text);

}  // namespace dumpvakt
