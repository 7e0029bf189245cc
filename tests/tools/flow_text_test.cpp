#include "tools/flow_text.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <random>

namespace dumpvakt {
namespace {

// Every character is one unit wide, a "W" two: widths grow with the prefix as real fonts do.
int Units(QStringView text) {
    int width = 0;
    for (const QChar c : text) width += c == u'W' ? 2 : 1;
    return width;
}

// The rule as first stated: measure prefixes of 1, 2, 3 ... characters one after the other.
qsizetype MeasuredOneByOne(QStringView text, int available) {
    const qsizetype length = text.size();
    if (text[0] == u'\n' || length == 1) return 1;
    qsizetype lastBlank = 0;
    for (qsizetype k = 1;; ++k) {
        if (text[k - 1] == u' ') lastBlank = k;
        const bool tooWide = Units(text.first(k)) > available;
        if (tooWide && lastBlank > 0) return lastBlank;
        if (tooWide) return std::max<qsizetype>(k - 1, 1);  // no blank: what fits
        if (text[k] == u'\n' || k == length - 1) return k + 1;
    }
}

struct FlowCase {
    const char* text;
    int available;
    const char* line;
};

TEST(FlowTextLines, CutsWhereTheRuleSays) {
    const FlowCase cases[] = {
        {"abc", 5, "abc"},                     // fits: the whole rest
        {"abc\ndef", 5, "abc\n"},              // a line feed ends the line and stays with it
        {"\ndef", 5, "\n"},                    // an empty line stays an empty line
        {"a", 0, "a"},                         // one character is always taken
        {"hello world again", 8, "hello "},    // too wide: up to the last blank that was seen
        {"ab cd", 2, "ab "},                   // the too-wide prefix itself ends in the blank
        {"abcdefghij", 4, "abcd"},             // no blank: the widest prefix that fits
        {"WWWW", 3, "W"},                      // wide letters count double
        {"Wab", 1, "W"},                       // nothing fits: one character all the same
        {"12345 678", 20, "12345 678"},
    };
    for (const FlowCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const qsizetype length = NextFlowLineLength(text, &Units, c.available);
        EXPECT_EQ(text.first(length), QString::fromUtf8(c.line)) << c.text << " in " << c.available;
    }
}

TEST(FlowTextLines, SearchingFindsTheSameCutAsMeasuringOneByOne) {
    std::mt19937 random(20240613);
    const QString alphabet = QStringLiteral("abcW  \n");
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int length = 1 + int(random() % 40);
        for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        const int available = int(random() % 25);
        ASSERT_EQ(NextFlowLineLength(text, &Units, available), MeasuredOneByOne(text, available))
            << "text \"" << text.toStdString() << "\" in " << available;
    }
}

}  // namespace
}  // namespace dumpvakt
