/*
 * Checks the plain string rules behind the editor's menu: case and blank repairs through
 * RepairLine, letter repairs through RepairLetters, semicolon removal and its answer parser, XML
 * line breaking, sorting and case-insensitive search. Each table pairs an input with its expected
 * output, and the failure message carries the input so a failing row can be found. These functions
 * take and return only strings or line lists, so no window is needed.
 */
#include "tools/editor_text_rules.h"

#include <gtest/gtest.h>

namespace dumpvakt {
namespace {

struct RepairCase {
    LineRepair repair;
    const char* line;
    const char* repaired;
};

TEST(EditorLineRepairs, EachRepairAsItsRuleSays) {
    // Capitalise raises the first letter after each separator and lowers the rest of each word.
    // The separators are the hyphen, the blank, brackets and the punctuation in the long row.
    // RemoveTrailingBlanks and TrimBothEnds stop at a tab at the end, so "tekst \t" keeps it.
    // TrimBothEnds also drops carriage returns and line feeds at both ends. TabsToBlanks turns an
    // inner tab into one blank and leaves nothing at the end.
    const RepairCase cases[] = {
        {LineRepair::UpperCase, "blåbær og øl", "BLÅBÆR OG ØL"},
        {LineRepair::LowerCase, "BLÅBÆR Og ØL", "blåbær og øl"},
        {LineRepair::Capitalise, "OLA-NORDMANN (oslo)", "Ola-Nordmann (Oslo)"},
        {LineRepair::Capitalise, "a.b/c:d;e=f[g\\h]i^j_k{l}m\"n'o*p+q,r", "A.B/C:D;E=F[G\\H]I^J_K{L}M\"N'O*P+Q,R"},
        {LineRepair::Capitalise, "æ!øy\tåse", "Æ!øy\tåse"},  // "!" and tab are no separators
        {LineRepair::RemoveTrailingBlanks, "  tekst \t  ", "  tekst \t"},
        {LineRepair::TrimBothEnds, " \r tekst \t \n ", "tekst \t"},
        {LineRepair::CollapseBlanks, "a  b     c d", "a b c d"},
        {LineRepair::TabsToBlanks, "a\tb\t\t", "a b"},
    };
    for (const RepairCase& c : cases)
        EXPECT_EQ(RepairLine(c.repair, QString::fromUtf8(c.line)), QString::fromUtf8(c.repaired)) << c.line;
}

struct LetterCase {
    LetterRepair repair;
    QString line;
    QString repaired;
};

TEST(EditorLetterRepairs, GarbledNorwegianLettersComeBack) {
    // Dos and Apple map single stray characters to the Norwegian letters. Quoted decodes a
    // two-digit hex code after "=" or "%", each occurrence on its own, so a line mixing both forms
    // is fully repaired.
    const LetterCase cases[] = {
        {LetterRepair::Dos, QStringLiteral("\u008F\u009D\u2018\u2019\u2020\u203A"), QStringLiteral("ÅØæÆåø")},
        {LetterRepair::Dos, QStringLiteral("ø"), QStringLiteral("°")},  // a correct ø is turned too
        {LetterRepair::Apple, QStringLiteral("\u0081\u00AE\u00AF\u00BE\u00BF\u0152"), QStringLiteral("ÅÆØæøå")},
        {LetterRepair::Quoted, QStringLiteral("bl=E5b%E6r"), QStringLiteral("blåbær")},
        {LetterRepair::Quoted, QStringLiteral("=F8=D8=E5=C5=E6=C6"), QStringLiteral("øØåÅæÆ")},
        {LetterRepair::Quoted, QStringLiteral("%F8 og =F8 og %F8"), QStringLiteral("ø og ø og ø")},
        {LetterRepair::Quoted, QStringLiteral("=e5 %c6"), QStringLiteral("=e5 %c6")},  // upper-case digits only
    };
    for (const LetterCase& c : cases) EXPECT_EQ(RepairLetters(c.repair, c.line), c.repaired) << c.line.toStdString();
}

TEST(EditorSemicolons, TheNthSemicolonBecomesABlank) {
    struct Case {
        const char* line;
        int n;
        const char* result;
    };
    // Counting starts at 1, so n=1 is the first semicolon. An n of 0, or one larger than the
    // number of semicolons, leaves the line unchanged, as does an empty line.
    const Case cases[] = {
        {"a;b;c;d", 2, "a;b c;d"}, {"a;b;c;d", 1, "a b;c;d"}, {"a;b", 3, "a;b"}, {"a;b", 0, "a;b"}, {"", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoveSemicolon(QLatin1String(c.line), c.n), QLatin1String(c.result)) << c.line << " " << c.n;
}

TEST(EditorSemicolons, AnswersThatAreNoWholeNumberGiveAClearMessage) {
    struct Case {
        const char* answer;
        std::optional<int> number;
        bool message;
    };
    // There are three outcomes. A whole number is returned as such. An empty answer, a word or a
    // negative number gives no number and no message. A decimal in either notation, or a value too
    // large for an int, gives no number and a message.
    const Case cases[] = {
        {"2", 2, false},      {"0", 0, false},      {"", std::nullopt, false},   {"to", std::nullopt, false},
        {"-1", std::nullopt, false}, {"1,5", std::nullopt, true}, {"1.5", std::nullopt, true},
        {"99999999999", std::nullopt, true},
    };
    for (const Case& c : cases) {
        const SemicolonAnswer answer = ReadSemicolonAnswer(QLatin1String(c.answer));
        EXPECT_EQ(answer.number, c.number) << c.answer;
        EXPECT_EQ(!answer.message.isEmpty(), c.message) << c.answer;
    }
    // The form shows this exact text, and the editor form test expects the same wording.
    EXPECT_EQ(ReadSemicolonAnswer(QStringLiteral("1,5")).message, QStringLiteral("«1,5» er ikkje eit heilt tal."));
}

TEST(EditorXmlLines, EveryElementGetsItsOwnLineWithProgress) {
    QStringList lines = {QStringLiteral("<a><b></b></a>")};
    QStringList shown;
    // The callback receives the running count of inserted lines and the line index reached. Only
    // its last call is checked.
    const int inserted = BreakXmlLines(lines, [&](int count, int index) {
        shown << QStringLiteral("%1 linjer sett inn på %2 linjer").arg(count).arg(index);
    });
    // One line holding four tags becomes four lines, so three lines are inserted.
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(lines, (QStringList{"<a>", "<b>", "</b>", "</a>"}));
    EXPECT_EQ(shown.last(), QStringLiteral("3 linjer sett inn på 3 linjer"));

    // "<x> <y/>" stays whole while "<z>" right after "<y/>" is split off, one insertion. The plain
    // text line and the empty line are left untouched.
    lines = {QStringLiteral("tekst"), QStringLiteral("<x> <y/><z>"), QStringLiteral("")};
    EXPECT_EQ(BreakXmlLines(lines), 1);
    EXPECT_EQ(lines, (QStringList{"tekst", "<x> <y/>", "<z>", ""}));
}

TEST(EditorSortAndSearch, SortIgnoresCaseWithNorwegianLettersLast) {
    // Case is ignored, so "apal" and "aPal" keep their input order. Æ, Ø and Å sort after Z in
    // that order.
    QStringList lines = {"ål", "Zebra", "øy", "apal", "Ære", "Banan", "aPal"};
    SortLines(lines);
    EXPECT_EQ(lines, (QStringList{"apal", "aPal", "Banan", "Zebra", "Ære", "øy", "ål"}));

    const QStringList text = {"første", "Ein FEIL her", "ingenting", "feil igjen"};
    // FindLine searches from the given index inclusive and ignores case, Norwegian letters
    // included. It returns -1 when nothing matches from there to the end, and also when the start
    // is past the last line.
    EXPECT_EQ(FindLine(text, QStringLiteral("feil"), 0), 1);
    EXPECT_EQ(FindLine(text, QStringLiteral("feil"), 2), 3);
    EXPECT_EQ(FindLine(text, QStringLiteral("FØRSTE"), 0), 0);
    EXPECT_EQ(FindLine(text, QStringLiteral("feil"), 4), -1);
    EXPECT_EQ(FindLine(text, QStringLiteral("manglar"), 0), -1);
}

}  // namespace
}  // namespace dumpvakt
