// The dump writer against the sandbox server: what the file holds for empty tables, views, names
// that need quoting and large tables; that a failed backup leaves the previous file alone; the
// encodings; query dumps; and the optional sections run back by the mariadb client.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dump/writer/my_dump.h"
#include "dump_test_support.h"

namespace dumpvakt {
namespace {

using namespace testing;

// Returns the index of the first element equal to the whole of line, searching from index from, or
// npos if there is none. Since a dump's SQL is checked line by line, a partial match never counts.
// from must not exceed lines.size().
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line, std::size_t from = 0) {
    auto it = std::find(lines.begin() + static_cast<long>(from), lines.end(), line);
    return it == lines.end() ? std::string::npos : static_cast<std::size_t>(it - lines.begin());
}

TEST(DumpWriter, EmptyTablesViewsAndNamesThatNeedQuoting) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "writer_names");
    MySqlConnection& c = db.connection();
    // The table name and two column names are reserved words or hold a space, so they must be
    // backticked. val is a plain name and must stay bare in the column list checked below.
    c.Execute("CREATE TABLE `order` (`key` INT, val VARCHAR(5), `first name` CHAR(3))");
    c.Execute("INSERT INTO `order` VALUES (1, 'x', 'y')");
    c.Execute("CREATE TABLE tom (id INT)");
    c.Execute("CREATE TABLE `a.b` (id INT)");
    c.Execute("INSERT INTO `a.b` VALUES (7)");
    // The view's name holds a space. It must be dumped as a view after every table, not as a table
    // with rows.
    c.Execute("CREATE VIEW `my view` AS SELECT `key` FROM `order`");

    TMyDump dump;
    dump.Options.CompleteInsert = true;
    dump.SetConnection(&c);
    dump.Backup();  // every table and view of the database
    // SQL holds the script as lines without line ends, which is why IndexOf compares whole lines.
    const auto& sql = dump.SQL;

    EXPECT_NE(IndexOf(sql, "LOCK TABLES `order` WRITE;"), std::string::npos);
    // With CompleteInsert the column list is written out, and only the names that need quoting get
    // backticks.
    EXPECT_NE(IndexOf(sql, "INSERT INTO `order`(`key`, val, `first name`) VALUES"), std::string::npos);
    // Each row is a line of its own that starts with a space. The last row of a statement ends in
    // a semicolon.
    EXPECT_NE(IndexOf(sql, " (1,'x','y');"), std::string::npos);
    // A table the server names a.b is one table, not b of database a.
    EXPECT_NE(IndexOf(sql, "DROP TABLE IF EXISTS `a.b`;"), std::string::npos);
    EXPECT_NE(IndexOf(sql, "INSERT INTO `a.b`(id) VALUES"), std::string::npos);
    // The empty table: its data comment block and nothing more.
    const std::size_t emptyData = IndexOf(sql, "-- Dumping data for table tom");
    ASSERT_NE(emptyData, std::string::npos);
    // After the data heading come a bare comment line and an empty line. The next line is either
    // the next object's comment or the closing FOREIGN_KEY_CHECKS restore, never a LOCK or INSERT.
    EXPECT_EQ(sql[emptyData + 1], "-- ");
    EXPECT_EQ(sql[emptyData + 2], "");
    EXPECT_TRUE(sql[emptyData + 3] == "-- " || sql[emptyData + 3].rfind("/*!40014", 0) == 0) << sql[emptyData + 3];
    // The view comes after every table, with DROP VIEW and no rows.
    const std::size_t view = IndexOf(sql, "DROP VIEW IF EXISTS `my view`;");
    ASSERT_NE(view, std::string::npos);
    // A missing DROP TABLE gives npos, which is not less than view, so a table left out fails here
    // as well as one placed after the view.
    for (const char* table : {"DROP TABLE IF EXISTS `order`;", "DROP TABLE IF EXISTS tom;"})
        EXPECT_LT(IndexOf(sql, table), view) << table;
    // A view never gets a data heading.
    EXPECT_EQ(IndexOf(sql, "-- Dumping data for table `my view`"), std::string::npos);

    // Rows alone: an empty table gets its TRUNCATE and one empty line, with or without a listener.
    for (bool listener : {false, true}) {
        TMyDump rowsOnly;
        rowsOnly.SetConnection(&c);
        // Limited to the data section with no header, the script holds only the session SET lines
        // around the table's rows.
        rowsOnly.Objects = {doData};
        rowsOnly.Options.GenerateHeader = false;
        rowsOnly.TableNames.SetText("tom");
        // The listener does nothing. Only its presence differs between the two runs.
        if (listener) rowsOnly.OnBackupProgress = [](TDADump&, const std::string&, int, int, int) {};
        rowsOnly.Backup();
        const auto truncate = IndexOf(rowsOnly.SQL, "TRUNCATE TABLE tom;");
        ASSERT_NE(truncate, std::string::npos);
        // at() throws rather than reading past the end if the script stops short. No LOCK TABLES
        // or INSERT may stand between the TRUNCATE and the closing restore.
        EXPECT_EQ(rowsOnly.SQL.at(truncate + 1), "");
        EXPECT_EQ(rowsOnly.SQL.at(truncate + 2), "/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;");
    }

    // Listed by its name, a view whose name needs backticks is still found to be a view.
    dump.TableNames.SetText("my view");
    // The same writer is reused with only the view listed. Its bare name must still be resolved to
    // a view and not dumped as a table.
    dump.Backup();
    EXPECT_NE(IndexOf(dump.SQL, "DROP VIEW IF EXISTS `my view`;"), std::string::npos);
    EXPECT_EQ(IndexOf(dump.SQL, "DROP TABLE IF EXISTS `my view`;"), std::string::npos);
}

TEST(DumpWriter, LargeTablesAreCutIntoStatementsOfAboutSixteenKilobytes) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "writer_batches");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE t (id INT PRIMARY KEY, txt VARCHAR(200))");
    // seq_1_to_1000 is a table of the server's sequence engine holding 1 to 1000, so each row gets
    // an id and 90 x characters.
    c.Execute("INSERT INTO t SELECT seq, REPEAT('x', 90) FROM seq_1_to_1000");

    TMyDump dump;
    dump.Options.CompleteInsert = true;
    dump.SetConnection(&c);
    dump.TableNames.SetText("t");
    std::vector<int> percents;
    // Only one table is listed, so every report is object 0 of 1. The percents are kept for the
    // checks at the end.
    dump.OnBackupProgress = [&](TDADump&, const std::string& name, int num, int count, int percent) {
        EXPECT_EQ(name, "t");
        EXPECT_EQ(num, 0);
        EXPECT_EQ(count, 1);
        percents.push_back(percent);
    };
    dump.Backup();
    const std::string prefix = "INSERT INTO t(id, txt) VALUES";
    int statements = 0, rows = 0;
    std::size_t statementBytes = 0;
    std::vector<std::size_t> sizes;
    bool inStatement = false;
    // Each statement's size is its lines plus two bytes each for the CR LF a file gives them. The
    // header costs 29 + 2 = 31 bytes. A row with a one-digit id, " (1,'xx…x'),", is 98 + 2 = 100
    // bytes, and one with a three-digit id is 102 bytes, so 1000 rows come to about 101 KB.
    for (const std::string& line : dump.SQL) {
        if (line == prefix) {
            EXPECT_FALSE(inStatement) << "a statement began before the last one ended";
            inStatement = true;
            ++statements;
            statementBytes = line.size() + 2;
            continue;
        }
        // Comment, LOCK and UNLOCK lines outside an INSERT are not counted.
        if (!inStatement) continue;
        ASSERT_EQ(line.rfind(" (", 0), 0u) << line;
        ++rows;
        statementBytes += line.size() + 2;
        if (line.back() == ';') {
            inStatement = false;
            // A statement may pass 16384 bytes by no more than its last row line.
            EXPECT_LE(statementBytes, 16384u + line.size());
            sizes.push_back(statementBytes);
        } else {
            EXPECT_EQ(line.back(), ',');
        }
    }
    EXPECT_FALSE(inStatement);
    // The row lines across all statements must account for every row inserted.
    EXPECT_EQ(rows, 1000);
    // About 100 KB of rows: several statements, each but the last filled up to near the limit.
    EXPECT_GE(statements, 6);
    // 16384 / 102 is about 160 rows per statement, so 1000 rows need at least 6 statements. Every
    // statement but the last must come within about four rows of the limit.
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_GT(sizes[i], 16000u) << "statement " << i;
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    // 100 is reported only once, at the end. Every earlier report stays at or below 99, and at
    // least one reaches it.
    EXPECT_EQ(*std::max_element(percents.begin(), percents.end() - 1), 99);
    // From the third report up to the one before the last, the percents never go down. The first
    // two are left out of this order check.
    EXPECT_TRUE(std::is_sorted(percents.begin() + 2, percents.end() - 1));
}

TEST(DumpWriter, AFailedBackupLeavesThePreviousFileAsItWas) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "writer_atomic");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE kunde (id INT)");
    TempDir dir;
    const std::string file = dir.folder() + "kunde.sql";
    TMyDump dump;
    dump.SetConnection(&c);
    dump.TableNames.SetText("kunde");
    // The first backup of the existing, empty table is the file that every failure below must
    // leave untouched.
    dump.BackupToFile(file);
    const std::string good = TempDir::ReadFile(file);

    // With the table gone, the next backup fails at the server while running.
    c.Execute("DROP TABLE kunde");
    try {
        dump.BackupToFile(file);
        FAIL() << "a missing table must raise the server's error";
    } catch (const DatabaseError& e) {
        // 1146 is the server's error number that the test expects to be carried on the exception.
        EXPECT_EQ(e.errorNumber(), 1146u) << e.what();
    }
    EXPECT_EQ(TempDir::ReadFile(file), good);
    std::vector<std::string> names;
    // The folder must hold only kunde.sql, so the failed run left no temporary or partial file
    // beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, (std::vector<std::string>{"kunde.sql"}));

    // A folder that does not exist: the system's error, and nothing written.
    EXPECT_THROW(dump.BackupToFile(dir.folder() + "missing/kunde.sql"), std::system_error);
    // With no connection set, BackupToFile raises DumpError, and the file still reads as good
    // afterwards.
    dump.SetConnection(nullptr);
    try {
        dump.BackupToFile(file);
        FAIL();
    } catch (const DumpError& e) {
        EXPECT_STREQ(e.what(), "Connection is not defined");
    }
    EXPECT_EQ(TempDir::ReadFile(file), good);
}

TEST(DumpWriter, FileEncodingFollowsTheConnectionsModeAndCharacterSet) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "writer_encoding");
    db.connection().Execute("CREATE TABLE t (s VARCHAR(10))");
    db.connection().Execute("INSERT INTO t VALUES ('ø')");
    // One row per combination of connection character set and unicode mode, with the bytes
    // expected at the file's start and the SET NAMES line.
    struct Case {
        const char* characterSet;
        bool unicodeMode;
        std::string start;      // the file's first bytes
        std::string namesLine;  // the SET NAMES line as the file holds it
    };
    // Widens each ASCII character to two bytes, low byte first, which gives the UTF-16
    // little-endian form of plain ASCII text.
    auto utf16 = [](const std::string& ascii) {
        std::string out;
        for (char ch : ascii) out += {ch, '\0'};
        return out;
    };
    // With utf8mb4 the file starts with the header text itself, and with utf8 three bytes come
    // before it. In unicode mode two bytes come first and the whole file is UTF-16, naming utf8 in
    // SET NAMES although the connection asks for utf8mb4.
    const Case cases[] = {
        {"utf8mb4", false, "-- Dumpvakt", "/*!40101 SET NAMES utf8mb4 */;\r\n"},
        {"utf8", false, "\xEF\xBB\xBF-- Dumpvakt", "/*!40101 SET NAMES utf8 */;\r\n"},
        {"utf8mb4", true, "\xFF\xFE" + utf16("-- Dumpvakt"), utf16("/*!40101 SET NAMES utf8 */;\r\n")},
    };
    for (const Case& c : cases) {
        // Each case opens its own connection with the character set under test, so the scratch
        // database's own connection is not changed.
        auto options = ConnectionOptionsFor(server, db.name());
        options.characterSet = c.characterSet;
        MySqlConnection connection(options);
        connection.SetUnicodeMode(c.unicodeMode);
        TMyDump dump;
        dump.SetConnection(&connection);
        std::ostringstream out;
        // The script goes to a string stream, so the encoding is seen without a file in between.
        dump.BackupToStream(out);
        const std::string file = out.str();
        EXPECT_EQ(file.rfind(c.start, 0), 0u) << c.characterSet << c.unicodeMode;
        EXPECT_NE(file.find(c.namesLine), std::string::npos) << c.characterSet << c.unicodeMode;
        // In unicode mode the stored value is three 16-bit units: a quote, the character and a
        // quote. Otherwise it is a quote, the value's two bytes and a quote.
        const std::string value = c.unicodeMode ? std::string("'\0\xF8\0'\0", 6) : "'\xC3\xB8'";
        EXPECT_NE(file.find(value), std::string::npos) << c.characterSet << c.unicodeMode;
    }
}

TEST(DumpWriter, QueryDumpsNameTheirTableAndColumns) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "writer_query");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE kunde (id INT, namn VARCHAR(40))");
    c.Execute("INSERT INTO kunde VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    TMyDump dump;
    dump.SetConnection(&c);
    dump.Objects = {doData};
    dump.Options.GenerateHeader = false;
    // TableNames says x, yet the script names kunde, the table taken from the query. The check
    // below shows TableNames itself is left as x.
    dump.TableNames.SetText("x");
    // The padding around the query is ignored. Only ids 2 and 3 pass the WHERE, and the column
    // list follows the SELECT's order.
    dump.BackupQuery("  SELECT namn, id FROM kunde WHERE id > 1  ");
    EXPECT_EQ(dump.TableNames.Names(), (std::vector<std::string>{"x"}));
    // A query dump with the header off gets the session SET lines, a TRUNCATE, a locked INSERT
    // with the two rows and an empty line. The restore lines then come in the reverse order of the
    // saves.
    const std::vector<std::string> expected = {
        "/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;",
        "/*!40103 SET TIME_ZONE='+00:00' */;",
        "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;",
        "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;",
        "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;",
        "/*!40101 SET NAMES utf8mb4 */;",
        "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;",
        "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;",
        "TRUNCATE TABLE kunde;",
        "LOCK TABLES kunde WRITE;",
        "INSERT INTO kunde(namn, id) VALUES",
        " ('b',2),",
        " ('c',3);",
        "UNLOCK TABLES;",
        "",
        "/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;",
        "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;",
        "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;",
        "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;",
        "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;",
        "/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;",
    };
    EXPECT_EQ(dump.SQL, expected);

    try {
        // A query of only spaces and line breaks counts as no statement.
        dump.BackupQuery(" \r\n");
        FAIL();
    } catch (const DumpError& e) {
        EXPECT_STREQ(e.what(), "No SQL statement provided");
    }
    // With two names listed, a query dump is refused, also when the query is passed to
    // BackupToStream.
    dump.TableNames.SetText("a,b");
    std::ostringstream out;
    try {
        dump.BackupToStream(out, "SELECT 1");
        FAIL();
    } catch (const DumpError& e) {
        EXPECT_STREQ(e.what(), "To execute BackupQuery TableNames must have not more than one table");
    }
}

TEST(DumpWriter, RoutinesTriggersAndTheDatabaseComeBackThroughTheClient) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "writer_sections");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE log_t (n INT)");
    c.Execute("CREATE TABLE item_t (n INT)");
    // itemXt would match the pattern item_t if its underscore were taken as a LIKE wildcard, so
    // finding other_ai in the file would mean the name was not escaped.
    c.Execute("CREATE TABLE itemXt (n INT)");
    // The procedure both writes to log_t and returns a result set. It can be called after the
    // restore only if the routines section brought it back.
    c.Execute("CREATE PROCEDURE add_one(IN x INT) BEGIN INSERT INTO log_t VALUES (x); SELECT x; END");
    c.Execute("CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC BEGIN DECLARE y INT; SET y = x * 2; RETURN y; END");
    c.Execute("CREATE TRIGGER item_ai AFTER INSERT ON item_t FOR EACH ROW BEGIN INSERT INTO log_t VALUES (NEW.n); END");
    c.Execute("CREATE TRIGGER other_ai AFTER INSERT ON itemXt FOR EACH ROW INSERT INTO log_t VALUES (0)");

    TMyDump dump;
    dump.SetConnection(&c);
    // Besides tables, data and views, the script must create the database and hold its routines
    // and triggers.
    dump.Objects = {doDatabase, doStoredProcs, doTables, doData, doViews, doTriggers};
    // Finding item_t's trigger below shows the text after the comma and space was taken as a
    // second name.
    dump.TableNames.SetText("log_t, item_t");
    TempDir dir;
    const std::string file = dir.folder() + "all.sql";
    dump.BackupToFile(file);
    const std::string text = TempDir::ReadFile(file);
    // Triggers of the listed tables only: item_t's LIKE pattern does not match itemXt.
    EXPECT_NE(text.find(" TRIGGER item_ai AFTER INSERT ON item_t FOR EACH ROW BEGIN"), std::string::npos);
    EXPECT_EQ(text.find("other_ai"), std::string::npos);

    // The database is dropped through the admin session, so the restore has to create it again
    // from the script's database section.
    db.admin().Execute("DROP DATABASE `" + db.name() + "`");
    // The client starts in the mysql database because the dumped one no longer exists, so the
    // script must create and select its own.
    const ClientRun run = RunMariadbClient(server, "mysql", file);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The session's database was dropped under it, so it reconnects before using the restored
    // objects.
    c.Connect();
    c.Execute("CALL add_one(5)");
    c.Execute("INSERT INTO item_t VALUES (9)");
    auto check = c.OpenQuery("SELECT GROUP_CONCAT(n ORDER BY n), twice(21) FROM log_t", false);
    ASSERT_TRUE(check->Next());
    // 5 comes from the restored procedure and 9 from the restored trigger on item_t.
    EXPECT_EQ(check->Value(0), "5,9");
    EXPECT_EQ(check->Value(1), "42");

    // The user section: every grant of every account.
    TMyDump users;
    users.SetConnection(&c);
    users.Objects = {doUsers};
    users.Backup();
    bool found = false;
    // A match must start with the full-rights grant to the test user at any host and end in a
    // semicolon.
    for (const std::string& line : users.SQL)
        found = found || (line.rfind("GRANT ALL PRIVILEGES ON *.* TO `" + server.user + "`@`%`", 0) == 0 && line.back() == ';');
    EXPECT_TRUE(found);
}

TEST(DumpWriter, RoutineBodiesComeBackByteForByte) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "writer_routine");
    MySqlConnection& c = db.connection();
    // Line feeds between tokens and inside a string. The second body also holds a comment and a
    // CR LF inside a string, which the mariadb client drops by its own design (it strips comments
    // and the CR before a line feed), so only the project's runner is held to that one.
    const std::string lf = "BEGIN\n  RETURN CONCAT(x, 'L1\nL2');\nEND";
    const std::string crlf = "BEGIN\n  -- a comment\n  RETURN CONCAT(x, \"q\r\nq\");\nEND";
    c.Execute("CREATE FUNCTION twolines(x VARCHAR(10)) RETURNS VARCHAR(40) DETERMINISTIC\n" + lf);
    c.Execute("CREATE FUNCTION crlf(x VARCHAR(10)) RETURNS VARCHAR(40) DETERMINISTIC\n" + crlf);
    TMyDump dump;
    dump.SetConnection(&c);
    dump.Objects = {doStoredProcs};
    TempDir dir;
    const std::string file = dir.folder() + "routines.sql";
    dump.BackupToFile(file);
    const std::string text = TempDir::ReadFile(file);
    EXPECT_NE(text.find("'L1\nL2'"), std::string::npos) << "a line feed inside a string stays a line feed";
    EXPECT_NE(text.find("BEGIN\n  -- a comment\n"), std::string::npos) << "a body's line breaks stay as they were";
    // The body keeps its own LF line ends, while the writer's own lines and the $$ after END end
    // in CR LF.
    EXPECT_NE(text.find("\nEND\r\n$$\r\n"), std::string::npos) << "the lines the writer makes end in CR LF";

    // The third column of SHOW CREATE FUNCTION holds the whole statement. Cutting it at BEGIN
    // compares only the body, whatever the header's quoting. A missing function gives "(none)".
    auto body = [](MySqlConnection& connection, const std::string& name) {
        auto rows = connection.OpenQuery("SHOW CREATE FUNCTION " + name, false);
        if (!rows->Next()) return std::string("(none)");
        std::string definition(rows->Value(2));
        return definition.substr(definition.find("BEGIN"));
    };
    auto value = [](MySqlConnection& connection, const std::string& sql) {
        auto rows = connection.OpenQuery(sql, false);
        return rows->Next() ? std::string(rows->Value(0)) : std::string("(none)");
    };
    // One fresh database is restored by the project's own runner and another by the mariadb client
    // from the same file.
    ScratchDatabase byRunner(server, "writer_routine_runner");
    TMyDump restore;
    restore.SetConnection(&byRunner.connection());
    restore.RestoreFromFile(file);
    ScratchDatabase byClient(server, "writer_routine_client");
    const ClientRun run = RunMariadbClient(server, byClient.name(), file);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (MySqlConnection* restored : {&byRunner.connection(), &byClient.connection()}) {
        EXPECT_EQ(value(*restored, "SELECT twolines('x')"), "xL1\nL2");
        EXPECT_EQ(body(*restored, "twolines"), lf);
    }
    // Only the runner's copy is held to the CR LF inside the string and to the comment in the
    // body.
    EXPECT_EQ(value(byRunner.connection(), "SELECT crlf('x')"), "xq\r\nq");
    EXPECT_EQ(body(byRunner.connection(), "crlf"), crlf);
}

TEST(DumpWriter, FilesKeepTheirModeAndNewOnesAreForTheOwnerOnly) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "writer_mode");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE t (v LONGTEXT)");
    c.Execute("INSERT INTO t VALUES (REPEAT('x', 2000000))");
    c.Execute("CREATE TABLE small (v INT)");
    TMyDump dump;
    dump.SetConnection(&c);
    TempDir dir;
    // Returns the permission bits. A failed stat gives 01000, which none of the modes expected
    // here equals, so a missing file fails the check.
    auto modeOf = [](const std::string& file) {
        struct stat s {};
        return stat(file.c_str(), &s) == 0 ? s.st_mode & 07777 : 01000;
    };
    // Under umask 022 a plain create would let group and others read. Getting 0600 shows the
    // writer restricts new files itself.
    const mode_t oldMask = umask(022);
    dump.TableNames.SetText("small");
    const std::string fresh = dir.folder() + "small.sql";
    dump.BackupToFile(fresh);
    EXPECT_EQ(modeOf(fresh), 0600u);
    chmod(fresh.c_str(), 0640);
    dump.BackupToFile(fresh);
    // Rewriting an existing file keeps the mode it already had rather than resetting it to 0600.
    EXPECT_EQ(modeOf(fresh), 0640u);
    // The umask is restored before the skip below can end the test.
    umask(oldMask);

    // A full disk: the table fails, the older file and its mode stay, no temporary file is left.
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string small = dir.folder() + "full";
    std::filesystem::create_directory(small);
    // A tmpfs of one megabyte cannot hold the two-million-character row of table t.
    ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    // The guard unmounts the tmpfs when the test leaves this scope, also when an ASSERT returns
    // early.
    struct Unmount {
        std::string path;
        ~Unmount() { umount(path.c_str()); }
    } unmount{small};
    const std::string target = small + "/t.sql";
    dump.TableNames.SetText("small");
    dump.BackupToFile(target);
    // A mode that differs from both 0600 and 0640, so keeping it after the failure is visible.
    chmod(target.c_str(), 0604);
    const std::string before = TempDir::ReadFile(target);
    dump.TableNames.SetText("t");
    // Backing up t overruns the tmpfs, and the write error comes out as std::system_error.
    EXPECT_THROW(dump.BackupToFile(target), std::system_error);
    EXPECT_EQ(TempDir::ReadFile(target), before);
    EXPECT_EQ(modeOf(target), 0604u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(small)) names.push_back(entry.path().filename());
    // Only the older t.sql remains in the folder, with its bytes and its mode.
    EXPECT_EQ(names, std::vector<std::string>{"t.sql"});
}

}  // namespace
}  // namespace dumpvakt
