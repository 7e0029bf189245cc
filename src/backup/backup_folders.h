// The backup folder layout that the backup and the restore window share. For database D under
// the start folder S (a folder text ending in "/"), the database folder is S followed directly by
// D, the table scripts are in its "Backup_SQL/" and the documents in its "Backup_BLOB/"; the
// script of table T is the script folder + T + ".sql", as a full path. Folder texts end in "/"
// and are joined by plain concatenation, so the layout is exactly what the administrators see in
// the windows' folder fields.
#pragma once

#include <QString>

namespace dumpvakt {

// S + D (no separator added: S ends in "/" when it is a folder text).
QString DatabaseFolder(const QString& startFolder, const QString& database);
// F + "/Backup_SQL/" and F + "/Backup_BLOB/" for the database folder F.
QString BackupSqlFolder(const QString& databaseFolder);
QString BackupBlobFolder(const QString& databaseFolder);
// The full path of folder + table + ".sql" (a relative folder text is taken from the working
// folder).
QString TableScriptFile(const QString& scriptFolder, const QString& table);

// The same with ".sql.zst", the table's script compressed with zstd.
QString CompressedTableScriptFile(const QString& scriptFolder, const QString& table);
// The script a restore runs for `table`: the table's ".sql" or ".sql.zst" file, whichever is
// there; when both are, the one the folder's manifest lists, and without that the one written
// last (run/table_file_forms.h); the ".sql" path when neither is.
QString RestoreScriptFile(const QString& scriptFolder, const QString& table);

// True when `folder` names an existing folder (an empty text never does).
bool FolderExists(const QString& folder);

// Creates, each only when missing and in this order, the database folder F, its script folder and
// its document folder with mkdirsafe (each logged), and adds up the returned error numbers. When
// the sum is above 0 the person is told "Finn ikkje mappa " + F + " eller undermapper. ..."
// through the reporting interface. Returns the sum (0: all three exist now).
int CreateBackupFolders(const QString& databaseFolder);

}  // namespace dumpvakt
