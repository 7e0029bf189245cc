/*
 * Pure functions over QString lines that the editor's commands apply, so each runs without a
 * window. RepairLine and RepairLetters dispatch on an enum to small helpers that return a changed
 * copy. ReadSemicolonAnswer turns a typed answer into the number that RemoveSemicolon uses.
 * BreakXmlLines, SortLines and FindLine work on a whole list.
 */
#include "tools/editor_text_rules.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace dumpvakt {

namespace {

bool IsCapitalSeparator(QChar c) {
    static const QString separators = QStringLiteral(" \"'()*+,-./:;=[\\]^_{}");
    // A tab or a digit is not a separator, so a letter after one stays lower case.
    return separators.contains(c);
}

QString Capitalise(const QString& line) {
    QString result = line.toLower();
    for (qsizetype i = 0; i < result.size(); ++i) {
        // The whole line is lowered first, then the first character and each one after a separator
        // is raised: 'HELLO-wORLD o'neil' gives 'Hello-World O'Neil'.
        if (i == 0 || IsCapitalSeparator(result[i - 1])) result[i] = result[i].toUpper();
    }
    return result;
}

QString CollapseBlanks(const QString& line) {
    QString result;
    result.reserve(line.size());
    for (const QChar c : line) {
        // Only blanks collapse: 'a   b' gives 'a b', while tabs are kept.
        if (c == u' ' && result.endsWith(u' ')) continue;
        result.append(c);
    }
    return result;
}

QString WithoutTrailingBlanks(QString line) {
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] == u' ') --end;
    line.truncate(end);
    return line;
}

QString TrimBothEnds(const QString& line) {
    // Blanks, CR and LF are trimmed at both ends; tabs are not.
    const auto trimmed = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n'; };
    qsizetype end = line.size();
    while (end > 0 && trimmed(line[end - 1])) --end;
    qsizetype start = 0;
    while (start < end && trimmed(line[start])) ++start;
    return line.mid(start, end - start);
}

QChar DosLetter(QChar c) {
    switch (c.unicode()) {
    case 0x008F: return QChar(0x00C5);  // Å
    case 0x009D: return QChar(0x00D8);  // Ø
    case 0x00F8: return QChar(0x00B0);  // ø -> °
    case 0x2018: return QChar(0x00E6);  // æ
    case 0x2019: return QChar(0x00C6);  // Æ
    case 0x2020: return QChar(0x00E5);  // å
    case 0x203A: return QChar(0x00F8);  // ø
    default: return c;
    }
}

QChar AppleLetter(QChar c) {
    switch (c.unicode()) {
    case 0x0081: return QChar(0x00C5);  // Å
    case 0x00AE: return QChar(0x00C6);  // Æ
    case 0x00AF: return QChar(0x00D8);  // Ø
    case 0x00BE: return QChar(0x00E6);  // æ
    case 0x00BF: return QChar(0x00F8);  // ø
    case 0x0152: return QChar(0x00E5);  // å
    default: return c;
    }
}

QString QuotedLetters(QString line) {
    struct Code {
        const char* hex;
        char16_t letter;
    };
    static constexpr Code codes[] = {{"F8", u'ø'}, {"D8", u'Ø'}, {"E5", u'å'}, {"C5", u'Å'}, {"E6", u'æ'}, {"C6", u'Æ'}};
    bool changed = true;
    // Passes repeat until one changes nothing. Each pass replaces the first '=' form of each code,
    // or else its first '%' form. 'bl=E5b%E6r' becomes 'blåbær' in the first pass, and the second
    // pass finds nothing. Only upper-case hex digits match.
    while (changed) {
        changed = false;
        for (const Code& code : codes) {
            const QString hex = QLatin1String(code.hex);
            qsizetype at = line.indexOf(u'=' + hex);
            if (at < 0) at = line.indexOf(u'%' + hex);
            if (at < 0) continue;
            // Three characters become one, so the line shrinks by two.
            line.replace(at, 3, QChar(code.letter));
            changed = true;
        }
    }
    return line;
}

}  // namespace

QString RepairLine(LineRepair repair, const QString& line) {
    switch (repair) {
    case LineRepair::UpperCase: return line.toUpper();
    case LineRepair::LowerCase: return line.toLower();
    case LineRepair::Capitalise: return Capitalise(line);
    case LineRepair::RemoveTrailingBlanks: return WithoutTrailingBlanks(line);
    case LineRepair::TrimBothEnds: return TrimBothEnds(line);
    case LineRepair::CollapseBlanks: return CollapseBlanks(line);
    case LineRepair::TabsToBlanks: {
        QString spaced = line;
        // Each tab becomes a single blank, not a tab stop's width, and blanks left at the end are
        // then removed.
        spaced.replace(u'\t', u' ');
        return WithoutTrailingBlanks(spaced);
    }
    }
    return line;
}

QString RepairLetters(LetterRepair repair, const QString& line) {
    if (repair == LetterRepair::Quoted) return QuotedLetters(line);
    QString result = line;
    // Characters missing from the table for the chosen repair pass unchanged.
    for (QChar& c : result) c = repair == LetterRepair::Dos ? DosLetter(c) : AppleLetter(c);
    return result;
}

QString RemoveSemicolon(const QString& line, int n) {
    if (n <= 0) return line;
    int seen = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // 'a;b;c' with n 2 gives 'a;b c'; the line keeps its length.
        if (line[i] == u';' && ++seen == n) {
            QString result = line;
            result[i] = u' ';
            return result;
        }
    }
    return line;
}

QString NotAWholeNumberText(const QString& text) {
    return QStringLiteral("«") + text + QStringLiteral("» er ikkje eit heilt tal.");
}

SemicolonAnswer ReadSemicolonAnswer(const QString& answer) {
    if (answer.isEmpty()) return {};
    // '3' gives 3. '1,5' passes this check, fails toInt and gives the message. 'x' and '' give
    // neither.
    const bool numberLike = std::all_of(answer.begin(), answer.end(),
                                        [](QChar c) { return (c >= u'0' && c <= u'9') || c == u',' || c == u'.'; });
    if (!numberLike) return {};
    bool ok = false;
    const int number = answer.toInt(&ok);
    if (!ok) return {std::nullopt, NotAWholeNumberText(answer)};
    return {number, QString()};
}

int BreakXmlLines(QStringList& lines, const XmlBreakProgress& progress) {
    // Built into a new list: inserting into the middle of a long list line by line would take
    // time that grows with the square of the number of lines.
    QStringList broken;
    broken.reserve(lines.size());
    int inserted = 0;
    for (const QString& line : lines) {
        QStringView rest = line;
        for (;;) {
            // Each break cuts just after the '>' of '><': '<a><b><c>' gives '<a>', '<b>' and
            // '<c>', and counts 2.
            const qsizetype at = rest.indexOf(u"><");
            if (at < 0) {
                broken.append(rest.toString());
                // Also called for the last piece of each input line, with the count unchanged.
                if (progress) progress(inserted, int(broken.size() - 1));
                break;
            }
            broken.append(rest.first(at + 1).toString());
            ++inserted;
            if (progress) progress(inserted, int(broken.size() - 1));
            rest = rest.sliced(at + 1);
        }
    }
    lines = std::move(broken);
    return inserted;
}

void SortLines(QStringList& lines) {
    QCollator collator{QLocale(QLocale::NorwegianBokmal, QLocale::Norway)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // stable_sort keeps lines the collator finds equal, such as ones that differ only in case, in
    // their old order.
    std::stable_sort(lines.begin(), lines.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

int FindLine(const QStringList& lines, const QString& text, int from) {
    const QString wanted = text.toUpper();
    // A negative start counts from 0, and a start at or past the end finds nothing. Both sides are
    // upper-cased for the case-blind match.
    for (int i = std::max(from, 0); i < lines.size(); ++i) {
        if (lines[i].toUpper().contains(wanted)) return i;
    }
    return -1;
}

}  // namespace dumpvakt
