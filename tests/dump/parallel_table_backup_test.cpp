// Table backups over several connections: the files are the same as over one connection (every
// column type, tables read in key ranges with keys at the integer extremes, a spool small enough
// that readers wait their turn with their query open), one table's failure on any connection ends
// that table only, a stop ends every table under way and leaves no lock, and a run that cannot line
// its connections up falls back to one and says why.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "dump/parallel/consistent_snapshot.h"
#include "dump/core/dump_options.h"
#include "dump/writer/my_dump.h"
#include "dump/core/name_quoting.h"
#include "dump/parallel/parallel_table_backup.h"
#include "dump_test_support.h"
#include "small_disk.h"

namespace dumpvakt {
namespace {

using namespace testing;

struct EngineRun {
    std::map<std::string, std::string> files;   // table -> file content
    std::map<std::string, std::string> errors;  // table -> error text
    int connections = 0;
    int split = 0;  // tables read in key ranges
    std::string fallback;
    bool whole = false;
};

// Dumps `tables` of `database` over `jobs` connections with the program's settings.
EngineRun DumpWithJobs(const TestServer& server, const std::string& database, const std::vector<std::string>& tables,
                       int jobs, KeyRangeSplitter::Limits limits, const std::string& folder,
                       MySqlConnectionOptions options = {}, const ParallelTableBackup::Tick& tick = {},
                       unsigned lockWaitSeconds = 5) {
    if (options.user.empty()) options = ConnectionOptionsFor(server, database);
    MySqlConnection main(options);
    main.Connect();
    ParallelTableBackup::Settings settings;
    settings.jobs = jobs;
    settings.ranges = limits;
    settings.lockWaitSeconds = lockWaitSeconds;
    auto open = [options]() -> std::unique_ptr<DumpConnection> {
        auto c = std::make_unique<MySqlConnection>(options);
        c->Connect();
        return c;
    };
    EngineRun result;
    ParallelTableBackup run(main, open, settings, nullptr);
    result.connections = run.Connections();
    result.fallback = run.FallbackReason();
    TMyDump prototype;
    prototype.Options.CompleteInsert = true;
    prototype.Objects.Include(doTriggers);
    std::vector<std::string> files(tables.size());
    result.whole = run.Run(
        prototype, tables,
        [&](TMyDump& dump, std::size_t i) {
            dump.TableNames.Clear();
            dump.TableNames.Add(QuoteName(tables[i], IsQuotedName(tables[i])));
            files[i] = folder + std::to_string(i) + ".sql";
            dump.BackupToFile(files[i]);
        },
        [&](std::size_t i, std::exception_ptr error) {
            if (!error) {
                std::string text = TempDir::ReadFile(files[i]);
                // The header's clock line is the only one that may differ between two runs.
                const std::size_t at = text.find("-- Script date ");
                if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
                result.files[tables[i]] = text;
                return;
            }
            try {
                std::rethrow_exception(error);
            } catch (const DumpStopped& stop) {
                // A stop is an outcome of its own, not an error.
                result.errors[tables[i]] = stop.what();
            } catch (const std::exception& e) {
                result.errors[tables[i]] = e.what();
            }
        },
        tick);
    result.split = run.TablesReadInRanges();
    run.Finish();
    return result;
}

std::vector<std::string> BaseTables(MySqlConnection& c) {
    std::vector<std::string> names;
    auto list = c.OpenQuery("SHOW FULL TABLES", false);
    while (list->Next()) names.emplace_back(list->Value(0));
    return names;
}

KeyRangeSplitter::Limits SplitEverything() {
    KeyRangeSplitter::Limits limits;
    limits.minimumTableBytes = 0;  // every InnoDB table with an integer key is read in ranges
    // A small spool (slots of a few hundred KiB at most, still room for a row of TEXT): readers
    // ahead wait their turn.
    limits.spoolBytes = 1 << 20;
    return limits;
}

std::vector<std::string> FilesLeftIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

TEST(ParallelTableBackup, FilesAreTheSameAsOverOneConnection) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "parallel_same");
    const ClientRun load = RunMariadbClient(server, db.name(), FixturePath("all_types.sql"));
    ASSERT_EQ(load.exitCode, 0) << load.output;
    MySqlConnection& c = db.connection();
    // Keys at both ends of their type, sparse and dense, rows long enough to fill several
    // statements and several spool slots; a trigger that must follow the rows.
    c.Execute("CREATE TABLE signed_keys (id BIGINT PRIMARY KEY, t TEXT) ENGINE=InnoDB");
    c.Execute("INSERT INTO signed_keys VALUES (-9223372036854775808, 'min'), (9223372036854775807, 'max'), (0, NULL)");
    c.Execute("INSERT INTO signed_keys SELECT CAST(seq AS SIGNED) * 7919 - 40000000, REPEAT(CONCAT(seq, 'æ\\'\\\\'), seq % 300) FROM seq_1_to_6000");
    c.Execute("CREATE TABLE unsigned_keys (id BIGINT UNSIGNED PRIMARY KEY, v VARBINARY(40)) ENGINE=InnoDB");
    c.Execute("INSERT INTO unsigned_keys VALUES (18446744073709551615, 0x00FF), (0, ''), (1, NULL)");
    c.Execute("INSERT INTO unsigned_keys SELECT seq, UNHEX(MD5(seq)) FROM seq_100_to_3000");
    c.Execute("CREATE TABLE one_row (id TINYINT PRIMARY KEY, v INT) ENGINE=InnoDB");
    c.Execute("INSERT INTO one_row VALUES (-128, 1)");
    // A secondary index that holds every column: one full read may follow it instead of the key.
    c.Execute("CREATE TABLE covered (id INT PRIMARY KEY, code CHAR(32), KEY by_code (code)) ENGINE=InnoDB");
    c.Execute("INSERT INTO covered SELECT seq, MD5(seq) FROM seq_1_to_5000");
    c.Execute("ANALYZE TABLE covered");
    c.Execute("CREATE TRIGGER many_stamp BEFORE INSERT ON many FOR EACH ROW SET NEW.amount = NEW.amount");
    const std::vector<std::string> tables = BaseTables(c);

    TempDir one, three;
    const EngineRun single = DumpWithJobs(server, db.name(), tables, 1, SplitEverything(), one.folder());
    const EngineRun parallel = DumpWithJobs(server, db.name(), tables, 3, SplitEverything(), three.folder());
    EXPECT_EQ(single.connections, 1);
    EXPECT_EQ(parallel.connections, 3) << parallel.fallback;
    // Most of the fixture's tables have a key of one integer column and were read in ranges (not
    // those with MEDIUM/LONG columns, JSON or geometry, whose rows may not fit a spool slot).
    EXPECT_GE(parallel.split, 10);
    EXPECT_TRUE(single.errors.empty() && parallel.errors.empty());
    ASSERT_EQ(single.files.size(), tables.size());
    ASSERT_EQ(parallel.files.size(), tables.size());
    for (const std::string& table : tables) EXPECT_EQ(parallel.files.at(table), single.files.at(table)) << table;
    EXPECT_NE(parallel.files.at("signed_keys").find(" (-9223372036854775808,'min'),"), std::string::npos);
    EXPECT_NE(parallel.files.at("unsigned_keys").find(" (18446744073709551615,"), std::string::npos);
    EXPECT_TRUE(FilesLeftIn(three.folder()).size() == tables.size());
}

// Tables one full read does not return in the order of one integer key are never read in key
// ranges, so their files stay those of one connection: a key of two columns (split on its first
// column alone, rows of one value would be cut apart), a descending key, a table partitioned by
// hash (read partition by partition), and a table whose rows may be larger than a spool slot.
TEST(ParallelTableBackup, TablesNotReadInKeyOrderAreNotSplit) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "parallel_order");
    MySqlConnection& c = db.connection();
    const char* const definitions[] = {
        "CREATE TABLE two_columns (a INT, b INT, v VARCHAR(30), PRIMARY KEY (a, b)) ENGINE=InnoDB",
        "CREATE TABLE descending (id INT, v VARCHAR(30), PRIMARY KEY (id DESC)) ENGINE=InnoDB",
        "CREATE TABLE hashed (id INT PRIMARY KEY, v VARCHAR(30)) ENGINE=InnoDB PARTITION BY HASH (id) PARTITIONS 4",
        "CREATE TABLE long_rows (id INT PRIMARY KEY, v LONGBLOB) ENGINE=InnoDB",
        "CREATE TABLE plain (id INT PRIMARY KEY, v VARCHAR(30)) ENGINE=InnoDB",
    };
    for (const char* definition : definitions) c.Execute(definition);
    c.Execute("INSERT INTO two_columns SELECT seq % 7, seq, CONCAT('r', seq) FROM seq_1_to_3000");
    for (const char* table : {"descending", "hashed", "long_rows", "plain"})
        c.Execute(std::string("INSERT INTO ") + table + " SELECT seq, CONCAT('r', seq) FROM seq_1_to_3000");
    const std::vector<std::string> tables = {"two_columns", "descending", "hashed", "long_rows", "plain"};
    TempDir one, two;
    const EngineRun single = DumpWithJobs(server, db.name(), tables, 1, SplitEverything(), one.folder());
    const EngineRun parallel = DumpWithJobs(server, db.name(), tables, 2, SplitEverything(), two.folder());
    ASSERT_EQ(parallel.connections, 2) << parallel.fallback;
    EXPECT_EQ(parallel.split, 1);  // plain only
    EXPECT_TRUE(single.errors.empty() && parallel.errors.empty());
    ASSERT_EQ(single.files.size(), tables.size());
    ASSERT_EQ(parallel.files.size(), tables.size());
    for (const std::string& table : tables) EXPECT_EQ(parallel.files.at(table), single.files.at(table)) << table;
    const std::string& descending = single.files.at("descending");
    EXPECT_LT(descending.find("(3000,"), descending.find("(1,"));
}

// A connection of the run that loses its snapshot between two ranges of a table (the server killed
// it; a client that reconnects on its own would carry on outside the snapshot) must not read the
// next range: the range raises, so the table's file would never mix two moments. A whole table
// may start a new snapshot, and says so.
TEST(ParallelTableBackup, ASnapshotLostInTheMiddleOfATableIsNotRestarted) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "parallel_lost");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
    MySqlConnection reader(ConnectionOptionsFor(server, db.name()));
    reader.Connect();
    std::vector<std::string> notes;
    ConsistentSnapshot snapshot(reader, [&](const std::string& line) { notes.push_back(line); });
    snapshot.BeforeTablePart("t");
    snapshot.AfterTable();
    c.Execute("KILL CONNECTION " + std::to_string(reader.SessionId()));
    EXPECT_ANY_THROW(snapshot.BeforeTablePart("t"));
    reader.Connect();  // as a client that reconnects by itself would
    EXPECT_ANY_THROW(snapshot.BeforeTablePart("t"));
    EXPECT_EQ(snapshot.Restarts(), 0);
    EXPECT_TRUE(notes.empty());
    snapshot.BeforeTable("u");
    snapshot.AfterTable();
    EXPECT_EQ(snapshot.Restarts(), 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("u"), std::string::npos);
}

// A connection killed while it reads a range ends that table (no file), and the others are written.
TEST(ParallelTableBackup, AConnectionKilledInARangeFailsOnlyItsTable) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "parallel_kill");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE big (id INT PRIMARY KEY, t VARCHAR(300)) ENGINE=InnoDB");
    c.Execute("INSERT INTO big SELECT seq, REPEAT('k', 300) FROM seq_1_to_200000");
    c.Execute("CREATE TABLE small (id INT PRIMARY KEY) ENGINE=MyISAM");
    c.Execute("INSERT INTO small VALUES (1), (2)");
    MySqlConnection killer(ConnectionOptionsFor(server, db.name()));
    killer.Connect();
    KeyRangeSplitter::Limits limits = SplitEverything();
    limits.spoolBytes = 256 << 10;
    TempDir dir;
    bool killed = false;
    const EngineRun run = DumpWithJobs(
        server, db.name(), {"big", "small"}, 2, limits, dir.folder(), {},
        [&] {
            // The readers go on while this looks (the tick runs on the caller's thread); the
            // ranges are small, so keep looking until one is caught in its query.
            for (int attempt = 0; !killed && attempt < 2000; ++attempt) {
                auto reader = killer.OpenQuery("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" +
                                                   db.name() +
                                                   "' AND INFO LIKE '%BETWEEN%' AND ID <> CONNECTION_ID() LIMIT 1",
                                               false);
                if (!reader->Next()) continue;
                const std::string id(reader->Value(0));
                reader.reset();
                killer.Execute("KILL CONNECTION " + id);
                killed = true;
            }
            return true;
        });
    ASSERT_TRUE(killed) << "the big table was read before a range reader could be found";
    EXPECT_EQ(run.connections, 2);
    EXPECT_EQ(run.split, 1);
    ASSERT_EQ(run.errors.count("big"), 1u);
    EXPECT_NE(run.errors.at("big").find("onnection"), std::string::npos) << run.errors.at("big");
    EXPECT_EQ(run.files.count("small"), 1u);
    EXPECT_EQ(FilesLeftIn(dir.folder()), std::vector<std::string>{"1.sql"});
}

// A stop ends the tables under way at their next row: no file, no temporary file, and no lock or
// snapshot left on the server, so a commit goes through at once.
TEST(ParallelTableBackup, AStopEndsEveryTableAndLeavesNoLock) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "parallel_stop");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE big (id INT PRIMARY KEY, t VARCHAR(300)) ENGINE=InnoDB");
    c.Execute("INSERT INTO big SELECT seq, REPEAT('s', 300) FROM seq_1_to_200000");
    c.Execute("CREATE TABLE other (id INT PRIMARY KEY, t VARCHAR(300)) ENGINE=InnoDB");
    c.Execute("INSERT INTO other SELECT seq, REPEAT('o', 300) FROM seq_1_to_100000");
    TempDir dir;
    int ticks = 0;
    const EngineRun run = DumpWithJobs(server, db.name(), {"big", "other"}, 2, SplitEverything(), dir.folder(), {},
                                       [&] { return ++ticks < 1; });
    EXPECT_FALSE(run.whole);
    EXPECT_EQ(run.files.size(), 0u);
    for (const auto& [table, error] : run.errors) EXPECT_EQ(error, "stopped") << table;
    EXPECT_TRUE(FilesLeftIn(dir.folder()).empty());
    c.Execute("SET SESSION lock_wait_timeout = 2");
    c.Execute("SET SESSION innodb_lock_wait_timeout = 2");
    c.Execute("INSERT INTO other VALUES (0, 'after')");
    auto open = c.OpenQuery("SELECT COUNT(*) FROM information_schema.INNODB_TRX t JOIN information_schema.PROCESSLIST p "
                            "ON p.ID = t.trx_mysql_thread_id WHERE p.DB = '" + db.name() + "'", false);
    ASSERT_TRUE(open->Next());
    EXPECT_EQ(open->Value(0), "0");
}

// Lining up needs the backup lock: an account without RELOAD, and a lock held elsewhere for longer
// than the wait, both give a run over one connection that names the reason, and the files are
// written all the same.
TEST(ParallelTableBackup, WithoutTheLockTheRunFallsBackToOneConnection) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "parallel_fallback");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE t1 (id INT PRIMARY KEY) ENGINE=InnoDB");
    c.Execute("INSERT INTO t1 VALUES (1), (2)");
    const std::string account = "'dv_noreload'@'%'";
    c.Execute("DROP USER IF EXISTS " + account);
    testing::UserDropper dropUser(c, "dv_noreload");
    c.Execute("CREATE USER " + account + " IDENTIFIED BY 'pw-noreload'");
    c.Execute("GRANT SELECT, LOCK TABLES, SHOW VIEW, TRIGGER ON `" + db.name() + "`.* TO " + account);

    struct Case {
        const char* what;
        bool restrictedAccount;
        bool lockHeldElsewhere;
        const char* reason;
    };
    for (const Case& k : {Case{"account without RELOAD", true, false, "RELOAD"},
                          Case{"lock held by another session", false, true, "Lock wait timeout"}}) {
        SCOPED_TRACE(k.what);
        MySqlConnectionOptions options = ConnectionOptionsFor(server, db.name());
        if (k.restrictedAccount) {
            options.user = "dv_noreload";
            options.password = "pw-noreload";
        }
        MySqlConnection holder(ConnectionOptionsFor(server, db.name()));
        holder.Connect();
        if (k.lockHeldElsewhere) holder.Execute("BACKUP STAGE START");
        TempDir dir;
        const EngineRun run = DumpWithJobs(server, db.name(), {"t1"}, 2, SplitEverything(), dir.folder(), options, {}, 1);
        if (k.lockHeldElsewhere) holder.Execute("BACKUP STAGE END");
        EXPECT_EQ(run.connections, 1);
        EXPECT_NE(run.fallback.find(k.reason), std::string::npos) << run.fallback;
        EXPECT_EQ(run.files.count("t1"), 1u);
    }
}

// A disk that fills up while a table is written from several connections (whichever holds the
// turn meets the error): the table fails with the system's message and leaves no temporary file.
TEST(ParallelTableBackup, AFullDiskFailsTheTableReadInRangesAndLeavesNoTemporaryFile) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "parallel_disk");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE big (id INT PRIMARY KEY, t VARCHAR(400)) ENGINE=InnoDB");
    c.Execute("INSERT INTO big SELECT seq, REPEAT('d', 400) FROM seq_1_to_40000");
    TempDir dir;
    SmallDisk disk(dir.path() / "disk", "2m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string folder = (dir.path() / "disk").string() + "/";
    const EngineRun run = DumpWithJobs(server, db.name(), {"big"}, 2, SplitEverything(), folder);
    EXPECT_EQ(run.split, 1);
    ASSERT_EQ(run.errors.count("big"), 1u);
    EXPECT_NE(run.errors.at("big").find("No space left on device"), std::string::npos) << run.errors.at("big");
    EXPECT_TRUE(FilesLeftIn(folder).empty());
}

}  // namespace
}  // namespace dumpvakt
