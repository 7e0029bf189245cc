// The script runner against the sandbox server: scripts from real files, error actions, the
// byte-order marks and connection modes, progress, and a peer's dump (mariadb-dump) brought back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <utility>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../database/scratch_database.h"
#include "dump/core/dump_format.h"
#include "dump/core/general_error_report.h"
#include "dump/restore/my_script.h"
#include "dump/restore/parallel_restore.h"
#include "dump/restore/wire_table_facts.h"
#include "dump/writer/my_dump.h"
#include "dump/sql/my_parser.h"
#include "dump/sql/script_ending.h"
#include "failing_file_system.h"
#include "small_disk.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using testing::ScratchDatabase;
using testing::TempDir;

// The real connection, with a record of every statement that reached it and of the connection
// modes it was sent under.
class RecordingConnection : public DumpConnection {
public:
    explicit RecordingConnection(DumpConnection& real) : real_(real) {}
    struct Sent {
        std::string sql;
        bool unicode;
        bool utf8;
    };
    std::vector<Sent> sent;

    // What the script itself sent, without the runner's own ending of each file (ROLLBACK,
    // UNLOCK TABLES and the session settings put back) and its transactions around INSERT statements.
    std::vector<Sent> FromScript() const {
        std::vector<Sent> script;
        for (const Sent& s : sent)
            if (s.sql != "ROLLBACK" && s.sql != "UNLOCK TABLES" && !s.sql.starts_with("SET SESSION character_set_client=") &&
                s.sql != "SET autocommit=0" && s.sql != "SET autocommit=1" && s.sql != "COMMIT")
                script.push_back(s);
        return script;
    }

    void EnsureConnected() override { real_.EnsureConnected(); }
    bool IsConnected() const override { return real_.IsConnected(); }
    void Execute(std::string_view sql) override {
        sent.push_back({std::string(sql), real_.UnicodeMode(), real_.Utf8Mode()});
        real_.Execute(sql);
    }
    // A statement sent without waiting goes to the server the same way: the test sees the
    // runner's real order of sending and waiting.
    void StartExecute(std::string_view sql) override {
        sent.push_back({std::string(sql), real_.UnicodeMode(), real_.Utf8Mode()});
        real_.StartExecute(sql);
    }
    void FinishExecute() override { real_.FinishExecute(); }
    std::unique_ptr<ResultCursor> OpenQuery(std::string_view sql, bool forwardOnly) override {
        return real_.OpenQuery(sql, forwardOnly);
    }
    std::string CurrentDatabase() const override { return real_.CurrentDatabase(); }
    std::string HostName() const override { return real_.HostName(); }
    std::string ServerVersion() override { return real_.ServerVersion(); }
    int ServerMajorVersion() override { return real_.ServerMajorVersion(); }
    std::string ClientVersion() const override { return real_.ClientVersion(); }
    bool UnicodeMode() const override { return real_.UnicodeMode(); }
    void SetUnicodeMode(bool on) override { real_.SetUnicodeMode(on); }
    bool Utf8Mode() const override { return real_.Utf8Mode(); }
    void SetUtf8Mode(bool on) override { real_.SetUtf8Mode(on); }
    std::string CharacterSet() const override { return real_.CharacterSet(); }
    bool BackslashEscapes() const override { return real_.BackslashEscapes(); }
    std::vector<std::string> TableNames() override { return real_.TableNames(); }

private:
    DumpConnection& real_;
};

std::string QueryOne(DumpConnection& connection, const std::string& sql) {
    auto cursor = connection.OpenQuery(sql, false);
    if (!cursor->Next()) return "<no row>";
    return cursor->IsNull(0) ? "<null>" : std::string(cursor->Value(0));
}

std::vector<std::string> QueryColumn(DumpConnection& connection, const std::string& sql) {
    std::vector<std::string> values;
    auto cursor = connection.OpenQuery(sql, false);
    while (cursor->Next()) values.push_back(cursor->IsNull(0) ? "<null>" : std::string(cursor->Value(0)));
    return values;
}

std::string Checksum(DumpConnection& connection) {
    auto cursor = connection.OpenQuery("CHECKSUM TABLE t", false);
    return cursor->Next() ? std::string(cursor->Value(1)) : "<no row>";
}

// A file in the dump writer's format for table t(id, namn) with `statements` INSERT statements.
std::string WriterStyleFile(const std::string& createTable, int statements) {
    std::string s =
        "-- Dumpvakt version: 11.46/64\r\n-- Database: x\r\n\r\n"
        "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;\r\n"
        "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\r\n"
        "-- \r\n-- Table structure for table t\r\n-- \r\n\r\nDROP TABLE IF EXISTS t;\r\n" +
        createTable +
        ";\r\n\r\n-- \r\n-- Dumping data for table t\r\n-- \r\n\r\nLOCK TABLES t WRITE;\r\n";
    for (int i = 0; i < statements; ++i) {
        s += "INSERT INTO t(id, namn) VALUES\r\n (" + std::to_string(2 * i + 1) + ",'a&b :namn'),\r\n (" +
             std::to_string(2 * i + 2) + ",'Bord \\'B\\'');\r\n";
    }
    s += "UNLOCK TABLES;\r\n\r\n/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;\r\n"
         "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\r\n";
    return s;
}

// `body` as a file of the dump writer's own format: its first line, the session settings it opens
// with, and its last line.
std::string InOurFormat(const std::string& body) {
    return "-- Dumpvakt version: 11.46/64\n/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;\n"
           "/*!40101 SET NAMES utf8mb4 */;\n" + body + kLastLine + "\n";
}

std::size_t CountSent(const std::vector<RecordingConnection::Sent>& sent, const std::string& sql) {
    return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [&](const auto& x) { return x.sql == sql; }));
}

class ScriptRunner : public ::testing::Test {
protected:
    void RunFile(TMyDump& dump, const std::string& content, const std::string& name = "t.sql") {
        dump.RestoreFromFile(dir.WriteFile(name, content).string());
    }
    TempDir dir;
};

TEST_F(ScriptRunner, RestoresAWriterFileAndSendsStatementsAsWritten) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "runner_plain");
    TMyDump dump;
    dump.SetConnection(&db.connection());
    std::vector<int> progress;
    dump.OnRestoreProgress = [&](TDADump&, int percent) { progress.push_back(percent); };
    // The last statement has no delimiter; "&b" outside quotes must reach the server as it is. A
    // dump edited by hand that way no longer ends as the writer's files do, so it loses the header.
    std::string script =
        WriterStyleFile("CREATE TABLE t (id INT PRIMARY KEY, namn VARCHAR(40), b INT)", 3) + "UPDATE t SET b = 6&id WHERE id = 3";
    script.replace(0, script.find("\r\n"), "-- edited by hand");
    RunFile(dump, script);

    EXPECT_EQ(QueryOne(db.connection(), "SELECT COUNT(*) FROM t"), "6");
    EXPECT_EQ(QueryOne(db.connection(), "SELECT namn FROM t WHERE id = 1"), "a&b :namn");
    EXPECT_EQ(QueryOne(db.connection(), "SELECT namn FROM t WHERE id = 2"), "Bord 'B'");
    EXPECT_EQ(QueryOne(db.connection(), "SELECT b FROM t WHERE id = 3"), "2");
    // The file's closing lines gave the session its settings back.
    EXPECT_EQ(QueryOne(db.connection(), "SELECT @@FOREIGN_KEY_CHECKS"), "1");
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(ScriptRunner, AFailingCreateTableReportsEachFailingStatementAndRunsToTheEnd) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "runner_failing");
    std::vector<std::string> reports;
    ScopedGeneralErrorReport report([&](const std::string& message) { reports.push_back(message); });
    TMyDump dump;
    dump.SetConnection(&db.connection());
    RunFile(dump, WriterStyleFile("CREATE TABLE t (id INT, namn VARCHAR(40), id INT)", 2));

    // CREATE, LOCK TABLES and both INSERT statements fail; UNLOCK TABLES and the settings run.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_NE(reports[0].find("Duplicate column"), std::string::npos) << reports[0];
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_NE(reports[i].find("doesn't exist"), std::string::npos) << reports[i];
    EXPECT_EQ(QueryOne(db.connection(), "SELECT @@FOREIGN_KEY_CHECKS"), "1");
}

TEST_F(ScriptRunner, ErrorActionsDecideWhatFollowsAFailure) {
    DV_REQUIRE_TEST_SERVER(server);
    struct Case {
        TErrorAction action;
        bool raised;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {eaContinue, false, {"1", "3"}},
        {eaAbort, false, {"1"}},
        {eaFail, true, {"1"}},
        {eaException, true, {"1"}},  // no general error report installed: raised
    };
    const std::string script = "CREATE TABLE t (id INT);\nINSERT INTO t VALUES (1);\nINSERT INTO nowhere VALUES (2);\n"
                               "INSERT INTO t VALUES (3);\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        ScratchDatabase db(server, "runner_actions");
        TMyDump dump;
        dump.SetConnection(&db.connection());
        std::vector<std::string> failed;
        dump.OnError = [&](TDADump& sender, const std::exception&, const std::string& sql, TErrorAction& action) {
            EXPECT_EQ(&sender, &dump);
            EXPECT_EQ(action, eaException);
            failed.push_back(sql);
            action = c.action;
        };
        bool raised = false;
        try {
            RunFile(dump, script);
        } catch (const DatabaseError& e) {
            raised = true;
            EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos);
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(failed, std::vector<std::string>{"INSERT INTO nowhere VALUES (2)"});
        EXPECT_EQ(QueryColumn(db.connection(), "SELECT id FROM t ORDER BY id"), c.rows);
    }
}

TEST_F(ScriptRunner, ByteOrderMarksChooseHowStatementsAreSentAndModesAreGivenBack) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "runner_encoding");
    db.connection().Execute("CREATE TABLE t (id INT, namn VARCHAR(20) CHARACTER SET utf8mb4)");
    RecordingConnection recording(db.connection());
    TMyDump dump;
    dump.SetConnection(&recording);

    const std::string utf8 = "INSERT INTO t VALUES (1, '\xC3\xA6\xC3\xB8\xC3\xA5');";
    const std::u16string utf16 = u"INSERT INTO t VALUES (2, '\u00e6\u00f8\u00e5');";
    struct Case {
        const char* name;
        std::string file;
        bool modes;
    };
    const std::vector<Case> cases = {
        {"UTF-8 mark", "\xEF\xBB\xBF" + utf8, true},
        {"EF BB and another third byte", "\xEF\xBBX" + utf8, true},
        {"UTF-16 LE mark", "\xFF\xFE" + std::string(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2), true},
        // No mark: the file's bytes (Latin-1 here) go as they are; its SET NAMES tells the server.
        {"no mark", "SET NAMES latin1;\nINSERT INTO t VALUES (3, '\xE6\xF8\xE5');\nSET NAMES utf8mb4;", false},
    };
    db.connection().SetUnicodeMode(false);
    db.connection().SetUtf8Mode(true);  // an odd mix, to see that each gets its own value back
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recording.sent.clear();
        RunFile(dump, c.file);
        ASSERT_FALSE(recording.FromScript().empty());
        for (const auto& sent : recording.FromScript()) {
            EXPECT_EQ(sent.unicode, c.modes) << sent.sql;
            EXPECT_EQ(sent.utf8, c.modes) << sent.sql;
        }
        EXPECT_FALSE(db.connection().UnicodeMode());
        EXPECT_TRUE(db.connection().Utf8Mode());
    }
    EXPECT_EQ(recording.FromScript().at(1).sql, "INSERT INTO t VALUES (3, '\xE6\xF8\xE5')");
    EXPECT_EQ(QueryColumn(db.connection(), "SELECT HEX(namn) FROM t ORDER BY id"),
              std::vector<std::string>(4, "C3A6C3B8C3A5"));
}

TEST_F(ScriptRunner, RunsNothingOfEmptyFilesAndStopsAtAStrayControlCharacter) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "runner_edges");
    RecordingConnection recording(db.connection());
    std::vector<std::string> reports;
    ScopedGeneralErrorReport report([&](const std::string& message) { reports.push_back(message); });
    TMyDump dump;
    dump.SetConnection(&recording);

    // A file with no text is a file whose writing stopped before it began: it fails, unrun.
    for (const std::string empty : {"", " \r\n\t\r\n", "\xEF\xBB\xBF"}) {
        EXPECT_THROW(RunFile(dump, empty), IncompleteScriptError);
        EXPECT_TRUE(recording.sent.empty());
    }
    // A file that ends in a comment (as mariadb-dump's do) sends it; the server takes it quietly.
    RunFile(dump, "-- Dump completed\n");
    EXPECT_EQ(recording.FromScript().size(), 1u);
    try {
        RunFile(dump, "CREATE TABLE t (id INT);\nINSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2)\x1f;\n"
                      "INSERT INTO t VALUES (3);\n");
        FAIL() << "no error";
    } catch (const ScannerError& e) {
        EXPECT_STREQ(e.what(), "Parser: The unknown symbol $001F  '\x1f'");
    }
    EXPECT_EQ(QueryColumn(db.connection(), "SELECT id FROM t"), std::vector<std::string>{"1"});
    // In our own format the rows before it are held to be joined: they are sent all the same.
    EXPECT_THROW(RunFile(dump, InOurFormat("CREATE TABLE u (id INT PRIMARY KEY);\nINSERT INTO u VALUES (1),(2);\n"
                                           "INSERT INTO u VALUES (3),(4);\nINSERT INTO u VALUES (5),(6);\n"
                                           "INSERT INTO u VALUES (7),(8)\x1f;\n")),
                 ScannerError);
    EXPECT_EQ(QueryOne(db.connection(), "SELECT GROUP_CONCAT(id ORDER BY id) FROM u"), "1,2,3,4,5,6");
    EXPECT_TRUE(reports.empty());

    EXPECT_THROW(dump.RestoreFromFile((dir.path() / "missing.sql").string()), std::system_error);
    TMyDump unconnected;
    EXPECT_THROW(unconnected.RestoreFromFile(dir.WriteFile("x.sql", "SELECT 1;").string()), DumpError);
}

TEST_F(ScriptRunner, AnIncompleteFileRunsNothingAndNoFileLeavesItsSessionToTheNext) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "runner_incomplete");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE t (id INT PRIMARY KEY, namn VARCHAR(20)) ENGINE=InnoDB");
    c.Execute("INSERT INTO t SELECT seq, CONCAT('rad ', seq) FROM seq_1_to_5000");
    TMyDump writer;
    writer.Options.CompleteInsert = true;
    writer.SetConnection(&c);
    writer.TableNames.Add("t");
    const std::string full = (dir.path() / "t.sql").string();
    writer.BackupToFile(full);
    const std::string text = TempDir::ReadFile(full);
    c.Execute("DELETE FROM t WHERE id > 10");  // the live table, unlike the file
    const std::string live = "SELECT CONCAT(COUNT(*), ':', SUM(id)) FROM t";
    ASSERT_EQ(QueryOne(c, live), "10:55");

    TMyDump dump;
    dump.SetConnection(&c);
    const std::size_t afterFirstInsert = text.find(";\r\n", text.find("INSERT INTO")) + 3;
    for (const std::string& cut : {text.substr(0, afterFirstInsert), text.substr(0, text.find("UNLOCK TABLES")),
                                   text.substr(0, text.rfind("/*!40101")), std::string()}) {
        SCOPED_TRACE(cut.size());
        try {
            RunFile(dump, cut, "cut.sql");
            FAIL() << "ran";
        } catch (const IncompleteScriptError& e) {
            EXPECT_EQ(e.FileName(), (dir.path() / "cut.sql").string());
        }
        EXPECT_EQ(QueryOne(c, live), "10:55");  // not even the DROP TABLE ran
    }

    // A hand-written file (no known end) that changes the session, locks the table, leaves a
    // transaction open and stops with a failing statement.
    const std::vector<std::string> settings = {"@@character_set_client", "@@character_set_results", "@@collation_connection",
                                               "@@sql_mode", "@@foreign_key_checks", "@@unique_checks", "@@time_zone",
                                               "@@autocommit"};
    std::vector<std::string> before;
    for (const std::string& setting : settings) before.push_back(QueryOne(c, "SELECT " + setting));
    dump.OnError = [](TDADump&, const std::exception&, const std::string&, TErrorAction& action) { action = eaContinue; };
    RunFile(dump,
            "SET NAMES latin1 COLLATE latin1_danish_ci;\nSET character_set_results = NULL;\nSET SQL_MODE='ANSI_QUOTES';\n"
            "SET FOREIGN_KEY_CHECKS=0, UNIQUE_CHECKS=0;\nSET TIME_ZONE='+05:00';\nLOCK TABLES t WRITE;\n"
            "SET autocommit=0;\nINSERT INTO t VALUES (100001, 'open');\nINSERT INTO nowhere VALUES (1);\n",
            "leftovers.sql");
    for (std::size_t i = 0; i < settings.size(); ++i) EXPECT_EQ(QueryOne(c, "SELECT " + settings[i]), before[i]) << settings[i];
    EXPECT_EQ(QueryOne(c, live), "10:55");  // the open transaction was rolled back
    MySqlConnection other(testing::ConnectionOptionsFor(server, db.name()));
    other.Connect();
    other.Execute("SET SESSION lock_wait_timeout = 5");
    other.Execute("INSERT INTO t VALUES (100002, 'not locked')");

    // The next file, the complete one, runs whole.
    dump.RestoreFromFile(full);
    EXPECT_EQ(QueryOne(c, live), "5000:12502500");
}

TEST_F(ScriptRunner, RestoresFromAStreamAndFromTheSqlList) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "runner_stream");
    TMyDump dump;
    dump.SetConnection(&db.connection());
    std::istringstream stream("\xEF\xBB\xBF" "CREATE TABLE t (id INT, namn VARCHAR(10));\nINSERT INTO t VALUES (1, '\xC3\xA6');");
    stream.seekg(5);  // read from the start whatever the position
    dump.RestoreFromStream(stream);
    dump.SQL = {"DELIMITER $$", "INSERT INTO t VALUES (2, 'x') $$", "DELIMITER ;", "INSERT INTO t VALUES (3, 'y');"};
    dump.Restore();
    EXPECT_EQ(QueryColumn(db.connection(), "SELECT CONCAT(id, HEX(namn)) FROM t ORDER BY id"),
              (std::vector<std::string>{"1C3A6", "278", "379"}));
}

// Consecutive INSERT statements run in the runner's own transactions; what the server keeps must
// not change, and the session after the file must be as before it (no transaction, no lock).
TEST_F(ScriptRunner, InsertGroupsGiveTheSameTableAndLeaveTheSessionClean) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "runner_group_src");
    MySqlConnection& s = source.connection();
    s.Execute("CREATE TABLE t (id INT PRIMARY KEY, namn VARCHAR(1000), d DOUBLE) ENGINE=InnoDB");
    // About 6 MB of statements, in one of the runner's transactions (groups larger than the
    // runner keeps in memory are the journal test's).
    s.Execute("INSERT INTO t SELECT seq, CONCAT(REPEAT('\xC3\xA6', seq % 7), REPEAT('x', 900)), seq / 7 FROM seq_1_to_6000");
    TMyDump writer;
    writer.Options.CompleteInsert = true;
    writer.SetConnection(&s);
    writer.TableNames.Add("t");
    const std::string file = (dir.path() / "t.sql").string();
    writer.BackupToFile(file);
    const std::string want = Checksum(s);

    ScratchDatabase target(server, "runner_group_dst");
    RecordingConnection recording(target.connection());
    TMyDump dump;
    dump.SetConnection(&recording);
    dump.RestoreFromFile(file);
    EXPECT_EQ(Checksum(target.connection()), want);
    EXPECT_GE(std::count_if(recording.sent.begin(), recording.sent.end(), [](const auto& x) { return x.sql == "COMMIT"; }), 1);
    EXPECT_EQ(QueryOne(target.connection(), "SELECT @@autocommit"), "1");
    EXPECT_EQ(target.connection().InTransaction(), std::optional<bool>(false));
    MySqlConnection other(testing::ConnectionOptionsFor(server, target.name()));
    other.Connect();
    other.Execute("SET SESSION lock_wait_timeout = 5, innodb_lock_wait_timeout = 5");
    other.Execute("INSERT INTO t (id) VALUES (100000)");  // neither the table nor a row is held

    // A file that runs in a transaction of its own keeps it: the runner adds none.
    recording.sent.clear();
    RunFile(dump, "SET autocommit=0;\nINSERT INTO t (id) VALUES (100001);\nCOMMIT;\n", "own.sql");
    EXPECT_EQ(std::count_if(recording.sent.begin(), recording.sent.end(), [](const auto& x) { return x.sql == "SET autocommit=0"; }), 1);
    EXPECT_EQ(QueryOne(target.connection(), "SELECT COUNT(*) FROM t WHERE id > 6000"), "2");
}

// A statement the server refuses inside a group loses its own rows only and is reported as
// without groups: a duplicate key, and a lock-wait timeout on a row another session holds (the
// server rolls back only the statement then).
TEST_F(ScriptRunner, ARefusedStatementInAGroupLosesOnlyItsOwnRows) {
    DV_REQUIRE_TEST_SERVER(server);
    struct Case {
        std::string name;
        std::string middle;   // the refused statement
        std::string message;  // part of the report
    };
    const std::vector<Case> cases = {
        {"duplicate key", "INSERT INTO t VALUES (5),(1),(6)", "Duplicate entry"},
        {"row held by another session", "INSERT INTO t VALUES (5),(50),(6)", "Lock wait timeout"},
    };
    // In our own format the rows after the first statement go joined: the server takes the joined
    // statement back whole, and its statements are sent again one by one.
    for (const Case& c : cases)
        for (const bool ours : {false, true}) {
        SCOPED_TRACE(c.name + (ours ? ", our format" : ""));
        ScratchDatabase db(server, "runner_group_refused");
        db.connection().Execute("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
        MySqlConnection holder(testing::ConnectionOptionsFor(server, db.name()));
        holder.Connect();
        holder.Execute("BEGIN");
        holder.Execute("INSERT INTO t VALUES (50)");  // held, never committed
        std::vector<std::string> failed;
        std::vector<std::string> reports;
        RecordingConnection recording(db.connection());
        TMyDump dump;
        dump.SetConnection(&recording);
        dump.OnError = [&](TDADump&, const std::exception& e, const std::string& sql, TErrorAction& action) {
            failed.push_back(sql);
            reports.push_back(e.what());
            action = eaContinue;
        };
        const std::string body = "SET SESSION innodb_lock_wait_timeout = 1;\nINSERT INTO t VALUES (1),(2);\n"
                                 "INSERT INTO t VALUES (3),(4);\n" + c.middle + ";\nINSERT INTO t VALUES (7),(8);\n";
        RunFile(dump, ours ? InOurFormat(body) : body);
        const std::string joined = "INSERT INTO t VALUES (3),(4)," + c.middle.substr(21) + ",(7),(8)";
        EXPECT_EQ(CountSent(recording.sent, joined), ours ? 1u : 0u);
        ASSERT_EQ(failed, std::vector<std::string>{c.middle});
        EXPECT_NE(reports[0].find(c.message), std::string::npos) << reports[0];
        holder.Execute("ROLLBACK");
        EXPECT_EQ(QueryColumn(db.connection(), "SELECT id FROM t ORDER BY id"),
                  (std::vector<std::string>{"1", "2", "3", "4", "7", "8"}));
        EXPECT_EQ(db.connection().InTransaction(), std::optional<bool>(false));
    }
}

// A deadlock rolls back the whole group on the server: the runner runs the group again, once, and
// nothing is lost or reported; rolled back again, the group's statements run each on its own. The
// deadlock is injected where the server would raise it: the real transaction is rolled back and
// the server's error raised for the statement.
class DeadlockingConnection : public RecordingConnection {
public:
    DeadlockingConnection(DumpConnection& real, std::string victim, int times, unsigned error = 1213,
                          std::string message = "Deadlock found when trying to get lock; try restarting transaction")
        : RecordingConnection(real), real_(real), victim_(std::move(victim)), times_(times), error_(error),
          message_(std::move(message)) {}
    void Execute(std::string_view sql) override {
        StartExecute(sql);
        FinishExecute();
    }
    void StartExecute(std::string_view sql) override {
        if (sql == victim_ && times_ > 0) {
            --times_;
            sent.push_back({std::string(sql), real_.UnicodeMode(), real_.Utf8Mode()});
            real_.Execute("ROLLBACK");
            deadlocked_ = true;
            return;
        }
        RecordingConnection::StartExecute(sql);
    }
    void FinishExecute() override {
        if (std::exchange(deadlocked_, false)) throw DatabaseError(message_, error_);
        RecordingConnection::FinishExecute();
    }

private:
    bool deadlocked_ = false;
    DumpConnection& real_;
    std::string victim_;
    int times_;
    unsigned error_;
    std::string message_;
};

TEST_F(ScriptRunner, ADeadlockReplaysTheGroupOnce) {
    DV_REQUIRE_TEST_SERVER(server);
    for (const int deadlocks : {1, 2}) {
        SCOPED_TRACE(deadlocks);
        ScratchDatabase db(server, "runner_group_deadlock");
        db.connection().Execute("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
        DeadlockingConnection connection(db.connection(), "INSERT INTO t VALUES (3),(4)", deadlocks);
        TMyDump dump;
        dump.SetConnection(&connection);
        std::vector<std::string> failed;
        dump.OnError = [&](TDADump&, const std::exception& e, const std::string& sql, TErrorAction& action) {
            failed.push_back(sql + ": " + e.what());
            action = eaContinue;
        };
        RunFile(dump, "LOCK TABLES t WRITE;\nINSERT INTO t VALUES (1),(2);\nINSERT INTO t VALUES (3),(4);\n"
                      "INSERT INTO t VALUES (5),(6);\nUNLOCK TABLES;\n");
        EXPECT_TRUE(failed.empty()) << failed.front();
        EXPECT_EQ(QueryColumn(db.connection(), "SELECT id FROM t ORDER BY id"),
                  (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
        EXPECT_EQ(std::count_if(connection.sent.begin(), connection.sent.end(),
                                [](const auto& x) { return x.sql == "INSERT INTO t VALUES (1),(2)"; }),
                  deadlocks + 1);
        EXPECT_EQ(QueryOne(db.connection(), "SELECT @@autocommit"), "1");
        EXPECT_EQ(db.connection().InTransaction(), std::optional<bool>(false));
    }

    // In our own format the deadlock comes during the joined statement: the group (the first
    // statement, which went alone) runs again, then the joined statement's own statements, each as
    // written; the session's character set is put back before them and at the end.
    ScratchDatabase db(server, "runner_group_deadlock");
    db.connection().Execute("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB CHARSET=utf8mb4");
    const std::string joined = "INSERT INTO t VALUES (3,'\xC3\xA6'),(4,'b'),(5,'c'),(6,'d')";
    DeadlockingConnection connection(db.connection(), joined, 1);
    TMyDump dump;
    dump.SetConnection(&connection);
    std::vector<std::string> failed;
    dump.OnError = [&](TDADump&, const std::exception& e, const std::string& sql, TErrorAction& action) {
        failed.push_back(sql + ": " + e.what());
        action = eaContinue;
    };
    RunFile(dump, InOurFormat("LOCK TABLES t WRITE;\nINSERT INTO t VALUES (1,'a'),(2,'b');\n"
                              "INSERT INTO t VALUES (3,'\xC3\xA6'),(4,'b');\nINSERT INTO t VALUES (5,'c'),(6,'d');\n"
                              "UNLOCK TABLES;\n"));
    EXPECT_TRUE(failed.empty()) << failed.front();
    EXPECT_EQ(QueryColumn(db.connection(), "SELECT CONCAT(id, HEX(v)) FROM t ORDER BY id"),
              (std::vector<std::string>{"161", "262", "3C3A6", "462", "563", "664"}));
    const auto& sent = connection.sent;
    EXPECT_EQ(CountSent(sent, "INSERT INTO t VALUES (1,'a'),(2,'b')"), 2u);
    EXPECT_EQ(CountSent(sent, "INSERT INTO t VALUES (3,'\xC3\xA6'),(4,'b')"), 1u);
    EXPECT_EQ(CountSent(sent, "INSERT INTO t VALUES (5,'c'),(6,'d')"), 1u);
    EXPECT_EQ(CountSent(sent, joined), 1u);
    // Binary only for the joined statement; the file's setting back before the replay.
    const auto binary = std::find_if(sent.begin(), sent.end(), [](const auto& x) { return x.sql == kBinaryWireStatement; });
    ASSERT_NE(binary, sent.end());
    ASSERT_LT(binary + 1, sent.end());
    EXPECT_EQ((binary + 1)->sql, joined);
    ASSERT_LT(binary + 2, sent.end());
    EXPECT_TRUE((binary + 2)->sql.starts_with("SET character_set_client=utf8mb4, collation_connection=")) << (binary + 2)->sql;
    EXPECT_EQ(QueryOne(db.connection(), "SELECT @@character_set_client"), "utf8mb4");
    EXPECT_EQ(db.connection().InTransaction(), std::optional<bool>(false));
}

// The group's COMMIT can fail too (a cluster's certification, an error while committing): rolled
// back whole it replays the group once and loses nothing; refused otherwise it is reported, never
// passed over as a success with the group's rows gone.
TEST_F(ScriptRunner, ARefusedCommitIsReplayedOrReported) {
    DV_REQUIRE_TEST_SERVER(server);
    struct Case {
        std::string name;
        unsigned error;
        std::string message;
        std::vector<std::string> rows;
        std::vector<std::string> failed;
    };
    const std::vector<Case> cases = {
        {"rolled back whole", 1213, "Deadlock found when trying to get lock; try restarting transaction",
         {"1", "2", "3", "4"}, {}},
        {"refused", 1180, "Got error 1 \"Operation not permitted\" during COMMIT", {}, {"COMMIT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDatabase db(server, "runner_commit");
        db.connection().Execute("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
        DeadlockingConnection connection(db.connection(), "COMMIT", 1, c.error, c.message);
        TMyDump dump;
        dump.SetConnection(&connection);
        std::vector<std::string> failed;
        dump.OnError = [&](TDADump&, const std::exception&, const std::string& sql, TErrorAction& action) {
            failed.push_back(sql);
            action = eaContinue;
        };
        RunFile(dump, "LOCK TABLES t WRITE;\nINSERT INTO t VALUES (1),(2);\nINSERT INTO t VALUES (3),(4);\nUNLOCK TABLES;\n");
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(QueryColumn(db.connection(), "SELECT id FROM t ORDER BY id"), c.rows);
        EXPECT_EQ(CountSent(connection.sent, "INSERT INTO t VALUES (1),(2)"), c.error == 1213 ? 2u : 1u);
        EXPECT_EQ(QueryOne(db.connection(), "SELECT @@autocommit"), "1");
        EXPECT_EQ(db.connection().InTransaction(), std::optional<bool>(false));
    }
}

// Our files' joined statements go to the server while the runner reads the next rows. A statement
// rejected in one that is in flight is reported and loses its own rows only, exactly as when sent
// alone; the rows held behind it go as written. A connection killed while one is in flight ends
// the run with the server's error, never as a success.
TEST_F(ScriptRunner, AJoinedStatementInFlightFailsAsItsOwnStatements) {
    DV_REQUIRE_TEST_SERVER(server);
    auto statement = [](int s) {
        std::string sql = "INSERT INTO t VALUES ";
        for (int i = 0; i < 10; ++i) {
            // The 30th statement repeats one key of the 3rd.
            const int id = s == 29 && i == 9 ? 21 : s * 10 + i + 1;
            sql += (i ? ",(" : "(") + std::to_string(id) + ",'r\xC3\xA6" "d')";
        }
        return sql;
    };
    std::string body = "DROP TABLE IF EXISTS t;\nCREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20)) CHARSET=utf8mb4;\n"
                       "LOCK TABLES t WRITE;\n";
    for (int s = 0; s < 60; ++s) body += statement(s) + ";\n";
    body += "UNLOCK TABLES;\n";
    const std::string script = InOurFormat(body);

    {
        ScratchDatabase db(server, "runner_in_flight");
        RecordingConnection connection(db.connection());
        std::vector<std::string> failed;
        TMyScript runner(connection);
        runner.JoinBytes = 1200;  // four or five statements in each joined one
        runner.OnError = [&](const std::exception& e, const std::string& sql, TErrorAction& action) {
            failed.push_back(sql + ": " + e.what());
            action = eaContinue;
        };
        runner.ExecuteText(script);
        ASSERT_EQ(failed.size(), 1u) << failed[0];
        EXPECT_TRUE(failed[0].starts_with(statement(29) + ": Duplicate entry '21'")) << failed[0];
        EXPECT_EQ(QueryOne(db.connection(), "SELECT COUNT(*) FROM t"), "590");
        EXPECT_EQ(QueryOne(db.connection(), "SELECT COUNT(*) FROM t WHERE id BETWEEN 291 AND 299"), "0");
        EXPECT_EQ(QueryOne(db.connection(), "SELECT COUNT(*) FROM t WHERE v = 'r\xC3\xA6" "d'"), "590");
        // It failed inside a joined statement, then alone as written.
        EXPECT_EQ(CountSent(connection.sent, statement(29)), 1u);
        EXPECT_EQ(std::count_if(connection.sent.begin(), connection.sent.end(),
                                [&](const auto& x) { return x.sql != statement(29) && x.sql.find(statement(29).substr(21)) != std::string::npos; }),
                  1);
        EXPECT_EQ(QueryOne(db.connection(), "SELECT @@character_set_client"), "utf8mb4");
        EXPECT_EQ(db.connection().InTransaction(), std::optional<bool>(false));
    }
    {
        ScratchDatabase db(server, "runner_in_flight");
        MySqlConnection killer(testing::ConnectionOptionsFor(server, db.name()));
        killer.Connect();
        const std::string id = QueryOne(db.connection(), "SELECT CONNECTION_ID()");
        TMyScript runner(db.connection());
        runner.JoinBytes = 1200;
        bool killed = false;
        runner.OnProgress = [&](int percent) {
            if (percent >= 50 && !killed) {
                killed = true;
                killer.Execute("KILL CONNECTION " + id);
            }
        };
        try {
            runner.ExecuteText(script);
            ADD_FAILURE() << "a run whose connection was killed ended as a success";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(IsConnectionLost(e.errorNumber())) << e.errorNumber() << " " << e.what();
        }
        EXPECT_TRUE(killed);
        const int rows = std::stoi(QueryOne(killer, "SELECT COUNT(*) FROM t"));
        EXPECT_LT(rows, 600);
    }
}

// A group larger than what the runner keeps in memory: the rest of it waits in a temporary file,
// so a deadlock late in a large transaction still replays the whole of it. Where no such file can
// be written (a full disk, no temporary folder) the groups are committed at the memory bound
// instead, and the deadlock replays only the last of them: nothing is lost either way, nothing is
// reported, and no file is left behind.
TEST_F(ScriptRunner, AGroupLargerThanItsMemoryWaitsOnDiskForAReplay) {
    DV_REQUIRE_TEST_SERVER(server);
    struct Case {
        std::string name;
        unsigned long failingCall;  // of the temporary file's operations: 1 its open, 2 its first write
        bool noTemporaryFolder;
        bool smallDisk;  // less free room than two groups
        bool wholeGroupReplayed;
    };
    const std::vector<Case> cases = {
        {"the file takes the rest", 0, false, false, true},
        {"a full disk at the file's second write", 3, false, false, false},
        {"a full disk at its first", 2, false, false, false},
        {"no temporary folder", 0, true, false, false},
        {"a disk too small for the group", 0, false, true, false},
    };
    const std::string padding(180, 'p');
    std::string script = "LOCK TABLES t WRITE;\n";
    auto statement = [&](int i) {
        return "INSERT INTO t VALUES (" + std::to_string(2 * i) + ",'" + padding + "'),(" + std::to_string(2 * i + 1) + ",'" +
               padding + "')";
    };
    for (int i = 0; i < 150; ++i) script += statement(i) + ";\n";  // about 60 KB
    script += "UNLOCK TABLES;\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDatabase db(server, "runner_group_journal");
        db.connection().Execute("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(200)) ENGINE=InnoDB");
        const std::filesystem::path temporary = dir.path() / "tmp";
        std::filesystem::create_directories(temporary);
        std::optional<testing::SmallDisk> small;
        if (c.smallDisk) {
            small.emplace(dir.path() / "small", "1m");
            if (!small->mounted()) {
                std::printf("skipped \"%s\": mounting a tmpfs needs root\n", c.name.c_str());
                continue;
            }
        }
        const std::string folder = c.noTemporaryFolder ? (dir.path() / "gone").string()
                                   : c.smallDisk       ? (dir.path() / "small").string()
                                                       : temporary.string();
        const char* before = std::getenv("TMPDIR");
        const std::string saved = before ? before : "";
        ::setenv("TMPDIR", folder.c_str(), 1);
        testing::FailingFileSystem files;
        files.FailCall(c.failingCall, ENOSPC);
        DeadlockingConnection connection(db.connection(), statement(140), 1);
        std::vector<std::string> failed;
        {
            FileSystemOverride override(files);
            TMyScript runner(connection);
            runner.GroupMemoryBytes = 4 << 10;
            runner.InsertGroupBytes = 1 << 20;
            runner.OnError = [&](const std::exception& e, const std::string& sql, TErrorAction& action) {
                failed.push_back(sql + ": " + e.what());
                action = eaContinue;
            };
            runner.ExecuteText(script);
        }
        if (before) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");

        EXPECT_TRUE(failed.empty()) << failed.front();
        EXPECT_EQ(QueryOne(db.connection(), "SELECT COUNT(*) FROM t"), "300");
        EXPECT_EQ(QueryOne(db.connection(), "SELECT COUNT(*) FROM t WHERE v = REPEAT('p', 180)"), "300");
        EXPECT_EQ(CountSent(connection.sent, statement(0)), c.wholeGroupReplayed ? 2u : 1u);
        EXPECT_EQ(CountSent(connection.sent, statement(139)), 2u);  // in the replayed group either way
        EXPECT_EQ(CountSent(connection.sent, "COMMIT") > 2, !c.wholeGroupReplayed);
        EXPECT_EQ(db.connection().InTransaction(), std::optional<bool>(false));
        EXPECT_TRUE(std::filesystem::is_empty(temporary));
    }
}

// Our own files go under the binary client character set only where every character column
// stores the file's bytes unchanged: a utf8mb4 table does, a latin1 one (which the server converts
// the file's UTF-8 into) does not and goes as written, joined. A file without the writer's header
// (a hand-written one) goes statement by statement exactly as written.
TEST_F(ScriptRunner, OurFilesGoBinaryOnlyWhereTheBytesMeanTheSame) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "runner_wire_src");
    MySqlConnection& s = source.connection();
    std::map<std::string, std::string> files;
    // A hostile name: the facts are read for the very table the rows go to.
    const std::map<std::string, std::string> tables = {{"utf8mb4", "t_utf8mb4 '\xC3\xB8\\x\" --x"}, {"latin1", "t_latin1"}};
    const auto quoted = [&](const std::string& characterSet) { return "`" + tables.at(characterSet) + "`"; };
    for (const std::string characterSet : {"utf8mb4", "latin1"}) {
        const std::string table = tables.at(characterSet);
        s.Execute("CREATE TABLE " + quoted(characterSet) + " (id INT PRIMARY KEY, namn VARCHAR(300), e ENUM('\xC3\xB8', 'b')) CHARSET=" +
                  characterSet);
        s.Execute("INSERT INTO " + quoted(characterSet) + " SELECT seq, CONCAT('\xC3\xA6\xC3\xB8\xC3\xA5 ', seq, REPEAT('y', seq % 200)), "
                  "IF(seq % 2, '\xC3\xB8', 'b') FROM seq_1_to_4000");
        TMyDump writer;
        writer.Options.CompleteInsert = true;
        writer.SetConnection(&s);
        writer.TableNames.Add(table);
        files[characterSet] = (dir.path() / ("t_" + characterSet + ".sql")).string();
        writer.BackupToFile(files[characterSet]);
    }
    ScratchDatabase target(server, "runner_wire_dst");
    RecordingConnection recording(target.connection());
    TMyDump dump;
    dump.SetConnection(&recording);
    const std::string hex =
        "SELECT MD5(GROUP_CONCAT(MD5(CONCAT(HEX(CAST(namn AS BINARY)), '|', HEX(CAST(e AS BINARY)), '|', e+0)) ORDER BY id)) FROM ";
    for (const auto& [characterSet, file] : files) {
        SCOPED_TRACE(characterSet);
        recording.sent.clear();
        dump.RestoreFromFile(file);
        const auto& sent = recording.sent;
        std::size_t joined = 0, binaryInserts = 0;
        bool binary = false;
        for (const auto& x : sent) {
            if (x.sql == kBinaryWireStatement) binary = true;
            else if (x.sql.starts_with("SET character_set_client=")) binary = false;
            else if (x.sql.starts_with("INSERT")) {
                joined += x.sql.size() > 20'000;
                binaryInserts += binary;
                EXPECT_LE(x.sql.size(), TMyScript::kJoinBytes);
            }
            EXPECT_FALSE(binary && !x.sql.starts_with("INSERT") && x.sql != kBinaryWireStatement) << x.sql;
        }
        EXPECT_GE(joined, 1u);
        EXPECT_EQ(binaryInserts > 0, characterSet == "utf8mb4");
        EXPECT_EQ(QueryOne(target.connection(), hex + quoted(characterSet)), QueryOne(s, hex + quoted(characterSet)));
        EXPECT_EQ(QueryOne(target.connection(), "SELECT @@character_set_client"), QueryOne(s, "SELECT @@character_set_client"));
    }

    // Without the header: every statement of the file, as the scanner cuts it, and nothing else.
    std::string text = TempDir::ReadFile(files["utf8mb4"]);
    text.replace(0, 11, "-- Written ");
    std::vector<std::string> statements;
    {
        MemoryScriptSource source(text);
        TMyScriptProcessor scanner(source);
        ScannedStatement statement;
        while (scanner.NextStatement(statement))
            if (statement.text != "UNLOCK TABLES") statements.emplace_back(statement.text);  // FromScript leaves it out
    }
    recording.sent.clear();
    RunFile(dump, text, "plain.sql");
    std::vector<std::string> sent;
    for (const auto& x : recording.FromScript()) sent.push_back(x.sql);
    ASSERT_EQ(sent.size(), statements.size());
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], statements[i]) << i;
    EXPECT_EQ(QueryOne(target.connection(), hex + quoted("utf8mb4")), QueryOne(s, hex + quoted("utf8mb4")));
}

// A real-life fault for the binary character set: another session alters a table while its rows
// are being restored (here the moment the runner's first transaction is committed, when nothing
// holds the table), so its columns become latin1. Whatever was decided for the transactions before
// must not carry over: the rows that follow go as the file's UTF-8, converted by the server, and
// every row holds the latin1 form of its text as if the rows had been loaded first and the table
// altered afterwards.
class AlteringConnection : private std::unique_ptr<MySqlConnection>, public RecordingConnection {
public:
    AlteringConnection(std::unique_ptr<MySqlConnection> real, std::function<void()> afterCommit)
        : std::unique_ptr<MySqlConnection>(std::move(real)), RecordingConnection(**this),
          afterCommit_(std::move(afterCommit)) {}
    void Execute(std::string_view sql) override {
        RecordingConnection::Execute(sql);
        if (sql == "COMMIT" && afterCommit_) std::exchange(afterCommit_, nullptr)();
    }

private:
    std::function<void()> afterCommit_;
};

TEST_F(ScriptRunner, ATableAlteredBetweenTransactionsGetsItsRowsAsItIsNow) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "runner_alter_src");
    MySqlConnection& s = source.connection();
    s.Execute("CREATE TABLE w (id INT PRIMARY KEY, t VARCHAR(1000)) ENGINE=InnoDB CHARSET=utf8mb4");
    // About 11 MB of rows: several of the runner's transactions.
    s.Execute("INSERT INTO w SELECT seq, CONCAT('\xC3\xA6\xC3\xB8\xC3\xA5 ', seq, REPEAT('\xC3\xA9', 900)) FROM seq_1_to_6000");
    TMyDump writer;
    writer.Options.CompleteInsert = true;
    writer.SetConnection(&s);
    writer.TableNames.Add("w");
    const std::string file = (dir.path() / "w.sql").string();
    writer.BackupToFile(file);

    ScratchDatabase target(server, "runner_alter_dst");
    MySqlConnection other(testing::ConnectionOptionsFor(server, target.name()));
    other.Connect();
    AlteringConnection* rows = nullptr;
    std::size_t sentBeforeAlter = 0;
    const auto options = testing::ConnectionOptionsFor(server, target.name());
    ParallelRestore restore(
        target.connection(),
        [&]() -> std::unique_ptr<DumpConnection> {
            auto real = std::make_unique<MySqlConnection>(options);
            real->Connect();
            auto wrapped = std::make_unique<AlteringConnection>(std::move(real), [&] {
                other.Execute("ALTER TABLE w CONVERT TO CHARACTER SET latin1");
                sentBeforeAlter = rows->sent.size();
            });
            rows = wrapped.get();
            return wrapped;
        },
        1);
    std::vector<std::string> failures;
    restore.OnError = [&](const std::exception& e, const std::string& sql, TErrorAction& action) {
        failures.push_back(sql.substr(0, 100) + " => " + e.what());
        action = eaContinue;
    };
    FileScriptSource script(file);
    EXPECT_TRUE(restore.RestoreFromSource(script));
    EXPECT_EQ(failures, std::vector<std::string>{});
    ASSERT_NE(rows, nullptr);
    ASSERT_GT(sentBeforeAlter, 0u);
    const std::vector<RecordingConnection::Sent> before(rows->sent.begin(), rows->sent.begin() + sentBeforeAlter);
    const std::vector<RecordingConnection::Sent> after(rows->sent.begin() + sentBeforeAlter, rows->sent.end());
    EXPECT_EQ(CountSent(before, kBinaryWireStatement), 1u);  // the table was utf8mb4 then
    EXPECT_EQ(CountSent(after, kBinaryWireStatement), 0u);
    EXPECT_GE(std::count_if(after.begin(), after.end(), [](const auto& x) { return x.sql.starts_with("INSERT"); }), 2);
    EXPECT_EQ(QueryOne(target.connection(), "SELECT CHARACTER_SET_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                            "DATABASE() AND TABLE_NAME = 'w' AND COLUMN_NAME = 't'"),
              "latin1");
    EXPECT_EQ(QueryOne(target.connection(), "SELECT COUNT(*) FROM w"), "6000");
    EXPECT_EQ(QueryOne(target.connection(), "SELECT MD5(GROUP_CONCAT(MD5(HEX(CAST(t AS BINARY))) ORDER BY id)) FROM w"),
              QueryOne(s, "SELECT MD5(GROUP_CONCAT(MD5(HEX(CONVERT(t USING latin1))) ORDER BY id)) FROM w"));
}

}  // namespace
}  // namespace dumpvakt
