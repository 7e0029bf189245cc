// The backup settings: the start folder under which every database gets its backup folders (and
// the run log files), and the three switches that steer the backup window. They live in
// "STANDARD" of the current settings file:
//
//   "SQLBackupStartFolder"   text, empty; a stored folder that is not empty ends in "/"
//   "SQL_AutoCreateFolders"  create missing backup folders when the database is switched
//   "SQL_NoBlobs"            leave tables whose name contains "_blob" unticked after a switch
//   "SQL_ContinueWithBlobs"  start the document export after a table backup
//   "SQL_KeepGenerations"    number, 7: how many generations of each run's files the history
//                            beside the script folder keeps (integrity/backup_history.h); 0: none
#pragma once

#include <QString>

namespace dumpvakt {

struct BackupSettings {
    QString StartFolder;
    bool AutoCreateFolders = false;
    bool NoBlobs = false;
    bool ContinueWithBlobs = false;
};

BackupSettings ReadBackupSettings();
// Writes all four; the start folder gets its closing separator (FolderWithSeparator).
void WriteBackupSettings(const BackupSettings& settings);

// "SQL_KeepGenerations" of the current section: 7 when it is missing or not a number, 0 for a
// negative number.
int ReadKeepGenerations();

// A typed folder as stored: empty stays empty, any other text ends in "/".
QString FolderWithSeparator(const QString& folder);

}  // namespace dumpvakt
