// Two dumpvakt-cli backup processes on one folder at once: the second ends at once with status 1
// and names the first's process, writes nothing, and the first's files and manifest verify.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "../../database/scratch_database.h"
#include "cli_process.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;

TEST(CliFolderLock, ASecondRunOnTheSameFolderEndsAtOnceWithOne) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_lock");
    db.connection().Execute("CREATE TABLE kunde (id INT PRIMARY KEY)");
    db.connection().Execute("INSERT INTO kunde VALUES (1), (2)");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const std::string folder = dir.folder() + "Backup_SQL";
    const std::string backup = "backup " + Connection(server, db.name()) + " --keep-generations 3 --dir '" + folder + "'";

    // The first run waits for the table, held by another session, while it holds the folder.
    MySqlConnection holder(ConnectionOptionsFor(server, db.name()));
    holder.Connect();
    holder.Execute("LOCK TABLES kunde WRITE");
    CliRun first;
    std::thread firstRun([&] { first = RunCli(backup); });
    bool waiting = false;
    for (int i = 0; i < 600 && !waiting; ++i) {
        waiting = !Column(db.connection(), "SELECT id FROM information_schema.PROCESSLIST WHERE DB = '" + db.name() +
                                               "' AND STATE LIKE 'Waiting for table metadata lock%'")
                       .empty();
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(waiting) << "the first run never reached the table";

    const CliRun second = RunCli(backup);
    holder.Execute("UNLOCK TABLES");
    firstRun.join();

    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_TRUE(std::regex_search(second.output, std::regex("dumpvakt-cli backup: another run is writing " + folder +
                                                            " \\(pid [0-9]+\\)\\n")))
        << second.output;
    EXPECT_EQ(second.output.find("backup kunde"), std::string::npos) << second.output;
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"kunde.sql", "@routines.sql", "dumpvakt-manifest.tsv"}));
    const CliRun verify = RunCli("verify '" + folder + "'");
    EXPECT_EQ(verify.exitCode, 0) << verify.output;
    // One generation, the first run's.
    EXPECT_EQ(FilesIn(dir.path() / "Historikk").size(), 1u);
}

}  // namespace
}  // namespace dumpvakt
