// dumpvakt-cli restore over two connections brings back what one connection brings back, on the
// fixtures of objects that used to come back different (MERGE tables, views under koi8r, LF bodies,
// routines and events, text in character sets that do not survive utf8mb4, ENUM's error value):
// the same stored bytes of every column and the same information_schema texts as the original.
#include <gtest/gtest.h>

#include "../../dump/exact_objects_fixture.h"
#include "cli_process.h"

namespace dumpvakt {
namespace {

using namespace testing;

TEST(CliExactObjects, TwoConnectionsRestoreWhatOneRestores) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    ScratchDatabase source(server, "cli_exact_src");
    ASSERT_NO_FATAL_FAILURE(LoadExactObjectCases(server, source.connection(), source.name()));
    const auto want = Snapshot(source.connection(), source.name());
    TempDir dir;
    const BackupFolder files = BackUpAsTheRunDoes(source.connection(), dir.folder());
    std::string fileArguments;
    for (const std::string& file : files.RestoreOrder()) fileArguments += " '" + file + "'";

    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        ScratchDatabase target(server, "cli_exact_dst");
        const CliRun run = RunWithCli("timeout 300 \"$CLI\" restore " + Connection(server, target.name()) + " --jobs " +
                                      jobs + fileArguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const auto got = Snapshot(target.connection(), target.name());
        for (const auto& [key, value] : want) EXPECT_EQ(got.at(key), value) << key;
    }
}

}  // namespace
}  // namespace dumpvakt
