// dumpvakt-cli backup --keep-generations as a process against the sandbox server: three runs with
// changes in between leave the newest files in DIR and the earlier runs in Historikk/ beside it,
// each generation restoring (with dumpvakt-cli restore, into another database) to the data of its
// own run; retention removes only the oldest, keeps the newest good run through failed ones, and
// leaves foreign folders and symbolic links alone while it clears a folder a crashed run left.
// A full history disk makes the status 2 and leaves DIR verifiable.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../database/scratch_database.h"
#include "cli_process.h"
#include "integrity/backup_manifest.h"
#include "integrity/generation_name.h"
#include "small_disk.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;
namespace fs = std::filesystem;

std::map<std::string, std::string> Checksums(MySqlConnection& c) {
    std::map<std::string, std::string> sums;
    for (const std::string& table : c.TableNames()) {
        auto cursor = c.OpenQuery("CHECKSUM TABLE " + QuoteIdentifier(table), false);
        if (cursor->Next()) sums[table] = std::string(cursor->Value(1));
    }
    return sums;
}

// The generation folders of `history`, oldest first.
std::vector<std::string> Generations(const fs::path& history) {
    std::vector<std::pair<GenerationKey, std::string>> found;
    if (fs::exists(history))
        for (const auto& e : fs::directory_iterator(history))
            if (auto key = ParseGenerationName(e.path().filename().string()); key && !e.is_symlink())
                found.push_back({*key, e.path().filename()});
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(f.second);
    return names;
}

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
}

BackupManifest ManifestIn(const fs::path& folder) {
    return BackupManifest::Parse(TempDir::ReadFile(folder / kManifestFileName)).value_or(BackupManifest{});
}

class CliHistoryTest : public ::testing::Test {
protected:
    // The generation restored into a fresh database: its tables' checksums.
    std::map<std::string, std::string> Restored(const TestServer& server, const fs::path& generation) {
        ScratchDatabase target(server, "cli_hist_restore");
        std::string files;
        for (const ManifestEntry& e : ManifestIn(generation).entries)
            files += " '" + (generation / e.file).string() + "'";
        const CliRun run = RunCli("restore " + Connection(server, target.name()) + files);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return Checksums(target.connection());
    }
};

TEST_F(CliHistoryTest, ThreeRunsKeepEachEarlierRunRestorableAndRetentionRemovesOnlyTheOldest) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_hist");
    db.connection().Execute("CREATE TABLE kunde (id INT PRIMARY KEY, namn VARCHAR(40))");
    db.connection().Execute("CREATE TABLE ordre (id INT PRIMARY KEY, kunde INT, sum DECIMAL(10,2))");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const fs::path scripts = dir.path() / "firma";
    const fs::path history = dir.path() / "Historikk";
    const std::string backup = "backup " + Connection(server, db.name()) + " --dir '" + scripts.string() + "'";

    // Night 1, 2 and 3, each with other data; what each night saw.
    std::vector<std::map<std::string, std::string>> nights;
    auto night = [&](int n, const std::string& options) {
        db.connection().Execute("INSERT INTO kunde VALUES (" + std::to_string(n) + ", 'Kunde " + std::to_string(n) +
                                "')");
        db.connection().Execute("UPDATE ordre SET sum = sum + 1");
        db.connection().Execute("INSERT INTO ordre VALUES (" + std::to_string(n) + ", 1, 10)");
        if (n == 3) db.connection().Execute("DELETE FROM kunde WHERE id = 1");  // half the customers gone
        nights.push_back(Checksums(db.connection()));
        return RunCli(backup + " " + options);
    };

    // Without the option no history is kept, as before.
    CliRun run = RunCli(backup);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(history));

    run = night(1, "--keep-generations 2");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> generations = Generations(history);
    ASSERT_EQ(generations.size(), 1u) << run.output;
    EXPECT_NE(run.output.find("history: kept this run as " + history.string() + "/" + generations[0]),
              std::string::npos)
        << run.output;
    const std::string first = generations[0];
    EXPECT_EQ(Entries(history / first), (std::set<std::string>{"kunde.sql", "ordre.sql", "@routines.sql", kManifestFileName}));
    // Named by the run's start, the manifest's snapshot start.
    EXPECT_EQ(GenerationNameOf(ManifestIn(history / first).snapshotStart).value_or(""), first);

    run = night(2, "--keep-generations=2");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    generations = Generations(history);
    ASSERT_EQ(generations.size(), 2u) << run.output;
    EXPECT_EQ(Restored(server, history / first), nights[0]);

    // Beside the generations: a folder of the person's, a link to a copy of the oldest generation
    // (which retention would remove if it followed links), and the folder of a run that crashed.
    fs::create_directories(history / "mine");
    dir.WriteFile("Historikk/mine/notes.txt", "keep");
    fs::create_directories(dir.path() / "elsewhere");
    fs::copy(history / first, dir.path() / "elsewhere" / "2020-01-01_000000+0100", fs::copy_options::recursive);
    fs::create_directory_symlink(dir.path() / "elsewhere" / "2020-01-01_000000+0100",
                                 history / "2020-01-01_000000+0100");
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string crashed = ".tmp-" + first + "-" + std::to_string(gone);
    dir.WriteFile("Historikk/" + crashed + "/kunde.sql", "-- half a file");

    run = night(3, "--keep-generations 2");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    generations = Generations(history);
    ASSERT_EQ(generations.size(), 2u) << run.output;
    EXPECT_NE(generations[0], first);
    EXPECT_NE(run.output.find("history: removed the old generation " + history.string() + "/" + first),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Entries(history),
              (std::set<std::string>{generations[0], generations[1], "mine", "2020-01-01_000000+0100"}));
    EXPECT_TRUE(fs::is_symlink(history / "2020-01-01_000000+0100"));
    EXPECT_EQ(Entries(dir.path() / "elsewhere" / "2020-01-01_000000+0100"),
              (std::set<std::string>{"kunde.sql", "ordre.sql", "@routines.sql", kManifestFileName}));
    EXPECT_EQ(TempDir::ReadFile(history / "mine/notes.txt"), "keep");

    // Each generation brings back its own night; DIR holds the newest files.
    EXPECT_EQ(Restored(server, history / generations[0]), nights[1]);
    EXPECT_EQ(Restored(server, history / generations[1]), nights[2]);
    EXPECT_EQ(Restored(server, scripts), nights[2]);
    EXPECT_NE(nights[1], nights[2]);
    const CliRun verify = RunCli("verify '" + (history / generations[0]).string() + "'");
    EXPECT_EQ(verify.exitCode, 0) << verify.output;

    run = RunCli(backup + " --keep-generations=-1");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("--keep-generations must be a number"), std::string::npos) << run.output;
}

TEST_F(CliHistoryTest, TheNewestGoodRunOutlivesFailedOnesAndAFullHistoryDiskGivesTwo) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_hist_fail");
    db.connection().Execute("CREATE TABLE kunde (id INT PRIMARY KEY, namn MEDIUMTEXT)");
    db.connection().Execute("INSERT INTO kunde VALUES (1, REPEAT('x', 300000))");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const fs::path history = dir.path() / "Historikk";
    const std::string backup = "backup " + Connection(server, db.name()) + " --dir '" +
                               (dir.path() / "firma").string() + "' --keep-generations 1";

    CliRun run = RunCli(backup);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string good = Generations(history).at(0);
    // Two nights on which a table failed: each is kept while it is the newest, the good one stays.
    for (int i = 0; i < 2; ++i) {
        run = RunCli(backup + " --table kunde --table gone");
        EXPECT_EQ(run.exitCode, 2) << run.output;
    }
    const std::vector<std::string> generations = Generations(history);
    ASSERT_EQ(generations.size(), 2u);
    EXPECT_EQ(generations[0], good);
    EXPECT_EQ(ManifestIn(history / generations[1]).status, 2);

    // The history on a disk too small for one more generation: reported, status 2, DIR whole.
    const fs::path scripts = dir.path() / "full" / "firma";
    SmallDisk disk(dir.path() / "full" / "Historikk", "64k");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    run = RunCli("backup " + Connection(server, db.name()) + " --dir '" + scripts.string() + "' --keep-generations 3");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("history: the generation of this run was not kept"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("No space left on device"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_empty(dir.path() / "full" / "Historikk"));
    const CliRun verify = RunCli("verify '" + scripts.string() + "'");
    EXPECT_EQ(verify.exitCode, 0) << verify.output;
    EXPECT_EQ(ManifestIn(scripts).status, 0);
}

}  // namespace
}  // namespace dumpvakt
