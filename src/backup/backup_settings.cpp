#include "backup/backup_settings.h"

#include "environment/settings.h"

namespace dumpvakt {

namespace {

const QString kStartFolder = QStringLiteral("SQLBackupStartFolder");
const QString kAutoCreateFolders = QStringLiteral("SQL_AutoCreateFolders");
const QString kNoBlobs = QStringLiteral("SQL_NoBlobs");
const QString kContinueWithBlobs = QStringLiteral("SQL_ContinueWithBlobs");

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

QString FolderWithSeparator(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
    return folder + u'/';
}

}  // namespace dumpvakt
