// dumpvakt-cli backup writes the database's stored routines and events into "@routines.sql" beside
// the tables' files, so a restore of the folder brings back functions, procedures, events and the
// views that call them; --skip-routines leaves the file out, and a routines file that cannot be
// written fails the run like a table. Tables whose rows live in other tables (MERGE) are written as
// their definition only, said once, and their base's rows come back once.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../dump/exact_objects_fixture.h"
#include "cli_process.h"

namespace dumpvakt {
namespace {

using namespace testing;

// Counts every match of what in text, overlapping ones included, because each next search starts
// one byte past the last match; for example, "aaa" holds "aa" twice.
std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Builds a chain in which the view doubled calls the function twice over base's rows, so the view
// can only come back once the function exists; the event is created DISABLE, so it deletes nothing
// while the test runs.
void LoadRoutines(MySqlConnection& c) {
    c.Execute("CREATE TABLE base (n INT PRIMARY KEY) ENGINE=InnoDB");
    c.Execute("INSERT INTO base VALUES (1), (2), (3)");
    c.Execute("CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC RETURN x * 2");
    c.Execute("CREATE PROCEDURE add_row(IN v INT) COMMENT 'adds' BEGIN INSERT INTO base VALUES (v); END");
    c.Execute("CREATE EVENT nightly ON SCHEDULE EVERY 1 DAY STARTS '2031-01-01 03:00:00' DISABLE "
              "DO DELETE FROM base WHERE n > 100");
    // With base holding 1, 2 and 3, the column d sums to 2 + 4 + 6 = 12, the figure checked after
    // restore.
    c.Execute("CREATE VIEW doubled AS SELECT n, twice(n) AS d FROM base");
}

TEST(CliRoutines, TheFolderRestoresRoutinesEventsAndTheViewThatCallsThem) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    ScratchDatabase source(server, "cli_routines_src");
    LoadRoutines(source.connection());
    const auto want = Snapshot(source.connection(), source.name());
    // Each pass runs backup, verify and restore into a fresh folder, once plain and once with
    // --zstd.
    for (const char* form : {"", " --zstd"}) {
        SCOPED_TRACE(form);
        TempDir dir;
        const CliRun backup = RunCli("backup " + Connection(server, source.name()) + " --dir " + dir.folder() + form);
        ASSERT_EQ(backup.exitCode, 0) << backup.output;
        // *form is false only for the plain pass, so only the --zstd pass expects the routines
        // file to carry the ".zst" ending.
        const std::string routines = std::string(kRoutinesFileName) + (*form ? ".zst" : "");
        ASSERT_TRUE(FilesIn(dir.path()).count(routines)) << backup.output;
        // The routines file must also be listed in the manifest, so that verify checks it the same
        // way it checks the table files.
        EXPECT_NE(TempDir::ReadFile(dir.path() / "dumpvakt-manifest.tsv").find(routines), std::string::npos);
        const CliRun verify = RunCli("verify " + dir.folder());
        EXPECT_EQ(verify.exitCode, 0) << verify.output;

        ScratchDatabase target(server, "cli_routines_dst");
        const CliRun restore = RunWithCli("\"$CLI\" restore " + Connection(server, target.name()) + " " +
                                          dir.folder() + "/*.sql*");
        ASSERT_EQ(restore.exitCode, 0) << restore.output;
        const auto got = Snapshot(target.connection(), target.name());
        // Only these snapshot keys are compared between source and target; "rows base" covers the
        // table's data.
        for (const char* key : {"routines", "events", "parameters", "views", "rows base"})
            EXPECT_EQ(got.at(key), want.at(key)) << key;
        // The view returning 12 shows that both it and the function it calls came back working.
        EXPECT_EQ(Column0(target.connection(), "SELECT SUM(d) FROM doubled"), std::vector<std::string>{"12"});
    }
}

// A leftover folder under the routines file's name (a person's copy, a crashed tool) fails the
// run like a table would; --skip-routines writes no routines file and leaves it alone.
TEST(CliRoutines, AnUnwritableRoutinesFileFailsTheRunAndSkipRoutinesWritesNone) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    ScratchDatabase source(server, "cli_routines_skip");
    LoadRoutines(source.connection());
    TempDir dir;
    // A directory under the routines file's name makes only that one write fail; the table files
    // are still written.
    std::filesystem::create_directory(dir.path() / kRoutinesFileName);
    const CliRun failed = RunCli("backup " + Connection(server, source.name()) + " --dir " + dir.folder());
    // The run ends with 2 even though "0 of 2 tables failed": base and the view doubled count as
    // the two tables, and the routines file fails on its own.
    EXPECT_EQ(failed.exitCode, 2) << failed.output;
    EXPECT_NE(failed.output.find(std::string("backup ") + kRoutinesFileName + " FAILED: "), std::string::npos)
        << failed.output;
    EXPECT_NE(failed.output.find("0 of 2 tables failed"), std::string::npos) << failed.output;
    EXPECT_TRUE(FilesIn(dir.path()).count("base.sql"));

    const CliRun skipped =
        RunCli("backup " + Connection(server, source.name()) + " --skip-routines --dir " + dir.folder());
    EXPECT_EQ(skipped.exitCode, 0) << skipped.output;
    // The skipped run ends with 0 and leaves the directory where it was, so --skip-routines
    // neither writes to that name nor clears it.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / kRoutinesFileName));
    EXPECT_EQ(TempDir::ReadFile(dir.path() / "dumpvakt-manifest.tsv").find("@routines"), std::string::npos);
    TempDir clean;
    const CliRun none = RunCli("backup " + Connection(server, source.name()) + " --skip-routines --dir " + clean.folder());
    EXPECT_EQ(none.exitCode, 0) << none.output;
    // In an empty folder the run leaves exactly one file for the table, one for the view and the
    // manifest.
    EXPECT_EQ(FilesIn(clean.path()), (std::set<std::string>{"base.sql", "doubled.sql", "dumpvakt-manifest.tsv"}));
}

TEST(CliRoutines, AMergeTableIsWrittenAsItsDefinitionOnceAndItsBaseRowsComeBackOnce) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    ScratchDatabase source(server, "cli_merge_src");
    source.connection().Execute("CREATE TABLE part (n INT) ENGINE=MyISAM");
    source.connection().Execute("INSERT INTO part VALUES (1), (2)");
    // whole is a MERGE table over part, so it holds no rows of its own and reading it returns
    // part's two rows; INSERT_METHOD=LAST sends any insert into whole on to part.
    source.connection().Execute("CREATE TABLE whole (n INT) ENGINE=MRG_MyISAM UNION=(part) INSERT_METHOD=LAST");
    // Runs with one job and with two, so the definition-only note must still appear exactly once
    // when tables are dumped in parallel.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        TempDir dir;
        const CliRun backup =
            RunCli("backup " + Connection(server, source.name()) + " --jobs " + jobs + " --dir " + dir.folder());
        ASSERT_EQ(backup.exitCode, 0) << backup.output;
        EXPECT_EQ(Occurrences(backup.output, "holds no rows of its own"), 1u) << backup.output;
        EXPECT_NE(backup.output.find("backup: " + DefinitionOnlyConsoleLine("whole", "MRG_MyISAM") + "\n"),
                  std::string::npos)
            << backup.output;
        ScratchDatabase target(server, "cli_merge_dst");
        const CliRun restore = RunWithCli("\"$CLI\" restore " + Connection(server, target.name()) + " " +
                                          dir.folder() + "/*.sql*");
        ASSERT_EQ(restore.exitCode, 0) << restore.output;
        // Both counts being 2 shows part's rows came back once; had whole's rows been restored as
        // inserts, they would pass through to part and both tables would count 4.
        EXPECT_EQ(Column0(target.connection(), "SELECT COUNT(*) FROM part"), std::vector<std::string>{"2"});
        EXPECT_EQ(Column0(target.connection(), "SELECT COUNT(*) FROM whole"), std::vector<std::string>{"2"});
    }
}

}  // namespace
}  // namespace dumpvakt
