// "dumpvakt auto" as a process against the demo suite database on the sandbox server, with a
// settings folder that holds a saved server logon: one script per table that the script runner
// and the mariadb client both bring back to identical checksums, the documents under their cleaned
// names with their creation dates, an incremental second run, and the exit status (0, 1 for a
// refused logon, 2 when a table fails). With faults as a night brings them: settings that cannot
// be saved (a read-only file, a full disk), a server that never answers, a table the user may
// not read, a database created beside the saved one, document names no file system takes, and
// the backup folder held by another process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../../database/scratch_database.h"
#include "auto_process.h"
#include "dump/writer/my_dump.h"
#include "environment/scramble.h"
#include "integrity/backup_manifest.h"
#include "integrity/sha256_sink.h"
#include "temp_dir.h"
#include "test_server.h"
#include "tls_sandbox.h"
#include "dump/core/dump_format.h"

namespace dumpvakt {
namespace {

using testing::ScratchDatabase;
using testing::TempDir;

using testing::kAdminEmail;
using testing::Quoted;
using testing::RunShell;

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
    // `serverText` names the server when given (else host:port); `extra` are more lines for the
    // per-user file. The per-user file's path.
    std::string WriteSettings(const testing::TestServer& server, const std::string& database, const std::string& user,
                              const std::string& password, const std::string& extra = "",
                              std::string serverText = "") {
        if (serverText.empty()) serverText = server.host + ":" + std::to_string(server.port);
        const std::string userFile = serverText + "_" + database + "_" + user + ".ini";
        temp_.WriteFile(appData_ + "/Vindhaug/etc/vindhaug.ini",
                        "[STANDARD]\r\nUseLogonIniFile=1\r\nLogonInifile=" + userFile +
                            "\r\nLogonMethod=1\r\nautologon=1\r\nLogToFile=1\r\n[FIRMA_SQL]\r\nServername=" + serverText +
                            "\r\nDatabase=" + database + "\r\nUserName=" + user + "\r\nPassword=" +
                            ScrambleText(QString::fromStdString(password)).toStdString() + "\r\n");
        const auto file = temp_.WriteFile(appData_ + "/Vindhaug/etc/" + userFile,
                        "[STANDARD]\r\nautologon=1\r\nLogToFile=1\r\nAdministratorEmails=" + std::string(kAdminEmail) +
                            "\r\nSQLBackupStartFolder=" + temp_.folder() + startFolder_ + "\r\nSQL_AutoCreateFolders=1\r\n" +
                            extra);
        std::filesystem::create_directories(temp_.path() / startFolder_);
        std::filesystem::create_directories(temp_.path() / "work");
        return file.string();
    }

    // dumpvakt auto without a display, ended after `seconds` (status 124 then); its exit status.
    // With `clock` ("2030-06-01 02:30:00") the program's clock starts there (faketime; the
    // files' own times are left as they are).
    int RunAuto(int seconds = 300, const std::string& clock = "") {
        const std::string faked = clock.empty() ? "" : "faketime " + Quoted(clock) + " ";
        return RunShell("cd " + Quoted(temp_.folder() + "work") + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                        (clock.empty() ? "" : "NO_FAKE_STAT=1 ") + "APPDATA=" +
                        Quoted(temp_.folder() + appData_) + " HOME=" + Quoted(temp_.folder() + "work") +
                        " QT_QPA_PLATFORM=offscreen timeout " + std::to_string(seconds) + " " + faked +
                        Quoted(DUMPVAKT_PATH) + " auto > " + Quoted(temp_.folder() + "output.txt") + " 2> " +
                        Quoted(temp_.folder() + "errors.txt"));
    }

    // Standard output and standard error of the last run.
    std::string Output() const { return TempDir::ReadFile(temp_.path() / "output.txt") + Errors(); }
    std::string Errors() const { return TempDir::ReadFile(temp_.path() / "errors.txt"); }

    QString RunLogOf(const std::string& database) const {
        const QString d = QString::fromStdString(database);
        return Path(QString::fromStdString(startFolder_)) + d + u'/' + d + u'_' +
               QDate::currentDate().toString("dd.MM.yyyy") + "_qSQL-log.txt";
    }
    // The table files of the database's script folder: not its manifest, not its routines file.
    QStringList ScriptsOf(const std::string& database) const {
        QStringList files =
            QDir(Path(QString::fromStdString(startFolder_)) + QString::fromStdString(database) + "/Backup_SQL/")
                .entryList(QDir::Files, QDir::Name);
        files.removeAll(QString::fromUtf8(kManifestFileName));
        files.removeAll(QString::fromUtf8(kRoutinesFileName));
        return files;
    }

    // The manifest of the database's script folder (an empty one with status -1 when it is missing).
    BackupManifest ManifestOf(const std::string& database) const {
        const auto folder = temp_.path() / startFolder_ / database / "Backup_SQL";
        if (!std::filesystem::exists(folder / kManifestFileName)) return BackupManifest{{}, {}, {}, {}, {}, {}, -1, {}};
        return BackupManifest::Parse(TempDir::ReadFile(folder / kManifestFileName)).value_or(BackupManifest{});
    }
    static QStringList ScriptNames(MySqlConnection& connection) {
        QStringList tables;
        for (const std::string& t : connection.TableNames()) tables << QString::fromStdString(t) + ".sql";
        tables.sort();
        return tables;
    }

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
    // Inside the test's folder: the settings' application-data folder and the backup start folder.
    std::string appData_ = "appdata";
    std::string startFolder_ = "backup/";
};

// A database user that may use `databases` only, so that an administrator's list of databases
// holds exactly those.
void GrantAll(MySqlConnection& admin, const DemoUser& user, std::initializer_list<std::string> databases) {
    for (const std::string& d : databases)
        admin.Execute("GRANT ALL ON " + testing::QuoteIdentifier(d) + ".* TO '" + user.name() + "'@'%'");
}

// A small tmpfs, mounted for the life of the object (the test runs as root), with further bind
// mounts inside it; everything is unmounted again at the end.
class SmallTmpfs {
public:
    explicit SmallTmpfs(const std::filesystem::path& at) : at_(at) {
        std::filesystem::create_directories(at_);
        mounted_ = RunShell("mount -t tmpfs -o size=1m tmpfs " + Quoted(at_.string())) == 0;
    }
    ~SmallTmpfs() {
        for (auto it = binds_.rbegin(); it != binds_.rend(); ++it) RunShell("umount " + Quoted(it->string()));
        if (mounted_) RunShell("umount " + Quoted(at_.string()));
    }
    bool mounted() const { return mounted_; }
    // `inside` (a folder in the tmpfs) shows the real folder `real`.
    bool Bind(const std::filesystem::path& real, const std::filesystem::path& inside) {
        std::filesystem::create_directories(real);
        std::filesystem::create_directories(inside);
        if (RunShell("mount --bind " + Quoted(real.string()) + " " + Quoted(inside.string())) != 0) return false;
        binds_.push_back(inside);
        return true;
    }
    // Fills what is left of the tmpfs.
    void Fill() { RunShell("dd if=/dev/zero of=" + Quoted((at_ / "filler").string()) + " bs=4k 2>/dev/null"); }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::vector<std::filesystem::path> binds_;
};

// A TCP listener on 127.0.0.1 that takes connections into its queue and never answers.
class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    unsigned port() const { return port_; }

private:
    int fd_ = -1;
    unsigned port_ = 0;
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
    QStringList listed = tables;
    listed << QString::fromUtf8(kManifestFileName) << QString::fromUtf8(kRoutinesFileName);
    listed.sort();
    EXPECT_EQ(QDir(scripts).entryList(QDir::Files, QDir::Name), listed);
    // The manifest lists every file with its rows and the checksum of the bytes on disk.
    const BackupManifest manifest = ManifestOf(db.name());
    EXPECT_EQ(manifest.status, 0);
    EXPECT_EQ(manifest.database, db.name());
    QStringList manifestFiles;
    for (const ManifestEntry& e : manifest.entries) {
        manifestFiles << QString::fromStdString(e.file);
        EXPECT_EQ(e.sha256, Sha256Sink::OfFile(scripts.toStdString() + e.file)) << e.file;
        if (e.file == kRoutinesFileName) continue;  // routines and events: no table, no rows
        auto count = db.connection().OpenQuery("SELECT COUNT(*) FROM " + testing::QuoteIdentifier(e.table), false);
        ASSERT_TRUE(count->Next());
        EXPECT_EQ(e.rows, std::stoull(std::string(count->Value(0)))) << e.table;
    }
    manifestFiles.sort();
    QStringList tableFilesAndRoutines = tables;
    tableFilesAndRoutines << QString::fromUtf8(kRoutinesFileName);
    tableFilesAndRoutines.sort();
    EXPECT_EQ(manifestFiles, tableFilesAndRoutines);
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
    // Every table's file and the routines file.
    EXPECT_EQ(secondRun.filter("SQL-dump: ").size(), tables.size() + 1);
    EXPECT_TRUE(secondRun.filter("Lagrar ny fil: ").isEmpty());
    EXPECT_TRUE(secondRun.filter("Oppdaterar fila ").isEmpty());
}

TEST_F(AutoRunTest, ATableThatFailsGivesTwoAndARefusedLogonOne) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "auto_fail");
    DemoUser user(db.admin(), "dvt_fail_" + std::to_string(getpid()));
    LoadDemo(server, db, user.name());
    // The first table of the list is one the person may not read; the list still shows it.
    db.connection().Execute("CREATE TABLE aa_locked (id INT PRIMARY KEY)");
    ASSERT_EQ(db.connection().TableNames().front(), "aa_locked");
    const std::string d = testing::QuoteIdentifier(db.name());
    for (const std::string& table : db.connection().TableNames()) {
        const std::string rights = table == "aa_locked" ? "INSERT" : table == "users" ? "SELECT, UPDATE" : "SELECT";
        db.admin().Execute("GRANT " + rights + " ON " + d + "." + testing::QuoteIdentifier(table) + " TO '" +
                           user.name() + "'@'%'");
    }
    WriteSettings(server, db.name(), user.name(), user.password());
    EXPECT_EQ(RunAuto(), 2) << Output();
    const QStringList log = RunLogTexts(RunLogOf(db.name()));
    EXPECT_FALSE(log.filter("FEIL: Backup av aa_locked feila: ").isEmpty()) << log.join('\n').toStdString();
    // Every other table got its file that night.
    QStringList others = ScriptNames(db.connection());
    others.removeAll("aa_locked.sql");
    EXPECT_EQ(ScriptsOf(db.name()), others);
    const BackupManifest manifest = ManifestOf(db.name());
    EXPECT_EQ(manifest.status, 2);
    // Every other table's file and the routines file.
    EXPECT_EQ(manifest.entries.size(), static_cast<std::size_t>(others.size()) + 1);
    EXPECT_EQ(manifest.Find("aa_locked.sql"), nullptr);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), QStringLiteral("FEIL: 1 av ") + QString::number(others.size() + 1) +
                              QStringLiteral(" tabellar feila: aa_locked"));
    EXPECT_NE(Errors().find("FEIL: Backup av aa_locked feila: "), std::string::npos) << Errors();

    // A saved logon the server refuses ends the program before any backup.
    std::filesystem::remove_all(temp_.path() / "backup");
    WriteSettings(server, db.name(), user.name(), "wrong password");
    EXPECT_EQ(RunAuto(), 1) << Output();
    EXPECT_TRUE(QDir(Path("backup")).isEmpty());
    EXPECT_NE(Errors().find("SQLERROR: Kan ikkje kople til "), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("(feilnr. 1045)"), std::string::npos) << Errors();  // access denied

    // A server that takes the connection and never answers: the run ends, and says why.
    SilentListener silent;
    ASSERT_NE(silent.port(), 0u);
    WriteSettings(server, db.name(), user.name(), user.password(), "SQL_ConnectTimeout=2\r\n",
                  "127.0.0.1:" + std::to_string(silent.port()));
    EXPECT_EQ(RunAuto(60), 1) << Output();
    EXPECT_NE(Errors().find("SQLERROR: Kan ikkje kople til 127.0.0.1:" + std::to_string(silent.port())),
              std::string::npos)
        << Errors();
    EXPECT_TRUE(QDir(Path("backup")).isEmpty());
}

// Settings that cannot be saved never stop the night's backup: the tables are written, the reason
// is on standard error and the status is 2. First a read-only per-user settings file, then a full
// disk under the settings and the database folder (whose run log then cannot be saved either: its
// lines reach standard error).
TEST_F(AutoRunTest, SettingsThatCannotBeSavedEndWithTwoAndEveryTableWritten) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "auto_ro");
    DemoUser user(db.admin(), "dvt_ro_" + std::to_string(getpid()));
    GrantAll(db.admin(), user, {db.name()});
    LoadDemo(server, db, user.name());
    const QStringList tables = ScriptNames(db.connection());

    const std::string userFile = WriteSettings(server, db.name(), user.name(), user.password());
    ASSERT_EQ(::chmod(userFile.c_str(), 0444), 0);
    EXPECT_EQ(RunAuto(60), 2) << Output();
    EXPECT_EQ(ScriptsOf(db.name()), tables);
    EXPECT_NE(Errors().find("FEIL: Kunne ikke lagre innstillingene: "), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("Permission denied"), std::string::npos) << Errors();
    const QStringList readOnlyRun = RunLogTexts(RunLogOf(db.name()));
    ASSERT_FALSE(readOnlyRun.isEmpty());
    EXPECT_EQ(readOnlyRun.last(), QStringLiteral("Fillagring ferdig."));

    appData_ = "full/appdata";
    startFolder_ = "full/backup/";
    SmallTmpfs full(temp_.path() / "full");
    ASSERT_TRUE(full.mounted());
    WriteSettings(server, db.name(), user.name(), user.password());
    const auto databaseFolder = temp_.path() / startFolder_ / db.name();
    ASSERT_TRUE(full.Bind(temp_.path() / "real/sql", databaseFolder / "Backup_SQL"));
    ASSERT_TRUE(full.Bind(temp_.path() / "real/blob", databaseFolder / "Backup_BLOB"));
    full.Fill();
    EXPECT_EQ(RunAuto(60), 2) << Output();
    EXPECT_EQ(ScriptsOf(db.name()), tables);
    EXPECT_NE(Errors().find("FEIL: Kunne ikke lagre innstillingene: "), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("No space left on device"), std::string::npos) << Errors();
    // The run log's lines, which no file could take.
    EXPECT_NE(Errors().find(" SQL-dump: "), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("Fillagring ferdig."), std::string::npos) << Errors();
    EXPECT_FALSE(QFile::exists(RunLogOf(db.name())));
}

// The program's connection with "SQL_TLS" 2 against a server whose certificate a CA made by the
// test signed: a user created REQUIRE SSL backs up over two connections (each refused without TLS,
// so a clone without it would show as the fall back to one), and a CA that did not sign the
// server's certificate is a refused logon with the library's reason, never plain text.
TEST_F(AutoRunTest, ConnectsOverVerifiedTlsOnEveryConnectionAndRefusesACertificateThatDoesNotVerify) {
    DV_REQUIRE_TEST_SERVER(plainServer);
    (void)plainServer;
    testing::TlsSandbox sandbox;
    ASSERT_TRUE(sandbox.error().empty()) << sandbox.error();
    const testing::TestServer& server = sandbox.server();
    ScratchDatabase db(server, "auto_tls");
    DemoUser user(db.admin(), "dvt_tls_" + std::to_string(getpid()));
    db.admin().Execute("ALTER USER '" + user.name() + "'@'%' REQUIRE SSL");
    GrantAll(db.admin(), user, {db.name()});
    db.admin().Execute("GRANT RELOAD ON *.* TO '" + user.name() + "'@'%'");
    LoadDemo(server, db, user.name());

    WriteSettings(server, db.name(), user.name(), user.password(),
                  "SQL_TLS=2\r\nSQL_TLSCA=" + sandbox.ca() + "\r\nSQL_Jobs=2\r\n");
    ASSERT_EQ(RunAuto(), 0) << Output();
    EXPECT_EQ(ScriptsOf(db.name()), ScriptNames(db.connection()));
    for (const QString& line : RunLogTexts(RunLogOf(db.name())))
        EXPECT_FALSE(line.contains(QStringLiteral("Kan ikkje lese med"))) << line.toStdString();

    WriteSettings(server, db.name(), user.name(), user.password(),
                  "SQL_TLS=2\r\nSQL_TLSCA=" + sandbox.otherCa() + "\r\nSQL_Jobs=2\r\n");
    EXPECT_EQ(RunAuto(), 1) << Output();
    EXPECT_NE(Output().find("TLS/SSL error"), std::string::npos) << Output();
}

// A document whose name is nothing but characters no file name takes: three nights a few
// minutes apart name it the same from its own creation date, so it is written once and then left
// alone.
TEST_F(AutoRunTest, AnUnnamedDocumentIsWrittenOnceWhateverTheClockSays) {
    DV_REQUIRE_TEST_SERVER(server);
    ASSERT_EQ(RunShell("command -v faketime > /dev/null"), 0) << "faketime is missing (scripts/install-deps.sh)";
    ScratchDatabase db(server, "auto_unnamed");
    DemoUser user(db.admin(), "dvt_unn_" + std::to_string(getpid()));
    db.admin().Execute("GRANT ALL ON " + testing::QuoteIdentifier(db.name()) + ".* TO '" + user.name() + "'@'%'");
    LoadDemo(server, db, user.name());
    db.connection().Execute("INSERT INTO document VALUES (9003, 1, '2024-03-01 10:00:00', '???', "
                            "'2024-03-01 10:00:00', 3)");
    db.connection().Execute("INSERT INTO document_blob_1 VALUES (9003, 'utan namn')");
    WriteSettings(server, db.name(), user.name(), user.password());
    const QString documents = Path("backup/") + QString::fromStdString(db.name()) + "/Backup_BLOB/";
    const QString runLog = Path("backup/") + QString::fromStdString(db.name()) + u'/' +
                           QString::fromStdString(db.name()) + "_01.06.2030_qSQL-log.txt";

    int night = 0;
    for (const char* clock : {"2030-06-01 02:30:00", "2030-06-01 02:37:00", "2030-06-01 02:44:00"}) {
        SCOPED_TRACE(clock);
        ASSERT_EQ(RunAuto(300, clock), 0) << Output();
        EXPECT_EQ(QDir(documents).entryList({"9003_*"}, QDir::Files), QStringList{"9003_FIL_01_mar_2024 10_00"});
        const QStringList written = RunLogTexts(runLog).filter(QRegularExpression("^(Lagrar ny fil|Oppdaterar fila).*/9003_"));
        EXPECT_EQ(written.size(), night++ == 0 ? 1 : 0) << written.join('\n').toStdString();
    }
    EXPECT_EQ(TempDir::ReadFile((documents + "9003_FIL_01_mar_2024 10_00").toStdString()), "utan namn");
}

// An administrator's nightly run backs up the saved logon's database, not the server's first one;
// with "SQL_AutoAllDatabases" every database, each into its own folder with its own run log. The
// server is named "localhost:PORT", which must reach that port over TCP. Documents whose names no
// file system takes whole get shortened names, and a document from before 1980 is written once.
TEST_F(AutoRunTest, AnAdministratorBacksUpTheSavedDatabaseOrAllOfThem) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase saved(server, "auto_b_saved");
    ScratchDatabase other(server, "auto_a_other");
    ASSERT_LT(other.name(), saved.name());
    DemoUser user(saved.admin(), "dvt_adm_" + std::to_string(getpid()));
    GrantAll(saved.admin(), user, {saved.name(), other.name()});
    LoadDemo(server, saved, user.name());
    other.connection().Execute("CREATE TABLE t (id INT PRIMARY KEY)");

    std::string longName;
    for (int i = 0; i < 150; ++i) longName += "ø";  // 300 bytes
    longName += "æ.pdf";
    saved.connection().Execute("ALTER TABLE document MODIFY document_name VARCHAR(400)");
    saved.connection().Execute("INSERT INTO document VALUES (9001, 1, '2024-03-01 10:00:00', '" + longName +
                               "', '2024-03-01 10:00:00', 3), (9002, 1, '1975-05-17 12:00:00', 'gamal.txt', "
                               "'1975-05-17 12:00:00', 3)");
    saved.connection().Execute("INSERT INTO document_blob_1 VALUES (9001, 'abc'), (9002, 'xyz')");

    WriteSettings(server, saved.name(), user.name(), user.password(), "", "localhost:" + std::to_string(server.port));
    ASSERT_EQ(RunAuto(), 0) << Output();
    EXPECT_EQ(ScriptsOf(saved.name()), ScriptNames(saved.connection()));
    EXPECT_FALSE(QFileInfo::exists(Path("backup/") + QString::fromStdString(other.name())));
    const QStringList firstRun = RunLogTexts(RunLogOf(saved.name()));
    ASSERT_FALSE(firstRun.isEmpty());
    EXPECT_EQ(firstRun.first(), " Startar backup av databasen " + QString::fromStdString(saved.name()) + " på localhost");

    const QDir documents(Path("backup/") + QString::fromStdString(saved.name()) + "/Backup_BLOB/");
    const QStringList shortened = documents.entryList({"9001_*"}, QDir::Files);
    ASSERT_EQ(shortened.size(), 1);
    const QByteArray name = QFile::encodeName(shortened.first());
    EXPECT_LE(name.size() + 11, 255);  // its temporary name fits too
    EXPECT_TRUE(name.startsWith("9001_øøø")) << name.toStdString();
    EXPECT_TRUE(name.endsWith("ø.pdf")) << name.toStdString();
    EXPECT_EQ(TempDir::ReadFile((documents.filePath(shortened.first())).toStdString()), "abc");
    EXPECT_TRUE(documents.exists("9002_gamal.txt"));

    // The next night writes no document again, the old and the long one included.
    ASSERT_EQ(RunAuto(), 0) << Output();
    const QStringList secondRun = RunLogTexts(RunLogOf(saved.name()));
    EXPECT_TRUE(secondRun.filter("Lagrar ny fil: ").isEmpty()) << secondRun.join('\n').toStdString();
    EXPECT_TRUE(secondRun.filter("Oppdaterar fila ").isEmpty()) << secondRun.join('\n').toStdString();

    // Every database, each in its own folder with its own run log.
    WriteSettings(server, saved.name(), user.name(), user.password(), "SQL_AutoAllDatabases=1\r\n",
                  "localhost:" + std::to_string(server.port));
    ASSERT_EQ(RunAuto(), 0) << Output();
    EXPECT_EQ(ScriptsOf(other.name()), QStringList{"t.sql"});
    EXPECT_EQ(ScriptsOf(saved.name()), ScriptNames(saved.connection()));
    const QStringList otherLog = RunLogTexts(RunLogOf(other.name()));
    ASSERT_FALSE(otherLog.isEmpty());
    EXPECT_EQ(otherLog.first(), " Startar backup av databasen " + QString::fromStdString(other.name()) + " på localhost");
    EXPECT_TRUE(otherLog.filter(QString::fromStdString(saved.name())).isEmpty());
}

// A systemd timer and a cron line both start the nightly run: while another process holds the
// database's backup folder, the run ends at once with 1, says so with the holder's process id and
// leaves every file and the manifest as they were; once the holder is gone the next night runs.
TEST_F(AutoRunTest, ANightWhoseFolderAnotherProcessHoldsEndsWithOneAndTouchesNothing) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "auto_held");
    DemoUser user(db.admin(), "dvt_held_" + std::to_string(getpid()));
    db.admin().Execute("GRANT ALL ON " + testing::QuoteIdentifier(db.name()) + ".* TO '" + user.name() + "'@'%'");
    LoadDemo(server, db, user.name());
    WriteSettings(server, db.name(), user.name(), user.password());
    ASSERT_EQ(RunAuto(), 0) << Output();
    const std::filesystem::path folder = temp_.path() / startFolder_ / db.name() / "Backup_SQL";
    const std::string manifestBefore = TempDir::ReadFile(folder / kManifestFileName);
    std::map<std::string, std::filesystem::file_time_type> filesBefore;
    for (const auto& e : std::filesystem::directory_iterator(folder)) filesBefore[e.path().filename()] = e.last_write_time();

    // Another process takes the folder's lock the way a run does (flock on the folder itself).
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Not the test's output: ctest waits for whoever holds it open.
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("flock", "flock", "--exclusive", "--close", folder.c_str(), "sleep", "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    bool held = false;
    for (int i = 0; i < 600 && !held; ++i) {
        held = RunShell("flock --nonblock --shared " + Quoted(folder.string()) + " true") != 0;
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(held) << "the other process never took the folder";

    const int status = RunAuto();
    kill(holder, SIGTERM);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(status, 1) << Output();
    const std::string errors = Errors();
    EXPECT_NE(errors.find("FEIL: Ei anna køyring skriv alt i mappa "), std::string::npos) << errors;
    EXPECT_NE(errors.find("(prosess " + std::to_string(holder) + "). Denne backupen startar ikkje."), std::string::npos)
        << errors;
    EXPECT_EQ(TempDir::ReadFile(folder / kManifestFileName), manifestBefore);
    std::map<std::string, std::filesystem::file_time_type> filesAfter;
    for (const auto& e : std::filesystem::directory_iterator(folder)) filesAfter[e.path().filename()] = e.last_write_time();
    EXPECT_EQ(filesAfter, filesBefore);

    ASSERT_EQ(RunAuto(), 0) << Output();
    EXPECT_EQ(ManifestOf(db.name()).status, 0);
}

}  // namespace
}  // namespace dumpvakt

