// dumpvakt-cli backup --jobs run as a process: the files are those of --jobs 1 and their manifest
// checks out; a table the account may not read fails alone while the others are written over the
// other connections; an account without RELOAD is told the run reads over one connection; and
// SIGTERM stops every connection, leaving no partial or temporary file.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <set>
#include <thread>

#include "../../dump/dump_test_support.h"
#include "cli_process.h"

namespace dumpvakt {
namespace {

using namespace testing;

// The file without the header's clock line, the one line two runs may differ in.
std::string WithoutClock(std::string text) {
    const std::size_t at = text.find("-- Script date ");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
    return text;
}

std::string Where(const TestServer& server, const std::string& user, const std::string& database) {
    return "--host " + server.host + " --port " + std::to_string(server.port) + " --user " + user + " --database " +
           database;
}

// An account of the test's own, dropped again at the end.
struct Account {
    MySqlConnection& admin;
    std::string name;
    UserDropper dropper;
    Account(MySqlConnection& c, std::string user, const std::string& grants)
        : admin(c), name("'" + user + "'@'%'"), dropper(c, user) {
        admin.Execute("DROP USER IF EXISTS " + name);
        admin.Execute("CREATE USER " + name + " IDENTIFIED BY 'pw-" + user + "'");
        for (std::size_t start = 0; start < grants.size();) {
            std::size_t end = grants.find(';', start);
            if (end == std::string::npos) end = grants.size();
            admin.Execute(grants.substr(start, end - start) + " TO " + name);
            start = end + 1;
        }
    }
};

TEST(CliParallelBackup, TwoConnectionsWriteTheFilesOfOne) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_jobs_same");
    const ClientRun load = RunMariadbClient(server, db.name(), FixturePath("all_types.sql"));
    ASSERT_EQ(load.exitCode, 0) << load.output;
    // Large enough to be read in key ranges by both connections.
    db.connection().Execute("CREATE TABLE ranges (id INT PRIMARY KEY, t VARCHAR(400)) ENGINE=InnoDB");
    db.connection().Execute("INSERT INTO ranges SELECT seq * 3, CONCAT(seq, REPEAT('r', 380)) FROM seq_1_to_120000");
    db.connection().Execute("ANALYZE TABLE ranges");  // its size as the server's statistics give it
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir one, two;
    const CliRun single = RunCli("backup " + Where(server, server.user, db.name()) + " --dir " + one.folder());
    const CliRun parallel = RunCli("backup " + Where(server, server.user, db.name()) + " --jobs 2 --dir " + two.folder());
    ASSERT_EQ(single.exitCode, 0) << single.output;
    ASSERT_EQ(parallel.exitCode, 0) << parallel.output;
    EXPECT_EQ(parallel.output.find("reading over one connection"), std::string::npos) << parallel.output;
    EXPECT_NE(parallel.output.find("backup: tables read in key ranges over 2 connections: 1\n"), std::string::npos)
        << parallel.output;
    const std::set<std::string> files = FilesIn(one.path());
    ASSERT_EQ(FilesIn(two.path()), files);
    for (const std::string& file : files)
        if (file != "dumpvakt-manifest.tsv")
            EXPECT_EQ(WithoutClock(TempDir::ReadFile(two.path() / file)), WithoutClock(TempDir::ReadFile(one.path() / file)))
                << file;
    const CliRun verify = RunCli("verify " + two.folder());
    EXPECT_EQ(verify.exitCode, 0) << verify.output;
}

TEST(CliParallelBackup, ATableWithoutRightsFailsAloneAndAnAccountWithoutReloadFallsBack) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_jobs_rights");
    MySqlConnection& c = db.connection();
    for (const char* table : {"open_a", "open_b", "secret", "open_c"}) {
        c.Execute(std::string("CREATE TABLE ") + table + " (id INT PRIMARY KEY, v VARCHAR(20)) ENGINE=InnoDB");
        c.Execute(std::string("INSERT INTO ") + table + " VALUES (1, 'one'), (2, 'two')");
    }
    std::string grantsOnOpen;
    for (const char* table : {"open_a", "open_b", "open_c"})
        grantsOnOpen += "GRANT SELECT, SHOW VIEW, TRIGGER ON `" + db.name() + "`.`" + table + "`;";
    grantsOnOpen += "GRANT INSERT ON `" + db.name() + "`.`secret`";
    Account withReload(c, "dv_jobs_reload", grantsOnOpen + ";GRANT RELOAD ON *.*");
    Account withoutReload(c, "dv_jobs_plain", "GRANT SELECT, LOCK TABLES, SHOW VIEW, TRIGGER ON `" + db.name() + "`.*");

    {
        SCOPED_TRACE("a table without SELECT for the account");
        ScopedEnv password("DUMPVAKT_PASSWORD", "pw-dv_jobs_reload");
        TempDir dir;
        const CliRun run = RunCli("backup " + Where(server, "dv_jobs_reload", db.name()) +
                                  " --table open_a --table secret --table open_b --table open_c --jobs 2 --dir " +
                                  dir.folder());
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_EQ(run.output.find("reading over one connection"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("backup secret FAILED: SELECT command denied"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("1 of 4 tables failed"), std::string::npos) << run.output;
        EXPECT_EQ(FilesIn(dir.path()),
                  (std::set<std::string>{"open_a.sql", "open_b.sql", "open_c.sql", "@routines.sql", "dumpvakt-manifest.tsv"}));
        const std::string manifest = TempDir::ReadFile(dir.path() / "dumpvakt-manifest.tsv");
        EXPECT_EQ(manifest.find("secret"), std::string::npos) << manifest;
        // The run failed, so its folder fails verify; every file it lists is good.
        const CliRun verify = RunCli("verify " + dir.folder());
        EXPECT_EQ(verify.exitCode, 2) << verify.output;
        EXPECT_NE(verify.output.find("ended with status 2 (the files it lists: all OK)"), std::string::npos)
            << verify.output;
    }
    {
        SCOPED_TRACE("an account without RELOAD");
        ScopedEnv password("DUMPVAKT_PASSWORD", "pw-dv_jobs_plain");
        TempDir dir;
        const CliRun run = RunCli("backup " + Where(server, "dv_jobs_plain", db.name()) + " --jobs 2 --dir " + dir.folder());
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("backup: cannot line up 2 connections on one snapshot (Access denied; you need (at "
                                  "least one of) the RELOAD privilege(s) for this operation); reading over one "
                                  "connection"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(FilesIn(dir.path()).size(), 6u);
    }
}

TEST(CliParallelBackup, SigtermStopsEveryConnectionAndLeavesNoPartialFile) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_jobs_stop");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE a_small (id INT PRIMARY KEY) ENGINE=InnoDB");
    c.Execute("INSERT INTO a_small VALUES (1)");
    c.Execute("CREATE TABLE big (id INT PRIMARY KEY, t VARCHAR(400)) ENGINE=InnoDB");
    c.Execute("INSERT INTO big SELECT seq, REPEAT('b', 400) FROM seq_1_to_400000");
    c.Execute("CREATE TABLE other (id INT PRIMARY KEY, t VARCHAR(400)) ENGINE=InnoDB");
    c.Execute("INSERT INTO other SELECT seq, REPEAT('o', 400) FROM seq_1_to_200000");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    // Stopped as soon as the large table's temporary file is there.
    const CliRun run = RunWithCli("\"$CLI\" backup " + Where(server, server.user, db.name()) + " --jobs 2 --dir " +
                                  dir.folder() + " < /dev/null & pid=$!\n"
                                  "for i in $(seq 1 2000); do ls -A '" + dir.folder() +
                                  "' | grep -q 'big.*tmp' && break; sleep 0.005; done\n"
                                  "kill -TERM $pid; wait $pid; echo \"exit=$?\"");
    EXPECT_NE(run.output.find("exit=2"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("backup big stopped"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("dumpvakt-cli backup: stopped;"), std::string::npos) << run.output;
    const std::set<std::string> left = FilesIn(dir.path());
    EXPECT_EQ(left.count("big.sql"), 0u);
    for (const std::string& name : left) EXPECT_EQ(name.find("tmp"), std::string::npos) << name;
    EXPECT_EQ(left.count("dumpvakt-manifest.tsv"), 1u);
    // A stopped run's folder fails verify; the files it lists (those finished before the stop) are good.
    const CliRun verify = RunCli("verify " + dir.folder());
    EXPECT_EQ(verify.exitCode, 2) << verify.output;
    EXPECT_NE(verify.output.find("ended with status 2 (the files it lists: "), std::string::npos) << verify.output;
    EXPECT_EQ(verify.output.find("damaged"), std::string::npos) << verify.output;
    // Nothing of the run holds a lock: a commit goes through at once.
    c.Execute("SET SESSION lock_wait_timeout = 2");
    c.Execute("SET SESSION innodb_lock_wait_timeout = 2");
    c.Execute("INSERT INTO big VALUES (0, 'after')");
}

// What happened around a backup of the table `ranges` while another session altered it and an
// application read and wrote it.
struct BesideASchemaChange {
    int exitCode = -1;
    std::string output;
    double alterSeconds = 0, selectSeconds = 0, insertSeconds = 0;
    double stopSeconds = 0;  // from the signal to the end of the run
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Starts `dumpvakt-cli backup --table ranges --jobs N`; once the table's file is being written,
// another session runs `alter`, and an application SELECT and INSERT follow it into the queue for
// the table's lock. With `interrupt`, SIGINT goes to the run right after them.
BesideASchemaChange BackupBesideASchemaChange(const TestServer& server, const std::string& database, int jobs,
                                              const std::string& alter, bool interrupt) {
    BesideASchemaChange result;
    TempDir dir;
    const std::string pidFile = dir.folder() + "pid";
    const std::string folder = dir.folder() + "out/";
    auto backup = std::async(std::launch::async, [&] {
        return RunWithCli("\"$CLI\" backup " + Where(server, server.user, database) + " --table ranges --jobs " +
                          std::to_string(jobs) + " --dir '" + folder + "' < /dev/null & echo $! > '" + pidFile +
                          "'; wait $!");
    });
    // Once 2 MB of rows are written, both connections are reading ranges and the writer's holds
    // the table's lock.
    bool writing = false;
    for (int i = 0; i < 10000 && !writing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().filename().string().find("ranges") != std::string::npos &&
                entry.file_size(error) >= (2u << 20))
                writing = true;
    }
    EXPECT_TRUE(writing);
    const auto timed = [&](const std::string& sql, double& seconds) {
        return std::async(std::launch::async, [&server, &database, sql, &seconds] {
            MySqlConnection c(ConnectionOptionsFor(server, database));
            c.Connect();
            const auto start = std::chrono::steady_clock::now();
            try {
                c.Execute(sql);
            } catch (const DatabaseError&) {
                // After a DROP the table is gone: what counts is that the statement ends.
            }
            seconds = SecondsSince(start);
        });
    };
    static int application = 0;
    auto altered = timed(alter, result.alterSeconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the ALTER waits in the queue now
    auto selected = timed("SELECT COUNT(*) FROM ranges WHERE id = 3", result.selectSeconds);
    auto inserted = timed("INSERT INTO ranges (id, t) VALUES (-" + std::to_string(++application) + ", 'app')",
                          result.insertSeconds);
    std::chrono::steady_clock::time_point signalled;
    if (interrupt) {
        // While the other connection waits for the table's lock, or the writer reads on alone.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        signalled = std::chrono::steady_clock::now();
        kill(std::stoi(TempDir::ReadFile(pidFile)), SIGINT);
    }
    const CliRun run = backup.get();
    if (interrupt) result.stopSeconds = SecondsSince(signalled);
    altered.get();
    selected.get();
    inserted.get();
    result.exitCode = run.exitCode;
    result.output = run.output;
    if (!interrupt && run.exitCode == 0) EXPECT_EQ(RunCli("verify '" + folder + "'").exitCode, 0);
    return result;
}

// A schema change while a table is read in key ranges over two connections: the writer's
// connection holds the table's lock for the whole table, and the ALTER queues behind it; the other
// connection must not queue behind the ALTER for its next range (the writer would wait for it, and
// the ALTER, the application and the run would wait for ever). The ALTER and the application's
// statements take no longer than beside a run on one connection (plus the second the other
// connection gives the table's lock), the backup ends, and SIGINT ends it at once in that state.
TEST(CliParallelBackup, ASchemaChangeDuringARangeReadNeverHangsTheRun) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_jobs_alter");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE ranges (id INT PRIMARY KEY, t VARCHAR(400)) ENGINE=InnoDB");
    c.Execute("INSERT INTO ranges SELECT seq, CONCAT(seq, REPEAT('r', 380)) FROM seq_1_to_160000");
    c.Execute("ANALYZE TABLE ranges");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);

    const BesideASchemaChange one = BackupBesideASchemaChange(server, db.name(), 1, "ALTER TABLE ranges ADD COLUMN a1 INT", false);
    ASSERT_EQ(one.exitCode, 0) << one.output;
    const BesideASchemaChange two = BackupBesideASchemaChange(server, db.name(), 2, "ALTER TABLE ranges ADD COLUMN a2 INT", false);
    EXPECT_EQ(two.exitCode, 0) << two.output;
    EXPECT_NE(two.output.find("tables read in key ranges over 2 connections: 1"), std::string::npos) << two.output;
    EXPECT_LT(two.alterSeconds, one.alterSeconds + 5) << one.alterSeconds;
    EXPECT_LT(two.selectSeconds, one.selectSeconds + 5) << one.selectSeconds;
    EXPECT_LT(two.insertSeconds, one.insertSeconds + 5) << one.insertSeconds;

    const BesideASchemaChange stopped =
        BackupBesideASchemaChange(server, db.name(), 2, "ALTER TABLE ranges ADD COLUMN a3 INT", true);
    EXPECT_EQ(stopped.exitCode, 2) << stopped.output;
    EXPECT_LT(stopped.stopSeconds, 5.0);
    EXPECT_LT(stopped.alterSeconds, one.alterSeconds + 5);

    // DROP TABLE waits as ALTER does; the run ends either with the file whole or, when the DROP
    // came before the table was first read, with the table failed and the server's reason.
    const BesideASchemaChange dropped = BackupBesideASchemaChange(server, db.name(), 2, "DROP TABLE ranges", false);
    EXPECT_TRUE(dropped.exitCode == 0 ||
                (dropped.exitCode == 2 && dropped.output.find("backup ranges FAILED: ") != std::string::npos))
        << dropped.output;
    EXPECT_LT(dropped.alterSeconds, one.alterSeconds + 5);
}

// A table named twice on the command line is one table: one file, status 0.
TEST(CliParallelBackup, ATableNamedTwiceIsOneTable) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_jobs_twice");
    db.connection().Execute("CREATE TABLE t (id INT PRIMARY KEY)");
    db.connection().Execute("CREATE TABLE T2 (id INT PRIMARY KEY)");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const CliRun run = RunCli("backup " + Where(server, server.user, db.name()) +
                              " --table t --table T2 --table t --jobs 2 --dir " + dir.folder());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"t.sql", "T2.sql", "@routines.sql", "dumpvakt-manifest.tsv"}));
}

// Sets a global server variable for the test and gives its old value back.
struct GlobalSetting {
    MySqlConnection& admin;
    std::string name, old;
    GlobalSetting(MySqlConnection& c, std::string variable, const std::string& value) : admin(c), name(std::move(variable)) {
        old = Column(admin, "SELECT @@GLOBAL." + name).at(0);
        admin.Execute("SET GLOBAL " + name + " = " + value);
    }
    ~GlobalSetting() {
        try {
            admin.Execute("SET GLOBAL " + name + " = " + old);
        } catch (...) {
        }
    }
};

// Rows of 20 MB backed up and restored over 1, 2 and 4 connections: the peak resident memory of
// each run (the child's own, from wait4) stays within 64 MiB plus three times the largest row or
// statement, and the data comes back whole.
TEST(CliParallelBackup, MemoryStaysWithinItsBoundWithRowsOf20MB) {
    DV_REQUIRE_TEST_SERVER(server);
    MySqlConnection admin(ConnectionOptionsFor(server));
    admin.Connect();
    GlobalSetting packet(admin, "max_allowed_packet", std::to_string(64 << 20));
    ScratchDatabase db(server, "cli_jobs_memory");  // its connections take the larger packet
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE huge (id INT PRIMARY KEY, v LONGTEXT) ENGINE=InnoDB");
    c.Execute("INSERT INTO huge SELECT seq, REPEAT(CHAR(64 + seq), 20 << 20) FROM seq_1_to_5");
    c.Execute("CREATE TABLE plain (id INT PRIMARY KEY, t VARCHAR(400)) ENGINE=InnoDB");
    c.Execute("INSERT INTO plain SELECT seq, REPEAT('p', 300) FROM seq_1_to_150000");
    c.Execute("ANALYZE TABLE plain");
    // The tables' checksums, without the database's name.
    const auto checksums = [](MySqlConnection& connection) {
        std::string sums;
        for (const std::string& row : Column(connection, "CHECKSUM TABLE huge, plain")) sums += row.substr(row.find('|')) + " ";
        return sums;
    };
    const std::string want = checksums(c);
    constexpr long kBoundKiB = 64 * 1024 + 3 * 20 * 1024 + 3 * 40;  // the row's text is 20 MiB and a few bytes
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    for (int jobs : {1, 2, 4}) {
        SCOPED_TRACE("--jobs " + std::to_string(jobs));
        TempDir dir;
        const MeasuredCliRun backup = RunCliMeasured("backup " + Where(server, server.user, db.name()) + " --jobs " +
                                                     std::to_string(jobs) + " --dir " + dir.folder());
        ASSERT_EQ(backup.run.exitCode, 0) << backup.run.output;
        EXPECT_LE(backup.peakKiB, kBoundKiB);
        ScratchDatabase target(server, "cli_jobs_memory_back");
        const MeasuredCliRun restore = RunCliMeasured("restore " + Where(server, server.user, target.name()) +
                                                      " --jobs " + std::to_string(jobs) + " " + dir.folder() +
                                                      "huge.sql " + dir.folder() + "plain.sql");
        ASSERT_EQ(restore.run.exitCode, 0) << restore.run.output;
        EXPECT_LE(restore.peakKiB, kBoundKiB);
        EXPECT_EQ(checksums(target.connection()), want);
        std::cerr << "--jobs " << jobs << ": peak RSS backup " << backup.peakKiB / 1024 << " MiB, restore "
                  << restore.peakKiB / 1024 << " MiB\n";
    }
}

}  // namespace
}  // namespace dumpvakt
