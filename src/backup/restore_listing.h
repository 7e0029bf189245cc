// The tables a restore can bring back from one script folder: one per file whose name ends in
// ".sql" or, compressed with zstd, ".sql.zst" exactly (lower case: "ORDERS.SQL" is not a table
// script), the table being the name without that ending; a table with files of both forms is
// listed once. Sub-folders and special files (pipes, sockets, broken links) are passed
// over. The entries are taken in the byte order of their names, the order in which the server
// lists a database's tables, so the positional table marks that the two windows share line up
// with the backup window's list.
#pragma once

#include <QString>
#include <QStringList>

namespace dumpvakt {

// The table names of the scripts in `folder` (empty when the folder does not exist).
QStringList RestoreScriptTables(const QString& folder);

// The suite's tables, shown in the restore list until a folder has been read.
const QStringList& SuiteTableNames();

}  // namespace dumpvakt
