// The live progress line of dumpvakt-cli backup and restore: shown on a terminal (a
// pseudo-terminal made by script(1)) and erased at the end, reports never mixed into it; absent,
// byte for byte, when standard error is a file; --quiet leaves only the failures.
#include <gtest/gtest.h>

#include <string>

#include "../../database/scratch_database.h"
#include "app/cli/cli_progress.h"
#include "cli_process.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;
using cli::CliProgress;

constexpr const char* kErase = "\r\033[K";

// What a terminal shows once `output` has been written to it: every "\r\033[K" clears the line
// it is on, the pty's "\r\n" ends a line. The last line, when it is not ended, is kept too.
std::string Screen(std::string output) {
    std::string lines, line;
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output.compare(i, 4, kErase) == 0) {
            line.clear();
            i += 3;
        } else if (output.compare(i, 2, "\r\n") == 0 || output[i] == '\n') {
            lines += line + "\n";
            line.clear();
            if (output[i] == '\r') ++i;
        } else {
            line += output[i];
        }
    }
    return lines + line;
}

// Runs `command` (shell text using $CLI) with standard error on a pseudo-terminal.
CliRun OnTerminal(const std::string& command) {
    return RunWithCli("script -qfec \"" + command + "\" /dev/null");
}

class CliProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        DV_REQUIRE_TEST_SERVER(server);
        server_ = server;
        db_ = std::make_unique<ScratchDatabase>(*server_, "cli_progress");
        // Enough rows to take the writer a second or so: several redraws.
        db_->connection().Execute("CREATE TABLE big (id INT PRIMARY KEY, t VARCHAR(200))");
        db_->connection().Execute("INSERT INTO big SELECT seq, REPEAT('x', 180) FROM seq_1_to_400000");
        db_->connection().Execute("ANALYZE TABLE big");
        db_->connection().Execute("CREATE TABLE small (a INT)");
        db_->connection().Execute("INSERT INTO small VALUES (1)");
    }
    std::string Connection() const { return testing::Connection(*server_, db_->name()); }

    std::optional<TestServer> server_;
    std::unique_ptr<ScratchDatabase> db_;
};

TEST_F(CliProgressTest, BackupAndRestoreShowTheLineOnATerminalOnly) {
    ScopedEnv password("DUMPVAKT_PASSWORD", server_->password);
    TempDir dir;
    const std::string out = dir.folder() + "out";
    const std::string backup = "$CLI backup " + Connection() + " --table big --table small --dir " + out;
    const std::string lines = "backup big -> " + out + "/big.sql\nbackup small -> " + out +
                              "/small.sql\nbackup @routines.sql -> " + out + "/@routines.sql\n";

    // Standard error a file: the lines as they always were, nothing else.
    CliRun run = RunWithCli(backup + " 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, lines);

    // On a terminal: the live line, with the table and the rows of the estimate, shown and
    // erased; what remains on the screen is the same lines.
    run = OnTerminal(backup);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(std::string(kErase) + "backup big: "), std::string::npos) << run.output;
    // The rows done, of the server's estimate while the count is below it (InnoDB's estimate may be
    // lower than the table holds; the count alone then, as the line-text cases show).
    EXPECT_NE(run.output.find(" rows"), std::string::npos) << run.output;
    EXPECT_EQ(Screen(run.output), lines) << run.output;

    // --progress draws it into a file too; --quiet on a terminal draws nothing at all.
    run = RunWithCli(backup + " --progress 2>&1");
    EXPECT_NE(run.output.find(std::string(kErase) + "backup big: "), std::string::npos) << run.output;
    run = OnTerminal(backup + " --quiet");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");

    // Restore: bytes of the file's size with the time left; from a pipe, bytes and the rate.
    const std::string restore = "$CLI restore " + Connection();
    run = OnTerminal(restore + " " + out + "/big.sql");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(std::string(kErase) + "restore " + out + "/big.sql: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" MiB of "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("/s, "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" left"), std::string::npos) << run.output;
    EXPECT_EQ(Screen(run.output), "restore " + out + "/big.sql\n") << run.output;
    run = OnTerminal("cat " + out + "/big.sql | " + restore + " -");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(std::string(kErase) + "restore standard input: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(" of "), std::string::npos) << run.output;
    EXPECT_EQ(Screen(run.output), "restore standard input\n") << run.output;
    run = RunWithCli(restore + " " + out + "/small.sql 2>&1");
    EXPECT_EQ(run.output, "restore " + out + "/small.sql\n");
}

TEST_F(CliProgressTest, FailuresStayWholeAndQuietKeepsOnlyThem) {
    ScopedEnv password("DUMPVAKT_PASSWORD", server_->password);
    TempDir dir;
    const std::string out = dir.folder() + "out";
    // A table that is not there fails while the live line is up: its failure gets a line of its
    // own, the live line erased before it, and the screen is left clean.
    const std::string backup = "$CLI backup " + Connection() + " --table big --table gone --table small --dir " + out;
    CliRun run = OnTerminal(backup);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    const std::string screen = Screen(run.output);
    EXPECT_NE(screen.find("\nbackup gone FAILED: "), std::string::npos) << screen;
    EXPECT_NE(screen.find("\ndumpvakt-cli backup: 1 of 3 tables failed\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("rows"), std::string::npos) << screen;

    run = RunWithCli(backup + " --quiet 2>&1");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(run.output.rfind("backup gone FAILED: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("\ndumpvakt-cli backup: 1 of 3 tables failed\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(" -> "), std::string::npos) << run.output;

    const auto bad = dir.WriteFile("bad.sql", "INSERT INTO small VALUES (2);\nINSERT INTO nowhere VALUES (1);\n");
    const auto good = dir.WriteFile("good.sql", "INSERT INTO small VALUES (3);\n");
    run = RunWithCli("$CLI restore " + Connection() + " --quiet " + good.string() + " " + bad.string() + " 2>&1");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(run.output.rfind("restore " + bad.string() + " FAILED: INSERT INTO nowhere", 0), 0u)
        << run.output;
    EXPECT_NE(run.output.find("\ndumpvakt-cli restore: 1 failing statement(s) in 1 of 2 files\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("restore " + good.string()), std::string::npos) << run.output;
}

TEST(CliProgressLine, SaysWhatIsDoneAndNeverMovesTheCursor) {
    struct Case {
        std::string item;
        CliProgress::Unit unit;
        std::uint64_t done, estimate;
        double seconds;
        std::size_t width;
        std::string line;
    };
    const Case cases[] = {
        {"kunde", CliProgress::Unit::Rows, 2500, 10000, 5, 200,
         "backup kunde: 2500 rows of ~10000 rows (25%), 500 rows/s, 0:15 left"},
        // The server's row estimate passed: only the count and the rate.
        {"kunde", CliProgress::Unit::Rows, 12000, 10000, 4, 200, "backup kunde: 12000 rows, 3000 rows/s"},
        // A pipe: no size.
        {"-", CliProgress::Unit::Bytes, 3 << 20, 0, 2, 200, "backup -: 3.0 MiB, 1.5 MiB/s"},
        {"f.sql", CliProgress::Unit::Bytes, 1 << 20, 4 << 20, 1, 200,
         "backup f.sql: 1.0 MiB of 4.0 MiB (25%), 1.0 MiB/s, 0:03 left"},
        // Before a fifth of a second no rate is guessed.
        {"t", CliProgress::Unit::Rows, 10, 100, 0.1, 200, "backup t: 10 rows of ~100 rows (10%)"},
        // A hostile name: an escape sequence or a line break in it is shown, not obeyed.
        {"a\033[2J\nb\r", CliProgress::Unit::Rows, 0, 0, 0, 200, "backup a?[2J?b?: 0 rows"},
        // One column short of the terminal, so it never wraps: a long path gives way to the
        // figures and keeps its end; without room for any of it, the line is cut.
        {"/srv/backup/firma/kunde.sql", CliProgress::Unit::Bytes, 1 << 20, 4 << 20, 1, 68,
         "backup ...kunde.sql: 1.0 MiB of 4.0 MiB (25%), 1.0 MiB/s, 0:03 left"},
        {"kunde", CliProgress::Unit::Rows, 2500, 10000, 5, 20, "backup: 2500 rows o"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CliProgress::Line("backup", c.item, c.unit, c.done, c.estimate, c.seconds, c.width), c.line)
            << c.item;
}

}  // namespace
}  // namespace dumpvakt
