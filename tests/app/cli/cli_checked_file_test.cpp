// dumpvakt-cli restore runs the very file it checked: a file moved over the checked one between
// the check and the run (injected through the check's test hook) is not what runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "../../database/scratch_database.h"
#include "app/cli/cli_commands.h"
#include "cli_process.h"
#include "run/checked_script.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;
namespace fs = std::filesystem;

TEST(CliCheckedFile, AFileMovedInBetweenCheckAndRunIsNotRun) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "cli_checked");
    ScratchDatabase target(server, "cli_checked_to");
    source.connection().Execute("CREATE TABLE t (id INT PRIMARY KEY)");
    source.connection().Execute("INSERT INTO t VALUES (1), (2)");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    // Two backups of the same table: folder gets rows 1 and 2, and other gets only row 99, written
    // after the change.
    const fs::path folder = dir.path() / "Backup_SQL", other = dir.path() / "other";
    CliRun run = RunCli("backup " + Connection(server, source.name()) + " --dir '" + folder.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    source.connection().Execute("DELETE FROM t");
    source.connection().Execute("INSERT INTO t VALUES (99)");
    run = RunCli("backup " + Connection(server, source.name()) + " --dir '" + other.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string checked = (folder / "t.sql").string();
    int swaps = 0;
    // The hook runs after a script passes its check; for t.sql it moves other's t.sql, which holds
    // only 99, over the checked path.
    SetAfterScriptCheckHook([&](const std::string& path) {
        if (path != checked) return;
        ++swaps;
        EXPECT_EQ(std::rename((other / "t.sql").c_str(), path.c_str()), 0);
    });
    // The command is called in this process rather than through RunCli, so the hook set above
    // takes effect.
    const int status = cli::RunRestoreCommand({"--host", server.host, "--port", std::to_string(server.port), "--user",
                                               server.user, "--database", target.name(), checked});
    // The hook is cleared at once so that no later restore swaps files.
    SetAfterScriptCheckHook(nullptr);
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(status, 0);
    // Rows 1 and 2, not 99: what ran is the file as it was checked, though the path now names the
    // swapped-in one.
    EXPECT_EQ(Column(target.connection(), "SELECT id FROM t ORDER BY id"), (std::vector<std::string>{"1", "2"}));
}

}  // namespace
}  // namespace dumpvakt
