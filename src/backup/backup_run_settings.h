// The settings one table backup run of the backup window or "auto" reads, in one typed place,
// read once when the run starts:
//
//   "SQL_CompressFiles"    off: each file is the table's ".sql"; on: its ".sql.zst"
//   "SQL_BackupTriggers"   on unless it says no: each table's triggers go with it
//   "SQL_BackupRoutines"   on unless it says no ("0"): the routines and events go to "@routines.sql"
//   "SQL_Jobs"             connections the unattended run reads over, 1 to 16 (anything else: 1)
//   "SQL_KeepGenerations"  see backup_settings.h
//   "SQL_AutoAllDatabases" the unattended run of an administrator backs up every database
//   "SQL_ShrinkWarnPercent" 0 to 100, 50: a table's file smaller than this percentage of its file
//                          in the earlier good run is warned about (integrity/shrink_check.h);
//                          0: no check. A text that cannot be used gives 50 and a setting problem.
//
// The switches are read by the rules below (environment/switch_setting.h), the numbers by those
// of backup_settings.h; the settings window shows each key by the same rule.
#pragma once

#include "environment/switch_setting.h"
#include "integrity/shrink_check.h"
#include "integrity/table_file.h"

namespace dumpvakt {

inline const SwitchSettingRule kCompressFilesRule{QStringLiteral("SQL_CompressFiles"), false};
inline const SwitchSettingRule kBackupTriggersRule{QStringLiteral("SQL_BackupTriggers"), true};
inline const SwitchSettingRule kBackupRoutinesRule{QStringLiteral("SQL_BackupRoutines"), true};
inline const SwitchSettingRule kAutoAllDatabasesRule{QStringLiteral("SQL_AutoAllDatabases"), false};

// The most connections "SQL_Jobs" may ask for.
int MaxBackupJobs();

struct BackupRunSettings {
    TableFileForm form = TableFileForm::Plain;
    bool triggers = true;
    bool routines = true;
    int jobs = 1;
    int keepGenerations = 0;
    bool allDatabases = false;
    int shrinkWarnPercent = kDefaultShrinkWarnPercent;
};

BackupRunSettings ReadBackupRunSettings();

}  // namespace dumpvakt
