/*
 * Reads and writes the table ticks through two settings keys, one positional and one by table
 * name, using the conversions of table_marks.h.
 */
#include "backup/saved_table_marks.h"

#include "backup/table_marks.h"
#include "environment/settings.h"

namespace dumpvakt {

namespace {
const QString kTablesMarkKey = QStringLiteral("SQLBackupTablesMark");
const QString kTablesMarkNamesKey = QStringLiteral("SQLBackupTablesMarkNames");
}  // namespace

QList<bool> ReadSavedTableMarks(const QStringList& names, bool unmarkedTicked) {
    const QString byName = ReadSettingText(kTablesMarkNamesKey);
    // A non-empty by-name text wins; the positional text is read only when the by-name key is
    // missing or blank.
    if (!byName.isEmpty()) return TicksFromNameMarks(byName, names, unmarkedTicked);
    const QString marks = ReadSettingText(kTablesMarkKey);
    QList<bool> ticks = TicksFromMarks(marks, names.size());
    // Indices from marks.size() up to the end of the list get no saved mark: with three marks and
    // five entries, indices 3 and 4 are set.
    if (unmarkedTicked)
        for (qsizetype i = marks.size(); i < ticks.size(); ++i) ticks[i] = true;
    return ticks;
}

void WriteSavedTableMarks(const QStringList& names, const QList<bool>& ticks) {
    WriteSettingText(kTablesMarkKey, MarksFromTicks(ticks));
    WriteSettingText(kTablesMarkNamesKey, NameMarksFromTicks(names, ticks));
}

}  // namespace dumpvakt
