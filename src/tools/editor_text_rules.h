// The text editor's commands as rules over lines of text, so that they run and are tested
// without the window: the line repairs, the letter repairs for Norwegian letters garbled by
// DOS, Apple or quoted-printable coding, the removal of the n-th semicolon, the breaking of XML
// elements onto lines of their own, sorting and the case-blind search.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace dumpvakt {

enum class LineRepair {
    UpperCase,             // "Gjer alle teikn STORE"
    LowerCase,             // "Gjer alle teink små"
    Capitalise,            // "Gjer fyrste teikn Stor"
    RemoveTrailingBlanks,  // "Fjern blanke linjeendingar"
    TrimBothEnds,          // "Fjern blanke i starten av linja"
    CollapseBlanks,        // "Fjern dobbel blanke"
    TabsToBlanks,          // "Fjern tabulatormerke #9"
};

enum class LetterRepair {
    Dos,     // "Fiks DOS/Windows ÆØÅ"
    Apple,   // "Fiks Apple ÆØÅ"
    Quoted,  // "Fiks \"Quoted\" ÆØÅ"
};

QString RepairLine(LineRepair repair, const QString& line);
QString RepairLetters(LetterRepair repair, const QString& line);

// The line with its n-th semicolon (counted from 1) replaced by a blank; unchanged when it has
// fewer, and for n <= 0.
QString RemoveSemicolon(const QString& line, int n);

// The answer to "Fjern semikolon nummer:". Nothing happens for an empty answer or one with
// other characters than digits, "," and "."; a whole number gives the semicolon to remove; an
// answer of those characters that is no whole number ("1,5") gives a message for the person.
struct SemicolonAnswer {
    std::optional<int> number;
    QString message;
};
SemicolonAnswer ReadSemicolonAnswer(const QString& answer);

// The text telling that `text` is not a whole number.
QString NotAWholeNumberText(const QString& text);

// Breaks each line at every "><" so that the ">" ends one line and the "<" begins the next.
// After each resulting line `progress` is given the insertions so far and that line's index.
// Returns the number of line breaks inserted.
using XmlBreakProgress = std::function<void(int inserted, int lineIndex)>;
int BreakXmlLines(QStringList& lines, const XmlBreakProgress& progress = {});

// Sorts ascending by Norwegian collation, ignoring letter case.
void SortLines(QStringList& lines);

// Index of the first line from `from` on that contains `text`, ignoring letter case; -1 when
// none does.
int FindLine(const QStringList& lines, const QString& text, int from);

}  // namespace dumpvakt
