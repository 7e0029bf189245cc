/*
 * Gathers every setting a table backup run needs into one BackupRunSettings in a single pass,
 * reading switches through their rules and numbers through the backup_settings readers.
 */
#include "backup/backup_run_settings.h"

#include "backup/backup_settings.h"
#include "dump/parallel/parallel_table_backup.h"

namespace dumpvakt {

// The parallel backup's own limit, passed to ReadJobs as the upper bound for "SQL_Jobs".
int MaxBackupJobs() { return ParallelTableBackup::kMaxJobs; }

BackupRunSettings ReadBackupRunSettings() {
    BackupRunSettings settings;
    settings.form = ReadSwitchSetting(kCompressFilesRule) ? TableFileForm::Zstd : TableFileForm::Plain;
    settings.triggers = ReadSwitchSetting(kBackupTriggersRule);
    settings.routines = ReadSwitchSetting(kBackupRoutinesRule);
    settings.jobs = ReadJobs(MaxBackupJobs());
    settings.keepGenerations = ReadKeepGenerations();
    settings.allDatabases = ReadSwitchSetting(kAutoAllDatabasesRule);
    settings.shrinkWarnPercent = ReadShrinkWarnPercent();
    return settings;
}

}  // namespace dumpvakt
