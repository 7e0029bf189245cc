// Where flowing text is cut into printed lines. A line ends at a line feed (which it keeps), at
// the end of the text, or where the text grows wider than the available width: then after the
// last blank that fitted, or, when there is none, after the widest prefix that fits (at least one
// character), so that a long word never runs past the right margin.
// A line that begins with a line feed is that line feed alone, so empty lines of the text stay
// empty lines on paper.
#pragma once

#include <QStringView>

#include <functional>

namespace dumpvakt {

// Width of a piece of text in the units of `available` (device pixels when printing).
using TextWidthMeasure = std::function<int(QStringView text)>;

// The number of leading characters of `text` (not empty) that make up its next line.
qsizetype NextFlowLineLength(QStringView text, const TextWidthMeasure& width, int available);

}  // namespace dumpvakt
