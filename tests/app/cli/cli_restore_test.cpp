// dumpvakt-cli restore run as a process against the sandbox server: failing statements reported
// per file and statement, --stop-on-error, files checked before anything runs, exit statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../database/scratch_database.h"
#include "cli_process.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;

std::vector<std::string> Column(MySqlConnection& c, const std::string& sql) {
    std::vector<std::string> values;
    auto cursor = c.OpenQuery(sql, false);
    while (cursor->Next()) values.push_back(std::string(cursor->Value(0)));
    return values;
}

TEST(CliRestore, ReportsEachFailingStatementAndDecidesTheExitStatus) {
    DV_REQUIRE_TEST_SERVER(server);
    TempDir dir;
    const std::string good = dir.WriteFile("good.sql", "CREATE TABLE a (id INT);\nINSERT INTO a VALUES (1),(2);\n").string();
    const std::string bad = dir.WriteFile("bad.sql",
                                          "-- \r\n-- Table structure for table b\r\n-- \r\n\r\n"
                                          "CREATE TABLE b (id INT, id INT);\r\n"
                                          "INSERT INTO b(id) VALUES\r\n (1);\r\n"
                                          "CREATE TABLE c (id INT);\r\n")
                                .string();
    const std::string stray = dir.WriteFile("stray.sql", "CREATE TABLE d (id INT);\nSELECT \x02;\nCREATE TABLE e (id INT);").string();
    const std::string missing = dir.folder() + "missing.sql";

    struct Case {
        const char* name;
        std::string files;
        std::string options;
        int exitCode;
        std::vector<std::string> reported;  // each must appear in the output
        std::vector<std::string> tables;    // the tables the run leaves
    };
    const std::vector<Case> cases = {
        {"all good", good, "", 0, {}, {"a"}},
        {"failing statements", good + " " + bad, "", 2,
         {"restore " + bad + " FAILED: CREATE TABLE b (id INT, id INT): Duplicate column name 'id'",
          "restore " + bad + " FAILED: INSERT INTO b(id) VALUES: Table ", "2 failing statement(s) in 1 of 2 files"},
         {"a", "c"}},
        {"stop at the first failure", bad + " " + good, "--stop-on-error", 2,
         {"FAILED: CREATE TABLE b (id INT, id INT)", "stopped at the first"}, {}},
        {"unknown symbol", stray + " " + good, "", 2, {"restore " + stray + " STOPPED: Parser: The unknown symbol $0002"},
         {"a", "d"}},
        {"a missing file runs nothing", good + " '" + missing + "'", "", 1, {"cannot read " + missing}, {}},
        {"no file", "", "", 1, {"no script file given"}, {}},
    };
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDatabase db(server, "cli_restore");
        const CliRun run = RunCli("restore --host " + server.host + " --port " + std::to_string(server.port) +
                                  " --user " + server.user + " --database " + db.name() + " " + c.options + " " + c.files);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& text : c.reported) EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
        EXPECT_EQ(Column(db.connection(), "SHOW TABLES"), c.tables);
        if (c.exitCode == 0) {
            EXPECT_EQ(Column(db.connection(), "SELECT COUNT(*) FROM a"), std::vector<std::string>{"2"});
        }
    }

    ScopedEnv wrongPassword("DUMPVAKT_PASSWORD", "not-the-password");
    const CliRun refused = RunCli("restore --host " + server.host + " --port " + std::to_string(server.port) +
                                  " --user " + server.user + " --database mysql " + good);
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("cannot connect"), std::string::npos) << refused.output;
}

}  // namespace
}  // namespace dumpvakt
