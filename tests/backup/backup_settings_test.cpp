// The backup settings as the settings window stores them and the backup window reads them.
#include "backup/backup_settings.h"
#include "environment/program_state.h"
#include "environment/settings.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace dumpvakt {
namespace {

TEST(BackupSettingsTest, StoredFolderEndsInTheSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"/srv/backup", "/srv/backup/"},
        {"/srv/backup/", "/srv/backup/"},
        {"C:\\Backup", "C:\\Backup/"},
        {"/", "/"},
        {"backup", "backup/"},
    };
    for (const auto& [typed, stored] : cases) EXPECT_EQ(FolderWithSeparator(typed), stored) << typed;
}

TEST(BackupSettingsTest, WrittenSettingsReadBackFromTheFile) {
    testing::TempDir temp;
    ResetProgramState();
    ResetSettings();
    const QString path = QString::fromStdString((temp.path() / "user.ini").string());
    OpenSettingsFile(path);
    EXPECT_EQ(ReadBackupSettings().StartFolder, "");
    EXPECT_FALSE(ReadBackupSettings().AutoCreateFolders);

    WriteBackupSettings({.StartFolder = "/srv/backup", .AutoCreateFolders = true, .NoBlobs = false, .ContinueWithBlobs = true});
    SaveSettings();
    ResetSettings();
    OpenSettingsFile(path);
    const BackupSettings read = ReadBackupSettings();
    EXPECT_EQ(read.StartFolder, "/srv/backup/");
    EXPECT_TRUE(read.AutoCreateFolders);
    EXPECT_FALSE(read.NoBlobs);
    EXPECT_TRUE(read.ContinueWithBlobs);
    // The key as older files spell it is the same setting.
    EXPECT_EQ(CurrentSettings().RawValue("SQLbackupStartFolder").value_or(""), "/srv/backup/");
    ResetSettings();
}

}  // namespace
}  // namespace dumpvakt
