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
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../../database/scratch_database.h"
#include "cli_process.h"
#include "private_sandbox.h"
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
    // it, it fails alone. In our own format (the writer's first and last lines and settings) the
    // rows go joined on the wire: the report and the rows lost must be the same.
    std::string text = "/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;\n/*!40101 SET NAMES utf8mb4 */;\n"
                       "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;\n"
                       "DROP TABLE IF EXISTS d;\nCREATE TABLE d (id INT PRIMARY KEY, v VARCHAR(20));\n"
                       "LOCK TABLES d WRITE;\n";
    for (int s = 0; s < 40; ++s) {
        text += "INSERT INTO d VALUES\n";
        const int first = s == 22 ? 2 * 50 + 1 : s * 50 + 1;
        for (int i = 0; i < 50; ++i) text += (i ? ",(" : "(") + std::to_string(first + i) + ",'v\xC3\xA6')";
        text += ";\n";
    }
    text += "UNLOCK TABLES;\n/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;\n"
            "/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;\n";
    const std::string good = dir.WriteFile("good.sql", "CREATE TABLE g (id INT);\nINSERT INTO g VALUES (1),(2);\n").string();

    std::map<std::string, std::string> outputs;
    for (const bool ours : {false, true})
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs + (ours ? ", our format" : ""));
        // The same file name for both forms, so the reports can be compared whole.
        TempDir formDir;
        const std::string bad = formDir.WriteFile("bad.sql", (ours ? "-- Dumpvakt version: 11.46/64\n" : "") + text).string();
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
        EXPECT_EQ(Column(db.connection(), "SELECT COUNT(*) FROM d WHERE v = 'v\xC3\xA6'"), std::vector<std::string>{"1950"});
        std::string output = run.output;
        for (std::size_t at; (at = output.find(formDir.folder())) != std::string::npos;)
            output.replace(at, formDir.folder().size(), "DIR/");
        outputs[std::string(jobs) + (ours ? " ours" : "")] = output;
    }
    EXPECT_EQ(outputs["1"], outputs["2"]);
    EXPECT_EQ(outputs["1 ours"], outputs["1"]);
    EXPECT_EQ(outputs["2 ours"], outputs["1"]);

    // With --stop-on-error the first rejected statement on any connection ends the whole run.
    const std::string bad = dir.WriteFile("bad.sql", text).string();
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

// `count` rows (first, 'v'), (first + 1, 'v'), ... as one VALUES list.
std::string Rows(int first, int count) {
    std::string rows;
    for (int i = 0; i < count; ++i) rows += (i ? ",(" : "(") + std::to_string(first + i) + ",'v')";
    return rows;
}

// Hand-written scripts whose meaning depends on the order of their statements, each as an
// administrator might run it: over two connections every one must leave exactly the database and
// the exit status it leaves over one. Rows large enough that spreading them would pay.
TEST(CliParallelRestore, ScriptsWhoseRowsDependOnOrderMeanOnTwoConnectionsWhatTheyMeanOnOne) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const std::string offChecks = "SET FOREIGN_KEY_CHECKS=0;\n";
    struct Case {
        const char* what;
        std::string script;
        std::string probe;  // a query whose answer must agree too
        std::string want;   // its answer over one connection
    };
    const Case cases[] = {
        {"a statement rejected for a key a later one brings",
         "CREATE TABLE r (id INT PRIMARY KEY, v VARCHAR(4));\nINSERT INTO r VALUES " + Rows(2, 59999) +
             ";\nINSERT INTO r VALUES " + Rows(1, 2) + ";\n",
         "SELECT COUNT(*) FROM r", "59999"},
        {"foreign key checks on",
         "CREATE TABLE p (id INT PRIMARY KEY, v VARCHAR(4));\nCREATE TABLE c (id INT PRIMARY KEY, v VARCHAR(4), "
         "FOREIGN KEY (id) REFERENCES p (id));\nINSERT INTO p VALUES " + Rows(1, 60000) +
             ";\nINSERT INTO c VALUES (60000,'v');\n",
         "SELECT COUNT(*) FROM c", "1"},
        {"an id left to AUTO_INCREMENT",
         offChecks + "CREATE TABLE a (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(4));\nINSERT INTO a VALUES " +
             Rows(1, 60000) + ";\nINSERT INTO a (v) VALUES ('z');\n",
         "SELECT id FROM a WHERE v = 'z'", "60001"},
        {"an explicit transaction",
         offChecks + "CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(4));\nINSERT INTO t VALUES " + Rows(1, 60000) +
             ";\nSTART TRANSACTION;\nDELETE FROM t WHERE id = 5;\nINSERT INTO t VALUES (5,'new');\nCOMMIT;\n",
         "SELECT v FROM t WHERE id = 5", "new"},
        {"a sequence value in a user variable",
         offChecks + "CREATE SEQUENCE seq;\nCREATE TABLE s (id INT PRIMARY KEY, v VARCHAR(4));\n"
                     "SET @id = NEXT VALUE FOR seq;\nINSERT INTO s VALUES " + Rows(100, 30000) +
             ";\nINSERT INTO s VALUES (@id, 'id');\nINSERT INTO s VALUES " + Rows(40000, 30000) + ";\n",
         "SELECT CONCAT(NEXT VALUE FOR seq, ' ', (SELECT id FROM s WHERE v = 'id'))", "2 1"},
        {"a temporary table",
         offChecks + "CREATE TEMPORARY TABLE tmp (id INT PRIMARY KEY, v VARCHAR(4));\nINSERT INTO tmp VALUES " +
             Rows(1, 60000) + ";\nCREATE TABLE kept (id INT PRIMARY KEY, v VARCHAR(4));\n"
                              "INSERT INTO kept SELECT * FROM tmp;\n",
         "SELECT COUNT(*) FROM kept", "60000"},
        {"a savepoint rolled back",
         offChecks + "CREATE TABLE sp (id INT PRIMARY KEY, v VARCHAR(4));\nSTART TRANSACTION;\nINSERT INTO sp VALUES " +
             Rows(1, 1) + ";\nSAVEPOINT before_more;\nINSERT INTO sp VALUES " + Rows(2, 60000) +
             ";\nROLLBACK TO SAVEPOINT before_more;\nCOMMIT;\n",
         "SELECT GROUP_CONCAT(id) FROM sp", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string script = dir.WriteFile("order.sql", c.script).string();
        std::map<std::string, std::string> fingerprint[2];
        int status[2] = {-1, -1};
        std::string answer[2];
        for (int jobs : {1, 2}) {
            ScratchDatabase db(server, "par_meaning");
            const CliRun run = RunWithCli("timeout 120 \"$CLI\" restore " + Connection(server, db.name()) + " --jobs " +
                                          std::to_string(jobs) + " '" + script + "'");
            status[jobs - 1] = run.exitCode;
            fingerprint[jobs - 1] = Fingerprint(db.connection());
            answer[jobs - 1] = Column(db.connection(), c.probe).at(0);
        }
        EXPECT_EQ(answer[0], c.want);
        EXPECT_EQ(answer[1], answer[0]);
        EXPECT_EQ(status[1], status[0]);
        EXPECT_EQ(fingerprint[1], fingerprint[0]);
    }
}

// A small compressed file whose one INSERT expands to 200 MB, against a server whose
// max_allowed_packet is 1 MiB: the statement can never succeed, so it is not collected beyond that
// size but read through to its end and reported as one failed statement (its first line and its
// size); the statements around it run, and memory stays near the packet size, over one connection
// or two.
TEST(CliParallelRestore, AStatementLongerThanTheServersPacketIsSkippedWithoutBeingHeld) {
    DV_REQUIRE_TEST_SERVER(shared);
    (void)shared;
    // A server of the test's own: a small packet on the shared one would fail the tests beside it.
    PrivateSandbox sandbox("--max-allowed-packet 1M");
    ASSERT_TRUE(sandbox.error().empty()) << sandbox.error();
    const TestServer& server = sandbox.server();
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const std::string file = dir.folder() + "swollen.sql.zst";
    const CliRun made = RunWithCli(
        "{ printf \"CREATE TABLE w (id INT PRIMARY KEY, v LONGTEXT);\\nINSERT INTO w VALUES (1,'a');\\n"
        "INSERT INTO w VALUES (2,'\"; head -c 200000000 /dev/zero | tr '\\0' x; "
        "printf \"'),\\n(3,'b');\\nINSERT INTO w VALUES (4,'c');\\n\"; } | zstd -q -3 -o '" + file + "'");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    ASSERT_LT(std::filesystem::file_size(file), 100'000u);
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        ScratchDatabase db(server, "par_packet");
        const MeasuredCliRun run =
            RunCliMeasured("restore " + Connection(server, db.name()) + " --jobs " + jobs + " '" + file + "'");
        EXPECT_EQ(run.run.exitCode, 2) << run.run.output;
        EXPECT_NE(run.run.output.find("restore " + file + " FAILED: INSERT INTO w VALUES (2,'xxxx"), std::string::npos)
            << run.run.output.substr(0, 2000);
        EXPECT_NE(run.run.output.find("the statement is 200000036 bytes, longer than the server's max_allowed_packet "
                                      "of 1048576 bytes"),
                  std::string::npos)
            << run.run.output.substr(0, 2000);
        EXPECT_NE(run.run.output.find("1 failing statement(s)"), std::string::npos) << run.run.output.substr(0, 2000);
        EXPECT_EQ(Column(db.connection(), "SELECT GROUP_CONCAT(id ORDER BY id) FROM w"), std::vector<std::string>{"1,4"});
        EXPECT_LE(run.peakKiB, 64 * 1024 + 3 * 1024);
        std::cerr << "--jobs " << jobs << ": peak RSS " << run.peakKiB / 1024 << " MiB\n";
    }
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
