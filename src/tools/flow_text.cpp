#include "tools/flow_text.h"

#include <algorithm>

namespace dumpvakt {

qsizetype NextFlowLineLength(QStringView text, const TextWidthMeasure& width, int available) {
    const qsizetype length = text.size();
    if (length == 0) return 0;
    // Prefixes are measured from the empty one up; measuring stops at the prefix before a line
    // feed or at the one that is one character short of the whole text, whichever comes first.
    const qsizetype lineFeed = text.indexOf(u'\n');
    const qsizetype lastPrefix = lineFeed >= 0 ? std::min(lineFeed, length - 1) : length - 1;

    // Most lines fit whole: one measurement settles them.
    if (width(text.first(lastPrefix)) <= available) return std::min(lastPrefix + 1, length);

    // The first prefix that is too wide. Widths grow with the prefix, so a binary search finds the
    // same prefix as measuring one after the other, with far fewer measurements on long lines.
    qsizetype low = 0;
    qsizetype high = lastPrefix + 1;  // lastPrefix + 1 means "none is too wide"
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (width(text.first(middle)) > available)
            high = middle;
        else
            low = middle + 1;
    }
    const bool tooWide = low <= lastPrefix;
    const qsizetype stop = tooWide ? low : lastPrefix;

    if (tooWide) {
        // The longest measured prefix that ends in a blank.
        for (qsizetype k = stop; k >= 1; --k)
            if (text[k - 1] == u' ') return k;
        // No blank: the widest prefix that fits, and one character at least so the flow goes on.
        return std::max<qsizetype>(stop - 1, 1);
    }
    return std::min(stop + 1, length);
}

}  // namespace dumpvakt
