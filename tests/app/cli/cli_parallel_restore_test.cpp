// dumpvakt-cli restore --jobs 2 against the sandbox server, always beside the same restore on one
// connection: the all-types fixture and a table of many INSERT statements with a trigger and a
// view come back identical (CHECKSUM TABLE), the trigger created after the rows and firing after;
// a statement rejected on one of the connections is reported as on one connection; a stop signal
// ends every connection and leaves no lock or open transaction behind.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../../database/scratch_database.h"
#include "cli_process.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;

// Every base table's CHECKSUM TABLE and every view's row count, by name.
std::map<std::string, std::string> Fingerprint(MySqlConnection& c) {
    std::map<std::string, std::string> result;
    std::vector<std::pair<std::string, std::string>> objects;
    {
        auto list = c.OpenQuery("SHOW FULL TABLES", false);
        while (list->Next()) objects.emplace_back(list->Value(0), list->Value(1));
    }
    for (const auto& [name, kind] : objects) {
        std::string quoted = "`";
        for (char ch : name) quoted += ch == '`' ? std::string("``") : std::string(1, ch);
        quoted += "`";
        if (kind == "VIEW") {
            result[name] = "view rows " + Column(c, "SELECT COUNT(*) FROM " + quoted).at(0);
            continue;
        }
        auto row = c.OpenQuery("CHECKSUM TABLE " + quoted, false);
        result[name] = row->Next() ? std::string(row->Value(1)) : "none";
    }
    return result;
}

std::string ShellFiles(const std::filesystem::path& folder) {
    std::string files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".sql") files += " '" + entry.path().string() + "'";
    return files;
}

TEST(CliParallelRestore, TwoConnectionsRestoreWhatOneRestores) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    ScratchDatabase source(server, "par_src");
    TempDir dir;
    const std::string options = dir.WriteFile("client.cnf", "[client]\nhost=" + server.host + "\nport=" +
                                                                 std::to_string(server.port) + "\nuser=" + server.user +
                                                                 "\npassword=" + server.password + "\n").string();
    const char* sourceDir = std::getenv("DUMPVAKT_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr);
    ASSERT_EQ(std::system(("mariadb --defaults-extra-file='" + options + "' " + source.name() + " < '" + sourceDir +
                           "/tests/dump/fixtures/all_types.sql'").c_str()),
              0);
    // A table of many INSERT statements, with a trigger that must not see the restored rows and
    // a view over it.
    MySqlConnection& c = source.connection();
    c.Execute("CREATE TABLE big (id INT PRIMARY KEY, k INT, note VARCHAR(200), KEY (k))");
    c.Execute("INSERT INTO big SELECT seq, seq % 97, REPEAT(CONCAT('rad ', seq, ' Ærø '), 4) FROM seq_1_to_30000");
    c.Execute("CREATE TABLE audit (id INT)");
    c.Execute("CREATE TRIGGER big_audit AFTER INSERT ON big FOR EACH ROW INSERT INTO audit VALUES (NEW.id)");
    c.Execute("CREATE VIEW big_view AS SELECT k, COUNT(*) AS n FROM big GROUP BY k");
    const std::map<std::string, std::string> want = Fingerprint(c);
    ASSERT_GE(want.size(), 18u);

    const std::string folder = dir.folder() + "dump/";
    const CliRun backup = RunCli("backup " + Connection(server, source.name()) + " --dir " + folder);
    ASSERT_EQ(backup.exitCode, 0) << backup.output;
    ASSERT_GT(TempDir::ReadFile(folder + "big.sql").size(), 800'000u);  // dozens of INSERT statements

    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        ScratchDatabase target(server, "par_dst");
        const CliRun run = RunWithCli("timeout 300 \"$CLI\" restore " + Connection(server, target.name()) + " --jobs " +
                                      jobs + ShellFiles(folder));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("FAILED"), std::string::npos) << run.output;
        EXPECT_EQ(Fingerprint(target.connection()), want);
        // The trigger came after the rows, and fires now.
        EXPECT_EQ(Column(target.connection(), "SELECT COUNT(*) FROM audit"), std::vector<std::string>{"0"});
        target.connection().Execute("INSERT INTO big VALUES (30001, 1, 'ny')");
        EXPECT_EQ(Column(target.connection(), "SELECT GROUP_CONCAT(id) FROM audit"), std::vector<std::string>{"30001"});
    }
}

// Compressed files take the same way over several connections: a named file, decoded through
// first, and a pipe read once.
TEST(CliParallelRestore, CompressedFilesRestoreOverTwoConnectionsFromAFileAndAPipe) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    ScratchDatabase source(server, "par_zst");
    MySqlConnection& c = source.connection();
    c.Execute("CREATE TABLE `ordre ø` (id INT PRIMARY KEY, note VARCHAR(200))");
    c.Execute("INSERT INTO `ordre ø` SELECT seq, REPEAT(CONCAT('rad ', seq, ' Ærø '), 4) FROM seq_1_to_20000");
    const std::map<std::string, std::string> want = Fingerprint(c);
    TempDir dir;
    const std::string folder = dir.folder() + "dump/";
    const CliRun backup = RunCli("backup " + Connection(server, source.name()) + " --zstd --dir " + folder);
    ASSERT_EQ(backup.exitCode, 0) << backup.output;
    const std::string file = folder + "ordre ø.sql.zst";
    for (const std::string& input : {"'" + file + "'", std::string("- < '") + file + "'"}) {
        SCOPED_TRACE(input);
        ScratchDatabase target(server, "par_zst_dst");
        const CliRun run =
            RunWithCli("timeout 300 \"$CLI\" restore " + Connection(server, target.name()) + " --jobs 2 " + input);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(Fingerprint(target.connection()), want);
    }
}

TEST(CliParallelRestore, AStatementRejectedOnAnyConnectionIsReportedAsOnOne) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    // Forty INSERT statements; the 23rd repeats a key of the 3rd, so whichever connection runs
    // it, it fails alone.
    std::string text = "DROP TABLE IF EXISTS d;\nCREATE TABLE d (id INT PRIMARY KEY, v VARCHAR(20));\n"
                       "LOCK TABLES d WRITE;\n";
    for (int s = 0; s < 40; ++s) {
        text += "INSERT INTO d VALUES\n";
        const int first = s == 22 ? 2 * 50 + 1 : s * 50 + 1;
        for (int i = 0; i < 50; ++i) text += (i ? ",(" : "(") + std::to_string(first + i) + ",'v')";
        text += ";\n";
    }
    text += "UNLOCK TABLES;\n";
    const std::string bad = dir.WriteFile("bad.sql", text).string();
    const std::string good = dir.WriteFile("good.sql", "CREATE TABLE g (id INT);\nINSERT INTO g VALUES (1),(2);\n").string();

    std::map<std::string, std::string> outputs;
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        ScratchDatabase db(server, "par_fail");
        const CliRun run = RunWithCli("timeout 120 \"$CLI\" restore " + Connection(server, db.name()) + " --jobs " + jobs +
                                      " '" + bad + "' '" + good + "'");
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("restore " + bad + " FAILED: INSERT INTO d VALUES: Duplicate entry '101' for key 'PRIMARY'\n"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("restore " + good + "\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("1 failing statement(s) in 1 of 2 files"), std::string::npos) << run.output;
        // Only the failing statement's rows are missing.
        EXPECT_EQ(Column(db.connection(), "SELECT COUNT(*) FROM d"), std::vector<std::string>{"1950"});
        EXPECT_EQ(Column(db.connection(), "SELECT COUNT(*) FROM d WHERE id BETWEEN 1101 AND 1150"),
                  std::vector<std::string>{"0"});
        EXPECT_EQ(Column(db.connection(), "SELECT COUNT(*) FROM g"), std::vector<std::string>{"2"});
        outputs[jobs] = run.output;
    }
    EXPECT_EQ(outputs["1"], outputs["2"]);

    // With --stop-on-error the first rejected statement on any connection ends the whole run.
    ScratchDatabase db(server, "par_fail");
    const CliRun run = RunWithCli("timeout 120 \"$CLI\" restore " + Connection(server, db.name()) +
                                  " --jobs 2 --stop-on-error '" + bad + "' '" + good + "'");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("FAILED: INSERT INTO d VALUES: Duplicate entry '101'"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("stopped at the first"), std::string::npos) << run.output;
    EXPECT_EQ(Column(db.connection(), "SHOW TABLES"), std::vector<std::string>{"d"});
}

// A hand-written script (an upgrade script in the restore folder) whose statements depend on the
// order they run in: upserts of one key, a count of rows written so far, and an INSERT carried by
// SET STATEMENT. Over two connections it must end exactly as over one: such statements run once,
// in their place, while the plain rows around them are spread.
TEST(CliParallelRestore, StatementsWhoseOrderCountsRunOnceInTheirPlace) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    std::string text = "CREATE TABLE r (id INT PRIMARY KEY, v VARCHAR(20));\nCREATE TABLE seen (n INT);\n"
                       "CREATE TABLE audit (n INT);\n";
    for (int s = 0; s < 30; ++s) {
        text += "INSERT INTO r VALUES ";
        for (int i = 1; i <= 40; ++i) text += (i > 1 ? ",(" : "(") + std::to_string(1000 + s * 40 + i) + ",'rad')";
        text += ";\nINSERT INTO r VALUES (1,'v" + std::to_string(s) + "') ON DUPLICATE KEY UPDATE v='v" +
                std::to_string(s) + "';\n";
        if (s % 10 == 9) text += "INSERT INTO seen VALUES ((SELECT COUNT(*) FROM r));\n";
    }
    text += "SET STATEMENT sql_mode='' FOR INSERT INTO audit VALUES (1);\n";
    for (int s = 0; s < 10; ++s) text += "INSERT INTO r VALUES (" + std::to_string(5000 + s) + ",'etter');\n";
    const std::string script = dir.WriteFile("upgrade.sql", text).string();

    std::map<std::string, std::map<std::string, std::string>> results;
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        ScratchDatabase db(server, "par_order");
        const CliRun run = RunWithCli("timeout 120 \"$CLI\" restore " + Connection(server, db.name()) + " --jobs " + jobs +
                                      " '" + script + "'");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(Column(db.connection(), "SELECT v FROM r WHERE id = 1"), std::vector<std::string>{"v29"});
        EXPECT_EQ(Column(db.connection(), "SELECT GROUP_CONCAT(n ORDER BY n) FROM seen"),
                  std::vector<std::string>{"401,801,1201"});
        EXPECT_EQ(Column(db.connection(), "SELECT COUNT(*) FROM audit"), std::vector<std::string>{"1"});
        results[jobs] = Fingerprint(db.connection());
    }
    EXPECT_EQ(results["1"], results["2"]);
}

TEST(CliParallelRestore, AStopSignalEndsEveryConnectionAndLeavesNoLock) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    // Slow rows: each INSERT takes a quarter of a second on the server.
    std::string text = "CREATE TABLE k (id INT PRIMARY KEY, pause INT);\nLOCK TABLES k WRITE;\n";
    for (int i = 1; i <= 80; ++i) text += "INSERT INTO k SELECT " + std::to_string(i) + ", SLEEP(0.25);\n";
    text += "UNLOCK TABLES;\n";
    const std::string slow = dir.WriteFile("slow.sql", text).string();
    const std::string after = dir.WriteFile("after.sql", "CREATE TABLE never (id INT);\n").string();
    const std::string pidFile = dir.folder() + "pid";

    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        ScratchDatabase db(server, "par_stop");
        auto running = std::async(std::launch::async, [&] {
            return RunWithCli("\"$CLI\" restore " + Connection(server, db.name()) + " --jobs " + jobs + " '" + slow +
                              "' '" + after + "' & echo $! > '" + pidFile + "'; wait $!");
        });
        // The file's LOCK TABLES (one connection) keeps the table itself from being read here: the
        // run is watched in the process list.
        bool started = false;
        for (int i = 0; i < 600 && !started; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            started = Column(db.connection(), "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" +
                                                  db.name() + "' AND INFO LIKE 'INSERT INTO k SELECT %'")
                          .at(0) != "0";
        }
        ASSERT_TRUE(started);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto signalled = std::chrono::steady_clock::now();
        kill(std::stoi(TempDir::ReadFile(pidFile)), SIGTERM);
        const CliRun run = running.get();
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("restore " + slow + " STOPPED: stop requested"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("stopped on request"), std::string::npos) << run.output;
        // The rows sent before the stop are committed; nothing after them runs.
        const int rows = std::stoi(Column(db.connection(), "SELECT COUNT(*) FROM k").at(0));
        EXPECT_GE(rows, 2);
        EXPECT_LT(rows, 80);
        EXPECT_EQ(Column(db.connection(), "SHOW TABLES"), std::vector<std::string>{"k"});
        // No session of the run is left, and the table can be locked at once from here.
        std::string sessions;
        for (int i = 0; i < 40 && sessions != "0"; ++i) {
            if (i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sessions = Column(db.connection(), "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" +
                                                   db.name() + "' AND ID <> CONNECTION_ID()")
                           .at(0);
        }
        EXPECT_EQ(sessions, "0");
        db.connection().Execute("SET SESSION lock_wait_timeout = 2");
        db.connection().Execute("LOCK TABLES k WRITE");
        db.connection().Execute("UNLOCK TABLES");
    }
}

}  // namespace
}  // namespace dumpvakt
