// "dumpvakt auto" as a process against the demo suite database on the sandbox server, with a
// settings folder that holds a saved server logon: one script per table that the script runner
// and the mariadb client both bring back to identical checksums, the documents under their cleaned
// names with their creation dates, an incremental second run, and the exit status (0, 1 for a
// refused logon, 2 when a table fails).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "../../database/scratch_database.h"
#include "dump/my_dump.h"
#include "environment/scramble.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using testing::ScratchDatabase;
using testing::TempDir;

const char* const kAdminEmail = "kari@fjordkontor-demo.no";

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command line; its exit status.
int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SourceFile(const std::string& relative) {
    const char* source = std::getenv("DUMPVAKT_SOURCE_DIR");
    return std::string(source ? source : ".") + "/" + relative;
}

// The mariadb client on `database`, with `sql` as its standard input file.
int MariadbClient(const testing::TestServer& server, const std::string& database, const std::string& inputFile,
                  const std::string& initCommand = "") {
    std::string command = "MYSQL_PWD=" + Quoted(server.password) + " mariadb --no-defaults -h " + server.host +
                          " -P " + std::to_string(server.port) + " -u " + Quoted(server.user);
    if (!initCommand.empty()) command += " --init-command=" + Quoted(initCommand);
    return RunShell(command + " " + Quoted(database) + " < " + Quoted(inputFile));
}

std::map<std::string, std::string> Checksums(MySqlConnection& c) {
    std::map<std::string, std::string> sums;
    for (const std::string& table : c.TableNames()) {
        auto cursor = c.OpenQuery("CHECKSUM TABLE " + testing::QuoteIdentifier(table), false);
        if (cursor->Next()) sums[table] = cursor->IsNull(1) ? "NULL" : std::string(cursor->Value(1));
    }
    return sums;
}

// A database user that sees only the given database, dropped at the end.
class DemoUser {
public:
    DemoUser(MySqlConnection& admin, const std::string& name) : admin_(admin), name_(name) {
        admin_.Execute("CREATE USER '" + name_ + "'@'%' IDENTIFIED BY '" + password() + "'");
    }
    ~DemoUser() {
        try {
            admin_.Execute("DROP USER '" + name_ + "'@'%'");
        } catch (...) {
        }
    }
    const std::string& name() const { return name_; }
    std::string password() const { return "demo-" + name_; }

private:
    MySqlConnection& admin_;
    std::string name_;
};

class AutoRunTest : public ::testing::Test {
protected:
    QString Path(const QString& relative) const { return QString::fromStdString(temp_.folder()) + relative; }

    // The settings folder of a person whose last logon was a saved server logon on `database`
    // as `user`, automatic logon on, the backup start folder in the test's folder.
    void WriteSettings(const testing::TestServer& server, const std::string& database, const std::string& user,
                       const std::string& password) {
        const std::string serverText = server.host + ":" + std::to_string(server.port);
        const std::string userFile = serverText + "_" + database + "_" + user + ".ini";
        temp_.WriteFile("appdata/Vindhaug/etc/vindhaug.ini",
                        "[STANDARD]\r\nUseLogonIniFile=1\r\nLogonInifile=" + userFile +
                            "\r\nLogonMethod=1\r\nautologon=1\r\nLogToFile=1\r\n[FIRMA_SQL]\r\nServername=" + serverText +
                            "\r\nDatabase=" + database + "\r\nUserName=" + user + "\r\nPassword=" +
                            ScrambleText(QString::fromStdString(password)).toStdString() + "\r\n");
        temp_.WriteFile("appdata/Vindhaug/etc/" + userFile,
                        "[STANDARD]\r\nautologon=1\r\nLogToFile=1\r\nAdministratorEmails=" + std::string(kAdminEmail) +
                            "\r\nSQLBackupStartFolder=" + temp_.folder() + "backup/\r\nSQL_AutoCreateFolders=1\r\n");
        std::filesystem::create_directories(temp_.path() / "backup");
        std::filesystem::create_directories(temp_.path() / "work");
    }

    // dumpvakt auto without a display; its exit status.
    int RunAuto() {
        return RunShell("cd " + Quoted(temp_.folder() + "work") + " && env -u DISPLAY -u WAYLAND_DISPLAY APPDATA=" +
                   Quoted(temp_.folder() + "appdata") + " HOME=" + Quoted(temp_.folder() + "work") +
                   " QT_QPA_PLATFORM=offscreen timeout 300 " + Quoted(DUMPVAKT_PATH) + " auto > " +
                   Quoted(temp_.folder() + "output.txt") + " 2>&1");
    }

    std::string Output() const { return TempDir::ReadFile(temp_.path() / "output.txt"); }

    // Loads the demo suite database into `db`, with `user` as the administrator who logs on.
    static void LoadDemo(const testing::TestServer& server, ScratchDatabase& db, const std::string& user) {
        ASSERT_EQ(MariadbClient(server, db.name(), SourceFile("scripts/demo-suite-database.sql"),
                                "SET @logon_user='" + user + "', @admin_email='" + kAdminEmail + "'"),
                  0);
    }

    static QStringList RunLogTexts(const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList texts;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            texts << line.mid(20);
        return texts;
    }

    TempDir temp_;
};

TEST_F(AutoRunTest, BacksUpEveryTableAndTheDocumentsAndRestoresToTheSameChecksums) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "auto_demo");
    DemoUser user(db.admin(), "dvt_demo_" + std::to_string(getpid()));
    db.admin().Execute("GRANT ALL ON " + testing::QuoteIdentifier(db.name()) + ".* TO '" + user.name() + "'@'%'");
    LoadDemo(server, db, user.name());
    // Presence state 11 is left alone at the exit, so the personnel table after the run is as the
    // backup saw it (the logon's count comes before the backup).
    db.connection().Execute("UPDATE users SET checked=11 WHERE id=1");
    WriteSettings(server, db.name(), user.name(), user.password());

    ASSERT_EQ(RunAuto(), 0) << Output();

    // The administrator's layout under the start folder, created by the run.
    const QString database = QString::fromStdString(db.name());
    const QString folder = Path("backup/") + database;
    const QString scripts = folder + "/Backup_SQL/";
    const QString documents = folder + "/Backup_BLOB/";
    QStringList tables;
    for (const std::string& t : db.connection().TableNames()) tables << QString::fromStdString(t) + ".sql";
    tables.sort();
    EXPECT_EQ(QDir(scripts).entryList(QDir::Files, QDir::Name), tables);
    const QString runLog = folder + u'/' + database + u'_' + QDate::currentDate().toString("dd.MM.yyyy") +
                           "_qSQL-log.txt";
    const QStringList firstRun = RunLogTexts(runLog);
    ASSERT_FALSE(firstRun.isEmpty());
    EXPECT_EQ(firstRun.first(), " Startar backup av databasen " + database + " på " + QString::fromStdString(server.host));
    EXPECT_EQ(firstRun.last(), QStringLiteral("Fillagring ferdig."));

    // Every script brought back by the script runner and by the mariadb client.
    ScratchDatabase byRunner(server, "auto_runner");
    ScratchDatabase byClient(server, "auto_client");
    TMyDump runner;
    runner.SetConnection(&byRunner.connection());
    for (const QString& file : tables) {
        const std::string path = (scripts + file).toStdString();
        runner.RestoreFromFile(path);
        ASSERT_EQ(MariadbClient(server, byClient.name(), path), 0) << path;
    }
    const auto original = Checksums(db.connection());
    EXPECT_EQ(original.size(), std::size_t(tables.size()));
    EXPECT_EQ(Checksums(byRunner.connection()), original);
    EXPECT_EQ(Checksums(byClient.connection()), original);

    // Each stored document as a file named from its id and cleaned name, dated with its creation.
    auto rows = db.connection().OpenQuery(
        "SELECT d.id, d.document_created, COALESCE(b.document_data, b1.document_data) FROM document d "
        "LEFT JOIN document_blob b ON b.id=d.id LEFT JOIN document_blob_1 b1 ON b1.id=d.id WHERE d.dataincluded=1",
        false);
    QDir documentFolder(documents);
    int stored = 0;
    while (rows->Next()) {
        ++stored;
        const QString id = QString::fromStdString(std::string(rows->Value(0)));
        const QStringList matches = documentFolder.entryList({id + "_*"}, QDir::Files);
        ASSERT_EQ(matches.size(), 1) << id.toStdString();
        const QString file = documents + matches[0];
        EXPECT_EQ(TempDir::ReadFile(file.toStdString()), std::string(rows->Value(2))) << id.toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec).toString("yyyy-MM-dd HH:mm:ss").toStdString(),
                  std::string(rows->Value(1)))
            << id.toStdString();
    }
    EXPECT_EQ(stored, 192);
    EXPECT_EQ(documentFolder.entryList(QDir::Files).size(), stored);
    for (const char* name : {"8_Tilbod 82024 Fjordvegen B.pdf", "1_Rapport utkast 1.docx", "3_Teikning3rev2.dwg",
                             "4_CDokumentFaktura 4.pdf", "2_Møtereferat 2 – styret.txt",
                             "5002_Tilbod 1522024 Fjordvegen B.pdf"})
        EXPECT_TRUE(QFile::exists(documents + QString::fromUtf8(name))) << name;

    // A second run writes every script again and no document.
    ASSERT_EQ(RunAuto(), 0) << Output();
    const QStringList secondRun = RunLogTexts(runLog);
    EXPECT_EQ(secondRun.filter("SQL-dump: ").size(), tables.size());
    EXPECT_TRUE(secondRun.filter("Lagrar ny fil: ").isEmpty());
    EXPECT_TRUE(secondRun.filter("Oppdaterar fila ").isEmpty());
}

TEST_F(AutoRunTest, ATableThatFailsGivesTwoAndARefusedLogonOne) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "auto_fail");
    DemoUser user(db.admin(), "dvt_fail_" + std::to_string(getpid()));
    LoadDemo(server, db, user.name());
    db.connection().Execute("CREATE TABLE zz_locked (id INT PRIMARY KEY)");
    // The person may read every table but one, which the list still shows.
    const std::string d = testing::QuoteIdentifier(db.name());
    for (const std::string& table : db.connection().TableNames()) {
        const std::string rights = table == "zz_locked" ? "INSERT" : table == "users" ? "SELECT, UPDATE" : "SELECT";
        db.admin().Execute("GRANT " + rights + " ON " + d + "." + testing::QuoteIdentifier(table) + " TO '" +
                           user.name() + "'@'%'");
    }
    WriteSettings(server, db.name(), user.name(), user.password());
    EXPECT_EQ(RunAuto(), 2) << Output();
    const QString database = QString::fromStdString(db.name());
    const QString folder = Path("backup/") + database;
    const QStringList log = RunLogTexts(folder + u'/' + database + u'_' +
                                        QDate::currentDate().toString("dd.MM.yyyy") + "_qSQL-log.txt");
    EXPECT_FALSE(log.filter("FEIL: Backup av zz_locked feila: ").isEmpty()) << log.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(folder + "/Backup_SQL/users.sql"));
    EXPECT_FALSE(QFile::exists(folder + "/Backup_SQL/zz_locked.sql"));
    EXPECT_EQ(log.last(), QStringLiteral("Fillagring ferdig."));

    // A saved logon the server refuses ends the program before any backup.
    std::filesystem::remove_all(temp_.path() / "backup");
    WriteSettings(server, db.name(), user.name(), "wrong password");
    EXPECT_EQ(RunAuto(), 1) << Output();
    EXPECT_TRUE(QDir(Path("backup")).isEmpty());
}

}  // namespace
}  // namespace dumpvakt
