// dumpvakt-cli backup reads all tables from one moment: a writer moving amounts between two tables
// while the backup runs (a large table between them keeps the run busy) cannot make the restored
// files disagree, and a table without transactions is named.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../../dump/dump_test_support.h"
#include "cli_process.h"

namespace dumpvakt {
namespace {

using namespace testing;

// Returns the first column of the first row, or an empty string when the query gives no row.
std::string Sum(MySqlConnection& c, const std::string& sql) {
    auto rows = c.OpenQuery(sql, false);
    return rows->Next() ? std::string(rows->Value(0)) : "";
}

// The parameter is appended to the backup command: either nothing or " --jobs 2".
class CliConsistency : public ::testing::TestWithParam<const char*> {};

// Over one connection, and over two lined up on one snapshot (the large table read in key ranges).
TEST_P(CliConsistency, FilesOfOneRunAddUpWhileAWriterMovesAmounts) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_moment");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE acct_a (id INT PRIMARY KEY, amount INT) ENGINE=InnoDB");
    c.Execute("CREATE TABLE acct_m (id INT PRIMARY KEY, filler VARCHAR(200)) ENGINE=InnoDB");
    c.Execute("CREATE TABLE acct_z (id INT PRIMARY KEY, amount INT) ENGINE=InnoDB");
    // MyISAM has no transactions, so the run is expected to name this table as one not read from
    // the snapshot.
    c.Execute("CREATE TABLE notes (n INT) ENGINE=MyISAM");
    // Each account table holds 100 rows of 1000, so the two together hold 200000; acct_m, with
    // 150000 rows of 200 bytes, sorts between acct_a and acct_z.
    c.Execute("INSERT INTO acct_a SELECT seq, 1000 FROM seq_1_to_100");
    c.Execute("INSERT INTO acct_z SELECT seq, 1000 FROM seq_1_to_100");
    c.Execute("INSERT INTO acct_m SELECT seq, REPEAT('m', 200) FROM seq_1_to_150000");

    std::atomic<bool> stop{false};
    std::atomic<long> transfers{0};
    // Each transfer takes 3 from one acct_a row and adds 3 to one acct_z row in one transaction,
    // so every committed state still sums to 200000; the loop ends on stop, on a million transfers
    // or after 60 seconds.
    std::thread writer([&] {
        MySqlConnection w(ConnectionOptionsFor(server, db.name()));
        w.Connect();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (long i = 0; !stop && i < 1000000 && std::chrono::steady_clock::now() < until; ++i) {
            // For example, with i = 15, from is 16 and to is (105 % 100) + 1 = 6.
            const std::string from = std::to_string(i % 100 + 1), to = std::to_string((i * 7) % 100 + 1);
            w.Execute("START TRANSACTION");
            w.Execute("UPDATE acct_a SET amount = amount - 3 WHERE id = " + from);
            w.Execute("UPDATE acct_z SET amount = amount + 3 WHERE id = " + to);
            w.Execute("COMMIT");
            ++transfers;
        }
    });
    while (transfers == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const long before = transfers;
    TempDir dir;
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    const CliRun run = RunCli("backup --host " + server.host + " --port " + std::to_string(server.port) + " --user " +
                              server.user + " --database " + db.name() + " --dir " + dir.folder() + GetParam());
    // Counts the transfers committed while the backup process ran; zero would leave the sum check
    // below proving nothing.
    const long during = transfers - before;
    stop = true;
    writer.join();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GT(during, 0) << "the writer must have moved amounts while the backup ran";
    EXPECT_NE(run.output.find("tables without transactions, not read from the snapshot: notes"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("reading over one connection"), std::string::npos) << run.output;

    ScratchDatabase restored(server, "cli_moment_back");
    // Only the two account files are restored, with the mariadb client.
    for (const char* table : {"acct_a", "acct_z"}) {
        const ClientRun back = RunMariadbClient(server, restored.name(), dir.folder() + table + ".sql");
        ASSERT_EQ(back.exitCode, 0) << back.output;
    }
    // If the two files were read on different sides of any transfer, the total would be off by a
    // multiple of 3.
    EXPECT_EQ(Sum(restored.connection(), "SELECT (SELECT SUM(amount) FROM acct_a) + (SELECT SUM(amount) FROM acct_z)"),
              "200000");
}

// One instance reads over a single connection and the other with two jobs.
INSTANTIATE_TEST_SUITE_P(Jobs, CliConsistency, ::testing::Values("", " --jobs 2"));

}  // namespace
}  // namespace dumpvakt
