// The ticks of a window's table list and the rules that change them: the stored table marks
// (one '1' or '0' per list entry, in list order, shared by all databases and by the backup and
// the restore window), the three list buttons "Alle", "*blob*" and "Invers", and the ticks a
// database switch gives. Pure functions over plain lists, so both windows use the same rules.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace dumpvakt {

// Entry i is ticked exactly when character i of `marks` is '1'; a shorter text counts as padded
// with '0', characters beyond the list are ignored.
QList<bool> TicksFromMarks(const QString& marks, qsizetype count);
// One '1' or '0' per tick, in list order.
QString MarksFromTicks(const QList<bool>& ticks);

// The marks by table name, kept beside the positional ones so that a table added to or dropped
// from a database does not shift the marks of the others: one entry per table, '1' or '0' and
// the percent-encoded name, separated by ','.
QString NameMarksFromTicks(const QStringList& names, const QList<bool>& ticks);
// The ticks of `names` from the marks by name; a table without a mark gets `unmarked`.
QList<bool> TicksFromNameMarks(const QString& nameMarks, const QStringList& names, bool unmarked);

// "Alle": every entry becomes the opposite of the first entry's tick; an empty list stays empty.
QList<bool> ToggleAllTicks(const QList<bool>& ticks);
// "*blob*": exactly the entries whose name contains "_blob" are ticked.
QList<bool> BlobTableTicks(const QStringList& names);
// "Invers": every tick flipped.
QList<bool> InvertedTicks(const QList<bool>& ticks);
// After a database switch: every entry ticked, or with `noBlobs` every entry but those whose name
// contains "_blob".
QList<bool> SwitchTicks(const QStringList& names, bool noBlobs);

}  // namespace dumpvakt
