// "dumpvakt auto" as a process with the backup history: three nights with changes in between leave
// the newest files in Backup_SQL and the earlier nights in Historikk/ beside it, each generation
// bringing back (by the script runner, into another database) the data of its own night; with
// "SQL_KeepGenerations" 2 only the oldest goes, and the newest good night outlives the failed
// nights after it. A history the run cannot write (a read-only disk) makes the status 2 and leaves
// Backup_SQL whole.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../database/scratch_database.h"
#include "auto_process.h"
#include "generation_names.h"
#include "dump/writer/my_dump.h"
#include "environment/scramble.h"
#include "integrity/backup_manifest.h"
#include "integrity/file_check.h"
#include "integrity/generation_name.h"
#include "small_disk.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

namespace fs = std::filesystem;
using testing::kAdminEmail;
using testing::Quoted;
using testing::RunShell;
using testing::ScratchDatabase;
using testing::UserDropper;
using testing::TempDir;

class AutoHistoryTest : public ::testing::Test {
protected:
    // The demo suite database with the table "kassa" that the nights change, a person who may read
    // every table, and the settings of that person's saved logon keeping `keep` generations.
    void Prepare(const testing::TestServer& server, ScratchDatabase& db, int keep) {
        db.admin().Execute("CREATE USER '" + user_ + "'@'%' IDENTIFIED BY 'pw-" + user_ + "'");
        ASSERT_EQ(testing::LoadDemoSuite(server, db.name(), user_), 0);
        db.connection().Execute("CREATE TABLE kassa (id INT PRIMARY KEY, sum DECIMAL(10,2))");
        const std::string d = testing::QuoteIdentifier(db.name());
        for (const std::string& table : db.connection().TableNames()) {
            const std::string rights = table == "users"   ? "SELECT, UPDATE"
                                       : table == "kassa" ? "SELECT, INSERT"
                                                          : "SELECT";
            db.admin().Execute("GRANT " + rights + " ON " + d + "." + testing::QuoteIdentifier(table) + " TO '" +
                               user_ + "'@'%'");
        }
        const std::string serverText = server.host + ":" + std::to_string(server.port);
        const std::string userFile = serverText + "_" + db.name() + "_" + user_ + ".ini";
        temp_.WriteFile(
            "appdata/Vindhaug/etc/vindhaug.ini",
            "[STANDARD]\r\nUseLogonIniFile=1\r\nLogonInifile=" + userFile +
                "\r\nLogonMethod=1\r\nautologon=1\r\nLogToFile=1\r\n[FIRMA_SQL]\r\nServername=" + serverText +
                "\r\nDatabase=" + db.name() + "\r\nUserName=" + user_ +
                "\r\nPassword=" + ScrambleText(QString::fromStdString("pw-" + user_)).toStdString() + "\r\n");
        temp_.WriteFile("appdata/Vindhaug/etc/" + userFile,
                        "[STANDARD]\r\nautologon=1\r\nLogToFile=1\r\nAdministratorEmails=" + std::string(kAdminEmail) +
                            "\r\nSQLBackupStartFolder=" + temp_.folder() + "backup/\r\nSQL_AutoCreateFolders=1\r\n" +
                            "SQL_KeepGenerations=" + std::to_string(keep) + "\r\n");
        fs::create_directories(temp_.path() / "backup");
        fs::create_directories(temp_.path() / "work");
        scripts_ = temp_.path() / "backup" / db.name() / "Backup_SQL";
        history_ = temp_.path() / "backup" / db.name() / "Historikk";
    }

    int RunAuto() { return testing::RunAutoIn(temp_.folder()); }
    std::string Errors() const { return TempDir::ReadFile(temp_.path() / "errors.txt"); }

    // The generations in the history, oldest first.
    std::vector<std::string> Generations() const { return testing::GenerationNames(history_); }

    static BackupManifest ManifestIn(const fs::path& folder) {
        return BackupManifest::Parse(TempDir::ReadFile(folder / kManifestFileName)).value_or(BackupManifest{});
    }

    // Every file of the folder's manifest run into a fresh database; the checksum of its "kassa".
    static std::string RestoredKassa(const testing::TestServer& server, const fs::path& folder) {
        ScratchDatabase target(server, "auto_hist_restore");
        TMyDump runner;
        runner.SetConnection(&target.connection());
        for (const ManifestEntry& e : ManifestIn(folder).entries) runner.RestoreFromFile((folder / e.file).string());
        return Checksum(target.connection(), "kassa");
    }

    static std::string Checksum(MySqlConnection& c, const std::string& table) {
        auto cursor = c.OpenQuery("CHECKSUM TABLE " + table, false);
        return cursor->Next() && !cursor->IsNull(1) ? std::string(cursor->Value(1)) : "none";
    }

    TempDir temp_;
    std::string user_ = "dvt_hist_" + std::to_string(getpid());
    fs::path scripts_, history_;
};

TEST_F(AutoHistoryTest, ThreeNightsLeaveTheNewestFilesAndEarlierNightsThatRestoreToTheirOwnData) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "auto_hist");
    UserDropper dropper(db.admin(), user_);
    Prepare(server, db, 2);

    std::vector<std::string> kassa;  // what each night saw
    std::vector<std::string> generations;
    for (int night = 1; night <= 3; ++night) {
        db.connection().Execute("INSERT INTO kassa VALUES (" + std::to_string(night) + ", 100)");
        db.connection().Execute("UPDATE kassa SET sum = sum * 2");
        kassa.push_back(Checksum(db.connection(), "kassa"));
        ASSERT_EQ(RunAuto(), 0) << Errors();
        const std::vector<std::string> now = Generations();
        ASSERT_EQ(now.size(), std::min<std::size_t>(night, 2)) << Errors();
        generations.push_back(now.back());
        if (night == 2) {
            EXPECT_EQ(RestoredKassa(server, history_ / generations[0]), kassa[0]);
        }
    }
    // The third night removed only the first; each other night brings back its own data.
    EXPECT_EQ(Generations(), (std::vector<std::string>{generations[1], generations[2]}));
    EXPECT_EQ(RestoredKassa(server, history_ / generations[1]), kassa[1]);
    EXPECT_EQ(RestoredKassa(server, history_ / generations[2]), kassa[2]);
    EXPECT_EQ(RestoredKassa(server, scripts_), kassa[2]);
    EXPECT_NE(kassa[1], kassa[2]);
    // The generation holds the night's scripts and manifest; no documents.
    const BackupManifest newest = ManifestIn(history_ / generations[2]);
    EXPECT_EQ(newest.status, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(history_ / generations[2]), fs::directory_iterator()),
              static_cast<long>(newest.entries.size() + 1));
    for (const ManifestEntry& e : newest.entries)
        EXPECT_EQ(BackupFileFault((history_ / generations[2] / e.file).string(), &e), "") << e.file;

    // Two nights on which "kassa" cannot be read: both end with 2 and the last good night stays.
    db.admin().Execute("REVOKE SELECT ON " + testing::QuoteIdentifier(db.name()) + ".kassa FROM '" + user_ + "'@'%'");
    for (int night = 4; night <= 5; ++night) {
        ASSERT_EQ(RunAuto(), 2) << Errors();
        ASSERT_FALSE(Generations().empty());
        generations.push_back(Generations().back());
        EXPECT_EQ(ManifestIn(history_ / generations.back()).status, 2);
    }
    EXPECT_EQ(Generations(), (std::vector<std::string>{generations[2], generations[3], generations[4]}));
    EXPECT_EQ(RestoredKassa(server, history_ / generations[2]), kassa[2]);

    // A read-only history: the night's files are all in Backup_SQL, the run says why it ends with 2.
    db.admin().Execute("GRANT SELECT ON " + testing::QuoteIdentifier(db.name()) + ".kassa TO '" + user_ + "'@'%'");
    testing::SmallDisk disk(history_, "1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    ASSERT_EQ(::mount(nullptr, history_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_EQ(RunAuto(), 2) << Errors();
    EXPECT_NE(Errors().find("FEIL: Historikk: "), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("Read-only file system"), std::string::npos) << Errors();
    const BackupManifest tonight = ManifestIn(scripts_);
    EXPECT_EQ(tonight.status, 0);
    EXPECT_NE(tonight.Find("kassa.sql"), nullptr);
    for (const ManifestEntry& e : tonight.entries)
        EXPECT_EQ(BackupFileFault((scripts_ / e.file).string(), &e), "") << e.file;
}

}  // namespace
}  // namespace dumpvakt
