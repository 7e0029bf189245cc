// The backup settings as the settings window stores them and the backup window reads them.
#include "backup/backup_run_settings.h"
#include "backup/backup_settings.h"
#include "environment/number_setting.h"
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

// The numbers this program added: a missing value is the default without a word; a text that
// is not a usable number gives the safe value and one problem line, never a guess.
TEST(BackupSettingsTest, AnUnusableNumberGivesTheSafeValueAndSaysSo) {
    testing::TempDir temp;
    ResetProgramState();
    ResetSettings();
    OpenSettingsFile(QString::fromStdString((temp.path() / "user.ini").string()));
    TakeSettingProblems();
    const QString all = QStringLiteral("alle (ingen generasjon blir fjerna)");
    struct Case {
        const char* text;  // nullptr: the key is missing
        int keep;
        int jobs;
        bool told;
    } cases[] = {
        {nullptr, 7, 1, false},
        {"", 7, 1, false},
        {" 3 ", 3, 3, false},
        {"0", 0, 1, true},  // no history is a choice; no connection is not
        {"16", 16, 16, false},
        {"17", 17, 1, true},
        {"9999999999", kKeepAllGenerations, 1, true},
        {"30 dagar", kKeepAllGenerations, 1, true},
        {"-2", kKeepAllGenerations, 1, true},
        {"0x10", kKeepAllGenerations, 1, true},
        {"1e3", kKeepAllGenerations, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(missing)");
        if (c.text) {  // the missing case comes first, before anything is written
            WriteSettingText("SQL_KeepGenerations", c.text);
            WriteSettingText("SQL_Jobs", c.text);
        }
        EXPECT_EQ(ReadKeepGenerations(), c.keep);
        EXPECT_EQ(ReadJobs(16), c.jobs);
        QStringList lines = TakeSettingProblemLines();
        if (c.keep == kKeepAllGenerations) {
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.takeFirst(), QStringLiteral("FEIL: innstillinga SQL_KeepGenerations=«") +
                                             QString::fromUtf8(c.text).trimmed() +
                                             QStringLiteral("» er ikkje eit tal som kan brukast; brukar ") + all);
        }
        if (c.told) {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_EQ(lines[0], QStringLiteral("FEIL: innstillinga SQL_Jobs=«") + QString::fromUtf8(c.text).trimmed() +
                                    QStringLiteral("» er ikkje eit tal som kan brukast; brukar 1"));
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
        }
    }
    // Read again before the run takes them, a problem is pending once.
    WriteSettingText("SQL_Jobs", "fire");
    ReadJobs(16);
    ReadJobs(16);
    EXPECT_EQ(TakeSettingProblems().size(), 1);
    ResetSettings();
}

// The limit of the shrink warning: 0 turns the check off on purpose; any other text that is no
// percentage keeps the check at its default and says so.
TEST(BackupSettingsTest, TheShrinkWarnPercentIsAPercentageOrItsDefault) {
    testing::TempDir temp;
    ResetProgramState();
    ResetSettings();
    OpenSettingsFile(QString::fromStdString((temp.path() / "user.ini").string()));
    TakeSettingProblems();
    struct Case {
        const char* text;  // nullptr: the key is missing
        int percent;
        bool told;
    } cases[] = {
        {nullptr, 50, false}, {"", 50, false},    {"0", 0, false},         {"100", 100, false},
        {" 30 ", 30, false},  {"101", 50, true}, {"-1", 50, true}, {"halvparten", 50, true},
    };
    for (const Case& c : cases) {
        if (c.text) WriteSettingText("SQL_ShrinkWarnPercent", c.text);
        EXPECT_EQ(ReadBackupRunSettings().shrinkWarnPercent, c.percent) << (c.text ? c.text : "missing");
        const QStringList lines = TakeSettingProblemLines();
        if (c.told) {
            ASSERT_EQ(lines.size(), 1) << c.text;
            EXPECT_EQ(lines[0], QStringLiteral("FEIL: innstillinga SQL_ShrinkWarnPercent=«") +
                                    QString::fromUtf8(c.text).trimmed() +
                                    QStringLiteral("» er ikkje eit tal som kan brukast; brukar 50"));
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
        }
    }
    ResetSettings();
}

}  // namespace
}  // namespace dumpvakt
