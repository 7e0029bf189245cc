/*
 * Drives the program's start and end through the fixture's setup and cleanup steps in a fresh
 * environment, then checks what they leave behind. The checks cover desktop geometry and colours,
 * the parsed arguments, the program log's lines in memory and on disk, and the settings file.
 * Setup runs basic, log, environment; the end runs settings, log, basic, and the log file holds
 * its closing trace only after End. Each test writes the settings and log files it needs before
 * Run.
 */
#include "environment/desktop_colours.h"
#include "environment/desktop_geometry.h"
#include "environment/folders.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/settings.h"
#include "environment/startup.h"
#include "environment_fixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace dumpvakt {
namespace {

class Startup : public FreshEnvironment {
protected:
    QString LogFile() const { return Folder("appdata/Vindhaug/log/dumpvakt.log"); }
    // The log is set up before the environment step, and the lines that step writes (START,
    // INIFIL, BRUKER, LOGIN) are found in it.
    void Run(const QStringList& arguments) {
        BasicSetup();
        LogSetup();
        EnvironmentSetup(arguments);
    }
    // Undoes the setup steps in reverse; afterwards the file holds the closing trace and the
    // in-memory log is empty.
    void End() {
        SettingsCleanup();
        LogCleanup();
        BasicCleanup();
    }
};

TEST_F(Startup, ARunLogsItsStartAndEndsTheLogWithTheDatedTrace) {
    // The login name comes from USERNAME while BRUKER takes the --user argument, so the two values
    // are kept different to tell them apart.
    testing::ScopedEnv user("USERNAME", "kari");
    Write(EtcFolder() + "vindhaug.ini", "[STANDARD]\r\nLogToFile=1\r\nVerboseLogging=1\r\n");
    // A line from an earlier run must stay first, both in memory and in the file.
    Write(LogFile(), "01.01.2024 10:00:00 from an earlier run\r\n");
    // The second screen lies left of the first, so the expected record's third field is -1280.
    SetDesktopGeometry(DesktopGeometry{{QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)}, QRect(0, 0, 1920, 1040)});
    // Set before the run so the check below shows startup replacing the colours with scheme B.
    DesktopColours().TopPanel = RgbColour{1, 2, 3};

    Run({"--caption", "Lesar", "--user", "ola"});
    EXPECT_EQ(DesktopBounds(), (DesktopBoundsRecord{1920, 1080, -1280, 0}));
    EXPECT_EQ(DesktopColours(), DesktopColourSchemeB());
    EXPECT_EQ(CaptionArgument(), QStringLiteral("Lesar"));
    EXPECT_EQ(ProgramArguments(), (QStringList{"--caption", "Lesar", "--user", "ola"}));
    EXPECT_EQ(TimeSeparator(), QChar(u':'));

    const QStringList lines = TheProgramLog().LogLines();
    // The earlier run's line, then START, INIFIL, BRUKER and LOGIN.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("01.01.2024 10:00:00 from an earlier run"));
    // mid(19) drops the timestamp: "dd.mm.yyyy hh:mm:ss" is 10 + 1 + 8 = 19 characters.
    EXPECT_EQ(lines[1].mid(19), " START: " + Folder("bin/dumpvakt"));
    EXPECT_EQ(lines[2].mid(19), " INIFIL: " + EtcFolder() + "vindhaug.ini");
    EXPECT_EQ(lines[3].mid(19), QStringLiteral(" BRUKER: ola"));
    EXPECT_TRUE(lines[4].mid(19).startsWith(QStringLiteral(" LOGIN: kari  node: ")));

    WriteLog("qConnect: Klargjer tilkopling til SQL-tenar");
    End();
    const QStringList file = ReadText(LogFile()).split(QStringLiteral("\r\n"));
    // The file ends with CRLF, so the split yields a trailing empty part: 5 startup lines, the
    // WriteLog line, the trace at index 6 and that empty part make 8.
    ASSERT_EQ(file.size(), 8);
    EXPECT_EQ(file[0], lines[0]);
    const QRegularExpression trace(QStringLiteral(
        "^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d LOGSTRING:  kq_basic_START: \\S+ \\S+ kq_basic_STOP: \\S+ \\S+ "
        "kq_reg_Start: \\S+ \\S+ kq_reg_Stop: \\S+ \\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(trace.match(file[6]).hasMatch()) << file[6].toStdString();
    EXPECT_TRUE(TheProgramLog().LogLines().isEmpty());
    // After End the settings file holds TemperaryAutoLogon as 0, though the ini written above
    // never set it.
    EXPECT_EQ(SettingsFile(EtcFolder() + "vindhaug.ini").Document().Value("STANDARD", "TemperaryAutoLogon"),
              QStringLiteral("0"));
}

TEST_F(Startup, DebugWithoutTheLogToFileSettingIsVerboseButWritesNoLog) {
    // No settings file is written first, so LogToFile stays off while --debug turns verbose
    // logging on.
    Run({"--debug"});
    EXPECT_TRUE(VerboseLogging());
    EXPECT_FALSE(LogToFile());
    EXPECT_TRUE(TheProgramLog().LogLines().isEmpty());
    End();
    EXPECT_FALSE(QFileInfo::exists(LogFile()));
    EXPECT_TRUE(QFileInfo(EtcFolder() + "vindhaug.ini").isFile());  // the first run's settings are kept
}

TEST_F(Startup, ClearingAtStartEmptiesTheLogEvenWithLoggingOff) {
    // Logging stays off here, yet clearing still happens and leaves exactly one timestamped notice
    // line.
    Write(EtcFolder() + "vindhaug.ini", "[STANDARD]\r\nClearLogFileOnStartup=1\r\n");
    Write(LogFile(), "old 1\r\nold 2\r\n");
    Run({});
    End();
    const QString text = ReadText(LogFile());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d LOGGFIL TØMT "
                                                  "\\(TextFile\\.ClearLog\\)\\.\\r\\n$"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
}

TEST_F(Startup, InstallCreatesTheFolderTreeOnceLogAndSettingsExist) {
    Write(EtcFolder() + "vindhaug.ini", "[STANDARD]\r\nLogToFile=1\r\n");
    Run({"-install"});
    EXPECT_TRUE(VerboseLogging());
    // Each kind must exist as a folder under the data folder, and the log must show more than 20
    // folder creations.
    for (const QString& kind : FolderTreeKinds()) EXPECT_TRUE(QFileInfo(DataFolder() + kind).isDir()) << kind.toStdString();
    EXPECT_TRUE(TheProgramLog().LogLines().filter(QStringLiteral(" Oppretter mappen ")).size() > 20);
    End();
    const SettingsFile saved(EtcFolder() + "vindhaug.ini");
    EXPECT_EQ(saved.Document().Value("FOLDERS", "maler/ff2_folder"), DataFolder() + "maler/ff2/");
}

}  // namespace
}  // namespace dumpvakt
