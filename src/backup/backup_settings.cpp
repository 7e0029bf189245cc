/*
 * Reads and writes the backup settings of the standard settings section and builds the rules by
 * which the three numeric settings are read. The four plain settings are read with
 * ReadBackupSettings and written with WriteBackupSettings. Each numeric reading passes its rule to
 * ReadNumberSetting, so the settings window and the run use the same bounds and fallback values.
 */
#include "backup/backup_settings.h"

#include "environment/number_setting.h"
#include "environment/settings.h"
#include "integrity/shrink_check.h"

namespace dumpvakt {

namespace {

const QString kStartFolder = QStringLiteral("SQLBackupStartFolder");
const QString kAutoCreateFolders = QStringLiteral("SQL_AutoCreateFolders");
const QString kNoBlobs = QStringLiteral("SQL_NoBlobs");
const QString kContinueWithBlobs = QStringLiteral("SQL_ContinueWithBlobs");
const QString kKeepGenerations = QStringLiteral("SQL_KeepGenerations");
const QString kJobs = QStringLiteral("SQL_Jobs");
const QString kShrinkWarnPercent = QStringLiteral("SQL_ShrinkWarnPercent");
// Used only when the setting is missing; a text that cannot be used keeps every generation
// instead.
constexpr int kDefaultKeepGenerations = 7;

}  // namespace

BackupSettings ReadBackupSettings() {
    UseStandardSection();
    BackupSettings settings;
    settings.StartFolder = ReadSettingText(kStartFolder);
    settings.AutoCreateFolders = ReadSettingBool(kAutoCreateFolders);
    settings.NoBlobs = ReadSettingBool(kNoBlobs);
    settings.ContinueWithBlobs = ReadSettingBool(kContinueWithBlobs);
    return settings;
}

void WriteBackupSettings(const BackupSettings& settings) {
    UseStandardSection();
    WriteSettingBool(kAutoCreateFolders, settings.AutoCreateFolders);
    WriteSettingBool(kNoBlobs, settings.NoBlobs);
    WriteSettingBool(kContinueWithBlobs, settings.ContinueWithBlobs);
    // The stored start folder always ends in "/", so "C:/bak" is written as "C:/bak/".
    // ReadBackupSettings returns the text as stored.
    WriteSettingText(kStartFolder, FolderWithSeparator(settings.StartFolder));
}

NumberSettingRule KeepGenerationsRule() {
    // A number nobody can read was meant as something; removing history on a guess is the one
    // thing it must not do.
    return {.key = kKeepGenerations,
            .minimum = 0,
            .missingValue = kDefaultKeepGenerations,
            .unusableValue = kKeepAllGenerations,
            .unusableText = QStringLiteral("alle (ingen generasjon blir fjerna)")};
}

// The upper bound comes from the caller. A missing or unusable text gives 1, so the run reads over
// one connection.
NumberSettingRule JobsRule(int maximum) {
    return {.key = kJobs, .minimum = 1, .maximum = maximum, .missingValue = 1, .unusableValue = 1};
}

NumberSettingRule ShrinkWarnPercentRule() {
    return {.key = kShrinkWarnPercent,
            .minimum = 0,
            .maximum = 100,
            .missingValue = kDefaultShrinkWarnPercent,
            .unusableValue = kDefaultShrinkWarnPercent};
}

int ReadKeepGenerations() { return ReadNumberSetting(KeepGenerationsRule()); }
int ReadJobs(int maximum) { return ReadNumberSetting(JobsRule(maximum)); }
int ReadShrinkWarnPercent() { return ReadNumberSetting(ShrinkWarnPercentRule()); }

// Examples: "" stays "", "x/" stays "x/", and "x" becomes "x/". An empty setting therefore never
// turns into "/".
QString FolderWithSeparator(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
    return folder + u'/';
}

}  // namespace dumpvakt
