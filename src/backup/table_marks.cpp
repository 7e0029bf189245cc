/*
 * Converts a table list's ticks to and from two stored forms, a positional string of '1' and '0'
 * and a comma-separated list of a mark plus percent-encoded name, and gives the ticks the list
 * buttons and a database switch produce. No state is shared: list order alone links a name to its
 * tick.
 */
#include "backup/table_marks.h"

#include <QHash>
#include <QUrl>

namespace dumpvakt {

namespace {
// Case-sensitive substring match, so "document_blob_1" counts and "DOC_BLOB" does not.
bool IsBlobTable(const QString& name) { return name.contains(QLatin1String("_blob")); }
}  // namespace

QList<bool> TicksFromMarks(const QString& marks, qsizetype count) {
    QList<bool> ticks;
    ticks.reserve(count);
    // Example: marks "10" with count 4 gives true, false, false, false; any character but '1'
    // reads as unticked.
    for (qsizetype i = 0; i < count; ++i) ticks << (i < marks.size() && marks[i] == u'1');
    return ticks;
}

QString MarksFromTicks(const QList<bool>& ticks) {
    QString marks;
    marks.reserve(ticks.size());
    for (bool ticked : ticks) marks += ticked ? u'1' : u'0';
    return marks;
}

QString NameMarksFromTicks(const QStringList& names, const QList<bool>& ticks) {
    QStringList entries;
    entries.reserve(names.size());
    // ticks.value(i) gives false past the end of `ticks`, so such names are stored as '0'.
    // Percent-encoding keeps a ',' in a name from splitting its entry.
    for (qsizetype i = 0; i < names.size(); ++i)
        entries << QString(QChar(ticks.value(i) ? u'1' : u'0')) + QString::fromLatin1(QUrl::toPercentEncoding(names.at(i)));
    return entries.join(u',');
}

QList<bool> TicksFromNameMarks(const QString& nameMarks, const QStringList& names, bool unmarked) {
    QHash<QString, bool> marks;
    for (QStringView entry : QStringView(nameMarks).split(u',', Qt::SkipEmptyParts)) {
        // Skips entries with no name or a mark other than '1' or '0'; for a repeated name the last
        // entry wins.
        if (entry.size() < 2 || (entry[0] != u'1' && entry[0] != u'0')) continue;
        marks.insert(QUrl::fromPercentEncoding(entry.sliced(1).toLatin1()), entry[0] == u'1');
    }
    QList<bool> ticks;
    ticks.reserve(names.size());
    for (const QString& name : names) ticks << marks.value(name, unmarked);
    return ticks;
}

QList<bool> ToggleAllTicks(const QList<bool>& ticks) {
    if (ticks.isEmpty()) return ticks;
    return QList<bool>(ticks.size(), !ticks.first());
}

QList<bool> BlobTableTicks(const QStringList& names) {
    QList<bool> ticks;
    ticks.reserve(names.size());
    for (const QString& name : names) ticks << IsBlobTable(name);
    return ticks;
}

QList<bool> InvertedTicks(const QList<bool>& ticks) {
    QList<bool> inverted;
    inverted.reserve(ticks.size());
    for (bool ticked : ticks) inverted << !ticked;
    return inverted;
}

QList<bool> SwitchTicks(const QStringList& names, bool noBlobs) {
    QList<bool> ticks;
    ticks.reserve(names.size());
    for (const QString& name : names) ticks << !(noBlobs && IsBlobTable(name));
    return ticks;
}

}  // namespace dumpvakt
