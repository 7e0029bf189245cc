// Round trips through the script runner against the sandbox server: a fixture database written
// by our dump writer (one file per table, as the backup window does) and by the peer mariadb-dump
// (its DELIMITER ;; routine and trigger sections, versioned comments, views) is restored by our
// runner into a fresh database and compared with the original: CHECKSUM TABLE and every row, and
// SHOW CREATE of every table, view, routine and trigger.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dump/writer/my_dump.h"
#include "dump/sql/script_source.h"
#include "dump_test_support.h"

namespace dumpvakt {
namespace {

using namespace testing;

// Types and values that are hard to carry: quotes, backslashes, line breaks, NUL, every byte in a
// blob, four-byte UTF-8, a column named delimiter (left unquoted by the writer), zero dates, the
// extremes of the integer types, and enough rows for many 16 KB INSERT statements.
const char* const kFixture = R"sql(
SET NAMES utf8mb4;
SET SESSION max_recursive_iterations = 10000;
CREATE TABLE typer (
  id INT PRIMARY KEY, heil BIGINT, uheil BIGINT UNSIGNED, liten TINYINT(1), des DECIMAL(20,6),
  fl FLOAT, dbl DOUBLE, dato DATE, tid DATETIME(6), klokke TIME, aar YEAR, kort CHAR(5),
  tekst VARCHAR(200), lang MEDIUMTEXT, bin VARBINARY(300), klump BLOB, bitar BIT(10),
  val ENUM('a','b','c d'), mengd SET('x','y','z'), dok JSON, delimiter VARCHAR(10), `first name` VARCHAR(20)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
INSERT INTO typer
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
SELECT i, i * 7919 - 5000000, i * 104729, i % 2, i / 7, i / 4, i / 3.0,
  DATE_ADD('2001-01-01', INTERVAL i DAY), DATE_ADD('2020-02-29 23:59:59.123456', INTERVAL i SECOND),
  SEC_TO_TIME(i * 37 - 40000), 1901 + i % 255, LEFT(CONCAT('k', i), 5),
  CONCAT('Kunde ', i, ' \'sitat\' "dobbel" \\ bak; DELIMITER $$ a&b :namn æøå 😀'),
  CONCAT(REPEAT('lang tekst ', i % 50), '\r\n', CHAR(0), 'slutt'),
  UNHEX(CONCAT(HEX(i), '00FF5C27220D0A1A')), UNHEX(REPEAT(HEX(i % 256), i % 40)),
  b'1010101010' ^ (i % 1024), ELT(1 + i % 3, 'a', 'b', 'c d'), ELT(1 + i % 4, '', 'x', 'x,z', 'x,y,z'),
  JSON_OBJECT('n', i, 's', CONCAT('v"', i)), IF(i % 3 = 0, ';;', '$$'), IF(i % 5 = 0, NULL, CONCAT('nm ', i))
FROM n;
INSERT INTO typer VALUES
  (0, -9223372036854775808, 18446744073709551615, -128, -99999999999999.999999, 0.5, 1.7976931348623157e308,
   '0000-00-00', '0000-00-00 00:00:00', '-838:59:59', 0, '', '', '', '', '', b'0', NULL, '', NULL, NULL, NULL),
  (-1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
   NULL, NULL, NULL, NULL);
CREATE TABLE `order` (`key` INT AUTO_INCREMENT PRIMARY KEY, `first name` VARCHAR(20), kunde INT) ENGINE=InnoDB;
INSERT INTO `order` (`first name`, kunde) VALUES ('Åse', 1), ('O\'Neil', 2), (NULL, 3);
CREATE TABLE tom (id INT) ENGINE=InnoDB;
CREATE TABLE logg (id INT AUTO_INCREMENT PRIMARY KEY, melding TEXT) ENGINE=InnoDB;
CREATE VIEW kunde_namn AS SELECT id, tekst FROM typer WHERE id < 10;
DELIMITER ;;
CREATE TRIGGER order_ai AFTER INSERT ON `order` FOR EACH ROW BEGIN
  INSERT INTO logg(melding) VALUES (CONCAT('ny; ', NEW.kunde));
END;;
CREATE PROCEDURE tel(IN n INT, OUT s INT)
BEGIN
  DECLARE i INT DEFAULT 0;
  SET s = 0;
  WHILE i < n DO
    BEGIN
      SET s = s + i;
    END;
    SET i = i + 1;
  END WHILE;
  IF s > 10 THEN SET s = s - 1; END IF;
END;;
CREATE FUNCTION dobbel(x INT) RETURNS INT DETERMINISTIC RETURN x * 2;;
DELIMITER ;
)sql";

const std::vector<std::string> kTables = {"typer", "order", "tom", "logg"};

void LoadFixture(const TestServer& server, ScratchDatabase& db, TempDir& dir) {
    const ClientRun run = RunMariadbClient(server, db.name(), dir.WriteFile("fixture.sql", kFixture).string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

// Runs mariadb-dump for `database` into `file`, the password in an option file.
void RunMariadbDump(const TestServer& server, const std::string& database, const std::string& file, TempDir& dir) {
    const auto options = dir.WriteFile("dump.cnf", "[client]\nhost=" + server.host + "\nport=" +
                                                       std::to_string(server.port) + "\nuser=" + server.user +
                                                       "\npassword=" + server.password + "\n");
    const std::string command = "mariadb-dump --defaults-extra-file='" + options.string() +
                                "' --routines --triggers '" + database + "' > '" + file + "' 2>'" + file + ".err'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << TempDir::ReadFile(file + ".err");
}

// SHOW CREATE of every object of the current database, by kind and name.
std::map<std::string, std::string> Definitions(MySqlConnection& c) {
    std::map<std::string, std::string> out;
    auto first = [&](const std::string& sql, std::size_t column) {
        auto cursor = c.OpenQuery(sql, false);
        return cursor->Next() ? std::string(cursor->Value(column)) : std::string("<none>");
    };
    std::vector<std::pair<std::string, std::string>> objects;
    {
        auto tables = c.OpenQuery("SHOW FULL TABLES", false);
        while (tables->Next())
            objects.emplace_back(tables->Value(1) == "VIEW" ? "VIEW" : "TABLE", std::string(tables->Value(0)));
        auto routines = c.OpenQuery(
            "SELECT ROUTINE_TYPE, ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE()", false);
        while (routines->Next()) objects.emplace_back(routines->Value(0), routines->Value(1));
        auto triggers = c.OpenQuery("SHOW TRIGGERS", false);
        while (triggers->Next()) objects.emplace_back("TRIGGER", triggers->Value(0));
    }
    for (const auto& [kind, name] : objects) {
        const std::size_t column = (kind == "TABLE" || kind == "VIEW") ? 1 : 2;
        out[kind + " " + name] = first("SHOW CREATE " + kind + " " + QuoteIdentifier(name), column);
    }
    return out;
}

// Restores `file` with the runner and returns the statements that failed, with their errors.
std::vector<std::string> RestoreWithRunner(MySqlConnection& connection, const std::string& file) {
    std::vector<std::string> failures;
    TMyDump dump;
    dump.SetConnection(&connection);
    dump.OnError = [&](TDADump&, const std::exception& e, const std::string& sql, TErrorAction& action) {
        failures.push_back(sql.substr(0, 200) + " => " + e.what());
        action = eaContinue;
    };
    dump.RestoreFromFile(file);
    return failures;
}

void ExpectSameDatabase(MySqlConnection& original, MySqlConnection& restored) {
    for (const std::string& table : kTables) {
        SCOPED_TRACE(table);
        const TableFingerprint want = FingerprintTable(original, table);
        const TableFingerprint got = FingerprintTable(restored, table);
        EXPECT_EQ(got.checksum, want.checksum);
        EXPECT_EQ(got.rows.size(), want.rows.size());
        EXPECT_TRUE(got.rows == want.rows);
    }
}

TEST(RestoreRoundTrip, OurWritersFilesComeBackIdentical) {
    DV_REQUIRE_TEST_SERVER(server);
    TempDir dir;
    ScratchDatabase source(server, "rt_src");
    ASSERT_NO_FATAL_FAILURE(LoadFixture(server, source, dir));
    ScratchDatabase target(server, "rt_dst");

    // One file per table with the program's settings, as the backup and restore windows do.
    TMyDump writer;
    writer.Options.CompleteInsert = true;
    writer.SetConnection(&source.connection());
    for (const std::string& table : kTables) {
        writer.TableNames.SetText(table);
        writer.BackupToFile(dir.folder() + table + ".sql");
    }
    for (const std::string& table : kTables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(RestoreWithRunner(target.connection(), dir.folder() + table + ".sql"), std::vector<std::string>{});
    }
    ExpectSameDatabase(source.connection(), target.connection());
    const auto want = Definitions(source.connection());
    auto got = Definitions(target.connection());
    for (const std::string& table : kTables) EXPECT_EQ(got["TABLE " + table], want.at("TABLE " + table));

    // A file with every object kind, routines and triggers in "DELIMITER $$" sections.
    ScratchDatabase whole(server, "rt_all");
    writer.TableNames.SetText("");
    writer.Objects = {doStoredProcs, doTables, doData, doViews, doTriggers};
    writer.BackupToFile(dir.folder() + "all.sql");
    EXPECT_EQ(RestoreWithRunner(whole.connection(), dir.folder() + "all.sql"), std::vector<std::string>{});
    ExpectSameDatabase(source.connection(), whole.connection());
    // Routine, trigger and view texts are written as the server has them: they come back exact.
    EXPECT_EQ(Definitions(whole.connection()), want);
}

TEST(RestoreRoundTrip, APeersDumpComesBackWhole) {
    DV_REQUIRE_TEST_SERVER(server);
    TempDir dir;
    ScratchDatabase source(server, "peer_src");
    ASSERT_NO_FATAL_FAILURE(LoadFixture(server, source, dir));
    ScratchDatabase target(server, "peer_dst");
    const std::string file = dir.folder() + "peer.sql";
    ASSERT_NO_FATAL_FAILURE(RunMariadbDump(server, source.name(), file, dir));

    EXPECT_EQ(RestoreWithRunner(target.connection(), file), std::vector<std::string>{});
    ExpectSameDatabase(source.connection(), target.connection());
    EXPECT_EQ(Definitions(target.connection()), Definitions(source.connection()));

    // The routines and the trigger work, not only exist.
    MySqlConnection& c = target.connection();
    c.Execute("CALL tel(5, @s)");
    auto s = c.OpenQuery("SELECT @s, dobbel(21)", false);
    ASSERT_TRUE(s->Next());
    EXPECT_EQ(s->Value(0), "10");
    EXPECT_EQ(s->Value(1), "42");
    s.reset();
    c.Execute("INSERT INTO `order` (kunde) VALUES (77)");
    auto logged = c.OpenQuery("SELECT melding FROM logg", false);
    ASSERT_TRUE(logged->Next());
    EXPECT_EQ(logged->Value(0), "ny; 77");
}

// Dump files meet the rule for spreading rows (autocommit, no transaction, foreign key checks
// off, no generated ids left to the server, no values carried between statements): ours, those of
// mariadb-dump and those of mydumper are still restored over several connections, and identically.
TEST(RestoreRoundTrip, DumpFilesOfEveryWriterAreSpreadOverConnections) {
    DV_REQUIRE_TEST_SERVER(server);
    TempDir dir;
    ScratchDatabase source(server, "spread_src");
    ASSERT_NO_FATAL_FAILURE(LoadFixture(server, source, dir));

    std::vector<std::string> ours;
    TMyDump writer;
    writer.Options.CompleteInsert = true;
    writer.SetConnection(&source.connection());
    for (const std::string& table : kTables) {
        writer.TableNames.SetText(table);
        ours.push_back(dir.folder() + table + ".sql");
        writer.BackupToFile(ours.back());
    }
    const std::string peer = dir.folder() + "peer.sql";
    ASSERT_NO_FATAL_FAILURE(RunMariadbDump(server, source.name(), peer, dir));

    struct Case {
        const char* writer;
        std::vector<std::string> files;
    };
    std::vector<Case> cases = {{"ours", ours}, {"mariadb-dump", {peer}}};
    if (std::system("command -v mydumper >/dev/null 2>&1") == 0) {
        const std::string folder = dir.folder() + "mydumper";
        const std::string command = "mydumper --defaults-file='" + dir.folder() + "dump.cnf' -B '" +
                                    source.name() + "' -t 2 -o '" + folder + "' 2>'" + folder + ".err'";
        ASSERT_EQ(std::system(command.c_str()), 0) << TempDir::ReadFile(folder + ".err");
        // Tables first, then rows, then views and triggers, as myloader takes them.
        std::vector<std::string> schemas, rows, after;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename();
            if (!name.ends_with(".sql") || name.ends_with("-schema-create.sql")) continue;
            (name.ends_with("-schema.sql") ? schemas : name.find("-schema-") != std::string::npos ? after : rows)
                .push_back(entry.path());
        }
        for (auto* list : {&schemas, &rows, &after}) std::sort(list->begin(), list->end());
        schemas.insert(schemas.end(), rows.begin(), rows.end());
        schemas.insert(schemas.end(), after.begin(), after.end());
        cases.push_back({"mydumper", schemas});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        ScratchDatabase target(server, "spread_dst");
        EXPECT_GT(RestoreInParallel(server, target.connection(), target.name(), c.files, 2), 0u);
        ExpectSameDatabase(source.connection(), target.connection());
    }
}

}  // namespace
}  // namespace dumpvakt
