// The unattended run's exit status where it is computed, against the sandbox server: the run over
// every database ends with the worst database's status, not the last one's; a document that cannot
// be written makes the run's status 2 though every table was written; and a backup folder that
// another run holds ends that database's run at once (status 1 alone, 2 in the run over every
// database, whose other databases are still backed up), its files and manifest untouched.
#include "backup/backup_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDate>
#include <QDir>

#include "backup_fixture.h"
#include "run/backup_folder_lock.h"

namespace dumpvakt {
namespace {

using testing::ScratchDatabase;

// The personnel table with one active system administrator whose user name is `userName`.
void CreateUsers(MySqlConnection& c, const std::string& userName, const std::string& email) {
    c.Execute("CREATE TABLE users (id INT PRIMARY KEY, activ INT, defaultgroup INT, usergroup2 INT, meetinggroup INT, "
              "initials VARCHAR(10), realname VARCHAR(100), username VARCHAR(80), email VARCHAR(100), "
              "passwd VARCHAR(50), passwdvariant INT, computername VARCHAR(50), department VARCHAR(50), "
              "costcenter VARCHAR(50), defaultprojectid INT, companyid INT, checked INT, parameter TEXT, "
              "persons TEXT, object_tag INT, logoncount INT DEFAULT 0, workschedule INT DEFAULT 0)");
    c.Execute("INSERT INTO users VALUES (1, 1, 0, 0, 0, 'SA', 'Sara Admin', '" + userName + "', '" + email +
              "', '', 0, '', '', '', 0, 1, 3, 'system=A;document=RW;', '', 0, 0, 0)");
}

QString BusyLine(const QString& folder) {
    return "FEIL: Ei anna køyring skriv alt i mappa " + folder + " (prosess " +
           QString::number(::getpid()) + "). Denne backupen startar ikkje.";
}

class BackupRunStatusTest : public testing::BackupTest {
protected:
    QStringList DayFile(const QString& start, const std::string& database) {
        return FileTexts(RunLogFileName(start, QString::fromStdString(database), QDate::currentDate()));
    }
    // Another run's hold on `folder` (this process, through a descriptor of its own).
    static BackupFolderLock Hold(const QString& folder) {
        std::optional<BackupFolderLock::Busy> busy;
        BackupFolderLock lock = BackupFolderLock::TryTake(QFile::encodeName(folder).toStdString(), busy);
        EXPECT_TRUE(lock.Held());
        return lock;
    }
    BackupSession session_;
};

TEST_F(BackupRunStatusTest, TheRunOverEveryDatabaseEndsWithTheWorstStatus) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase first(server, "bk_all_a");
    ScratchDatabase second(server, "bk_all_b");
    testing::RestrictedUser account(first.admin(), "all", {first.name(), second.name()});
    CreateUsers(first.connection(), account.name(), "sjef@firma.no");
    CreateUsers(second.connection(), account.name(), "sjef@firma.no");
    first.connection().Execute("CREATE TABLE a_first (id INT)");
    first.connection().Execute("CREATE TABLE b_gone (id INT)");

    const QString start = Folder("start");
    WriteSettingText("SQLBackupStartFolder", start);
    WriteSettingText("AdministratorEmails", "sjef@firma.no");
    WriteSettingBool("SQL_AutoCreateFolders", true);
    WriteSettingBool("SQL_AutoAllDatabases", true);
    SetLogonWindow([&](const QString&, int) {
        PointAt(server, second.name(), account.name(), account.password());
        return 1;
    });
    PrepareConnection();
    ASSERT_TRUE(session_.Show());
    const QString a = start + QString::fromStdString(first.name()) + "/Backup_SQL/";
    const QString b = start + QString::fromStdString(second.name()) + "/Backup_SQL/";

    // A table of the first database is dropped during its run, after its list was read: that
    // database's run fails, the last one's is good.
    bool dropped = false;
    said_.onEvent = [&] {
        if (dropped || session_.Display().databaseText != QString::fromStdString(first.name())) return;
        first.connection().Execute("DROP TABLE b_gone");
        dropped = true;
    };
    EXPECT_EQ(session_.AutomaticRun(), 2);
    said_.onEvent = nullptr;
    EXPECT_TRUE(dropped);
    EXPECT_EQ(DayFile(start, first.name()).filter("FEIL: Backup av b_gone feila: ").size(), 1)
        << DayFile(start, first.name()).join('\n').toStdString();
    EXPECT_EQ(QDir(b).entryList(QDir::Files), (QStringList{"@routines.sql", "dumpvakt-manifest.tsv", "users.sql"}));
    EXPECT_EQ(session_.AutomaticRun(), 0);

    // Another run writes the first database's folder: that database is skipped with the line, the
    // second is still backed up, and the run as a whole ends with 2.
    const QString manifestBefore = ReadText(a + "dumpvakt-manifest.tsv");
    QFile::remove(b + "users.sql");
    {
        const BackupFolderLock other = Hold(a);
        EXPECT_EQ(session_.AutomaticRun(), 2);
    }
    EXPECT_EQ(DayFile(start, first.name()).filter("FEIL: Ei anna køyring").join('\n'), BusyLine(a));
    EXPECT_EQ(ReadText(a + "dumpvakt-manifest.tsv"), manifestBefore);
    EXPECT_TRUE(QFile::exists(b + "users.sql"));
    EXPECT_EQ(session_.AutomaticRun(), 0) << DayFile(start, first.name()).join('\n').toStdString() << "\n"
                                          << DayFile(start, second.name()).join('\n').toStdString();
}

TEST_F(BackupRunStatusTest, AHeldFolderEndsTheRunAtOnceAndAFailedDocumentMakesItTwo) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_status");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE a (id INT PRIMARY KEY)");
    c.Execute("INSERT INTO a VALUES (1)");
    c.Execute("CREATE TABLE document (id INT PRIMARY KEY, dataincluded VARCHAR(10), document_created DATETIME NULL, "
              "document_name VARCHAR(200), updated DATETIME NULL, document_size INT, document_data LONGBLOB)");
    c.Execute("INSERT INTO document VALUES (40, '1', '2024-01-02 03:04:00', 'brev.txt', '2024-01-02 03:04:00', 5, "
              "'brev!')");
    testing::ConnectShared(server, db.name());
    const QString start = Folder("start");
    WriteSettingText("SQLBackupStartFolder", start);
    WriteSettingText("SQLBackupTablesMark", "11");
    const QString scripts = Folder("start/" + QString::fromStdString(db.name()) + "/Backup_SQL");
    const QString docs = Folder("docs");
    session_.LoadDatabase();
    session_.SetBackupFolder(scripts);
    session_.SetDocumentFolder(docs);

    // The document's file name is taken by a folder: every table is written, the document is not.
    ASSERT_TRUE(QDir().mkpath(docs + "40_brev.txt"));
    EXPECT_EQ(session_.AutomaticRun(), 2);
    EXPECT_EQ(QDir(scripts).entryList(QDir::Files),
              (QStringList{"@routines.sql", "a.sql", "document.sql", "dumpvakt-manifest.tsv"}));
    EXPECT_TRUE(session_.LastRun().failed == 0 && session_.LastRun().written == 2);
    QDir(docs + "40_brev.txt").removeRecursively();
    EXPECT_EQ(session_.AutomaticRun(), 0);
    EXPECT_EQ(ReadText(docs + "40_brev.txt"), QStringLiteral("brev!"));

    // Another run holds the folder: this one ends at once with 1, says so once, and touches
    // neither the files nor the manifest.
    const QString manifestBefore = ReadText(scripts + "dumpvakt-manifest.tsv");
    c.Execute("INSERT INTO a VALUES (2)");
    said_.messages.clear();
    {
        const BackupFolderLock other = Hold(scripts);
        EXPECT_EQ(session_.AutomaticRun(), 1);
    }
    EXPECT_EQ(said_.messages, QStringList{BusyLine(scripts)});
    EXPECT_EQ(DayFile(start, db.name()).filter("FEIL: ").join('\n'), BusyLine(scripts));
    EXPECT_EQ(ReadText(scripts + "dumpvakt-manifest.tsv"), manifestBefore);
    EXPECT_FALSE(ReadText(scripts + "a.sql").contains("(2)"));
}

}  // namespace
}  // namespace dumpvakt

namespace dumpvakt {
namespace {

// The unattended run over one and over two connections writes the routines file (listed in the
// manifest) and says once that the MERGE table was written without rows; "SQL_BackupRoutines"
// "0" leaves the file out and a later run with it on writes it again.
TEST_F(BackupRunStatusTest, TheRoutinesFileAndTheDefinitionOnlyLineOverOneAndTwoConnections) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_routines");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE part (n INT) ENGINE=MyISAM");
    c.Execute("INSERT INTO part VALUES (1), (2)");
    c.Execute("CREATE TABLE whole (n INT) ENGINE=MRG_MyISAM UNION=(part)");
    c.Execute("CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC RETURN x * 2");
    c.Execute("CREATE EVENT nightly ON SCHEDULE EVERY 1 DAY STARTS '2031-01-01 03:00:00' DISABLE DO DELETE FROM part");
    testing::ConnectShared(server, db.name());
    const QString start = Folder("start");
    WriteSettingText("SQLBackupStartFolder", start);
    WriteSettingText("SQLBackupTablesMark", "11");
    const QString scripts = Folder("start/" + QString::fromStdString(db.name()) + "/Backup_SQL");
    session_.LoadDatabase();
    session_.SetBackupFolder(scripts);
    const QString line =
        QStringLiteral("Tabellen whole har ingen rader av sine eigne (motor MRG_MyISAM): berre definisjonen er teken med.");

    WriteSettingText("SQL_BackupRoutines", "0");
    EXPECT_EQ(session_.AutomaticRun(), 0);
    EXPECT_FALSE(QFile::exists(scripts + "@routines.sql"));
    // The run log holds the last run: the line is there once.
    EXPECT_EQ(DayFile(start, db.name()).filter(line).size(), 1);
    WriteSettingText("SQL_BackupRoutines", "");
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("SQL_Jobs ") + jobs);
        WriteSettingText("SQL_Jobs", jobs);
        EXPECT_EQ(session_.AutomaticRun(), 0) << DayFile(start, db.name()).join('\n').toStdString();
        const QString routines = ReadText(scripts + "@routines.sql");
        EXPECT_TRUE(routines.contains("twice") && routines.contains("nightly")) << routines.toStdString();
        EXPECT_TRUE(ReadText(scripts + "dumpvakt-manifest.tsv").contains("@routines.sql"));
        EXPECT_EQ(DayFile(start, db.name()).filter(line).size(), 1)
            << DayFile(start, db.name()).join('\n').toStdString();
        // The English console text never reaches the run log.
        EXPECT_TRUE(DayFile(start, db.name()).filter("holds no rows").isEmpty());
    }
}

}  // namespace
}  // namespace dumpvakt
