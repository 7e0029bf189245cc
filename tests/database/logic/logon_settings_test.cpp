// The saved logon data and the per-user settings file name, with real settings files in a
// temporary settings folder.
#include "database/logon_settings.h"
#include "database/shared_database.h"
#include "database/user_settings_file_name.h"
#include "database_fixture.h"
#include "environment/program_state.h"
#include "environment/settings.h"
#include "temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace dumpvakt::testing {
namespace {

// One row of the file-name table: a logon method, the fields as the window would pass them, and
// the exact name UserSettingsFileName must return for them.
struct NameCase {
    int method;
    LogonFields fields;
    const char* expected;
};

// Every case compares the whole name, so each rule shows by example: "/" and "\" become "_", so
// "../.." gives "_._.."; a leading dot becomes "_", so ".hidden" gives "_hidden"; a NUL inside the
// text becomes "_"; an empty e-mail gives "_.ini"; the colon of "host:port" stays. A card logon
// ignores the e-mail and gives "kort_" plus sixteen hex digits derived from the code, so the code
// itself is never in the name.
TEST(UserSettingsFileNameTest, NamesStayInsideTheSettingsFolder) {
    const NameCase cases[] = {
        {kServerLogon, {.Server = "db", .Database = "fk", .ServerUser = "root"}, "db_fk_root.ini"},
        {kServerLogon, {.Server = "../..", .Database = "etc", .ServerUser = "x"}, "_._.._etc_x.ini"},
        {kServerLogon, {.Server = "10.0.0.5:3307", .Database = "a\\b", .ServerUser = "c"}, "10.0.0.5:3307_a_b_c.ini"},
        {kUserLogon, {.Email = "kari@fjord.no"}, "kari@fjord.no.ini"},
        {kUserLogon, {.Email = "../../.bashrc"}, "_._.._.bashrc.ini"},
        {kUserLogon, {.Email = ".hidden"}, "_hidden.ini"},
        {kUserLogon, {.Email = ""}, "_.ini"},
        {kUserLogon, {.Email = QString("a") + QChar(u'\0') + "b"}, "a_b.ini"},
        {kCardLogon, {.Email = "kari@fjord.no", .CardCode = "12345"}, "kort_5994471abb01112a.ini"},
        {kCardLogon, {.CardCode = "0004711"}, "kort_06fd04dbf44df518.ini"},
    };
    // Streaming the expected name after the check labels a failure, so the failing row can be told
    // apart from the others.
    for (const NameCase& c : cases)
        EXPECT_EQ(UserSettingsFileName(c.method, c.fields), QString::fromUtf8(c.expected)) << c.expected;
}

// A program run with its own application-data folder: LocateSettingsFile opens the start file
// there, as start-up does.
class LogonSettingsTest : public DatabaseTest {
protected:
    // Members are built in declaration order, so temp_ exists before appData_ reads
    // temp_.folder(); the base DatabaseTest constructor has already run FreshRun by then.
    LogonSettingsTest()
        : appData_("APPDATA", temp_.folder() + "appdata"), oldWorkingFolder_(QDir::currentPath()) {
        // The working folder is switched to an empty "work" folder before LocateSettingsFile runs,
        // as in the form tests; the old folder, saved in the initializer list, is restored by the
        // destructor so later tests see the process's folder unchanged.
        std::filesystem::create_directories(temp_.path() / "work");
        QDir::setCurrent(QString::fromStdString((temp_.path() / "work").string()));
        LocateSettingsFile();
    }
    ~LogonSettingsTest() override { QDir::setCurrent(oldWorkingFolder_); }

    // The next run of the program: everything in memory is gone, the files stay.
    static void NextRun() {
        // The current settings file is closed before FreshRun drops the program-wide state, and
        // LocateSettingsFile then reopens from disk, so only what reached the files carries into
        // the "next run".
        CloseSettings();
        FreshRun();
        LocateSettingsFile();
    }
    // Just the name, without the folder, so checks do not depend on where the temporary folder
    // lies.
    static QString CurrentFileName() { return QFileInfo(SettingsPath()).fileName(); }
    // The shared logon file as it is on disk.
    static SettingsFile SharedFileOnDisk() {
        // The folder is listed with the name filter rather than joined with a fixed name; QDir
        // matches name filters without regard to case by default, so the shared file is found
        // whatever case it has on disk.
        return SettingsFile(SettingsFolder() + QDir(SettingsFolder()).entryList({"VINDHAUG.INI"}, QDir::Files).value(0));
    }
    // The file is taken by value, so switching its section leaves the caller's copy as it was;
    // "<missing>" lets a test tell an absent key from one stored empty.
    static QString Read(SettingsFile file, const QString& section, const QString& key) {
        file.UseSection(section);
        return file.RawValue(key).value_or("<missing>");
    }

    // Declared before appData_ because appData_'s initializer needs its folder.
    TempDir temp_;

private:
    ScopedEnv appData_;
    QString oldWorkingFolder_;
};

TEST_F(LogonSettingsTest, FirstLogonByEmailMakesThePerUserFileCurrentForTheNextRun) {
    // With no saved method, 0 resolves to the user logon.
    EXPECT_EQ(ResolveLogonMethod(0), kUserLogon);
    const SavedLogon empty = LoadLogonIniData(QString());
    EXPECT_TRUE(empty.emails.isEmpty());
    EXPECT_TRUE(empty.fields.Email.isEmpty());
    EXPECT_TRUE(empty.fields.Server.isEmpty());

    // The last argument false means the logon data is not saved, yet the shared file still records
    // which per-user file to use, the method and the location.
    AcceptLogon(kUserLogon, {.Email = "kari@fjord.no", .UserPassword = "hemmeleg", .Location = "På jobb"}, false);
    EXPECT_EQ(UserSettingsFile(), "kari@fjord.no.ini");
    EXPECT_EQ(CurrentFileName(), "kari@fjord.no.ini");
    EXPECT_EQ(LogonUser().Email, "kari@fjord.no");
    EXPECT_EQ(LogonUser().Password, "hemmeleg");
    EXPECT_FALSE(SaveLogonData());

    const SettingsFile shared = SharedFileOnDisk();
    EXPECT_EQ(Read(shared, "STANDARD", "LogonInifile"), "kari@fjord.no.ini");
    EXPECT_EQ(Read(shared, "STANDARD", "UseLogonIniFile"), "1");
    // The user logon is written as 2.
    EXPECT_EQ(Read(shared, "STANDARD", "LogonMethod"), "2");
    EXPECT_EQ(Read(shared, "STANDARD", "PersonalEmailList0"), "kari@fjord.no");
    EXPECT_EQ(Read(shared, "STANDARD", "MyLocation"), "På jobb");
    // Not asked to save: no password anywhere.
    EXPECT_EQ(Read(shared, "Email", "PersonalPassword"), "<missing>");

    // The shared file's LogonInifile and UseLogonIniFile make start-up open the per-user file
    // again.
    NextRun();
    EXPECT_EQ(CurrentFileName(), "kari@fjord.no.ini");
    const SavedLogon next = LoadLogonIniData(QString());
    EXPECT_EQ(next.emails, QStringList{"kari@fjord.no"});
    EXPECT_EQ(next.fields.Location, "På jobb");
    EXPECT_TRUE(next.fields.UserPassword.isEmpty());
    EXPECT_EQ(CurrentFileName(), "kari@fjord.no.ini");
}

TEST_F(LogonSettingsTest, SavedServerLogonComesBackWithItsMethodAndScrambledPassword) {
    AcceptLogon(kServerLogon,
                {.Server = "db", .Database = "fk", .ServerUser = "root", .ServerPassword = "s3cret", .Email = "a@b.no",
                 .UserPassword = "pw", .UseLocalIP = true, .UseSSH = false},
                true);
    EXPECT_EQ(DbServer(), "db");
    EXPECT_EQ(DbDatabase(), "fk");
    EXPECT_EQ(DbUser(), "root");
    EXPECT_EQ(DbPassword(), "s3cret");
    EXPECT_TRUE(UseLocalIP());
    EXPECT_TRUE(SaveLogonData());
    EXPECT_EQ(CurrentFileName(), "db_fk_root.ini");

    const SettingsFile shared = SharedFileOnDisk();
    EXPECT_EQ(Read(shared, "FIRMA_SQL", "Servername"), "db");
    EXPECT_EQ(Read(shared, "FIRMA_SQL", "UserName"), "root");
    const QString stored = Read(shared, "FIRMA_SQL", "Password");
    EXPECT_TRUE(stored.startsWith(u'{') && stored.endsWith(u'}')) << stored.toStdString();
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_EQ(Read(shared, "Email", "PersonalEmail"), "a@b.no");
    // The connection choices went to the file that was current when the window closed.
    EXPECT_EQ(Read(shared, "STANDARD", "LogonToLocalIP"), "1");
    EXPECT_EQ(Read(shared, "STANDARD", "UseSSHConnection"), "0");

    NextRun();
    // The per-user file is current and does not hold the method; the saved one still counts.
    EXPECT_EQ(CurrentFileName(), "db_fk_root.ini");
    EXPECT_EQ(ResolveLogonMethod(0), kServerLogon);
    // An explicit method passed in wins over the saved one; an argument of 3 resolves to the user
    // logon.
    EXPECT_EQ(ResolveLogonMethod(kCardLogon), kCardLogon);
    EXPECT_EQ(ResolveLogonMethod(3), kUserLogon);
    const SavedLogon saved = LoadLogonIniData(QString());
    EXPECT_EQ(saved.fields.ServerPassword, "s3cret");
    EXPECT_EQ(saved.fields.UserPassword, "pw");
    EXPECT_EQ(saved.fields.Database, "fk");

    // A second logon without saving keeps what the sections held.
    AcceptLogon(kUserLogon, {.Email = "ny@b.no"}, false);
    EXPECT_EQ(Read(SharedFileOnDisk(), "FIRMA_SQL", "Servername"), "db");
    EXPECT_EQ(Read(SharedFileOnDisk(), "STANDARD", "PersonalEmailList0"), "ny@b.no");
    EXPECT_EQ(Read(SharedFileOnDisk(), "STANDARD", "PersonalEmailList1"), "a@b.no");
}

TEST_F(LogonSettingsTest, CardLogonLeavesTheCodeNowhereOnDisk) {
    AcceptLogon(kCardLogon, {.CardCode = "0004711"}, true);
    EXPECT_EQ(UserSettingsFile(), "kort_06fd04dbf44df518.ini");
    EXPECT_EQ(LogonUser().CardCode, "0004711");
    // Writes the settings out so the scan below reads what is on disk, not only what is in memory.
    SaveSettings();
    QDirIterator files(SettingsFolder(), QDir::Files);
    int seen = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("0004711")) << file.fileName().toStdString();
        EXPECT_FALSE(file.fileName().contains("0004711"));
        ++seen;
    }
    // At least the shared file and the per-user file must have been looked at, so an empty folder
    // cannot pass.
    EXPECT_GE(seen, 2);
}

TEST_F(LogonSettingsTest, ClearingEmptiesTheSavedLogons) {
    AcceptLogon(kServerLogon, {.Server = "db", .Database = "fk", .ServerUser = "root", .ServerPassword = "pw",
                               .Email = "a@b.no", .UserPassword = "pw2"}, true);
    // Clearing also makes the shared file current again, as the next line checks.
    ClearSavedLogon();
    EXPECT_EQ(CurrentFileName().toUpper(), "VINDHAUG.INI");
    SaveSettings();
    const SettingsFile shared = SharedFileOnDisk();
    // The keys stay present but empty, so Read gives "" and not "<missing>".
    for (const char* key : {"Servername", "Database", "UserName", "Password"}) EXPECT_EQ(Read(shared, "FIRMA_SQL", key), "");
    for (const char* key : {"PersonalEmail", "PersonalPassword"}) EXPECT_EQ(Read(shared, "Email", key), "");
    EXPECT_EQ(Read(shared, "STANDARD", "SavedMyServerHostname"), "");
    // What the last logon recorded beyond the saved data stays.
    EXPECT_EQ(Read(shared, "STANDARD", "LogonInifile"), "db_fk_root.ini");
}

// Either key, set in the current file, requests the automatic logon; a fresh shared file has
// neither.
TEST_F(LogonSettingsTest, AutoLogonIsReadFromTheCurrentFile) {
    EXPECT_FALSE(AutoLogonRequested());
    WriteSettingBool("TemperaryAutoLogon", true);
    EXPECT_TRUE(AutoLogonRequested());
    WriteSettingBool("TemperaryAutoLogon", false);
    WriteSettingBool("autologon", true);
    EXPECT_TRUE(AutoLogonRequested());
}

}  // namespace
}  // namespace dumpvakt::testing
