#include "backup/backup_settings.h"

#include "environment/number_setting.h"
#include "environment/settings.h"

namespace dumpvakt {

namespace {

const QString kStartFolder = QStringLiteral("SQLBackupStartFolder");
const QString kAutoCreateFolders = QStringLiteral("SQL_AutoCreateFolders");
const QString kNoBlobs = QStringLiteral("SQL_NoBlobs");
const QString kContinueWithBlobs = QStringLiteral("SQL_ContinueWithBlobs");
const QString kKeepGenerations = QStringLiteral("SQL_KeepGenerations");
const QString kJobs = QStringLiteral("SQL_Jobs");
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
    WriteSettingText(kStartFolder, FolderWithSeparator(settings.StartFolder));
}

int ReadKeepGenerations() {
    // A number nobody can read was meant as something; removing history on a guess is the one
    // thing it must not do.
    return ReadNumberSetting({.key = kKeepGenerations,
                              .minimum = 0,
                              .missingValue = kDefaultKeepGenerations,
                              .unusableValue = kKeepAllGenerations,
                              .unusableText = QStringLiteral("alle (ingen generasjon blir fjerna)")});
}

int ReadJobs(int maximum) {
    return ReadNumberSetting({.key = kJobs, .minimum = 1, .maximum = maximum, .missingValue = 1, .unusableValue = 1});
}

QString FolderWithSeparator(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
    return folder + u'/';
}

}  // namespace dumpvakt
