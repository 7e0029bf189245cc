// dumpvakt-cli backup --keep-generations under a clock that jumps (faketime): a run whose start
// sorts before an existing generation says the clock looks wrong, ends with 2 and removes no
// generation, so neither its own generation nor a newer-named one is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../database/scratch_database.h"
#include "cli_process.h"
#include "integrity/generation_name.h"
#include "temp_dir.h"
#include "generation_names.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;
namespace fs = std::filesystem;


TEST(CliHistoryClock, AClockSetBackOrForwardNeverRemovesTheRunsOwnGeneration) {
    DV_REQUIRE_TEST_SERVER(server);
    if (std::system("command -v faketime > /dev/null") != 0) GTEST_SKIP() << "faketime is not installed";
    ScratchDatabase db(server, "cli_clock");
    db.connection().Execute("CREATE TABLE kunde (id INT PRIMARY KEY)");
    db.connection().Execute("INSERT INTO kunde VALUES (1)");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    ScopedEnv zone("TZ", "UTC");
    TempDir dir;
    const fs::path folder = dir.path() / "Backup_SQL";
    const fs::path history = dir.path() / "Historikk";
    const std::string backup =
        "\"$CLI\" backup " + Connection(server, db.name()) + " --keep-generations 1 --dir '" + folder.string() + "'";
    auto runAt = [&](const std::string& when) {
        return RunWithCli((when.empty() ? "" : "faketime '" + when + "' ") + backup + " < /dev/null");
    };

    CliRun run = runAt("");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> tonight = GenerationNames(history);
    ASSERT_EQ(tonight.size(), 1u);

    // Set back: the run's own generation is the oldest, and stays.
    run = runAt("2026-01-01 00:05:00");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("dumpvakt-cli backup: history: the clock looks wrong: " + history.string() + "/" +
                              tonight[0] + " is newer than this run\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("removed the old generation"), std::string::npos) << run.output;
    // The faked clock runs on from its start: under load the run may read it a second or two later.
    std::vector<std::string> kept = GenerationNames(history);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].substr(0, 15), "2026-01-01_0005") << kept[0];
    EXPECT_EQ(kept[1], tonight[0]);

    // Set forward: nothing newer, so retention works as ever (keeps the newest, a good run).
    run = runAt("2036-06-01 03:00:00");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    kept = GenerationNames(history);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].substr(0, 15), "2036-06-01_0300") << kept[0];
    const std::string future = kept[0];

    // The real clock again: every later night is "older" than 2036, keeps its own generation and
    // says why it is 2.
    run = runAt("");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("the clock looks wrong: " + history.string() + "/" + future + " is newer"),
              std::string::npos)
        << run.output;
    const std::vector<std::string> after = GenerationNames(history);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1], future);
    // Made by this night's run (it may share the first run's second, and so its name).
    EXPECT_LT(after[0], std::string("2036"));
    const CliRun verify = RunCli("verify '" + (history / after[0]).string() + "'");
    EXPECT_EQ(verify.exitCode, 0) << verify.output;
}

}  // namespace
}  // namespace dumpvakt
