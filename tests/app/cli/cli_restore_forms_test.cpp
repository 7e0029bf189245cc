// dumpvakt-cli restore given both forms of one table's file from one folder (FOLDER/*.sql*): only
// the one the manifest lists runs, even when the other is newer, and the other is reported as
// skipped, naming both; without a manifest the newer one runs.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <filesystem>

#include "../../database/scratch_database.h"
#include "cli_process.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;
namespace fs = std::filesystem;

TEST(CliRestoreForms, OnlyTheListedFormOfATableRunsElseTheNewer) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "cli_forms");
    ScratchDatabase target(server, "cli_forms_to");
    source.connection().Execute("CREATE TABLE orders (id INT PRIMARY KEY)");
    source.connection().Execute("INSERT INTO orders VALUES (1)");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const fs::path old = dir.path() / "old", folder = dir.path() / "Backup_SQL";
    CliRun run = RunCli("backup " + Connection(server, source.name()) + " --zstd --dir '" + old.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    source.connection().Execute("INSERT INTO orders VALUES (2)");
    run = RunCli("backup " + Connection(server, source.name()) + " --dir '" + folder.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The older run's compressed file copied in afterwards: newer on disk, not in the manifest.
    fs::copy_file(old / "orders.sql.zst", folder / "orders.sql.zst");

    const std::string restore = "\"$CLI\" restore " + Connection(server, target.name()) + " '" + folder.string() +
                                "'/*.sql* < /dev/null";
    run = RunWithCli(restore);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("restore " + (folder / "orders.sql.zst").string() + " SKIPPED: " +
                              (folder / "orders.sql").string() +
                              " is the same table's file and runs (its folder's manifest lists it)\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Column(target.connection(), "SELECT COUNT(*) FROM orders"), std::vector<std::string>{"2"});

    // Without the manifest the newer one runs: the copy.
    fs::remove(folder / "dumpvakt-manifest.tsv");
    run = RunWithCli(restore);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("restore " + (folder / "orders.sql").string() + " SKIPPED: " +
                              (folder / "orders.sql.zst").string() + " is the same table's file and runs (it was written later)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Column(target.connection(), "SELECT COUNT(*) FROM orders"), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace dumpvakt
