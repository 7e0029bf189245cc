// A stop signal ends a restore that waits for input which never comes: a named pipe on the
// command line whose writer never opens it. The run ends at the first SIGTERM, with status 2 and
// the file reported as stopped, instead of waiting on.
#include <gtest/gtest.h>

#include "../../database/scratch_database.h"
#include "cli_process.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;

TEST(CliWaitingStop, TheFirstStopSignalEndsARestoreWaitingForASilentPipe) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_waiting_stop");
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    const std::string pipe = dir.folder() + "orders.sql";
    // The restore is started, and signalled once its main thread waits with the pipe open (a
    // look at /proc, not a sleep of a guessed length).
    const CliRun run = RunWithCli(
        "mkfifo '" + pipe + "'\n"
        "\"$CLI\" restore " + Connection(server, db.name()) + " '" + pipe + "' & pid=$!\n"
        "for i in $(seq 600); do\n"
        "  if ls -l /proc/$pid/fd 2>/dev/null | grep -qF '" + pipe + "'; then\n"
        "    case $(cut -d' ' -f1 /proc/$pid/syscall 2>/dev/null) in 7|271) break;; esac\n"
        "  fi\n"
        "  sleep 0.05\n"
        "done\n"
        "kill -TERM $pid\n"
        "( sleep 60; kill -KILL $pid 2>/dev/null ) & guard=$!\n"
        "wait $pid; status=$?\n"
        "kill $guard 2>/dev/null\n"
        "echo \"exit $status\"\n");
    EXPECT_NE(run.output.find("exit 2\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("restore " + pipe + " STOPPED"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace dumpvakt
