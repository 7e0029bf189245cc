// dumpvakt-cli backup run as a process against the sandbox server: files per table, failing tables
// reported without a file, exit statuses, and the password never taken from the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "../../database/scratch_database.h"
#include "cli_process.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;

// The first run names kunde, a table that does not exist and `a/b`; status 2 is expected, with the
// missing table reported by name and given no file.
TEST(CliBackup, WritesAFilePerTableAndReportsFailingTables) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_backup");
    db.connection().Execute("CREATE TABLE kunde (id INT)");
    db.connection().Execute("INSERT INTO kunde VALUES (1)");
    db.connection().Execute("CREATE TABLE `a/b` (id INT)");
    // The view gets its own file, v.sql, but only in the second run, which names no tables.
    db.connection().Execute("CREATE VIEW v AS SELECT id FROM kunde");
    // The password reaches the child processes only through this variable; the second test expects
    // --password on the command line to be refused.
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    const std::string connection = "--host " + server.host + " --port=" + std::to_string(server.port) + " --user " +
                                   server.user + " --database=" + db.name();
    TempDir dir;

    // Neither level of this folder exists beforehand, so the run has to create both.
    const auto some = dir.path() / "some" / "nested";
    CliRun run = RunCli("backup " + connection + " --table kunde --table missing --table=a/b --dir '" + some.string() + "'");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    // Besides the named tables that worked, @routines.sql and the manifest are written even when
    // --table limits the run.
    EXPECT_EQ(FilesIn(some), (std::set<std::string>{"kunde.sql", "a@002fb.sql", "@routines.sql", "dumpvakt-manifest.tsv"}));
    EXPECT_NE(run.output.find("missing"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("doesn't exist"), std::string::npos) << run.output;
    // The dumped row is expected as an INSERT that lists its columns.
    EXPECT_NE(TempDir::ReadFile(some / "kunde.sql").find("INSERT INTO kunde(id) VALUES"), std::string::npos);
    EXPECT_NE(TempDir::ReadFile(some / "a@002fb.sql").find("DROP TABLE IF EXISTS `a/b`;"), std::string::npos);

    const auto all = dir.path() / "all";
    // With no --table, every table and view gets a file and nothing fails, so the status is 0.
    run = RunCli("backup " + connection + " --dir=" + all.string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(FilesIn(all), (std::set<std::string>{"kunde.sql", "a@002fb.sql", "v.sql", "@routines.sql", "dumpvakt-manifest.tsv"}));
    EXPECT_NE(TempDir::ReadFile(all / "v.sql").find("DROP VIEW IF EXISTS v;"), std::string::npos);
}

TEST(CliBackup, FailsAtOnceWhenItCannotConnectOrIsMisused) {
    DV_REQUIRE_TEST_SERVER(server);
    TempDir dir;
    const std::string where = " --host " + server.host + " --port " + std::to_string(server.port) + " --dir " + dir.folder();
    struct Case {
        std::optional<std::string> password;
        std::string arguments;
        std::string message;
    };
    // Each case sets the password or leaves it unset, gives the arguments and names the text the
    // output must hold; every case ends with status 1.
    const Case cases[] = {
        {std::nullopt, "backup --user " + server.user + " --database mysql" + where, "DUMPVAKT_PASSWORD"},
        {server.password + "x", "backup --user " + server.user + " --database mysql" + where, "Access denied"},
        {server.password, "backup --user " + server.user + " --database dvt_no_such_db" + where, "Unknown database"},
        {server.password, "backup --user " + server.user + " --database mysql --password x" + where, "never taken"},
        {server.password, "backup --user " + server.user + " --database mysql --bogus" + where, "unknown option --bogus"},
        {server.password, "backup --user " + server.user + " --database mysql", "--dir is required"},
        {server.password, "frobnicate", "unknown command"},
    };
    for (const Case& c : cases) {
        ScopedEnv password("DUMPVAKT_PASSWORD", c.password);
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    }
    // All cases share one --dir, so an empty folder shows that no failing run wrote a file, even
    // those that reached the server.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // The --help text ends with 0 and has to name each connection option, --table, --dir,
    // --compress and the password variable.
    const CliRun help = RunCli("backup --help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--host", "--port", "--user", "--database", "--table", "--dir", "--compress", "DUMPVAKT_PASSWORD"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace dumpvakt
