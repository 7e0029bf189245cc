// The table marks as the settings keep them: positionally under "SQLBackupTablesMark" (one '1' or
// '0' per list entry, as older versions read them) and by table name under
// "SQLBackupTablesMarkNames". Both windows write both keys when they close; reading prefers the
// marks by name, so a table added since the marks were saved does not shift the others.
#pragma once

#include <QList>
#include <QStringList>

namespace dumpvakt {

// The ticks for `names`. A table without a saved mark (a new table, or one beyond the positional
// marks when only those exist) is ticked exactly when `unmarkedTicked`.
QList<bool> ReadSavedTableMarks(const QStringList& names, bool unmarkedTicked);
// Writes both keys for the list as it is.
void WriteSavedTableMarks(const QStringList& names, const QList<bool>& ticks);

}  // namespace dumpvakt
