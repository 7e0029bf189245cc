// The backup settings window: what it shows from the settings and what it stores when it
// closes, whichever way. DUMPVAKT_SCREENSHOT_DIR, when set, receives a picture of the window.
#include "backup/forms/backup_config_form.h"

#include "environment/program_state.h"
#include "environment/settings.h"
#include "temp_dir.h"
#include "ui/image_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace dumpvakt {
namespace {

class BackupConfigFormTest : public ::testing::Test {
protected:
    BackupConfigFormTest() {
        ResetProgramState();
        ResetSettings();
        OpenSettingsFile(QString::fromStdString((temp_.path() / "user.ini").string()));
    }
    ~BackupConfigFormTest() override { ResetSettings(); }

    // Opens the window, lets `steps` work on it once it is shown, and returns when it is closed.
    static void Open(std::function<void(TSQLBackupConfigForm&)> steps) {
        QTimer::singleShot(0, [steps] {
            auto* form = qobject_cast<TSQLBackupConfigForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            steps(*form);
        });
        ShowBackupConfig();
    }

    testing::TempDir temp_;
};

TEST_F(BackupConfigFormTest, ShowsTheSettingsAndStoresTheFolderWithItsSeparator) {
    WriteSettingBool("SQL_NoBlobs", true);
    Open([](TSQLBackupConfigForm& form) {
        EXPECT_EQ(form.HeaderLabel->text(), "Oppsett av SQL Sikkerhetskopiering");
        EXPECT_EQ(form.StartFolderLabel->text(), "Startmappe til sikkerheitskopiar:");
        EXPECT_TRUE(form.StartFolder->text().isEmpty());
        EXPECT_FALSE(form.AutoCreateFolders->isChecked());
        EXPECT_TRUE(form.NoBlobs->isChecked());
        EXPECT_FALSE(form.bContinue->isChecked());
        form.StartFolder->setText("/srv/backup");
        form.AutoCreateFolders->setChecked(true);
        form.bContinue->setChecked(true);
        const QString folder = qEnvironmentVariable("DUMPVAKT_SCREENSHOT_DIR");
        if (!folder.isEmpty()) form.grab().save(folder + "/backup_config.png");
        form.CloseImage->clicked();  // the only way out: there is no cancel
    });
    EXPECT_EQ(ReadSettingText("SQLBackupStartFolder"), "/srv/backup/");
    EXPECT_TRUE(ReadSettingBool("SQL_AutoCreateFolders"));
    EXPECT_TRUE(ReadSettingBool("SQL_NoBlobs"));
    EXPECT_TRUE(ReadSettingBool("SQL_ContinueWithBlobs"));

    // Closing again without changes writes the same values back; an emptied folder stays empty.
    Open([](TSQLBackupConfigForm& form) {
        EXPECT_EQ(form.StartFolder->text(), "/srv/backup/");
        form.close();
    });
    EXPECT_EQ(ReadSettingText("SQLBackupStartFolder"), "/srv/backup/");
    EXPECT_TRUE(ReadSettingBool("SQL_ContinueWithBlobs"));
    Open([](TSQLBackupConfigForm& form) {
        form.StartFolder->clear();
        form.close();
    });
    EXPECT_EQ(CurrentSettings().RawValue("SQLBackupStartFolder").value_or("<missing>"), "");
}

}  // namespace
}  // namespace dumpvakt
