// dumpvakt-cli backup --jobs run as a process: the files are those of --jobs 1 and their manifest
// checks out; a table the account may not read fails alone while the others are written over the
// other connections; an account without RELOAD is told the run reads over one connection; and
// SIGTERM stops every connection, leaving no partial or temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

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
                  (std::set<std::string>{"open_a.sql", "open_b.sql", "open_c.sql", "dumpvakt-manifest.tsv"}));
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
        EXPECT_EQ(FilesIn(dir.path()).size(), 5u);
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

}  // namespace
}  // namespace dumpvakt
