/*
 * Tests the program-wide settings: locating the start file, stamping and filling a new one,
 * switching to a per-user file, repairing a saved window frame and saving on exit. Most tests use
 * FreshEnvironment, which supplies the Folder and EtcFolder paths. LocateSettingsFile runs first;
 * after that, CurrentSettings, SettingsPath and the free read and write functions act on the
 * located file. Failed saves are followed through SettingsSaveFailed, FirstSettingsSaveFailure,
 * the program log, standard error and a RecordingReporter that keeps what a person at the screen
 * would be shown.
 */
#include "environment/atomic_file.h"
#include "environment/desktop_colours.h"
#include "environment/program_log.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "environment_fixture.h"
#include "recording_reporter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace dumpvakt {
namespace {

using SettingsStartAndExit = FreshEnvironment;

QString Stored(const QString& path, const QString& section, const QString& key) {
    // Reads one value from the file on disk, not from the settings in memory, giving <missing> for
    // an absent key, so a test sees what was saved.
    return SettingsFile(path).Document().Value(section, key).value_or(QStringLiteral("<missing>"));
}

TEST_F(SettingsStartAndExit, FirstStartCreatesTheFolderStampsDefaultsAndALauncher) {
    testing::ScopedEnv user("USERNAME", "kari");
    // A Desktop folder in the profile gives the first start a place for the launcher.
    QDir().mkpath(Folder("profile/Desktop"));
    LocateSettingsFile();

    EXPECT_TRUE(NewSettingsFile());
    EXPECT_EQ(SettingsFolder(), EtcFolder());
    EXPECT_EQ(SettingsPath(), EtcFolder() + "vindhaug.ini");
    EXPECT_TRUE(QFileInfo(EtcFolder()).isDir());
    // Locating builds the document in memory only; the file appears at the first save.
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));  // nothing written to disk yet

    const IniDocument& doc = CurrentSettings().Document();
    // INI_SELF must hold these seven keys twice, first with CREATED_ then with MODIFIED_, in that
    // order.
    const QStringList stampKeys = {"TIME", "NAME", "PROGRAM", "USER", "INIVERSION", "BUILD", "LOGIN"};
    QStringList expectedStamp;
    for (const char* prefix : {"CREATED_", "MODIFIED_"})
        for (const QString& key : stampKeys) expectedStamp << prefix + key;
    EXPECT_EQ(doc.Keys("INI_SELF"), expectedStamp);
    EXPECT_EQ(doc.Value("INI_SELF", "CREATED_NAME"), SettingsPath());
    EXPECT_EQ(doc.Value("INI_SELF", "MODIFIED_PROGRAM"), Folder("bin/dumpvakt"));
    EXPECT_EQ(doc.Value("INI_SELF", "CREATED_USER"), QStringLiteral("kari"));
    EXPECT_EQ(doc.Value("INI_SELF", "CREATED_INIVERSION"), QStringLiteral("11.46/64"));
    EXPECT_EQ(doc.Value("INI_SELF", "CREATED_BUILD"), QStringLiteral("3069"));
    EXPECT_TRUE(doc.Value("INI_SELF", "CREATED_LOGIN")->startsWith(QStringLiteral("LOGIN: kari  node: ")));

    // Frame repaired to the work area, then the defaults, colours in their written order.
    const QStringList standard = doc.Keys("STANDARD");
    // Only the first eleven keys are pinned by position; the other defaults follow, ending with
    // DocumentShowOnlyNew2.
    EXPECT_EQ(standard.mid(0, 11),
              (QStringList{"WinFrameLeft", "WinFrameHeight", "WinFrameTop", "WinFrameWidth", "DesktopColor_Message",
                           "DesktopColor_Dialog", "DesktopColor_TopPanel", "DesktopColor_Smallpanel",
                           "DesktopColor_Frame", "DesktopColor_MenuPanel", "DesktopColor_FormBackGround"}));
    EXPECT_EQ(standard.last(), QStringLiteral("DocumentShowOnlyNew2"));
    // A sample of the written defaults, checked by key rather than by position.
    const std::pair<const char*, const char*> values[] = {
        {"WinFrameHeight", "1040"},        {"WinFrameWidth", "1920"},        {"DesktopColor_TopPanel", "8421376"},
        {"DesktopColor_MenuPanel", "5197568"}, {"DesktopColor_Message", "55295"}, {"DesktopColor_Frame", "2105344"},
        {"DesktopColor_DetailPanel", "10460928"}, {"SQL_SlowLine", "1"},      {"Skriver_ToppMarg", "10"},
        {"Skriver_BrevSidenummer", "1"},   {"FakturaDager", "10 dager"},      {"Arbeid_ArbeidstidStart", "08:00"},
        {"Arbeid_PauseTid2", "16:00"},     {"Arbeid_PauseLengd2", "30"},      {"DocumentShowOnlyNew", "0"}};
    for (const auto& [key, value] : values) EXPECT_EQ(doc.Value("STANDARD", key), QString(value)) << key;
    EXPECT_EQ(doc.Value("FOLDERS", "etc_folder"), EtcFolder());

    const QString launcher = Folder("profile/Desktop/dumpvakt.desktop");
    ASSERT_TRUE(QFileInfo(launcher).isFile());
    // The launcher runs the program by its full path in quotes, so a path with spaces still works.
    EXPECT_TRUE(ReadText(launcher).contains(QStringLiteral("Exec=\"") + Folder("bin/dumpvakt") + u'"'));

    // The per-user file opened at logon in the same run gets the defaults too; the start file
    // is saved by the switch.
    SwitchSettingsFile("kari@firma.no.ini");
    EXPECT_EQ(SettingsPath(), EtcFolder() + "kari@firma.no.ini");
    EXPECT_EQ(ReadSettingText("FakturaDager"), QStringLiteral("10 dager"));
    EXPECT_EQ(Stored(EtcFolder() + "vindhaug.ini", "STANDARD", "FakturaDager"), QStringLiteral("10 dager"));
}

TEST_F(SettingsStartAndExit, AnExistingFileKeepsItsCreatorAndGetsNoDefaults) {
    Write(EtcFolder() + "vindhaug.ini",
          "[INI_SELF]\r\nCREATED_TIME=01.01.2020 10:00:00\r\nCREATED_USER=ola\r\nMODIFIED_TIME=01.01.2020 10:00:00\r\n"
          "[STANDARD]\r\nWinFrameLeft=1120\r\nWinFrameTop=480\r\nWinFrameWidth=800\r\nWinFrameHeight=600\r\n");
    LocateSettingsFile();
    // An existing file is not new: its CREATED_ stamp stays, MODIFIED_TIME is refreshed, and
    // neither defaults nor a launcher folder are added.
    EXPECT_FALSE(NewSettingsFile());
    const IniDocument& doc = CurrentSettings().Document();
    EXPECT_EQ(doc.Value("INI_SELF", "CREATED_USER"), QStringLiteral("ola"));
    EXPECT_EQ(doc.Value("INI_SELF", "CREATED_TIME"), QStringLiteral("01.01.2020 10:00:00"));
    EXPECT_NE(doc.Value("INI_SELF", "MODIFIED_TIME"), QStringLiteral("01.01.2020 10:00:00"));
    EXPECT_EQ(doc.Value("STANDARD", "WinFrameLeft"), QStringLiteral("1120"));
    EXPECT_EQ(doc.Value("STANDARD", "FakturaDager"), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(Folder("profile/Skrivebord")));
}

TEST_F(SettingsStartAndExit, WorkingFolderStartFileWinsAndNamesAreFoundWhateverTheirCase) {
    Write(EtcFolder() + "vindhaug.ini", "[STANDARD]\r\nWhere=appdata\r\n");
    Write(Folder("work/vindhaug.ini"), "[STANDARD]\r\nWhere=work\r\nUseLogonIniFile=1\r\nLogonIniFile=Kari.ini\r\n");
    Write(Folder("work/KARI.INI"), "[STANDARD]\r\nWhere=kari\r\n");
    LocateSettingsFile();
    // The start file in the working folder wins over the one in EtcFolder, and its LogonIniFile
    // setting names the file to use, matched on disk whatever the case.
    EXPECT_EQ(SettingsFolder(), Folder("work/"));
    EXPECT_EQ(SettingsPath(), Folder("work/KARI.INI"));
    EXPECT_EQ(ReadSettingText("Where"), QStringLiteral("kari"));
    // The folder entry is set in the settings in memory only; the start file on disk does not
    // receive it.
    EXPECT_EQ(Stored(Folder("work/vindhaug.ini"), "FOLDERS", "etc_folder"), QStringLiteral("<missing>"));
    EXPECT_EQ(CurrentSettings().Document().Value("FOLDERS", "etc_folder"), Folder("work/"));

    // "VINDHAUG.INI" is the start file on a file system that ignores case, and here too.
    SwitchSettingsFile(kLogonSettingsFileName);
    EXPECT_EQ(SettingsPath(), Folder("work/vindhaug.ini"));
    // Switching to the start-file name reuses the existing lower-case file instead of creating a
    // second one.
    EXPECT_FALSE(QFileInfo::exists(Folder("work/VINDHAUG.INI")));

    // A name cannot lead out of the settings folder.
    SwitchSettingsFile("../../escaped.ini");
    // The resulting path stays directly inside the settings folder.
    EXPECT_EQ(QFileInfo(SettingsPath()).absolutePath(), Folder("work"));
}

TEST(SavedFrame, StaysOnlyWhenOnTheDesktopWithRoomForTheSmallestWindow) {
    struct Case {
        int left, top, width, height;
        bool stays;
    };
    // A frame stays only if it lies wholly on the 1920×1080 desktop and is at least 800×600;
    // otherwise the work area 0,0,1600,900 replaces it. For example, left 1121 with width 800 ends
    // at 1921, past the right edge.
    const QRect desktop(0, 0, 1920, 1080);
    const Case cases[] = {
        {0, 0, 800, 600, true},       {1120, 480, 800, 600, true}, {1121, 0, 800, 600, false},
        {0, 481, 800, 600, false},    {0, 0, 799, 600, false},     {0, 0, 800, 599, false},
        {-1, 0, 1000, 700, false},    {0, -1, 1000, 700, false},
    };
    for (const Case& c : cases) {
        SettingsFile file;
        // The repair writes to STANDARD but must leave the caller's section current.
        file.UseSection("Other");
        file.Document().SetValue("STANDARD", "WinFrameLeft", QString::number(c.left));
        file.Document().SetValue("STANDARD", "WinFrameTop", QString::number(c.top));
        file.Document().SetValue("STANDARD", "WinFrameWidth", QString::number(c.width));
        file.Document().SetValue("STANDARD", "WinFrameHeight", QString::number(c.height));
        RepairSavedFrame(file, desktop, QRect(0, 0, 1600, 900));
        EXPECT_EQ(file.CurrentSection(), QStringLiteral("Other"));
        const QString expected = c.stays ? QString("%1,%2,%3,%4").arg(c.left).arg(c.top).arg(c.width).arg(c.height)
                                         : QStringLiteral("0,0,1600,900");
        const IniDocument& d = file.Document();
        EXPECT_EQ(QStringList({*d.Value("STANDARD", "WinFrameLeft"), *d.Value("STANDARD", "WinFrameTop"),
                               *d.Value("STANDARD", "WinFrameWidth"), *d.Value("STANDARD", "WinFrameHeight")})
                      .join(u','),
                  expected)
            << c.left << "," << c.top << "," << c.width << "," << c.height;
    }
    // A monitor to the left moves the desktop's left edge.
    SettingsFile left;
    left.Document().SetValue("STANDARD", "WinFrameLeft", "-1280");
    left.Document().SetValue("STANDARD", "WinFrameWidth", "1000");
    left.Document().SetValue("STANDARD", "WinFrameHeight", "700");
    // Left -1280 is the left edge of a desktop that starts there, so the frame stays.
    RepairSavedFrame(left, QRect(-1280, 0, 3200, 1080), QRect(0, 0, 1920, 1040));
    EXPECT_EQ(left.ReadSettingInt("WinFrameLeft"), -1280);
}

TEST_F(SettingsStartAndExit, ExitRecordsTheLogonSavesAndDiscardsTheCopy) {
    Write(EtcFolder() + "vindhaug.ini", "[STANDARD]\r\nTemperaryAutoLogon=1\r\n");
    LocateSettingsFile();
    // The per-user file name that closing records as LogonIniFile.
    UserSettingsFile() = QStringLiteral("srv_firma_kari.ini");
    UseSection("Email");  // a caller that forgot to return to STANDARD
    WriteSettingText("Mail", "kari@firma.no");
    // Closing turns the temporary auto-logon off, records the logon file, keeps the Email section,
    // writes the modified stamp and saves, then drops the copy in memory so its path is empty.
    CloseSettings();

    const QString path = EtcFolder() + "vindhaug.ini";
    EXPECT_EQ(Stored(path, "STANDARD", "TemperaryAutoLogon"), QStringLiteral("0"));
    EXPECT_EQ(Stored(path, "STANDARD", "LogonIniFile"), QStringLiteral("srv_firma_kari.ini"));
    EXPECT_EQ(Stored(path, "Email", "Mail"), QStringLiteral("kari@firma.no"));
    EXPECT_NE(Stored(path, "INI_SELF", "MODIFIED_TIME"), QStringLiteral("<missing>"));
    EXPECT_TRUE(CurrentSettings().Path().isEmpty());
    SaveSettings();  // the discarded copy can never overwrite the file
    // The save after closing writes nothing and is flagged as a failed save.
    EXPECT_TRUE(SettingsSaveFailed());
    EXPECT_EQ(Stored(path, "Email", "Mail"), QStringLiteral("kari@firma.no"));
}

// A settings file that cannot be saved never stops the program: a switch still makes the next
// file current (so the saved logon is used), every failure is logged and on standard error, and a
// person at the screen is told once.
TEST_F(SettingsStartAndExit, ASwitchWhoseSaveFailsStillOpensTheNextFile) {
    const QString start = EtcFolder() + "vindhaug.ini";
    Write(start, "[STANDARD]\r\nUseLogonIniFile=1\r\nLogonIniFile=kari.ini\r\n");
    Write(EtcFolder() + "kari.ini", "[STANDARD]\r\nautologon=1\r\n");
    // With the start file read-only, every save of it fails.
    ASSERT_EQ(::chmod(QFile::encodeName(start).constData(), 0444), 0);
    RecordingReporter::Record shown;
    ScopedReporter person(std::make_unique<RecordingReporter>(&shown));
    SetLogToFile(true);

    ::testing::internal::CaptureStderr();
    LocateSettingsFile();
    EXPECT_EQ(QFileInfo(SettingsPath()).fileName(), QStringLiteral("kari.ini"));
    EXPECT_TRUE(ReadSettingBool("autologon"));
    SwitchSettingsFile("vindhaug.ini");
    SwitchSettingsFile("kari.ini");
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(SettingsSaveFailed());
    EXPECT_EQ(QFileInfo(SettingsPath()).fileName(), QStringLiteral("kari.ini"));
    const QString line = "FEIL: Kunne ikke lagre innstillingene: " + start + ": Permission denied";
    EXPECT_EQ(FirstSettingsSaveFailure(), line);
    // The person is shown the failure once, with an empty title.
    EXPECT_EQ(shown.messages, QStringList{u'|' + line});
    // Two failed saves of the start file happen in this sequence; each is logged and written to
    // standard error.
    EXPECT_EQ(TheProgramLog().LogLines().filter(line).size(), 2);
    EXPECT_NE(err.find(line.toStdString()), err.rfind(line.toStdString())) << err;
}

TEST_F(SettingsStartAndExit, AFailedSaveAtExitIsReportedAndTheExitGoesOn) {
    const QString path = EtcFolder() + "vindhaug.ini";
    const QByteArray original = "[STANDARD]\r\nLogToFile=1\r\n";
    Write(path, original);
    LocateSettingsFile();
    SetLogToFile(true);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);

    ::testing::internal::CaptureStderr();
    CloseSettings();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(err.find("FEIL: Kunne ikke lagre innstillingene: " + path.toStdString()), std::string::npos) << err;
    // Only one failure line appears, so closing makes no second save after the first fails.
    EXPECT_EQ(err.find("FEIL", err.find("FEIL") + 1), std::string::npos) << "second save not skipped: " << err;
    ASSERT_EQ(TheProgramLog().LogLines().size(), 1);
    EXPECT_TRUE(TheProgramLog().LogLines()[0].contains(QStringLiteral("FEIL: Kunne ikke lagre innstillingene")));
    // The read-only file is left as it was, and the copy in memory is still discarded.
    EXPECT_EQ(testing::TempDir::ReadFile(path.toStdString()), original.toStdString());
    EXPECT_TRUE(CurrentSettings().Path().isEmpty());
}

}  // namespace
}  // namespace dumpvakt
