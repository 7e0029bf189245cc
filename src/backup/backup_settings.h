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
//   "SQL_Jobs"               number 1 to 16, 1: connections the unattended run reads over
//   "SQL_ShrinkWarnPercent"  number 0 to 100, 50: a table file smaller than this share of its
//                            size in the last good generation is warned about; 0: no check
//
// The numbers are read as environment/number_setting.h reads them: a text that cannot be used
// gives the safe value (keep every generation; one connection; the default share) and a
// pending setting problem. The rules are the ones the settings window shows them by.
#pragma once

#include "environment/number_setting.h"

#include <QString>

#include <limits>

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

// What "SQL_KeepGenerations" asks for when its text cannot be used: every generation is kept,
// none removed.
inline constexpr int kKeepAllGenerations = std::numeric_limits<int>::max();
// "SQL_KeepGenerations" of the current section: 7 when it is missing or empty; 0 (no history)
// or more as written; kKeepAllGenerations for a text that is not such a number (too large for
// the program, negative, "30 dagar").
int ReadKeepGenerations();
// "SQL_Jobs" of the current section: 1 when missing; 1 to `maximum` as written; 1 for any other
// text.
int ReadJobs(int maximum);
// "SQL_ShrinkWarnPercent" of the current section: 50 when missing; 0 to 100 as written; 50 for
// any other text.
int ReadShrinkWarnPercent();

// The rules behind the three readings above.
NumberSettingRule KeepGenerationsRule();
NumberSettingRule JobsRule(int maximum);
NumberSettingRule ShrinkWarnPercentRule();

// A typed folder as stored: empty stays empty, any other text ends in "/".
QString FolderWithSeparator(const QString& folder);

}  // namespace dumpvakt
