// dumpvakt-cli backup as a process, twice, with a table (its name holding an escape sequence and a
// carriage return) that loses 60 % of its rows and another dropped between the runs: the second
// run warns of both in English on standard error, also with --quiet, with the name's control bytes
// made harmless, removes no generation although one is to be kept, and ends with 0. A run of one
// table calls the tables it left out nothing. A manifest that is a named pipe holds no run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../../database/scratch_database.h"
#include "cli_process.h"
#include "integrity/generation_name.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;
namespace fs = std::filesystem;

std::vector<std::string> Generations(const fs::path& history) {
    std::vector<std::string> names;
    if (fs::exists(history))
        for (const auto& e : fs::directory_iterator(history))
            if (ParseGenerationName(e.path().filename().string())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return *ParseGenerationName(a) < *ParseGenerationName(b);
    });
    return names;
}

TEST(CliShrink, WarnsOfAShrunkAndADroppedTableWithTheNameMadeHarmlessAndKeepsEveryGeneration) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_shrink");
    const std::string hostile = "ordre\x1b[2J\rx";
    const std::string table = QuoteIdentifier(hostile);
    db.connection().Execute("CREATE TABLE " + table + " (id INT PRIMARY KEY, tekst VARCHAR(200))");
    db.connection().Execute("INSERT INTO " + table + " SELECT seq, REPEAT('ordrelinje ', 9) FROM seq_1_to_15000");
    db.connection().Execute("CREATE TABLE gamal (id INT PRIMARY KEY)");
    db.connection().Execute("CREATE TABLE kunde (id INT PRIMARY KEY)");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const fs::path history = dir.path() / "Historikk";
    const std::string backup = "backup --quiet --keep-generations 1 " + Connection(server, db.name()) + " --dir '" +
                               (dir.path() / "firma").string() + "'";

    CliRun run = RunCli(backup);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
    const std::vector<std::string> first = Generations(history);
    ASSERT_EQ(first.size(), 1u);

    db.connection().Execute("DELETE FROM " + table + " WHERE id % 10 < 6");
    db.connection().Execute("DROP TABLE gamal");
    run = RunCli(backup);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("(^|\n)warning: the file of table ordre\\?\\[2J\\?x is now "
                                                         "[0-9]+\\.[0-9] KiB, against 1\\.[0-9] MiB in generation " +
                                                         std::regex_replace(first[0], std::regex("\\+"), "\\+") + "\n")))
        << run.output;
    EXPECT_NE(run.output.find("warning: table gamal is missing from this backup but was in generation " + first[0] +
                              "\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find_first_of("\x1b\r"), std::string::npos) << run.output;
    EXPECT_EQ(Generations(history).size(), 2u);

    // One table asked for: the others are left out, not gone; with nothing to warn of, retention
    // keeps one generation again.
    run = RunCli(backup + " --table kunde");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(Generations(history).size(), 1u);
}

// Without history the earlier run is the manifest the folder holds; one that is a named pipe (left
// by another program, or planted) is no earlier run and never holds the run waiting on it.
TEST(CliShrink, AManifestThatIsANamedPipeIsNoEarlierRunAndHoldsNothing) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_shrink_fifo");
    db.connection().Execute("CREATE TABLE kunde (id INT PRIMARY KEY)");
    db.connection().Execute("INSERT INTO kunde VALUES (1)");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const fs::path folder = dir.path() / "firma";
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder / "dumpvakt-manifest.tsv").c_str(), 0600), 0);
    const CliRun run = RunWithCli("timeout 60 \"$CLI\" backup " + Connection(server, db.name()) + " --dir '" +
                                  folder.string() + "' 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::is_regular_file(folder / "dumpvakt-manifest.tsv"));
    EXPECT_TRUE(fs::exists(folder / "kunde.sql"));
}

}  // namespace
}  // namespace dumpvakt
