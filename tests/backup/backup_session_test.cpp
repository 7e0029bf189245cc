// The backup window's logic against the sandbox server: table runs with ticks, a stop request
// during a run, the run log's day file, the folder check, the show step of an administrator and
// of anybody else, the database switch, and the automatic run's exit status.
#include "backup/backup_session.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include "backup_fixture.h"
#include "compression/zstd_script_source.h"
#include "dump/sql/script_source.h"
#include "integrity/backup_manifest.h"
#include "integrity/sha256_sink.h"
#include "database/program_exit.h"
#include "environment/log_file_viewer.h"
#include "environment/program_state.h"
#include "environment/shell_open.h"

namespace dumpvakt {
namespace {

using testing::ScratchDatabase;

// Quotes a table name for SQL text through testing::QuoteIdentifier, so names such as "odd/name"
// stay one identifier in the statements below.
std::string Q(const std::string& name) { return testing::QuoteIdentifier(name); }

// Creates a two-column table and fills ids 1..rows with 'row <id>': the default gives three rows,
// and 300 gives a last row of 'row 300', which the compression test searches for in the decoded
// script.
void CreateTable(MySqlConnection& c, const std::string& name, int rows = 3) {
    c.Execute("CREATE TABLE " + Q(name) + " (id INT PRIMARY KEY, v VARCHAR(20))");
    for (int i = 1; i <= rows; ++i)
        c.Execute("INSERT INTO " + Q(name) + " VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i) + "')");
}

// The personnel table with one active system administrator whose user name is `userName`.
void CreateUsers(MySqlConnection& c, const std::string& userName, const std::string& email) {
    // The INSERT below has no column list, so its 22 values follow this column order; adding a
    // column here needs a value there too.
    c.Execute("CREATE TABLE users (id INT PRIMARY KEY, activ INT, defaultgroup INT, usergroup2 INT, meetinggroup INT, "
              "initials VARCHAR(10), realname VARCHAR(100), username VARCHAR(80), email VARCHAR(100), "
              "passwd VARCHAR(50), passwdvariant INT, computername VARCHAR(50), department VARCHAR(50), "
              "costcenter VARCHAR(50), defaultprojectid INT, companyid INT, checked INT, parameter TEXT, "
              "persons TEXT, object_tag INT, logoncount INT DEFAULT 0, workschedule INT DEFAULT 0)");
    // The email set here is what the administrator test also lists in AdministratorEmails, and
    // what LogonUser().Email returns in the non-administrator test.
    c.Execute("INSERT INTO users VALUES (1, 1, 0, 0, 0, 'SA', 'Sara Admin', '" + userName + "', '" + email +
              "', '', 0, '', '', '', 0, 1, 3, 'system=A;document=RW;', '', 0, 0, 0)");
}

// gtest builds a new fixture object for each TEST_F, so every test starts with a fresh session_.
class BackupSessionTest : public testing::BackupTest {
protected:
    // The session's run log file for today under `start`.
    static QString DayFile(const QString& start, const std::string& database) {
        // The date is read when this is called, so it names the file for the day the check runs.
        return RunLogFileName(start, QString::fromStdString(database), QDate::currentDate());
    }
    BackupSession session_;
};

TEST_F(BackupSessionTest, AStopDuringTheThirdOfFiveTablesEndsTheRunAfterIt) {
    // Binds `server`, whose host, user and connection options the test reads later.
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_stop");
    for (const char* t : {"t1", "t2", "t3", "t4", "t5"}) CreateTable(db.connection(), t);
    // Points the shared connection at the scratch database; SharedConnection() returns this
    // connection in the trigger test.
    testing::ConnectShared(server, db.name());
    const QString start = Folder("start");
    // Folder returns a path that ends in the separator, which is why file names are appended
    // directly, as in scripts + "t1.sql".
    const QString scripts = Folder("start/" + QString::fromStdString(db.name()) + "/Backup_SQL");
    WriteSettingText("SQLBackupStartFolder", start);
    // One mark per table in list order; "11111" ticks all five tables.
    WriteSettingText("SQLBackupTablesMark", "11111");
    session_.LoadDatabase();
    session_.SetBackupFolder(scripts);
    ASSERT_EQ(session_.Display().tables, (QStringList{"t1", "t2", "t3", "t4", "t5"}));

    // Counts the events the run reports through said_; the third one comes while the third table
    // is being written, and the checks below show that table is still finished.
    int events = 0;
    said_.onEvent = [&] {
        if (++events == 3) {
            // The second press runs its whole handler inside the run.
            EXPECT_EQ(session_.Display().backupCaption, QStringLiteral("Avbryt SQL-backup"));
            // Because the caption reads "Avbryt" during a run, this press acts as the stop
            // request.
            session_.BackupDatabaseClick();
        }
    };
    // Returns only when the run has ended, which includes the nested press from the handler above.
    session_.BackupDatabaseClick();

    // t3 is written even though the stop came during it, and t4 and t5 are never started.
    for (const char* t : {"t1", "t2", "t3"}) EXPECT_TRUE(Exists(scripts + t + ".sql")) << t;
    for (const char* t : {"t4", "t5"}) EXPECT_FALSE(Exists(scripts + t + ".sql")) << t;
    // Plain table names are not backtick-quoted in the INSERT; compare `odd/name` in the ticks
    // test.
    EXPECT_TRUE(ReadText(scripts + "t2.sql").contains("INSERT INTO t2(id, v) VALUES"));
    // The bar steps only after each table that finishes normally: 1 after t1, 2 after t2, and the
    // stopped t3 adds no step.
    EXPECT_EQ(session_.Display().barPosition, 2);  // not stepped for the third table
    EXPECT_FALSE(session_.Display().barVisible);
    EXPECT_EQ(session_.Display().backupCaption, QStringLiteral("Start SQL-backup"));
    EXPECT_TRUE(session_.BackupStopped());
    EXPECT_TRUE(session_.Display().logFileButtonEnabled);
    // The window's log is empty after the run, while the day file below holds all six lines.
    EXPECT_TRUE(session_.Log().Lines().isEmpty());

    // The day's file keeps every line of the run, those saved by the stop press too.
    const QString database = QString::fromStdString(db.name());
    // Both the start line and the finishing line name the database and the server host.
    const QString on = " på " + QString::fromStdString(server.host);
    // The stopped run has no routines line, unlike a full run, which writes @routines.sql after
    // the tables.
    EXPECT_EQ(FileTexts(DayFile(start, db.name())),
              (QStringList{" Startar backup av databasen " + database + on, " SQL-dump: " + scripts + "t1.sql",
                           " SQL-dump: " + scripts + "t2.sql", " SQL-dump: " + scripts + "t3.sql", "Avbrudd",
                           "Backup av databasen " + database + on + " er ferdig"}));
    // A stop is not reported to the user as a message.
    EXPECT_TRUE(said_.messages.isEmpty()) << said_.messages.join('\n').toStdString();
}

// "Avslutt" during a run: the run stops after its current table and its run log still goes to
// the day's file beside the run's other files, though the closing flag empties text settings.
TEST_F(BackupSessionTest, QuittingDuringARunStopsItAndKeepsItsRunLog) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_quit");
    for (const char* t : {"t1", "t2", "t3"}) CreateTable(db.connection(), t);
    testing::ConnectShared(server, db.name());
    const QString start = Folder("start");
    const QString scripts = Folder("start/" + QString::fromStdString(db.name()) + "/Backup_SQL");
    WriteSettingText("SQLBackupStartFolder", start);
    WriteSettingText("SQLBackupTablesMark", "111");
    // Also set so the run continues with blobs; the assertions only check the table files and the
    // run log.
    WriteSettingBool("SQL_ContinueWithBlobs", true);
    session_.LoadDatabase();
    session_.SetBackupFolder(scripts);
    // The ProgramClosing guard makes Quit happen on the first event only; later events leave it
    // alone.
    said_.onEvent = [&] {
        if (!ProgramClosing()) session_.Quit();
    };
    session_.BackupDatabaseClick();
    EXPECT_TRUE(ProgramClosing());
    EXPECT_TRUE(Exists(scripts + "t1.sql"));
    // Only t1 exists, so a Quit on the first event ends the run after the first table.
    EXPECT_FALSE(Exists(scripts + "t2.sql"));
    const QStringList day = FileTexts(DayFile(start, db.name()));
    ASSERT_GE(day.size(), 3) << day.join('\n').toStdString();
    EXPECT_EQ(day[2], QStringLiteral("Avbrudd"));
    EXPECT_TRUE(day.last().endsWith(" er ferdig")) << day.last().toStdString();
}

// "Vis loggfil": the system's program for the file when it has one, else the program's own viewer;
// a day without a run log says so instead of opening nothing.
TEST_F(BackupSessionTest, TheLogFileOpensWhereItCanAndAMissingOneIsTold) {
    WriteSettingText("SQLBackupStartFolder", Folder("start"));
    // LogFileName is derived from the start folder and this database name.
    DbDatabase() = QStringLiteral("firma");
    // Taken before the file exists, so the first click finds it missing.
    const QString log = session_.LogFileName();
    QStringList byTheSystem, byTheProgram;
    bool systemHasAProgram = false;
    // Reports whether the system has a program for the file; false makes the session fall back to
    // the program's own viewer, and a file is recorded only when true.
    SetShellOpenHandler(ShellOpenHandler([&](const QString& file) {
        if (systemHasAProgram) byTheSystem << file;
        return systemHasAProgram;
    }));
    SetTextFileViewer([&](const QString& file) {
        byTheProgram << file;
        return true;
    });

    // With no file, only the message appears and neither opener is called.
    session_.LogFileButtonClick();
    EXPECT_EQ(said_.messages, QStringList{"Loggfila " + log + " fins ikkje."});
    EXPECT_TRUE(byTheSystem.isEmpty() && byTheProgram.isEmpty());

    // An empty file is enough for the log to count as present.
    QDir().mkpath(QFileInfo(log).path());
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The system has no program, so the viewer gets the file.
    session_.LogFileButtonClick();
    EXPECT_EQ(byTheProgram, QStringList{log});
    systemHasAProgram = true;
    // Now the system opener takes it, and the viewer is not called a second time.
    session_.LogFileButtonClick();
    EXPECT_EQ(byTheSystem, QStringList{log});
    EXPECT_EQ(byTheProgram.size(), 1);
    EXPECT_EQ(said_.messages.size(), 1);
    // Both handlers capture this test's locals by reference, so they are reset before those locals
    // go out of scope.
    SetShellOpenHandler(ShellOpenHandler());
    SetTextFileViewer(nullptr);
}

TEST_F(BackupSessionTest, TicksDecideWhatIsWrittenAndTheDaysFileIsReplaced) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_ticks");
    // The "/" in this name is what the file-name encoding below is checked against.
    CreateTable(db.connection(), "odd/name");
    CreateTable(db.connection(), "plain");
    testing::ConnectShared(server, db.name());
    const QString start = Folder("start");
    const QString database = QString::fromStdString(db.name());
    QDir().mkpath(start + database);
    // The scripts go to a folder outside `start`, while the day file is still read under `start`.
    const QString scripts = Folder("scripts");
    // No SQLBackupTablesMark is written, so no table is ticked; LastRun().ticked is 0 below.
    session_.LoadDatabase();
    session_.SetBackupFolder(scripts);

    // Nothing ticked: the start line, one line per table, the finishing line, no file.
    WriteSettingText("SQLBackupStartFolder", start);
    // The start folder is written after LoadDatabase and SetBackupFolder, yet the day file is
    // found under it.
    session_.BackupDatabaseClick();
    // With nothing ticked, not even the routines file or the manifest is written.
    EXPECT_EQ(QDir(scripts).entryList(QDir::Files), QStringList{});
    const QStringList skipped = FileTexts(DayFile(start, db.name()));
    // Four lines: the start line, one skip line for each of the two tables, and the finishing
    // line.
    ASSERT_EQ(skipped.size(), 4);
    EXPECT_EQ(skipped.mid(1, 2), (QStringList{"Hoppar over odd/name", "Hoppar over plain"}));
    EXPECT_EQ(session_.LastRun().ticked, 0);

    // "Alle" ticks both; a name with "/" stays one file inside the folder.
    session_.CheckAlButtonClick();
    session_.BackupDatabaseClick();
    // The list is sorted by name, so "@routines.sql" comes first; "/" is written as "@002f", its
    // code point in hex, so the table stays one file in the folder.
    EXPECT_EQ(QDir(scripts).entryList(QDir::Files),
              (QStringList{"@routines.sql", "dumpvakt-manifest.tsv", "odd@002fname.sql", "plain.sql"}));
    // Inside the script the real name appears, backtick-quoted.
    EXPECT_TRUE(ReadText(scripts + "odd@002fname.sql").contains("INSERT INTO `odd/name`(id, v) VALUES"));
    const QStringList written = FileTexts(DayFile(start, db.name()));
    // Five lines are the start line, two tables, the routines and the finishing line; none of the
    // first run's four lines remain.
    EXPECT_EQ(written.size(), 5);  // the second run replaced the first one's file (tables, routines)
    EXPECT_EQ(written[1], " SQL-dump: " + scripts + "odd@002fname.sql");

    // Closing keeps the ticks as marks.
    session_.Button3Click();
    // After Button3Click, ticking index 1 gives a stored mark of "01": one character per table, in
    // list order.
    session_.SetTicked(1, true);
    session_.Close();
    EXPECT_EQ(ReadSettingText("SQLBackupTablesMark"), QStringLiteral("01"));
}

TEST_F(BackupSessionTest, ARunCarriesTriggersAndHandsTheConnectionBack) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_triggers");
    // logg gets no rows here; with marks "11" both logg and t1 are ticked, hence written == 2.
    db.connection().Execute("CREATE TABLE logg (n INT)");
    CreateTable(db.connection(), "t1");
    db.connection().Execute("CREATE TRIGGER t1_ai AFTER INSERT ON t1 FOR EACH ROW INSERT INTO logg VALUES (NEW.id)");
    testing::ConnectShared(server, db.name());
    // A session time zone set before the run lets the test see that the run hands it back
    // unchanged.
    SharedConnection()->Execute("SET time_zone = '+03:00'");
    const QString start = Folder("start");
    QDir().mkpath(start + QString::fromStdString(db.name()));
    WriteSettingText("SQLBackupStartFolder", start);
    WriteSettingText("SQLBackupTablesMark", "11");
    const QString scripts = Folder("scripts");
    session_.LoadDatabase();
    session_.SetBackupFolder(scripts);
    // Returns the first column of the first row, or an empty string when the query returns no row.
    auto value = [](const std::string& sql) {
        auto rows = SharedConnection()->OpenQuery(sql, false);
        return rows->Next() ? std::string(rows->Value(0)) : std::string();
    };

    session_.BackupDatabaseClick();
    EXPECT_EQ(session_.LastRun().written, 2);
    const QString file = ReadText(scripts + "t1.sql");
    EXPECT_TRUE(file.contains("TRIGGER t1_ai AFTER INSERT ON t1 FOR EACH ROW INSERT INTO logg VALUES (NEW.id)")) << file.toStdString();
    // The trigger comes after the row inserts, so replaying the script does not fire it for the
    // restored rows.
    EXPECT_GT(file.indexOf("TRIGGER t1_ai"), file.indexOf("INSERT INTO t1(id, v) VALUES"));
    // The snapshot ended with the run and the connection has its own time zone again.
    EXPECT_EQ(value("SELECT @@in_transaction"), "0");
    EXPECT_EQ(value("SELECT @@time_zone"), "+03:00");

    // A stop pressed during a run ends the snapshot at once, before the press's own handler goes
    // on to the document export.
    WriteSettingBool("SQL_BackupTriggers", false);
    std::string duringStop;
    // The first event checks that the snapshot is open, presses stop, and then records the
    // transaction state; once duringStop holds "0" or "1", later events return at once.
    said_.onEvent = [&] {
        if (!duringStop.empty()) return;
        EXPECT_EQ(value("SELECT @@in_transaction"), "1");
        session_.BackupDatabaseClick();
        duringStop = value("SELECT @@in_transaction");
    };
    session_.BackupDatabaseClick();
    EXPECT_EQ(duringStop, "0");
    // The stop came during the first of the two tables, so only that one counts as written.
    EXPECT_EQ(session_.LastRun().written, 1);
    EXPECT_TRUE(session_.LastRun().stopped);
    // A run that is not stopped rewrites t1.sql with triggers off.
    session_.BackupDatabaseClick();
    EXPECT_FALSE(ReadText(scripts + "t1.sql").contains("TRIGGER"));
    EXPECT_TRUE(said_.messages.isEmpty()) << said_.messages.join('\n').toStdString();
}

// The text of a compressed script, read the way a restore reads it.
std::string DecodedScript(const QString& path) {
    // Reads the file raw, and ZstdScriptSource decompresses from it; Read returns 0 at the end,
    // which ends the loop below.
    FileScriptSource file(QFile::encodeName(path).toStdString());
    ZstdScriptSource text(file);
    std::string decoded;
    char block[65536];
    while (const std::size_t n = text.Read(block, sizeof block)) decoded.append(block, n);
    return decoded;
}

TEST_F(BackupSessionTest, WithCompressFilesEachTableIsWrittenAsZstdInsteadOfItsPlainFile) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_zstd");
    CreateTable(db.connection(), "t1", 300);
    CreateTable(db.connection(), "t2");
    testing::ConnectShared(server, db.name());
    const QString start = Folder("start");
    QDir().mkpath(start + QString::fromStdString(db.name()));
    WriteSettingText("SQLBackupStartFolder", start);
    WriteSettingText("SQLBackupTablesMark", "11");
    const QString scripts = Folder("scripts");
    session_.LoadDatabase();
    session_.SetBackupFolder(scripts);
    {
        // A plain t1.sql from an earlier run; the file list below shows that the compressed run
        // removes it.
        QFile earlier(scripts + "t1.sql");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("-- an earlier run\n");
    }

    WriteSettingBool("SQL_CompressFiles", true);
    session_.BackupDatabaseClick();
    EXPECT_EQ(session_.LastRun().written, 2);
    EXPECT_EQ(session_.LastRun().failed, 0);
    // The routines file is compressed too, while the manifest stays plain text.
    EXPECT_EQ(QDir(scripts).entryList(QDir::Files),
              (QStringList{"@routines.sql.zst", "dumpvakt-manifest.tsv", "t1.sql.zst", "t2.sql.zst"}));
    const std::string t1 = DecodedScript(scripts + "t1.sql.zst");
    EXPECT_NE(t1.find("INSERT INTO t1(id, v) VALUES"), std::string::npos);
    EXPECT_NE(t1.find("'row 300')"), std::string::npos);
    const auto manifest = BackupManifest::Parse(ReadText(scripts + "dumpvakt-manifest.tsv").toStdString());
    ASSERT_TRUE(manifest);
    // Three entries: the two tables and the routines.
    ASSERT_EQ(manifest->entries.size(), 3u);
    EXPECT_EQ(manifest->entries[0].file, "t1.sql.zst");
    // The manifest records the size and SHA-256 of the compressed file on disk, not of the decoded
    // text.
    EXPECT_EQ(manifest->entries[0].bytes, QFileInfo(scripts + "t1.sql.zst").size());
    EXPECT_EQ(manifest->entries[0].sha256, Sha256Sink::OfFile((scripts + "t1.sql.zst").toStdString()));

    // With compression off again, the plain files replace the .zst ones.
    WriteSettingBool("SQL_CompressFiles", false);
    session_.BackupDatabaseClick();
    EXPECT_EQ(QDir(scripts).entryList(QDir::Files),
              (QStringList{"@routines.sql", "dumpvakt-manifest.tsv", "t1.sql", "t2.sql"}));
    EXPECT_TRUE(ReadText(scripts + "t1.sql").contains("'row 300')"));
}

TEST_F(BackupSessionTest, NoFolderNoBackup) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_folder");
    CreateTable(db.connection(), "t1");
    testing::ConnectShared(server, db.name());
    const QString work = Folder("work");
    const QString oldWorking = QDir::currentPath();
    // Working in an empty folder means any file or folder created from an empty or relative path
    // would show up in the check below.
    QDir::setCurrent(work);
    WriteSettingText("SQLBackupTablesMark", "1");
    // The folder picker is opened at this stored folder, as pickerStarts shows.
    WriteSettingText("SQLbackupFolder", Folder("earlier"));
    session_.LoadDatabase();

    QStringList pickerStarts;
    QString pickerAnswer;
    session_.SetFolderPicker([&](const QString& startFolder) {
        pickerStarts << startFolder;
        return pickerAnswer;
    });
    // Two cases: no folder at all, and a folder that does not exist.
    for (const QString& folder : {QString(), QString(work + "missing/")}) {
        said_.messages.clear();
        session_.SetBackupFolder(folder);
        // The picker answers with an empty string, so the run never starts and the message is
        // shown.
        session_.BackupSQL();
        EXPECT_EQ(said_.messages, QStringList{"Mappe til SQL-filer må velgast"});
        EXPECT_FALSE(session_.LastRun().started);
        EXPECT_EQ(Texts(session_.Log().Lines()).last(), QStringLiteral("Mappe til SQL-filer må velgast"));
        EXPECT_EQ(session_.Display().backupCaption, QStringLiteral("Start SQL-backup"));
        EXPECT_TRUE(session_.BackupStopped());
    }
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});
    // The picker was asked once for each case, both times starting at the stored folder.
    EXPECT_EQ(pickerStarts, (QStringList{Folder("earlier"), Folder("earlier")}));

    // A folder chosen in the picker is used and remembered.
    pickerAnswer = Folder("chosen");
    // The current folder is work + "missing/", so the picker is asked again and its non-empty
    // answer is used.
    session_.BackupSQL();
    EXPECT_TRUE(Exists(pickerAnswer + "t1.sql"));
    EXPECT_EQ(ReadSettingText("SQLbackupFolder"), pickerAnswer);
    EXPECT_EQ(session_.Display().backupFolder, pickerAnswer);
    // Restores the working folder so that later tests are not run from inside this test's folder.
    QDir::setCurrent(oldWorking);
}

TEST_F(BackupSessionTest, AnAdministratorStartsInTheFirstDatabaseAndSwitches) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase first(server, "bk_adm_a");
    ScratchDatabase second(server, "bk_adm_b");
    // An account that can reach both scratch databases.
    testing::RestrictedUser account(first.admin(), "adm", {first.name(), second.name()});
    const std::string user = account.name();
    // The same user row in both databases; its email is in the administrator list written below.
    CreateUsers(first.connection(), user, "sjef@firma.no");
    // A table name ending in "_blob" is left unticked in administrator mode, as the ticks below
    // show.
    CreateTable(first.connection(), "document_blob");
    CreateTable(first.connection(), "t");
    CreateUsers(second.connection(), user, "sjef@firma.no");

    const QString start = Folder("start");
    WriteSettingText("SQLBackupStartFolder", start);
    WriteSettingText("AdministratorEmails", "annan@firma.no, sjef@firma.no");
    WriteSettingBool("SQL_AutoCreateFolders", true);
    WriteSettingBool("SQL_NoBlobs", true);
    // All marks are zero, yet administrator mode ticks the tables regardless.
    WriteSettingText("SQLBackupTablesMark", "000");
    QStringList titles;
    // Records the window title and points the connection at the second database with the
    // restricted account; the session still makes the first database current.
    SetLogonWindow([&](const QString& title, int method) {
        titles << title;
        PointAt(server, second.name(), user, account.password());
        return 1;
    });
    PrepareConnection();

    ASSERT_TRUE(session_.Show());
    // The logon window is shown once, with the administrator title.
    EXPECT_EQ(titles, QStringList{"Fjordkontor Administrator Pålogging"});
    EXPECT_TRUE(session_.AdminMode());
    EXPECT_TRUE(session_.Display().adminPanelVisible);
    const QString a = QString::fromStdString(first.name());
    const QString b = QString::fromStdString(second.name());
    EXPECT_EQ(session_.Display().databases, (QStringList{a, b}));
    // The first database became current: its folders were missing, told and created; every
    // table but the "_blob" ones is ticked whatever the marks said.
    EXPECT_EQ(session_.Display().databaseText, a);
    // The missing folder is reported even though automatic folders then create it.
    EXPECT_EQ(said_.messages, QStringList{"Mappa " + start + a + " fins ikkje."});
    EXPECT_EQ(session_.Display().backupFolder, start + a + "/Backup_SQL/");
    EXPECT_EQ(session_.Display().documentFolder, start + a + "/Backup_BLOB/");
    EXPECT_TRUE(QFileInfo(start + a + "/Backup_SQL/").isDir());
    EXPECT_TRUE(QFileInfo(start + a + "/Backup_BLOB/").isDir());
    EXPECT_EQ(session_.Display().tables, (QStringList{"document_blob", "t", "users"}));
    EXPECT_EQ(session_.Display().ticks, (QList<bool>{false, true, true}));
    EXPECT_TRUE(SeparateBlobTable());
    EXPECT_FALSE(NumberedBlobTables());
    // No run has written a day file for this database yet.
    EXPECT_FALSE(session_.Display().logFileButtonEnabled);
    EXPECT_TRUE(session_.Display().headerText.endsWith("   @" + QString::fromStdString(server.host)));

    // Without automatic folders the switch only tells that the folder is missing.
    WriteSettingBool("SQL_AutoCreateFolders", false);
    said_.messages.clear();
    // Index 1 in the database list is the second database.
    session_.eDatabaseCloseUp(1);
    EXPECT_EQ(session_.Display().databaseText, b);
    EXPECT_EQ(said_.messages, QStringList{"Mappa " + start + b + " fins ikkje."});
    EXPECT_FALSE(QFileInfo::exists(start + b));
    // The folder shown is set even though it does not exist.
    EXPECT_EQ(session_.Display().backupFolder, start + b + "/Backup_SQL/");
    // The second database holds only the users table, and it is ticked.
    EXPECT_EQ(session_.Display().ticks, QList<bool>{true});
    EXPECT_FALSE(ProgramExitRequested());
}

TEST_F(BackupSessionTest, AnybodyElseKeepsTheirFoldersAndMarks) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_user");
    // The logon user is the server's own user, and the administrator list is empty, so this is not
    // administrator mode.
    CreateUsers(db.connection(), server.user, "sara@firma.no");
    for (const char* t : {"a", "b", "c", "d"}) CreateTable(db.connection(), t);
    WriteSettingText("AdministratorEmails", "");
    WriteSettingText("SQLbackupFolder", "/srv/sql/");
    WriteSettingText("AutoDocument_BLOB_LocalFolder", "/srv/doc/");
    // The marks cover three of the five tables (a, b, c, d, users); positions past the end of the
    // marks are unticked.
    WriteSettingText("SQLBackupTablesMark", "101");
    SetLogonWindow([&](const QString&, int) {
        PointAt(server, db.name());
        return 1;
    });
    PrepareConnection();
    ASSERT_TRUE(session_.Show());
    EXPECT_FALSE(session_.AdminMode());
    // Outside administrator mode the database list stays empty.
    EXPECT_TRUE(session_.Display().databases.isEmpty());
    EXPECT_EQ(session_.Display().backupFolder, QStringLiteral("/srv/sql/"));
    EXPECT_EQ(session_.Display().documentFolder, QStringLiteral("/srv/doc/"));
    EXPECT_EQ(session_.Display().ticks, (QList<bool>{true, false, true, false, false}));
    // With an empty list, this keeps the database the logon chose.
    session_.eDatabaseCloseUp(0);
    EXPECT_EQ(DbDatabase(), QString::fromStdString(db.name()));
    EXPECT_EQ(LogonUser().Email, QStringLiteral("sara@firma.no"));
}

TEST_F(BackupSessionTest, ALogonThatFindsNoServerEndsTheProgram) {
    int lookups = 0;
    // A return value of 2 from the logon window leads to exactly one cloud user lookup; that
    // lookup failing ends the program with status 1.
    SetLogonWindow([](const QString&, int) { return 2; });
    SetCloudUserLookup([&](const QString&, const QString&, const QString&) {
        ++lookups;
        return false;
    });
    PrepareConnection();
    EXPECT_FALSE(session_.Show());
    EXPECT_EQ(lookups, 1);
    EXPECT_TRUE(ProgramExitRequested());
    EXPECT_EQ(ProgramExitCode(), 1);
}

// Cancel in the logon window ends the program as the person asked: with status 0.
TEST_F(BackupSessionTest, ACancelledLogonEndsWithStatusZero) {
    // The stub itself sets the closing flag and requests status 0; Show returns false and leaves
    // that status as it is.
    SetLogonWindow([](const QString&, int) {
        SetProgramClosing();
        RequestProgramExit(0);
        return 0;
    });
    PrepareConnection();
    EXPECT_FALSE(session_.Show());
    EXPECT_TRUE(ProgramExitRequested());
    EXPECT_EQ(ProgramExitCode(), 0);
}

TEST_F(BackupSessionTest, TheAutomaticRunsExitStatus) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_auto");
    CreateTable(db.connection(), "a");
    CreateTable(db.connection(), "b");
    // "gone" is only dropped as a file later on; its table stays, so it is written again.
    CreateTable(db.connection(), "gone");
    testing::ConnectShared(server, db.name());
    const QString start = Folder("start");
    const QString database = QString::fromStdString(db.name());
    WriteSettingText("SQLBackupStartFolder", start);
    const QString scripts = Folder("start/" + database + "/Backup_SQL");
    WriteSettingText("SQLBackupTablesMark", "111");
    session_.LoadDatabase();
    session_.SetBackupFolder(scripts);
    session_.SetDocumentFolder(Folder("docs"));
    // 0 means every ticked table was written.
    EXPECT_EQ(session_.AutomaticRun(), 0);
    EXPECT_EQ(QDir(scripts).entryList(QDir::Files),
              (QStringList{"@routines.sql", "a.sql", "b.sql", "dumpvakt-manifest.tsv", "gone.sql"}));
    QStringList day = FileTexts(DayFile(start, db.name()));
    // The document export runs after the tables and writes the run log's last line.
    EXPECT_EQ(day.last(), QStringLiteral("Databasen har ingen document-tabell: ingen dokument å lagre."));

    // A table the writer fails on (dropped since the list was read) is reported and the run goes
    // on with the next table; the old file stays, the document export still runs, and the run log
    // ends with the tables that failed.
    db.connection().Execute("DROP TABLE b");
    // The removed file comes back, because the "gone" table still exists.
    QFile::remove(scripts + "gone.sql");
    // 2 is returned when a table fails.
    EXPECT_EQ(session_.AutomaticRun(), 2);
    EXPECT_TRUE(said_.errors.isEmpty());
    EXPECT_EQ(said_.messages, QStringList{"FEIL: 1 av 3 tabellar feila: b"});
    // The old b.sql from the first run is left in place.
    EXPECT_TRUE(ReadText(scripts + "b.sql").contains("DROP TABLE IF EXISTS b;"));
    EXPECT_TRUE(QFile::exists(scripts + "gone.sql"));
    day = FileTexts(DayFile(start, db.name()));
    // Nine lines: start, a, b's dump line and b's error, gone, routines, one more line, the
    // document line, and the summary.
    ASSERT_EQ(day.size(), 9) << day.join('\n').toStdString();
    EXPECT_EQ(day[2], " SQL-dump: " + scripts + "b.sql");
    EXPECT_TRUE(day[3].startsWith("FEIL: Backup av b feila: ")) << day[3].toStdString();
    // The error line carries the server's own message about the missing table.
    EXPECT_TRUE(day[3].contains("doesn't exist")) << day[3].toStdString();
    EXPECT_EQ(day[4], " SQL-dump: " + scripts + "gone.sql");
    EXPECT_EQ(day[5], " SQL-dump: " + scripts + "@routines.sql");
    EXPECT_EQ(day[7], QStringLiteral("Databasen har ingen document-tabell: ingen dokument å lagre."));
    EXPECT_EQ(day[8], QStringLiteral("FEIL: 1 av 3 tabellar feila: b"));

    // Nothing ticked is no backup.
    WriteSettingText("SQLBackupTablesMark", "000");
    session_.LoadDatabase();
    // A run with nothing ticked also returns 2.
    EXPECT_EQ(session_.AutomaticRun(), 2);
}

// With "SQL_Jobs" at 2 the automatic run reads over two connections: the same files as over one,
// the same run log lines, a failing table reported the same way; and a backup lock held elsewhere
// makes it read over one connection and say so in the run log.
TEST_F(BackupSessionTest, TheAutomaticRunOverTwoConnections) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_auto_jobs");
    for (const char* table : {"a", "b", "c", "d"}) CreateTable(db.connection(), table, 50);
    testing::ConnectShared(server, db.name());
    const QString start = Folder("start");
    WriteSettingText("SQLBackupStartFolder", start);
    const QString database = QString::fromStdString(db.name());
    const QString one = Folder("start/" + database + "/Backup_SQL"), two = Folder("start/" + database + "/two");
    WriteSettingText("SQLBackupTablesMark", "1111");
    session_.LoadDatabase();
    session_.SetDocumentFolder(Folder("docs"));
    // Removes the "-- Script date " line and its newline, so scripts from different runs can be
    // compared.
    auto withoutClock = [](QString text) {
        const qsizetype at = text.indexOf(QLatin1String("-- Script date "));
        return at < 0 ? text : text.remove(at, text.indexOf(u'\n', at) + 1 - at);
    };

    session_.SetBackupFolder(one);
    // SQL_Jobs is not set yet, so this run reads over one connection and fills `one` as the
    // reference.
    EXPECT_EQ(session_.AutomaticRun(), 0);
    WriteSettingInt("SQL_Jobs", 2);
    session_.SetBackupFolder(two);
    EXPECT_EQ(session_.AutomaticRun(), 0);
    const QStringList files{"@routines.sql", "a.sql", "b.sql", "c.sql", "d.sql", "dumpvakt-manifest.tsv"};
    EXPECT_EQ(QDir(two).entryList(QDir::Files), files);
    for (const char* table : {"a.sql", "b.sql", "c.sql", "d.sql"})
        EXPECT_EQ(withoutClock(ReadText(two + table)), withoutClock(ReadText(one + table))) << table;
    QStringList day = FileTexts(DayFile(start, db.name()));
    // No fallback line appears: both connections were used.
    EXPECT_FALSE(day.join('\n').contains(QStringLiteral("éi tilkopling"))) << day.join('\n').toStdString();
    EXPECT_EQ(day.filter(QStringLiteral(" SQL-dump: ") + two).size(), 5);  // and the routines

    // A table dropped after LoadDatabase fails on one of the two connections and is reported the
    // same way as over one connection.
    db.connection().Execute("DROP TABLE c");
    EXPECT_EQ(session_.AutomaticRun(), 2);
    EXPECT_EQ(said_.messages, QStringList{"FEIL: 1 av 4 tabellar feila: c"});
    day = FileTexts(DayFile(start, db.name()));
    EXPECT_EQ(day.filter(QStringLiteral("FEIL: Backup av c feila: ")).size(), 1) << day.join('\n').toStdString();

    // Compressed files come out of the connections too: each ".sql.zst" replaces its ".sql" and
    // holds the same text as the one-connection file.
    db.connection().Execute("CREATE TABLE c (id INT PRIMARY KEY, v VARCHAR(40))");
    // seq_1_to_50 is MariaDB's sequence engine, giving 50 rows again.
    db.connection().Execute("INSERT INTO c SELECT seq, CONCAT('row ', seq) FROM seq_1_to_50");
    WriteSettingBool("SQL_CompressFiles", true);
    EXPECT_EQ(session_.AutomaticRun(), 0);
    WriteSettingBool("SQL_CompressFiles", false);
    EXPECT_EQ(QDir(two).entryList(QDir::Files),
              (QStringList{"@routines.sql.zst", "a.sql.zst", "b.sql.zst", "c.sql.zst", "d.sql.zst",
                           "dumpvakt-manifest.tsv"}));
    // c is left out of the comparison because it was recreated with a different column type than
    // the reference file.
    for (const char* table : {"a.sql", "b.sql", "d.sql"})
        EXPECT_EQ(withoutClock(QString::fromStdString(DecodedScript(two + table + ".zst"))), withoutClock(ReadText(one + table)))
            << table;
    db.connection().Execute("DROP TABLE c");

    said_.messages.clear();
    MySqlConnection holder(testing::ConnectionOptionsFor(server, db.name()));
    holder.Connect();
    // A separate connection holding a backup stage makes the two-connection read time out on its
    // lock.
    holder.Execute("BACKUP STAGE START");
    db.connection().Execute("CREATE TABLE c (id INT PRIMARY KEY)");
    // The run still succeeds, reading over one connection, and the reason is written to the run
    // log.
    EXPECT_EQ(session_.AutomaticRun(), 0);
    holder.Execute("BACKUP STAGE END");
    day = FileTexts(DayFile(start, db.name()));
    EXPECT_EQ(day.filter(QStringLiteral("Kan ikkje lese med 2 tilkoplingar frå same augneblink (Lock wait timeout "
                                        "exceeded; try restarting transaction); backupen les over éi tilkopling."))
                  .size(),
              1)
        << day.join('\n').toStdString();
}

}  // namespace
}  // namespace dumpvakt
