/*
 * Tests ScrambleText and UnscrambleText, which wrap a text in brace markers and change each
 * character according to its position. A randomised round-trip test over lengths 0 to 99 checks
 * that scrambling adds exactly two characters and always reverses. For printable input it also
 * checks that the output stays printable and has the same number of quote and backslash characters
 * as the input. A second test pins the edge cases: empty text, the markers deciding what is
 * unscrambled, and letters outside ASCII.
 */
#include "environment/scramble.h"

#include <gtest/gtest.h>

#include <random>

namespace dumpvakt {
namespace {

bool IsPrintableAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    return true;
}

TEST(Scramble, PrintableAsciiRoundTripsAndStaysPrintableWithoutNewQuotes) {
    // A fixed seed gives the same texts on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> printable(0x20, 0x7E);
    std::uniform_int_distribution<int> anyAscii(0x00, 0x7F);
    for (int length = 0; length < 100; ++length) {
        for (int round = 0; round < 20; ++round) {
            QString plain;
            // Every fourth round also draws control characters; those rounds check only the round
            // trip, not printability or quotes.
            const bool controls = round % 4 == 0;
            for (int i = 0; i < length; ++i) plain += QChar(controls ? anyAscii(random) : printable(random));
            const QString scrambled = ScrambleText(plain);
            ASSERT_EQ(scrambled.size(), plain.size() + 2);
            ASSERT_EQ(UnscrambleText(scrambled), plain);
            if (controls) continue;
            ASSERT_TRUE(IsPrintableAscii(scrambled)) << scrambled.toStdString();
            for (QChar quote : {QChar(u'\''), QChar(u'"'), QChar(u'\\')})
                ASSERT_EQ(scrambled.count(quote), plain.count(quote)) << plain.toStdString();
        }
    }
}

TEST(Scramble, MarkersDecideWhatCountsAsScrambled) {
    EXPECT_EQ(ScrambleText(QString()), QStringLiteral("{}"));
    EXPECT_EQ(UnscrambleText(QStringLiteral("{}")), QString());
    // Characters 1 to 8 are the body between the two markers, which must differ from the plain
    // text.
    EXPECT_NE(ScrambleText(QStringLiteral("hemmeleg")).mid(1, 8), QStringLiteral("hemmeleg"));
    // The same letter scrambles differently at different positions.
    const QString aaaa = ScrambleText(QStringLiteral("aaaa"));
    EXPECT_NE(aaaa[1], aaaa[2]);
    // Texts without both markers come back as they are; a plain text with both is changed.
    for (const QString& plain : {QStringLiteral("passord"), QStringLiteral("{open"), QStringLiteral("close}"),
                                 QStringLiteral("{"), QStringLiteral("}")})
        EXPECT_EQ(UnscrambleText(plain), plain);
    EXPECT_NE(UnscrambleText(QStringLiteral("{pass}")), QStringLiteral("{pass}"));
    // Letters of the single-byte code page pass through and survive.
    EXPECT_EQ(UnscrambleText(ScrambleText(QStringLiteral("blåbær€"))), QStringLiteral("blåbær€"));
}

}  // namespace
}  // namespace dumpvakt
