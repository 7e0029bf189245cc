// Hostile names end to end: dumpvakt-cli backup writes a database whose database, table, column,
// trigger and view names hold line breaks, quote characters at both ends, "/" beside "@002f" and a
// trailing backslash; the files come back through dumpvakt-cli restore and through the mariadb
// client into other databases, whole and byte for byte, and a second database survives. Also the
// run's file names: case collisions and names too long fail as tables and write over nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "../../dump/dump_test_support.h"
#include "dump/core/file_name_component.h"
#include "cli_process.h"

namespace dumpvakt {
namespace {

using namespace testing;

std::string Q(const std::string& name) { return QuoteIdentifier(name); }

// Shell text for one argument (single quotes, an inner one closed and reopened).
std::string Shell(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A database of a given (hostile) name, dropped again at the end.
struct NamedDatabase {
    MySqlConnection& admin;
    std::string name;
    NamedDatabase(MySqlConnection& a, std::string n) : admin(a), name(std::move(n)) {
        admin.Execute("DROP DATABASE IF EXISTS " + Q(name));
        admin.Execute("CREATE DATABASE " + Q(name) + " CHARACTER SET utf8mb4");
    }
    ~NamedDatabase() {
        try {
            admin.Execute("DROP DATABASE IF EXISTS " + Q(name));
        } catch (...) {
        }
    }
};

std::string ConnectionArgs(const TestServer& server, const std::string& database) {
    return "--host " + server.host + " --port " + std::to_string(server.port) + " --user " + server.user +
           " --database " + Shell(database);
}

TEST(CliHostileNames, ComeBackWholeThroughBothRunnersAndHarmNothingElse) {
    DV_REQUIRE_TEST_SERVER(server);
    MySqlConnection admin(ConnectionOptionsFor(server));
    admin.Connect();
    const std::string unique = ScratchDatabase::UniqueName("h");
    NamedDatabase victim(admin, unique + "_victim");
    admin.Execute("CREATE TABLE " + Q(victim.name) + ".keep (id INT)");
    admin.Execute("INSERT INTO " + Q(victim.name) + ".keep VALUES (42)");
    const std::string breakout = "DROP DATABASE " + Q(victim.name) + ";#";
    NamedDatabase source(admin, unique + "\n" + breakout);

    MySqlConnection c(ConnectionOptionsFor(server, source.name));
    c.Connect();
    const std::vector<std::string> tables = {"t\n" + breakout, "cr\r\n" + breakout, "'q'", "a/b", "a@002fb",
                                             "back\\", "ord", "esc\x1b[2J\x1b]0;owned\x07"};
    c.Execute("CREATE TABLE " + Q(tables[0]) + " (id INT PRIMARY KEY, `x\ny` VARCHAR(10))");
    c.Execute("INSERT INTO " + Q(tables[0]) + " VALUES (1, 'a\nb'), (2, 'c\r\nd')");
    c.Execute("CREATE TABLE " + Q(tables[1]) + " (id INT)");
    c.Execute("INSERT INTO " + Q(tables[1]) + " VALUES (7)");
    // Columns whose names start and end with a quote character, beside the plain ones.
    c.Execute("CREATE TABLE `'q'` (`'a'` INT, `\"b\"` INT, ```c``` INT, a INT, b INT, c INT)");
    c.Execute("INSERT INTO `'q'` VALUES (1, 2, 3, 4, 5, 6)");
    c.Execute("CREATE TABLE `a/b` (v VARCHAR(10))");
    c.Execute("INSERT INTO `a/b` VALUES ('slash')");
    c.Execute("CREATE TABLE `a@002fb` (v VARCHAR(10))");
    c.Execute("INSERT INTO `a@002fb` VALUES ('at')");
    c.Execute("CREATE TABLE `back\\` (v VARCHAR(10))");
    c.Execute("INSERT INTO `back\\` VALUES ('\\\\')");
    // Triggers: a line feed inside a string literal, their own SQL mode ("||" concatenates only
    // under PIPES_AS_CONCAT) and an order that differs from the order they were created in.
    c.Execute("CREATE TABLE " + Q(tables[7]) + " (id INT)");
    c.Execute("CREATE TABLE ord (id INT PRIMARY KEY, s VARCHAR(40))");
    c.Execute("INSERT INTO ord VALUES (1, 'before')");
    c.Execute("SET SESSION sql_mode = 'PIPES_AS_CONCAT'");
    c.Execute("CREATE TRIGGER `second\nt` BEFORE INSERT ON ord FOR EACH ROW SET NEW.s = NEW.s || '2'");
    c.Execute("SET SESSION sql_mode = DEFAULT");
    c.Execute("CREATE TRIGGER first_t BEFORE INSERT ON ord FOR EACH ROW PRECEDES `second\nt`\n"
              "BEGIN\n  SET NEW.s = CONCAT(NEW.s, 'L1\nL2');\nEND");
    c.Execute("CREATE VIEW `v\nw` AS SELECT 'L1\nL2' AS s, `'a'` FROM `'q'`");

    TempDir dir;
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    const CliRun backup = RunCli("backup " + ConnectionArgs(server, source.name) + " --dir " + dir.folder());
    ASSERT_EQ(backup.exitCode, 0) << backup.output;
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.insert(entry.path().filename());
    EXPECT_EQ(files.size(), tables.size() + 3) << "each table, the view, the routines and the manifest";
    EXPECT_TRUE(files.count("a@002fb.sql") && files.count("a@0040002fb.sql"));
    const std::string ordFile = TempDir::ReadFile(dir.path() / "ord.sql");
    EXPECT_LT(ordFile.find("INSERT INTO ord"), ordFile.find("TRIGGER first_t")) << "triggers after the rows";

    // The view file last: the view reads a table.
    std::vector<std::string> order;
    for (const std::string& t : tables) order.push_back(dir.folder() + FileNameComponent(t) + ".sql");
    order.push_back(dir.folder() + FileNameComponent("v\nw") + ".sql");

    ScratchDatabase byRunner(server, "h_runner");
    std::string arguments;
    for (const std::string& f : order) arguments += " " + Shell(f);
    const CliRun restore = RunCli("restore " + ConnectionArgs(server, byRunner.name()) + arguments);
    ASSERT_EQ(restore.exitCode, 0) << restore.output;
    // What the CLI printed about those names never steers a terminal: no carriage return, escape
    // or bell byte reaches it.
    for (const std::string* output : {&backup.output, &restore.output})
        EXPECT_EQ(output->find_first_of("\r\x1b\x07"), std::string::npos) << *output;
    ScratchDatabase byClient(server, "h_client");
    TempDir plain;  // the client's script names go through a shell: plain copies
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto copy = plain.path() / (std::to_string(i) + ".sql");
        std::filesystem::copy_file(order[i], copy);
        const ClientRun run = RunMariadbClient(server, byClient.name(), copy.string());
        ASSERT_EQ(run.exitCode, 0) << order[i] << "\n" << run.output;
    }

    EXPECT_EQ(Column(admin, "SELECT id FROM " + Q(victim.name) + ".keep"), std::vector<std::string>{"42"});
    const std::string triggerFacts =
        "SELECT TRIGGER_NAME, ACTION_ORDER, SQL_MODE, DEFINER, ACTION_STATEMENT FROM information_schema.TRIGGERS "
        "WHERE TRIGGER_SCHEMA = DATABASE() ORDER BY ACTION_ORDER";
    const auto wantTriggers = Column(c, triggerFacts);
    ASSERT_EQ(wantTriggers.size(), 2u);
    c.Execute("INSERT INTO ord VALUES (2, 'x')");
    const auto wantRows = Column(c, "SELECT s FROM ord ORDER BY id");
    EXPECT_EQ(wantRows.back(), "xL1\nL22");
    for (ScratchDatabase* restored : {&byRunner, &byClient}) {
        SCOPED_TRACE(restored->name());
        MySqlConnection& r = restored->connection();
        for (const std::string& t : tables) {
            SCOPED_TRACE(t);
            if (t == "ord") continue;
            // The mariadb client drops a CR before a line feed wherever it stands, inside a quoted
            // name too (mariadb-dump's files meet the same); only the project's runner is held to it.
            if (restored == &byClient && t.find("\r\n") != std::string::npos) continue;
            EXPECT_EQ(FingerprintTable(r, t), FingerprintTable(c, t));
        }
        // Only the line ends between a body's tokens may have become CR LF (the file's line end);
        // string literals and names are compared byte for byte.
        auto triggers = Column(r, triggerFacts);
        for (std::string& t : triggers) ReplaceAll(t, "\r\n", "\n");
        EXPECT_EQ(triggers, wantTriggers);
        r.Execute("INSERT INTO ord VALUES (2, 'x')");
        EXPECT_EQ(Column(r, "SELECT s FROM ord ORDER BY id"), wantRows);
        EXPECT_EQ(Column(r, "SELECT s, `'a'` FROM `v\nw`"), std::vector<std::string>{"L1\nL2|1"});
        const std::string view = "SELECT VIEW_DEFINITION FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE()";
        auto got = Column(r, view), want = Column(c, view);
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(want.size(), 1u);
        ReplaceAll(got[0], Q(restored->name()) + ".", "");
        ReplaceAll(want[0], Q(source.name) + ".", "");
        EXPECT_EQ(got, want);
    }
}

TEST(CliHostileNames, FileNamesThatWouldMeetFailAsTables) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "h_files");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE Kunde (v INT)");
    c.Execute("INSERT INTO Kunde VALUES (1)");
    c.Execute("CREATE TABLE kunde (v INT)");
    c.Execute("INSERT INTO kunde VALUES (2)");
    // 49 "@": 249 bytes as a file name (the server's own files fit), 263 with the temporary name.
    c.Execute("CREATE TABLE " + Q(std::string(49, '@')) + " (v INT)");
    c.Execute("CREATE TABLE plain (v INT)");
    TempDir dir;
    ScopedEnv password("DUMPVAKT_PASSWORD", server.password);
    const CliRun run = RunCli("backup " + ConnectionArgs(server, db.name()) + " --table Kunde --table kunde --table " +
                              std::string(49, '@') + " --table plain --dir " + dir.folder());
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("backup kunde FAILED: the file name kunde.sql differs only in letter case from that of Kunde"),
              std::string::npos) << run.output;
    EXPECT_NE(run.output.find("too long"), std::string::npos) << run.output;
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.insert(entry.path().filename());
    EXPECT_EQ(files, (std::set<std::string>{"Kunde.sql", "plain.sql", "@routines.sql", "dumpvakt-manifest.tsv"}));
    EXPECT_NE(TempDir::ReadFile(dir.path() / "Kunde.sql").find("INSERT INTO Kunde(v) VALUES"), std::string::npos);
}

}  // namespace
}  // namespace dumpvakt
