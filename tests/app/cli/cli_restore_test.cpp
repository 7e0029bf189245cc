// dumpvakt-cli restore run as a process against the sandbox server: failing statements reported
// per file and statement, --stop-on-error, files checked before anything runs, exit statuses;
// scripts from pipes, named pipes and standard input; incomplete files; tables before views; a
// silent server at connect and a server that dies or falls silent in the middle of a file.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../../database/scratch_database.h"
#include "cli_process.h"
#include "integrity/backup_manifest.h"
#include "silent_listener.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using namespace testing;

// Each case runs in a new scratch database of its own. The exit status is 0 when everything ran
// and 2 when statements failed but the run went on. It is 1 when the command is refused before any
// statement runs: a missing or unreadable file, a folder, "-" given twice, no file at all, or a
// bad --jobs value. Last, a wrong password shows that a refused connection also ends with 1.
TEST(CliRestore, ReportsEachFailingStatementAndDecidesTheExitStatus) {
    DV_REQUIRE_TEST_SERVER(server);
    TempDir dir;
    const std::string good = dir.WriteFile("good.sql", "CREATE TABLE a (id INT);\nINSERT INTO a VALUES (1),(2);\n").string();
    // CRLF line ends and leading "-- " lines. The duplicate column makes CREATE TABLE b fail, so
    // the INSERT into b fails too, since b is never made. CREATE TABLE c still runs unless
    // --stop-on-error is given. The report quotes the INSERT only up to its first line break
    // ("INSERT INTO b(id) VALUES").
    const std::string bad = dir.WriteFile("bad.sql",
                                          "-- \r\n-- Table structure for table b\r\n-- \r\n\r\n"
                                          "CREATE TABLE b (id INT, id INT);\r\n"
                                          "INSERT INTO b(id) VALUES\r\n (1);\r\n"
                                          "CREATE TABLE c (id INT);\r\n")
                                .string();
    // A control byte in the second statement stops the parser for this file: d is made, e never
    // is, and the report names the symbol as "$0002". The next file still runs, so a case with
    // this file leaves a and d.
    const std::string stray = dir.WriteFile("stray.sql", "CREATE TABLE d (id INT);\nSELECT \x02;\nCREATE TABLE e (id INT);").string();
    // Never written, so the path does not exist. Its case puts good.sql first and still expects no
    // tables, which shows every file is checked before any of them runs.
    const std::string missing = dir.folder() + "missing.sql";

    struct Case {
        const char* name;
        std::string files;
        std::string options;
        int exitCode;
        std::vector<std::string> reported;  // each must appear in the output
        std::vector<std::string> tables;    // the tables the run leaves
    };
    // In "stop at the first failure" bad.sql comes first, so good.sql never runs and c is never
    // made either. In "no file" the files text is empty, so the command line ends after the
    // options.
    const std::vector<Case> cases = {
        {"all good", good, "", 0, {}, {"a"}},
        {"failing statements", good + " " + bad, "", 2,
         {"restore " + bad + " FAILED: CREATE TABLE b (id INT, id INT): Duplicate column name 'id'",
          "restore " + bad + " FAILED: INSERT INTO b(id) VALUES: Table ", "2 failing statement(s) in 1 of 2 files"},
         {"a", "c"}},
        {"stop at the first failure", bad + " " + good, "--stop-on-error", 2,
         {"FAILED: CREATE TABLE b (id INT, id INT)", "stopped at the first"}, {}},
        {"unknown symbol", stray + " " + good, "", 2, {"restore " + stray + " STOPPED: Parser: The unknown symbol $0002"},
         {"a", "d"}},
        {"a missing file runs nothing", good + " '" + missing + "'", "", 1, {"cannot read " + missing}, {}},
        {"a folder runs nothing", good + " " + dir.folder(), "", 1, {"Is a directory"}, {}},
        {"standard input twice", "- -", "", 1, {"only once"}, {}},
        {"no file", "", "", 1, {"no script file given"}, {}},
        {"too many jobs", good, "--jobs 9", 1, {"--jobs must be a number from 1 to 8"}, {}},
        {"jobs not a number", good, "--jobs two", 1, {"--jobs must be a number from 1 to 8"}, {}},
    };
    // The CLI takes the password from this variable, so no case needs a terminal.
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case, so the SHOW TABLES comparison sees only what this case's
        // run made.
        ScratchDatabase db(server, "cli_restore");
        // Options and files are pasted in as shell text. An empty options field only adds blanks,
        // which the shell drops.
        const CliRun run = RunCli("restore --host " + server.host + " --port " + std::to_string(server.port) +
                                  " --user " + server.user + " --database " + db.name() + " " + c.options + " " + c.files);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& text : c.reported) EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
        // The whole listing is compared, so a table left over from a partly run file fails the
        // case as surely as a missing one.
        EXPECT_EQ(Column(db.connection(), "SHOW TABLES"), c.tables);
        // Only a clean run is sure to have run good.sql whole. Its two inserted rows must be there
        // exactly once.
        if (c.exitCode == 0) {
            EXPECT_EQ(Column(db.connection(), "SELECT COUNT(*) FROM a"), std::vector<std::string>{"2"});
        }
    }

    // Overrides the password set above, for this last run only. It connects to the mysql database,
    // so no scratch database is needed.
    ScopedEnv wrongPassword("DUMPVAKT_PASSWORD", "not-the-password");
    const CliRun refused = RunCli("restore --host " + server.host + " --port " + std::to_string(server.port) +
                                  " --user " + server.user + " --database mysql " + good);
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("cannot connect"), std::string::npos) << refused.output;
}

TEST(CliRestore, ReadsPipesNamedPipesAndStandardInputFromTheirFirstByte) {
    DV_REQUIRE_TEST_SERVER(server);
    TempDir dir;
    // The first byte matters: without the "C" the script is "REATE TABLE ...".
    const std::string good = dir.WriteFile("good.sql", "CREATE TABLE p (id INT);\nINSERT INTO p VALUES (1),(2);\n").string();
    // A fixed path shared by both named-pipe cases. Each of them removes it and makes it again
    // with mkfifo before use.
    const std::string fifo = dir.folder() + "fifo";
    // The shell reads the header line itself; the command gets the rest, a hand-written script.
    const std::string headed =
        dir.WriteFile("headed.sql", "-- Dumpvakt version: 11.46/64\n" + TempDir::ReadFile(good)).string();
    struct Case {
        const char* name;
        std::string script;  // %C is the restore command line up to its files
    };
    // In "writer started first" the backgrounded cat blocks until the CLI opens the pipe. In
    // "writer started after", the CLI has the pipe open for about a second before any byte comes.
    const std::vector<Case> cases = {
        {"process substitution", "%C <(cat '" + good + "')"},
        {"/dev/stdin from a pipe", "cat '" + good + "' | %C /dev/stdin"},
        {"- from a pipe", "cat '" + good + "' | %C -"},
        {"- from a file", "%C - < '" + good + "'"},
        {"- from a file whose first line the shell took", "(read -r header; %C -) < '" + headed + "'"},
        {"a named pipe, its writer started first",
         "rm -f '" + fifo + "'; mkfifo '" + fifo + "'; cat '" + good + "' > '" + fifo + "' & %C '" + fifo + "'"},
        {"a named pipe, its writer started after",
         "rm -f '" + fifo + "'; mkfifo '" + fifo + "'; (sleep 1; cat '" + good + "' > '" + fifo + "') & %C '" + fifo + "'"},
    };
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDatabase db(server, "cli_pipe");
        std::string script = c.script;
        // Only the first "%C" is replaced; each script holds exactly one. The timeout guard turns
        // a CLI stuck reading into exit status 124, which the exit check below then fails.
        script.replace(script.find("%C"), 2, "timeout 120 \"$CLI\" restore " + Connection(server, db.name()));
        const CliRun run = RunWithCli(script);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(Column(db.connection(), "SELECT id FROM p ORDER BY id"), (std::vector<std::string>{"1", "2"}));
    }

    // Without the variable the password is asked for on the terminal, never read from the script
    // coming in on standard input; here there is no terminal.
    ScopedEnv noPassword("DUMPVAKT_PASSWORD", std::nullopt);
    // The password sits on the first line of the piped script. The CLI must not take it as the
    // password: it ends with 1 and "no password". RunWithCli runs bash under setsid, so there is
    // no terminal to ask on either.
    const CliRun run = RunWithCli("printf '%s\\nCREATE TABLE q (id INT);\\n' '" + server.password +
                                  "' | timeout 120 \"$CLI\" restore " + Connection(server, "mysql") + " -");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("no password"), std::string::npos) << run.output;
}

// A file that stops after a whole statement, and an empty file, are each reported INCOMPLETE and
// counted. A later good file in the same call still runs.
TEST(CliRestore, AnIncompleteFileFailsUnrunAndTheNextFileRuns) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    ScratchDatabase db(server, "cli_cut");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE t (id INT PRIMARY KEY, namn VARCHAR(20))");
    c.Execute("INSERT INTO t SELECT seq, CONCAT('rad ', seq) FROM seq_1_to_3000");
    c.Execute("CREATE TABLE u (id INT)");
    c.Execute("INSERT INTO u VALUES (7)");
    TempDir dir;
    const CliRun backup = RunCli("backup " + Connection(server, db.name()) + " --dir " + dir.folder());
    ASSERT_EQ(backup.exitCode, 0) << backup.output;
    const std::string full = TempDir::ReadFile(dir.path() / "t.sql");
    // Cut after a complete statement, as a full disk or a stopped copy leaves it.
    const std::size_t afterFirstInsert = full.find(";\r\n", full.find("INSERT INTO")) + 3;
    const std::string cut = dir.WriteFile("cut/t.sql", full.substr(0, afterFirstInsert)).string();
    // The empty file and the cut file sit in folders of their own under the same name t.sql, away
    // from the backup's manifest.
    const std::string empty = dir.WriteFile("empty/t.sql", "").string();
    const std::string next = (dir.path() / "u.sql").string();
    // t keeps ids 1 to 5 and u is gone. After a run, a count of 5 shows t was left alone, and u
    // holding just 7 shows next.sql ran.
    c.Execute("DELETE FROM t WHERE id > 5");
    c.Execute("DROP TABLE u");

    // The first pass gives the cut file by name. The second gives it as "-" with standard input
    // redirected from it, so the CLI sees only a stream.
    for (const bool throughPipe : {false, true}) {
        SCOPED_TRACE(throughPipe);
        const std::string files = throughPipe ? "- '" + empty + "' '" + next + "' < '" + cut + "'"
                                              : "'" + cut + "' '" + empty + "' '" + next + "'";
        const CliRun run = RunWithCli("timeout 120 \"$CLI\" restore " + Connection(server, db.name()) + " " + files);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("restore " + (throughPipe ? std::string("standard input") : cut) + " INCOMPLETE: "),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("restore " + empty + " INCOMPLETE: the file is empty"), std::string::npos) << run.output;
        // A file that ran without trouble gets its name alone on the line, with no status word
        // after it.
        EXPECT_NE(run.output.find("restore " + next + "\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("in 2 of 3 files, 2 incomplete"), std::string::npos) << run.output;
        EXPECT_EQ(Column(c, "SELECT GROUP_CONCAT(id) FROM u"), std::vector<std::string>{"7"});
        // u is dropped again so the second pass's run of next.sql can create it anew.
        c.Execute("DROP TABLE u");
        // A regular file is checked before its DROP TABLE runs: the live table is untouched. A
        // pipe can only be judged at its end.
        if (!throughPipe) {
            EXPECT_EQ(Column(c, "SELECT COUNT(*) FROM t"), std::vector<std::string>{"5"});
        }
    }
}

// The live table's checksum as the server computes it.
std::string TableChecksum(MySqlConnection& c, const std::string& quotedTable) {
    // CHECKSUM TABLE returns the table's name and then its checksum, hence column 1. An empty
    // string is returned when no row comes back.
    auto cursor = c.OpenQuery("CHECKSUM TABLE " + quotedTable, false);
    return cursor->Next() ? std::string(cursor->Value(1)) : std::string();
}

// A file that is not as its folder's manifest lists it is not run at all, since its first
// statements would drop the live table: a byte flipped in the middle (the script still reads as
// SQL) and a file cut after a complete statement. The good files of the same call still run, and
// a file the manifest does not list (a peer's dump copied into the folder) is checked for its end
// only. A manifest that cannot be read vouches for no file of its folder.
TEST(CliRestore, ADamagedFileIsNotRunAndItsLiveTableStaysWhileTheOtherFilesRun) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    ScratchDatabase db(server, "cli_damaged");
    MySqlConnection& c = db.connection();
    // The space and the "ø" in the first name mean it must always be quoted, in SQL here and in
    // the CLI's own statements.
    const std::vector<std::string> tables = {"ordre ø", "kunde", "vare", "lager"};
    for (const std::string& table : tables) {
        c.Execute("CREATE TABLE " + QuoteIdentifier(table) + " (id INT PRIMARY KEY, namn VARCHAR(20))");
        c.Execute("INSERT INTO " + QuoteIdentifier(table) + " SELECT seq, CONCAT('rad ', seq) FROM seq_1_to_3000");
    }
    TempDir dir;
    // --skip-routines keeps the manifest to the four table files, so fileOf must hold exactly one
    // entry per table.
    const CliRun backup = RunCli("backup " + Connection(server, db.name()) + " --skip-routines --dir " + dir.folder());
    ASSERT_EQ(backup.exitCode, 0) << backup.output;
    const auto manifest = BackupManifest::Parse(TempDir::ReadFile(dir.path() / kManifestFileName));
    ASSERT_TRUE(manifest);
    std::map<std::string, std::string> fileOf;
    for (const ManifestEntry& e : manifest->entries) fileOf[e.table] = dir.folder() + e.file;
    ASSERT_EQ(fileOf.size(), tables.size());
    const std::string flipped = fileOf["ordre ø"], cut = fileOf["kunde"], good = fileOf["vare"];

    // The peer's dump of lager, under a name the manifest does not list.
    const std::string peer = dir.folder() + "lager-mariadb-dump.sql";
    // The credentials go in an options file, so mariadb-dump takes no password on its command
    // line.
    const std::string options = dir.WriteFile("client.cnf", "[client]\nhost=" + server.host + "\nport=" +
                                                                 std::to_string(server.port) + "\nuser=" + server.user +
                                                                 "\npassword=" + server.password + "\n").string();
    ASSERT_EQ(std::system(("mariadb-dump --defaults-extra-file='" + options + "' " + db.name() + " lager > '" + peer + "'").c_str()), 0);
    // The program's own lager file is removed, so lager can only come back from the peer's file,
    // which the manifest does not list.
    std::filesystem::remove(fileOf["lager"]);

    std::string text = TempDir::ReadFile(flipped);
    // The +5 lands on the "1" of "1500", so "'rad 1500'" becomes "'rad 0500'". The size stays the
    // same, so only the checksum can tell the file is wrong, as the verify report below expects.
    const std::size_t digit = text.find("'rad 1500'") + 5;
    text[digit] = static_cast<char>(text[digit] ^ 0x01);  // '1' becomes '0': still SQL, another value
    std::ofstream(flipped, std::ios::binary | std::ios::trunc) << text;
    const std::string full = TempDir::ReadFile(cut);
    // Truncated in place at the same point as in the incomplete-file test, so here the size no
    // longer matches the manifest.
    std::filesystem::resize_file(cut, full.find(";\r\n", full.find("INSERT INTO")) + 3);

    // Every table now holds 10 rows. The checksums taken next change if a damaged file's DROP
    // TABLE or INSERTs run at all.
    for (const std::string& table : tables) c.Execute("DELETE FROM " + QuoteIdentifier(table) + " WHERE id > 10");
    const std::string flippedBefore = TableChecksum(c, "`ordre ø`"), cutBefore = TableChecksum(c, "kunde");

    const CliRun verify = RunCli("verify " + dir.folder());
    EXPECT_EQ(verify.exitCode, 2) << verify.output;
    EXPECT_NE(verify.output.find("FAILED " + flipped + ": checksum"), std::string::npos) << verify.output;
    EXPECT_NE(verify.output.find("FAILED " + cut + ": size"), std::string::npos) << verify.output;
    EXPECT_NE(verify.output.find("OK " + good + "\n"), std::string::npos) << verify.output;

    const std::string restore = "timeout 120 \"$CLI\" restore " + Connection(server, db.name());
    // All four files go in one call, so the damaged ones are refused while the good file and the
    // peer's file of the same call run.
    CliRun run = RunWithCli(restore + " '" + flipped + "' '" + cut + "' '" + good + "' '" + peer + "'");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("restore " + flipped + " DAMAGED: checksum differs from the manifest\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("restore " + cut + " DAMAGED: size "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("restore " + good + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("restore " + peer + "\n"), std::string::npos) << run.output;
    // Two of the four files are damaged. The good file and the peer's file each restore their full
    // 3000 rows, as the counts below check.
    EXPECT_NE(run.output.find("in 2 of 4 files, 2 damaged"), std::string::npos) << run.output;
    EXPECT_EQ(TableChecksum(c, "`ordre ø`"), flippedBefore);
    EXPECT_EQ(TableChecksum(c, "kunde"), cutBefore);
    EXPECT_EQ(Column(c, "SELECT COUNT(*) FROM vare"), std::vector<std::string>{"3000"});
    EXPECT_EQ(Column(c, "SELECT COUNT(*) FROM lager"), std::vector<std::string>{"3000"});

    // A manifest cut inside its last checksum (a copy that stopped): the good file of its folder
    // is refused too, as verify fails it.
    c.Execute("DELETE FROM vare WHERE id > 10");
    const std::string listing = TempDir::ReadFile(dir.path() / kManifestFileName);
    // The last 20 bytes are removed, so the manifest no longer reads as one. It then vouches for
    // no file of its folder, not even the one that is undamaged.
    dir.WriteFile(kManifestFileName, listing.substr(0, listing.size() - 20));
    run = RunWithCli(restore + " '" + good + "'");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("restore " + good + " DAMAGED: " + dir.folder() + kManifestFileName + " is not a manifest"),
              std::string::npos)
        << run.output;
    // vare still has the 10 rows left by the DELETE, so the refused file did not run.
    EXPECT_EQ(Column(c, "SELECT COUNT(*) FROM vare"), std::vector<std::string>{"10"});
    EXPECT_EQ(RunCli("verify '" + good + "'").exitCode, 2);
}

TEST(CliRestore, TableFilesRunBeforeViewFilesAndAFailingViewIsTriedAgain) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    ScratchDatabase db(server, "cli_views");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE zt (id INT)");
    c.Execute("INSERT INTO zt VALUES (1), (2), (3)");
    c.Execute("CREATE VIEW v2 AS SELECT id FROM zt WHERE id > 1");
    c.Execute("CREATE VIEW v1 AS SELECT id FROM v2 WHERE id > 2");  // a view on a view that sorts after it
    c.Execute("CREATE VIEW a_peer AS SELECT COUNT(*) AS n FROM v1");
    TempDir dir;
    ASSERT_EQ(RunCli("backup " + Connection(server, db.name()) + " --dir " + dir.folder()).exitCode, 0);
    // One view file from the peer, whose view statements sit in versioned comments; in a folder of
    // its own, since the backup's manifest lists the program's own a_peer.sql.
    const std::string options = dir.WriteFile("client.cnf", "[client]\nhost=" + server.host + "\nport=" +
                                                                 std::to_string(server.port) + "\nuser=" + server.user +
                                                                 "\npassword=" + server.password + "\n").string();
    // WriteFile makes the peer folder and an empty file there, which the shell redirect then
    // overwrites with the dump.
    ASSERT_EQ(std::system(("mariadb-dump --defaults-extra-file='" + options + "' " + db.name() + " a_peer > '" +
                           dir.WriteFile("peer/a_peer.sql", "").string() + "'").c_str()),
              0);
    // The views go before the table they read from, leaving the database empty for the restore.
    c.Execute("DROP VIEW a_peer, v1, v2");
    c.Execute("DROP TABLE zt");

    // The files are given views first, and v1 before the v2 it reads from. A clean run with no
    // FAILED shows the table file ran first and v1 was tried again after v2. a_peer then counts
    // v1: zt holds 1, 2, 3; v2 keeps 2 and 3; v1 keeps 3; so n is 1.
    const CliRun run = RunCli("restore " + Connection(server, db.name()) + " " + dir.folder() + "peer/a_peer.sql " +
                              dir.folder() + "v1.sql " + dir.folder() + "v2.sql " + dir.folder() + "zt.sql");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("FAILED"), std::string::npos) << run.output;
    EXPECT_EQ(Column(c, "SELECT n FROM a_peer"), std::vector<std::string>{"1"});
}

TEST(CliRestore, ASilentServerEndsTheConnectWithItsAddressAndReason) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    SilentListener silent;
    TempDir dir;
    const std::string script = dir.WriteFile("s.sql", "SELECT 1;").string();
    // The listener accepts connections but never answers, so only the connect timeout can end the
    // wait.
    const std::string at = Connection(server, "mysql", silent.port());
    for (const std::string& command :
         {"restore " + at + " --connect-timeout 2 " + script, "backup " + at + " --connect-timeout=2 --dir " + dir.folder() + "out"}) {
        SCOPED_TRACE(command);
        const CliRun run = RunWithCli("timeout 120 \"$CLI\" " + command);
        EXPECT_EQ(run.exitCode, 1) << run.output;  // 124 would be the guard's: a hang
        // The report must name the address, the port and the user, with a reason after the colon.
        EXPECT_NE(run.output.find("cannot connect to 127.0.0.1:" + std::to_string(silent.port()) + " as " + server.user + ": "),
                  std::string::npos)
            << run.output;
    }
    // A net timeout of 0 is refused as an option error, exit 1, before any connection is made.
    const CliRun misused = RunCli("restore " + Connection(server, "mysql") + " --net-timeout 0 " + script);
    EXPECT_EQ(misused.exitCode, 1);
    EXPECT_NE(misused.output.find("--net-timeout must be a number from 1 to"), std::string::npos) << misused.output;
}

// fault_proxy.py between the command and the server; stopped with the object.
class FaultProxy {
public:
    // Starts the proxy in the background and keeps its process id from "$!". It then waits, up to
    // 400 rounds of 50 ms (20 s), for the proxy to write the port it listens on.
    explicit FaultProxy(unsigned serverPort) {
        const char* source = std::getenv("DUMPVAKT_SOURCE_DIR");
        const std::string portFile = dir_.folder() + "port";
        // Without DUMPVAKT_SOURCE_DIR the script path is taken relative to the current directory.
        const std::string command = "python3 '" + std::string(source ? source : ".") + "/tests/app/cli/fault_proxy.py' " +
                                    std::to_string(serverPort) + " '" + portFile + "' > /dev/null 2>&1 & echo $! > '" +
                                    dir_.folder() + "pid'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        pid_ = std::stoi(TempDir::ReadFile(dir_.path() / "pid"));
        for (int i = 0; i < 400 && !std::filesystem::exists(portFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        port_ = static_cast<unsigned>(std::stoul(TempDir::ReadFile(portFile)));
    }
    // Sent unconditionally, so the proxy process ends with the object even if a test check failed.
    ~FaultProxy() { kill(pid_, SIGKILL); }
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;
    unsigned port() const { return port_; }
    // Passes the signal straight to the proxy process. The case names in the test below tie
    // SIGUSR1 to the server dying and SIGUSR2 to its falling silent.
    void Signal(int signal) const { kill(pid_, signal); }

private:
    TempDir dir_;
    int pid_ = 0;
    unsigned port_ = 0;
};

TEST(CliRestore, AConnectionLostInAFileEndsItWithOneReportAndTheNextFileConnectsAgain) {
    DV_REQUIRE_TEST_SERVER(server);
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    TempDir dir;
    std::string slow = "CREATE TABLE k (id INT);\nINSERT INTO k VALUES (0);\n";
    // Twenty half-second sleeps, each followed by an insert, keep the file running for at least
    // ten seconds. That leaves time to send the fault in the middle, and k stays short of its 21
    // rows.
    for (int i = 1; i <= 20; ++i) slow += "SELECT SLEEP(0.5);\nINSERT INTO k VALUES (" + std::to_string(i) + ");\n";
    const std::string slowFile = dir.WriteFile("slow.sql", slow).string();
    const std::string nextFile = dir.WriteFile("next.sql", "CREATE TABLE n (id INT);\n").string();
    struct Case {
        const char* name;
        int signal;
    };
    // On one connection, and with the rows spread over two more.
    for (const Case& c : {Case{"the server dies", SIGUSR1}, Case{"the server falls silent", SIGUSR2}})
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string(c.name) + ", --jobs " + jobs);
        ScratchDatabase db(server, "cli_lost");
        // A new proxy and a new database for each of the four runs: two faults, each with one and
        // with two jobs.
        FaultProxy proxy(server.port);
        // The CLI runs on another thread, because RunWithCli only returns once the process has
        // ended, and the fault must come while it runs.
        auto running = std::async(std::launch::async, [&] {
            return RunWithCli("timeout 120 \"$CLI\" restore " + Connection(server, db.name(), proxy.port()) +
                              " --net-timeout 3 --jobs " + jobs + " " + slowFile + " " + nextFile);
        });
        // Once the file is under way, the fault.
        for (int i = 0; i < 1200; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            try {
                // This polls the server directly, not through the proxy, until k holds more than
                // its first row. A DatabaseError, such as k not existing yet, is ignored and the
                // wait goes on, for at most 1200 rounds of 50 ms.
                if (Column(db.connection(), "SELECT COUNT(*) FROM k") != std::vector<std::string>{"0"}) break;
            } catch (const DatabaseError&) {
            }
        }
        proxy.Signal(c.signal);
        const CliRun run = running.get();
        EXPECT_EQ(run.exitCode, 2) << run.output;
        std::size_t reports = 0;
        // Counts each line naming the slow file. With two jobs, both connections fail, yet the
        // file must still be reported only once.
        for (std::size_t at = run.output.find("restore " + slowFile + " "); at != std::string::npos;
             at = run.output.find("restore " + slowFile + " ", at + 1))
            ++reports;
        EXPECT_EQ(reports, 1u) << run.output;
        EXPECT_NE(run.output.find("restore " + slowFile + " STOPPED: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("restore " + nextFile + "\n"), std::string::npos) << run.output;
        // Fewer than all 21 rows shows the file was cut short. n being created shows the next file
        // connected again.
        EXPECT_LT(std::stoi(Column(db.connection(), "SELECT COUNT(*) FROM k").at(0)), 21);
        EXPECT_EQ(Column(db.connection(), "SHOW TABLES"), (std::vector<std::string>{"k", "n"}));
    }
}

}  // namespace
}  // namespace dumpvakt

