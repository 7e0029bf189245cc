#include "backup/table_marks.h"

namespace dumpvakt {

namespace {
bool IsBlobTable(const QString& name) { return name.contains(QLatin1String("_blob")); }
}  // namespace

QList<bool> TicksFromMarks(const QString& marks, qsizetype count) {
    QList<bool> ticks;
    ticks.reserve(count);
    for (qsizetype i = 0; i < count; ++i) ticks << (i < marks.size() && marks[i] == u'1');
    return ticks;
}

QString MarksFromTicks(const QList<bool>& ticks) {
    QString marks;
    marks.reserve(ticks.size());
    for (bool ticked : ticks) marks += ticked ? u'1' : u'0';
    return marks;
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
