#include "backup/backup_settings.h"

#include "environment/settings.h"

namespace dumpvakt {

namespace {

const QString kStartFolder = QStringLiteral("SQLBackupStartFolder");
const QString kAutoCreateFolders = QStringLiteral("SQL_AutoCreateFolders");
const QString kNoBlobs = QStringLiteral("SQL_NoBlobs");
const QString kContinueWithBlobs = QStringLiteral("SQL_ContinueWithBlobs");
const QString kKeepGenerations = QStringLiteral("SQL_KeepGenerations");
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
    bool number = false;
    const int keep = ReadSettingText(kKeepGenerations).trimmed().toInt(&number);
    if (!number) return kDefaultKeepGenerations;
    return keep < 0 ? 0 : keep;
}

QString FolderWithSeparator(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
    return folder + u'/';
}

}  // namespace dumpvakt
