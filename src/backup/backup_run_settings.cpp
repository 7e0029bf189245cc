#include "backup/backup_run_settings.h"

#include "backup/backup_settings.h"
#include "dump/parallel/parallel_table_backup.h"
#include "environment/number_setting.h"
#include "environment/settings.h"

namespace dumpvakt {

namespace {
const QString kCompressFilesKey = QStringLiteral("SQL_CompressFiles");
const QString kBackupTriggersKey = QStringLiteral("SQL_BackupTriggers");
const QString kBackupRoutinesKey = QStringLiteral("SQL_BackupRoutines");
const QString kAllDatabasesKey = QStringLiteral("SQL_AutoAllDatabases");
const QString kShrinkWarnPercentKey = QStringLiteral("SQL_ShrinkWarnPercent");
}  // namespace

BackupRunSettings ReadBackupRunSettings() {
    BackupRunSettings settings;
    settings.form = ReadSettingBool(kCompressFilesKey) ? TableFileForm::Zstd : TableFileForm::Plain;
    settings.triggers = ReadSettingText(kBackupTriggersKey).isEmpty() || ReadSettingBool(kBackupTriggersKey);
    settings.routines = ReadSettingText(kBackupRoutinesKey).isEmpty() || ReadSettingBool(kBackupRoutinesKey);
    settings.jobs = ReadJobs(ParallelTableBackup::kMaxJobs);
    settings.keepGenerations = ReadKeepGenerations();
    settings.allDatabases = ReadSettingBool(kAllDatabasesKey);
    // A number nobody can read keeps the check at its default rather than turning it off.
    settings.shrinkWarnPercent = ReadNumberSetting({.key = kShrinkWarnPercentKey,
                                                    .minimum = 0,
                                                    .maximum = 100,
                                                    .missingValue = kDefaultShrinkWarnPercent,
                                                    .unusableValue = kDefaultShrinkWarnPercent});
    return settings;
}

}  // namespace dumpvakt
