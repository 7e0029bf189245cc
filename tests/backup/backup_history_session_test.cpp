// The backup window's runs and the history beside their script folder: a run stopped after its
// third table still lists what it wrote and keeps it as a generation, "SQL_KeepGenerations" says
// how many stay (0: none is made), what was kept is in the program log while the run log stays as
// it was, and a history that cannot be made is reported in the run log and leaves the scripts.
// The restore window brings an earlier run back from its generation folder. Numbers in the settings
// that cannot be used remove no history and make the unattended run end with 2.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "backup/backup_session.h"
#include "backup/restore_session.h"
#include "backup_fixture.h"
#include "integrity/backup_manifest.h"
#include "integrity/file_check.h"

namespace dumpvakt {
namespace {

using testing::ScratchDatabase;

class BackupHistorySessionTest : public testing::BackupTest {
protected:
    QStringList Generations(const QString& history) const {
        return QDir(history).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    static BackupManifest ManifestIn(const QString& folder) {
        return BackupManifest::Parse(testing::TempDir::ReadFile((folder + kManifestFileName).toStdString()))
            .value_or(BackupManifest{});
    }
    QString ProgramLogText() const { return TheProgramLog().LogLines().join(u'\n'); }
    static std::string Value(MySqlConnection& c, const std::string& sql, int column) {
        auto cursor = c.OpenQuery(sql, false);
        return cursor->Next() ? std::string(cursor->Value(column)) : "<none>";
    }

    BackupSession session_;
};

TEST_F(BackupHistorySessionTest, AStoppedRunIsKeptAndTheSettingSaysHowManyRunsStay) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_hist");
    for (const char* t : {"t1", "t2", "t3", "t4", "t5"})
        db.connection().Execute(std::string("CREATE TABLE ") + t + " (id INT PRIMARY KEY)");
    testing::ConnectShared(server, db.name());
    const QString database = QString::fromStdString(db.name());
    const QString start = Folder("start");
    const QString scripts = Folder("start/" + database + "/Backup_SQL");
    const QString history = start + database + "/Historikk/";
    WriteSettingText("SQLBackupStartFolder", start);
    WriteSettingText("SQLBackupTablesMark", "11111");
    session_.LoadDatabase();
    session_.SetBackupFolder(scripts);

    int events = 0;
    said_.onEvent = [&] {
        if (++events == 3) session_.BackupDatabaseClick();  // the stop press during the third table
    };
    session_.BackupDatabaseClick();
    said_.onEvent = nullptr;
    const BackupManifest stopped = ManifestIn(scripts);
    EXPECT_EQ(stopped.status, 2);
    ASSERT_EQ(stopped.entries.size(), 3u);
    QStringList generations = Generations(history);
    ASSERT_EQ(generations.size(), 1);
    EXPECT_EQ(QDir(history + generations[0]).entryList(QDir::Files, QDir::Name),
              (QStringList{"dumpvakt-manifest.tsv", "t1.sql", "t2.sql", "t3.sql"}));
    EXPECT_TRUE(ProgramLogText().contains("Historikk: filene frå backupen av " + database + " er tekne vare på i " +
                                          history + generations[0]))
        << ProgramLogText().toStdString();
    // The run log is the run's own lines only.
    const QStringList day = FileTexts(RunLogFileName(start, database, QDate::currentDate()));
    EXPECT_TRUE(day.filter("Historikk").isEmpty()) << day.join('\n').toStdString();

    // 0: no generation; 1: the new good run only (the stopped one goes).
    WriteSettingText("SQL_KeepGenerations", "0");
    session_.BackupDatabaseClick();
    EXPECT_EQ(Generations(history), generations);
    WriteSettingText("SQL_KeepGenerations", "1");
    session_.BackupDatabaseClick();
    const QStringList now = Generations(history);
    ASSERT_EQ(now.size(), 1);
    EXPECT_NE(now[0], generations[0]);
    EXPECT_EQ(ManifestIn(history + now[0] + "/").entries.size(), 6u);  // the tables and the routines
    EXPECT_TRUE(ProgramLogText().contains("Historikk: fjerna den gamle generasjonen " + history + generations[0]));
    EXPECT_FALSE(session_.LastRun().historyFailed);

    // A file where the history folder should be: the run says so, its scripts are all there.
    QDir(history).removeRecursively();
    QFile blocker(start + database + "/Historikk");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    session_.BackupDatabaseClick();
    EXPECT_TRUE(session_.LastRun().historyFailed);
    const QStringList failed = FileTexts(RunLogFileName(start, database, QDate::currentDate()));
    EXPECT_FALSE(failed.filter(QRegularExpression("^FEIL: Historikk: .*Not a directory")).isEmpty())
        << failed.join('\n').toStdString();
    const BackupManifest whole = ManifestIn(scripts);
    EXPECT_EQ(whole.status, 0);
    for (const ManifestEntry& e : whole.entries)
        EXPECT_EQ(BackupFileFault((scripts + QString::fromStdString(e.file)).toStdString(), &e), "") << e.file;
}

// "SQL_KeepGenerations=9999999999" was meant as "keep all" and overflows: the unattended run
// removes no generation, and it and the other numbers nobody can use (the connections, a time
// limit) are FEIL lines of the run log that make the run end with 2.
TEST_F(BackupHistorySessionTest, UnusableNumbersRemoveNothingAndEndTheUnattendedRunWithTwo) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_hist_keep");
    db.connection().Execute("CREATE TABLE t1 (id INT PRIMARY KEY)");
    const QString database = QString::fromStdString(db.name());
    const QString start = Folder("start");
    const QString scripts = Folder("start/" + database + "/Backup_SQL");
    const QString history = start + database + "/Historikk/";
    WriteSettingText("SQLBackupStartFolder", start);
    WriteSettingText("SQLBackupTablesMark", "1");
    WriteSettingText("SQL_NetTimeout", "30 dagar");
    testing::ConnectShared(server, db.name());
    session_.LoadDatabase();
    session_.SetBackupFolder(scripts);
    // Eight nights, more than the default seven, all kept.
    WriteSettingText("SQL_KeepGenerations", "100");
    for (int night = 0; night < 8; ++night) session_.BackupDatabaseClick();
    ASSERT_EQ(Generations(history).size(), 8);

    WriteSettingText("SQL_KeepGenerations", "9999999999");
    WriteSettingText("SQL_Jobs", "fire");
    EXPECT_EQ(session_.AutomaticRun(), 2);
    EXPECT_EQ(Generations(history).size(), 9);
    EXPECT_FALSE(ProgramLogText().contains("fjerna den gamle generasjonen"));
    const QStringList day = FileTexts(RunLogFileName(start, database, QDate::currentDate()));
    for (const QString& line :
         {QStringLiteral("FEIL: innstillinga SQL_NetTimeout=«30 dagar» er ikkje eit tal som kan brukast; brukar 600"),
          QStringLiteral("FEIL: innstillinga SQL_KeepGenerations=«9999999999» er ikkje eit tal som kan brukast; "
                         "brukar alle (ingen generasjon blir fjerna)"),
          QStringLiteral("FEIL: innstillinga SQL_Jobs=«fire» er ikkje eit tal som kan brukast; brukar 1")}) {
        EXPECT_EQ(day.count(line), 1) << line.toStdString() << "\n" << day.join('\n').toStdString();
        EXPECT_TRUE(ProgramLogText().contains(line)) << line.toStdString();
    }
    // The files themselves are whole.
    EXPECT_EQ(ManifestIn(scripts).status, 0);
    EXPECT_EQ(session_.LastRun().written, 1);
}

TEST_F(BackupHistorySessionTest, TheRestoreWindowBringsBackAnEarlierRunFromItsGeneration) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "bk_hist_back");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE ordre (id INT PRIMARY KEY, sum INT)");
    c.Execute("INSERT INTO ordre SELECT seq, seq * 10 FROM seq_1_to_500");
    testing::ConnectShared(server, db.name());
    const QString database = QString::fromStdString(db.name());
    const QString scripts = Folder("start/" + database + "/Backup_SQL");
    const QString history = Folder("start/" + database + "/Historikk");
    WriteSettingText("SQLBackupStartFolder", Folder("start"));
    WriteSettingText("SQLBackupTablesMark", "1");
    session_.LoadDatabase();
    session_.SetBackupFolder(scripts);
    session_.BackupDatabaseClick();
    const std::string before = Value(c, "CHECKSUM TABLE ordre", 1);
    const QStringList first = Generations(history);
    ASSERT_EQ(first.size(), 1);

    // The next night sees half the orders deleted and writes that over Backup_SQL.
    c.Execute("DELETE FROM ordre WHERE id > 250");
    session_.BackupDatabaseClick();
    ASSERT_EQ(Generations(history).size(), 2);

    RestoreSession restore;
    restore.SetRestoreFolder(history + first[0] + "/");
    restore.LoadDatabase();
    ASSERT_EQ(restore.Display().tables, (QStringList{"@routines", "ordre"}));
    restore.SetTicked(1, true);
    restore.RestoreSQL();
    EXPECT_EQ(restore.LastRun().restored, 1);
    EXPECT_EQ(Value(c, "CHECKSUM TABLE ordre", 1), before);
    EXPECT_EQ(Value(c, "SELECT COUNT(*) FROM ordre", 0), "500");
}

}  // namespace
}  // namespace dumpvakt
