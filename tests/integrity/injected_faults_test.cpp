// One table's backup (its file, the manifest, the history) and one restore, run again and again
// with one fault injected each time: the Nth statement refused by the server (the way a killed
// query is), the restore's connection killed before its Nth statement, or the Nth file operation failing as a full disk, a file system remounted read-only
// or a failing disk makes it fail, for every N the run reaches. After each run: it did not end as
// a success, the table's previous file is there unchanged or replaced by a whole new one, no
// temporary file or folder is left, the connection's session settings are as before, and every
// manifest in the folder and the history vouches only for files that are whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../database/scratch_database.h"
#include "compression/zstd_script_source.h"
#include "dump/core/file_system.h"
#include "dump/writer/my_dump.h"
#include "failing_file_system.h"
#include "integrity/backup_history.h"
#include "integrity/backup_manifest.h"
#include "integrity/file_check.h"
#include "integrity/table_file.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Passes every call to the real connection, except statement number N (from 1), which is refused
// before it reaches the server, or before which the connection is killed (`kill`), as a server
// that goes away kills it: the statement then meets the lost connection, and an open transaction
// is rolled back.
class FailingConnection final : public DumpConnection {
public:
    explicit FailingConnection(MySqlConnection& real) : real_(real) {}
    void FailStatement(unsigned long n, bool kill = false) {
        failAt_ = n;
        kill_ = kill;
        statements_ = 0;
        failed_.clear();
    }
    const std::string& Failed() const { return failed_; }

    void EnsureConnected() override { real_.EnsureConnected(); }
    bool IsConnected() const override { return real_.IsConnected(); }
    void Execute(std::string_view sql) override {
        Count(sql);
        real_.Execute(sql);
    }
    std::unique_ptr<ResultCursor> OpenQuery(std::string_view sql, bool forwardOnly) override {
        Count(sql);
        return real_.OpenQuery(sql, forwardOnly);
    }
    std::string CurrentDatabase() const override { return real_.CurrentDatabase(); }
    std::string HostName() const override { return real_.HostName(); }
    std::string ServerVersion() override { return real_.ServerVersion(); }
    int ServerMajorVersion() override { return real_.ServerMajorVersion(); }
    std::string ClientVersion() const override { return real_.ClientVersion(); }
    bool UnicodeMode() const override { return real_.UnicodeMode(); }
    void SetUnicodeMode(bool on) override { real_.SetUnicodeMode(on); }
    bool Utf8Mode() const override { return real_.Utf8Mode(); }
    void SetUtf8Mode(bool on) override { real_.SetUtf8Mode(on); }
    std::string CharacterSet() const override { return real_.CharacterSet(); }
    bool BackslashEscapes() const override { return real_.BackslashEscapes(); }
    std::vector<std::string> TableNames() override {
        Count("SHOW FULL TABLES");
        return real_.TableNames();
    }
    std::optional<bool> InTransaction() const override { return real_.InTransaction(); }
    unsigned long SessionId() const override { return real_.SessionId(); }

private:
    void Count(std::string_view sql) {
        if (++statements_ != failAt_) return;
        failed_ = std::string(sql.substr(0, 100));
        if (!kill_) throw DatabaseError("Query execution was interrupted", 1317);
        try {
            real_.Execute("KILL CONNECTION CONNECTION_ID()");
        } catch (const DatabaseError&) {
            // the server ends the connection as it answers
        }
    }

    MySqlConnection& real_;
    bool kill_ = false;
    unsigned long failAt_ = 0;
    unsigned long statements_ = 0;
    std::string failed_;
};

// The settings a backup or a restore changes on its connection and must give back.
std::string SessionSettings(MySqlConnection& c) {
    auto row = c.OpenQuery(
        "SELECT CONCAT_WS('|', @@session.time_zone, IFNULL(@@session.character_set_client, 'NULL'), "
        "IFNULL(@@session.character_set_results, 'NULL'), @@session.collation_connection, @@session.sql_mode, "
        "@@session.foreign_key_checks, @@session.unique_checks, @@session.autocommit, @@session.in_transaction)",
        false);
    return row->Next() ? std::string(row->Value(0)) : std::string();
}

// One table's backup as a run makes it: the earlier manifest goes before the file is replaced,
// then the file, the manifest with the run's status, and the history. True when all went well.
bool BackupOneTable(DumpConnection& connection, const std::string& folder, const std::string& database,
                    TableFileForm form, int run) {
    BackupManifest manifest;
    manifest.database = database;
    char start[40];
    std::snprintf(start, sizeof start, "2026-12-%02dT%02d:%02d:00+01:00", 1 + run / 1440 % 28, run / 60 % 24, run % 60);
    manifest.snapshotStart = start;
    try {
        BackupManifest::RemoveFrom(folder);
    } catch (const std::exception&) {
        return false;  // nothing may be replaced while an earlier manifest vouches for the folder
    }
    bool good = true;
    try {
        TMyDump dump;
        dump.SetConnection(&connection);
        dump.Objects.Include(doTriggers);
        dump.TableNames.Add("kunde");
        const std::string file = TableFileName("kunde", form);
        const WrittenTableFile written = WriteTableFile(dump, folder + file, form);
        manifest.entries.push_back({file, "kunde", dump.RowsWritten(), written.bytes, written.sha256});
        good = written.otherFormLeft.empty();
    } catch (const std::exception&) {
        good = false;
    }
    manifest.status = good ? 0 : 2;
    try {
        manifest.WriteInto(folder);
    } catch (const std::exception&) {
        return false;
    }
    return KeepHistory(folder, manifest, 2).errors.empty() && good;
}

// One file restored as a restore run does it: checked first, then run. True when all went well.
bool RestoreOneFile(DumpConnection& connection, const std::string& file) {
    const BackupFileCheck check = CheckBackupFileInItsFolder(file);
    if (check.state == BackupFileState::Damaged || check.state == BackupFileState::Incomplete) return false;
    TMyDump dump;
    dump.SetConnection(&connection);
    int failures = 0;
    dump.OnError = [&](TDADump&, const std::exception&, const std::string&, TErrorAction& action) {
        ++failures;
        action = eaContinue;
    };
    try {
        dump.RestoreFromFile(file);
    } catch (const std::exception&) {
        return false;
    }
    return failures == 0;
}

std::vector<std::string> LeftOvers(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name.starts_with(".") || name.ends_with(".tmp")) found.push_back(entry.path().string());
    }
    return found;
}

// Every manifest under `root` (the folder's and each generation's) vouches only for whole files.
void ExpectManifestsVouchOnlyForWholeFiles(const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename() != kManifestFileName) continue;
        const std::string folder = entry.path().parent_path().string() + "/";
        const auto manifest = ManifestOfFolder(folder);
        ASSERT_TRUE(manifest) << folder;
        for (const ManifestEntry& e : manifest->entries)
            EXPECT_EQ(BackupFileFault(folder + e.file, &e), "") << folder << e.file;
    }
}

// The rows of the table kunde and its trigger, in a comparable form.
std::string TableState(MySqlConnection& c) {
    auto row = c.OpenQuery(
        "SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM kunde), (SELECT SUM(CRC32(CONCAT_WS('/', id, navn, endra))) "
        "FROM kunde), (SELECT GROUP_CONCAT(TRIGGER_NAME) FROM information_schema.TRIGGERS WHERE "
        "TRIGGER_SCHEMA = DATABASE()))",
        false);
    return row->Next() ? std::string(row->Value(0)) : std::string();
}

// The session's settings are as before the run; only a refused statement that was to put a
// setting back may leave it changed (the run has failed then), and the session starts anew.
void ExpectSettingsBack(MySqlConnection& c, const std::string& before, const std::string& refused) {
    if (SessionSettings(c) == before) return;
    if (refused.starts_with("SET ")) {
        c.Connect();
        return;
    }
    ADD_FAILURE() << "settings changed:\n" << SessionSettings(c) << "\nbefore:\n" << before;
    c.Connect();
}

constexpr int kErrors[] = {ENOSPC, EROFS, EIO};

TEST(InjectedFaults, EveryStatementAndFileOperationOfABackupAndARestoreFailsCleanly) {
    DV_REQUIRE_TEST_SERVER(server);
    InstallZstdDecoding();
    ScratchDatabase db(server, "faults");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE kunde (id INT PRIMARY KEY, navn VARCHAR(40), endra TIMESTAMP NULL)");
    c.Execute("INSERT INTO kunde SELECT seq, CONCAT('kunde ', seq), '2026-03-29 02:30:00' FROM seq_1_to_300");
    c.Execute("CREATE TRIGGER kunde_namn BEFORE INSERT ON kunde FOR EACH ROW SET NEW.navn = TRIM(NEW.navn)");
    ScratchDatabase target(server, "faults_to");
    TempDir dir;
    const std::string folder = (dir.path() / "Backup_SQL").string() + "/";
    fs::create_directories(folder);

    FailingFileSystem files;
    FileSystemOverride override(files);
    FailingConnection backupConnection(c);
    FailingConnection restoreConnection(target.connection());
    int run = 0;

    for (const TableFileForm form : {TableFileForm::Plain, TableFileForm::Zstd}) {
        const std::string file = folder + TableFileName("kunde", form);
        ASSERT_TRUE(BackupOneTable(backupConnection, folder, db.name(), form, ++run)) << "a run without faults";
        const std::string settings = SessionSettings(c);
        for (const bool statements : {true, false}) {
            for (unsigned long n = 1;; ++n) {
                SCOPED_TRACE((statements ? "statement " : "file operation ") + std::to_string(n));
                const std::string previous = TempDir::ReadFile(file);
                backupConnection.FailStatement(statements ? n : 0);
                files.FailCall(statements ? 0 : n, kErrors[n % 3]);
                const bool succeeded = BackupOneTable(backupConnection, folder, db.name(), form, ++run);
                const std::string failed = statements ? backupConnection.Failed() : files.Failed();
                backupConnection.FailStatement(0);
                files.FailCall(0, 0);
                if (failed.empty()) {
                    EXPECT_TRUE(succeeded) << "the run past its last operation";
                    break;
                }
                SCOPED_TRACE("failed: " + failed);
                EXPECT_FALSE(succeeded);
                EXPECT_EQ(LeftOvers(dir.path()), std::vector<std::string>{});
                const std::string now = TempDir::ReadFile(file);
                if (now != previous) {
                    EXPECT_EQ(BackupFileFault(file, nullptr), "") << "a new file must be whole";
                }
                ExpectSettingsBack(c, settings, statements ? failed : std::string());
                ExpectManifestsVouchOnlyForWholeFiles(dir.path());
                ASSERT_LT(n, 2000u);
            }
        }
    }

    // The restore of the last good file into another database.
    ASSERT_TRUE(BackupOneTable(backupConnection, folder, db.name(), TableFileForm::Plain, ++run));
    const std::string file = folder + "kunde.sql";
    ASSERT_TRUE(RestoreOneFile(restoreConnection, file)) << "a restore without faults";
    ASSERT_EQ(TableState(target.connection()), TableState(c));
    const std::string settings = SessionSettings(target.connection());
    // The connection killed before each statement in turn, as a server that goes away mid-run: the
    // restore must never say it succeeded unless every row is there.
    unsigned long kills = 0;
    for (unsigned long n = 1;; ++n, ++kills) {
        SCOPED_TRACE("restore connection killed before statement " + std::to_string(n));
        restoreConnection.FailStatement(n, true);
        const bool succeeded = RestoreOneFile(restoreConnection, file);
        const std::string killed = restoreConnection.Failed();
        restoreConnection.FailStatement(0);
        target.connection().Connect();
        if (killed.empty()) break;
        SCOPED_TRACE("killed before: " + killed);
        if (succeeded) EXPECT_EQ(TableState(target.connection()), TableState(c)) << "a success that is none";
        ASSERT_LT(n, 2000u);
    }
    EXPECT_GT(kills, 10u) << "the restore's statements were reached";
    for (const bool statements : {true, false}) {
        for (unsigned long n = 1;; ++n) {
            SCOPED_TRACE((statements ? "restore statement " : "restore file operation ") + std::to_string(n));
            restoreConnection.FailStatement(statements ? n : 0);
            files.FailCall(statements ? 0 : n, kErrors[n % 3]);
            const bool succeeded = RestoreOneFile(restoreConnection, file);
            const std::string failed = statements ? restoreConnection.Failed() : files.Failed();
            restoreConnection.FailStatement(0);
            files.FailCall(0, 0);
            if (failed.empty()) {
                EXPECT_TRUE(succeeded) << "the run past its last operation";
                break;
            }
            SCOPED_TRACE("failed: " + failed);
            // The runner passes over a refused statement it can do without (its own grouping of
            // INSERTs, a COMMIT that turning autocommit back on makes anyway): a run that says it
            // succeeded must then have restored the table exactly. A failed file operation always
            // fails the restore: the file was not read, or not checked, as it is.
            if (succeeded && statements) {
                EXPECT_EQ(TableState(target.connection()), TableState(c)) << "a success that is none";
            } else {
                EXPECT_FALSE(succeeded);
            }
            ExpectSettingsBack(target.connection(), settings, statements ? failed : std::string());
            EXPECT_EQ(LeftOvers(dir.path()), std::vector<std::string>{});
            ASSERT_LT(n, 2000u);
        }
    }
}

}  // namespace
}  // namespace dumpvakt
