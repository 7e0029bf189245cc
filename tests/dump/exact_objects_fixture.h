// Fixtures of objects that used to come back different from a backup, the backup folder written
// as the backup run writes it, and what must come back of a database (the stored bytes of every
// column, information_schema's texts and settings of every trigger, view, routine and event).
// Shared by the dump engine's tests and the command-line restore's.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dump/core/dump_format.h"
#include "dump/core/file_name_component.h"
#include "dump/writer/my_dump.h"
#include "dump_test_support.h"

namespace dumpvakt::testing {

// what labels the case in SCOPED_TRACE. A case's later statements may rely on its earlier ones.
struct FixtureCase {
    const char* what;
    std::vector<std::string> statements;  // run in order on one session
};

// Each case that changes SET NAMES, sql_mode or the database's collation sets them back at its
// end, so the next case runs under the defaults. Case one's base1 is also the table behind the
// FEDERATED table made by LoadExactObjectCases, and v_twice calls the function twice.
inline const std::vector<FixtureCase> kExactObjectCases = {
    {"a MERGE table over a MyISAM base (with and without INSERT_METHOD) and a BLACKHOLE table",
     {"CREATE TABLE base1 (id INT, v VARCHAR(10)) ENGINE=MyISAM",
      "INSERT INTO base1 VALUES (1, 'a'), (2, 'b')",
      "CREATE TABLE merged (id INT, v VARCHAR(10)) ENGINE=MERGE UNION=(base1) INSERT_METHOD=LAST",
      "CREATE TABLE merged_ro (id INT, v VARCHAR(10)) ENGINE=MRG_MyISAM UNION=(base1)",
      "CREATE TABLE hole (id INT) ENGINE=BLACKHOLE",
      "INSERT INTO hole VALUES (1)"}},
    {"views made under koi8r and under another collation",
     {"SET NAMES koi8r",
      "CREATE VIEW v_koi AS SELECT '\xD4\xC5\xD3\xD4' AS c",
      "CREATE VIEW v_utf AS SELECT _utf8'\xD1\x82\xD0\xB5\xD1\x81\xD1\x82' AS c",
      "SET NAMES utf8mb4 COLLATE utf8mb4_unicode_ci",
      "CREATE VIEW v_coll AS SELECT 'a' = 'A' AS same, 'x' AS c",
      "SET NAMES utf8mb4"}},
    {"a trigger, a procedure and events whose bodies hold LF, CR LF and comments",
     {"CREATE TABLE counted (n INT)",
      "CREATE TABLE counter_log (n INT, note VARCHAR(40))",
      "CREATE TRIGGER counted_ai AFTER INSERT ON counted FOR EACH ROW BEGIN\n  -- noted\n"
      "  INSERT INTO counter_log VALUES (NEW.n, 'line\nbreak');\nEND",
      "CREATE PROCEDURE add_count(IN x INT)\nBEGIN\n  /* two\n lines */ INSERT INTO counted VALUES (x);\nEND",
      "CREATE PROCEDURE crlf_body()\r\nBEGIN\r\n  SELECT 'x';\r\nEND",
      "CREATE EVENT nightly ON SCHEDULE EVERY 1 DAY STARTS '2031-01-01 03:00:00' DISABLE COMMENT 'off'\n"
      "DO BEGIN\n  DELETE FROM counter_log;\nEND",
      "CREATE EVENT `hourly ``job``` ON SCHEDULE EVERY 1 HOUR STARTS '2031-01-01 00:00:00' ENABLE "
      "DO INSERT INTO counter_log VALUES (0, 'h')"}},
    {"a view calling a stored function; routines under their own SQL mode and character set",
     {"CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC RETURN x * 2",
      "CREATE PROCEDURE twice(OUT y INT) SET y = 4",
      "CREATE VIEW v_twice AS SELECT twice(21) AS n",
      "SET sql_mode = 'PIPES_AS_CONCAT'",
      "CREATE FUNCTION `joined ``x``` () RETURNS VARCHAR(10) DETERMINISTIC RETURN 'a' || 'b'",
      "SET sql_mode = DEFAULT",
      "SET NAMES koi8r",
      "CREATE FUNCTION koi_word() RETURNS VARCHAR(10) CHARSET koi8r DETERMINISTIC RETURN '\xD4\xC5\xD3\xD4'",
      "SET NAMES utf8mb4"}},
    {"a routine created while the database's default character set was another",
     {"ALTER DATABASE COLLATE latin1_swedish_ci",
      "CREATE PROCEDURE latin_echo(IN x VARCHAR(5), OUT y VARCHAR(5)) SET y = x",
      "ALTER DATABASE COLLATE utf8mb4_general_ci"}},
    {"text in character sets that do not carry every value through utf8mb4",
     {"CREATE TABLE far_east (id INT PRIMARY KEY, s VARCHAR(10) CHARACTER SET sjis, "
      "c CHAR(4) CHARACTER SET cp932, g VARCHAR(10) CHARACTER SET gbk, b TEXT CHARACTER SET big5, "
      "w VARCHAR(10) CHARACTER SET cp1250, e ENUM('x', 'y') CHARACTER SET sjis, "
      "u VARCHAR(10) CHARACTER SET utf8mb4, k VARCHAR(10) CHARACTER SET koi8r)",
      "INSERT INTO far_east VALUES (1, 0x5C, 0x878A, 0xA3A0, 0xA15A, 0x81, 'y', 'æ😀', 0xD4C5),"
      " (2, 0x815F5C27, 0x5C5C, 0x27, 0x5C, 0x98, 'x', '', ''),"
      " (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), (4, '', '', '', '', '', 'x', '', '')"}},
    {"ENUM's error value beside a declared ''",
     {"SET sql_mode = ''",
      "CREATE TABLE choice (id INT PRIMARY KEY, k ENUM('a', '', 'b'), plain ENUM('x', 'y'), "
      "quoted ENUM('it''s', '', ',x'))",
      "INSERT INTO choice VALUES (1, 'a', 'x', 'it''s'), (2, '', 'y', ''), (3, 0, 0, 0), (4, 'zz', 'zz', 'zz'),"
      " (5, NULL, NULL, ',x')",
      "SET sql_mode = DEFAULT"}},
    {"a table whose name looks like the routines file",
     {"CREATE TABLE `@routines` (id INT)", "INSERT INTO `@routines` VALUES (7)"}},
};

// Collects the first column of every row, with NULL written as the text NULL.
inline std::vector<std::string> Column0(MySqlConnection& c, const std::string& sql) {
    std::vector<std::string> values;
    auto rows = c.OpenQuery(sql, false);
    while (rows->Next()) values.emplace_back(rows->IsNull(0) ? std::string("NULL") : std::string(rows->Value(0)));
    return values;
}

// Every row of a query as one text, its columns joined by "|", NULL as N.
inline std::vector<std::string> Rows(MySqlConnection& c, const std::string& sql) {
    std::vector<std::string> result;
    auto rows = c.OpenQuery(sql, false);
    while (rows->Next()) {
        std::string row;
        // A NULL becomes N while an empty value stays empty, so the two differ in the joined text.
        for (std::size_t i = 0; i < rows->Columns().size(); ++i)
            row += (i ? "|" : "") + (rows->IsNull(i) ? std::string("N") : std::string(rows->Value(i)));
        result.push_back(std::move(row));
    }
    return result;
}

// What must come back, by object; the database's own name is written DB.
inline std::map<std::string, std::vector<std::string>> Snapshot(MySqlConnection& c, const std::string& database) {
    // Keys are "rows " and "columns " plus a table name for each table and view, then triggers,
    // views, routines, events, parameters and database.
    std::map<std::string, std::vector<std::string>> out;
    // The database name as a quoted literal for every WHERE below. It is not escaped.
    const std::string db = "'" + database + "'";
    // Hex of the binary cast compares the stored bytes, not a text the connection converted.
    auto bytes = [](const std::string& column) { return "HEX(CAST(" + column + " AS BINARY))"; };
    for (const std::string& name :
         Column0(c, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = " + db)) {
        // The name as a string literal (quotes and backslashes doubled), for the queries below.
        std::string table;
        for (const char ch : name) table += ch == '\'' || ch == '\\' ? std::string(2, ch) : std::string(1, ch);
        std::string select;
        // Each line is the column name, a bar and the data type, in ordinal order.
        for (const std::string& line : Rows(c, "SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE "
                                               "TABLE_SCHEMA = " + db + " AND TABLE_NAME = '" + table +
                                               "' ORDER BY ORDINAL_POSITION")) {
            const std::string column = line.substr(0, line.find('|')), type = line.substr(line.find('|') + 1);
            const std::string quoted = QuoteIdentifier(column);
            // Each column adds IFNULL of its hex bytes, with 'N' for NULL, and columns are joined
            // by '|'. For columns id and k the CONCAT holds the hex of id, '|', then the hex of k.
            select += std::string(select.empty() ? "" : ", '|', ") + "IFNULL(" + bytes(quoted) + ", 'N')";
            // ENUM and SET columns also add their numeric value after ':'. This tells ENUM's error
            // value 0 apart from a declared '' member, whose bytes are both empty.
            if (type == "enum" || type == "set") select += ", ':', IFNULL(" + quoted + "+0, 'N')";
        }
        std::string from = "`";  // one name, whatever it holds (a dot too)
        for (const char ch : name) from += ch == '`' ? std::string("``") : std::string(1, ch);
        from += "`";
        // Sorting by the joined text makes the list independent of the order rows come back in.
        out["rows " + name] = Column0(c, "SELECT CONCAT(" + select + ") AS r FROM " + from + " ORDER BY r");
        out["columns " + name] = Rows(c, "SELECT COLUMN_NAME, COLUMN_TYPE, CHARACTER_SET_NAME, COLLATION_NAME FROM "
                                          "information_schema.COLUMNS WHERE TABLE_SCHEMA = " + db +
                                          " AND TABLE_NAME = '" + table + "' ORDER BY ORDINAL_POSITION");
    }
    // Trigger bodies are compared as hex, so LF, CR LF and comments must come back byte for byte.
    out["triggers"] = Rows(c, "SELECT TRIGGER_NAME, HEX(ACTION_STATEMENT), ACTION_TIMING, EVENT_MANIPULATION, "
                              "EVENT_OBJECT_TABLE, ACTION_ORDER, SQL_MODE, DEFINER, CHARACTER_SET_CLIENT, "
                              "COLLATION_CONNECTION FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = " + db +
                              " ORDER BY TRIGGER_NAME");
    std::vector<std::string> views = Rows(c, "SELECT TABLE_NAME, VIEW_DEFINITION, CHARACTER_SET_CLIENT, "
                                             "COLLATION_CONNECTION, CHECK_OPTION, SECURITY_TYPE, DEFINER, ALGORITHM "
                                             "FROM information_schema.VIEWS WHERE TABLE_SCHEMA = " + db +
                                             " ORDER BY TABLE_NAME");
    // View definitions name their database in backticks. Writing it as DB lets snapshots of two
    // different databases compare equal.
    for (std::string& view : views) ReplaceAll(view, "`" + database + "`", "`DB`");
    out["views"] = views;
    out["routines"] = Rows(c, "SELECT ROUTINE_TYPE, ROUTINE_NAME, HEX(ROUTINE_DEFINITION), SQL_MODE, DEFINER, "
                              "CHARACTER_SET_CLIENT, COLLATION_CONNECTION, SECURITY_TYPE, DTD_IDENTIFIER, "
                              "IS_DETERMINISTIC, ROUTINE_COMMENT, DATABASE_COLLATION FROM information_schema.ROUTINES "
                              "WHERE ROUTINE_SCHEMA = " +
                                  db + " ORDER BY ROUTINE_TYPE, ROUTINE_NAME");
    out["events"] = Rows(c, "SELECT EVENT_NAME, HEX(EVENT_DEFINITION), STATUS, SQL_MODE, TIME_ZONE, DEFINER, "
                            "CHARACTER_SET_CLIENT, COLLATION_CONNECTION, INTERVAL_VALUE, INTERVAL_FIELD, STARTS, "
                            "ON_COMPLETION, EVENT_COMMENT, DATABASE_COLLATION FROM information_schema.EVENTS "
                            "WHERE EVENT_SCHEMA = " + db + " ORDER BY EVENT_NAME");
    // The function and the procedure both named twice each have their own parameter rows, ordered
    // by type.
    out["parameters"] = Rows(c, "SELECT SPECIFIC_NAME, ORDINAL_POSITION, PARAMETER_NAME, DTD_IDENTIFIER, "
                                "CHARACTER_SET_NAME, COLLATION_NAME FROM information_schema.PARAMETERS WHERE "
                                "SPECIFIC_SCHEMA = " + db + " ORDER BY SPECIFIC_NAME, ROUTINE_TYPE, ORDINAL_POSITION");
    out["database"] = Column0(c, "SELECT DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = " + db);
    return out;
}

struct BackupFolder {
    std::vector<std::string> tableFiles, viewFiles;
    std::string routinesFile;
    std::vector<std::string> notes;  // what the run log is told

    // Table files, then the routines file, then view files.
    std::vector<std::string> RestoreOrder() const {
        // Routines go before views because a view such as v_twice calls a stored function.
        std::vector<std::string> order = tableFiles;
        order.push_back(routinesFile);
        order.insert(order.end(), viewFiles.begin(), viewFiles.end());
        return order;
    }
};

// Writes the database as the backup run does: one file per table and view, then the routines file.
inline BackupFolder BackUpAsTheRunDoes(MySqlConnection& c, const std::string& folder) {
    // One writer is reused for every file, with only TableNames swapped between them.
    BackupFolder files;
    TMyDump dump;
    dump.SetConnection(&c);
    dump.Options.CompleteInsert = true;
    // Triggers are added to the default sections, so each table's file carries its own triggers.
    dump.Objects.Include(doTriggers);
    // Whenever the writer reports a table as definition only, with its engine, the line the run
    // log would get is kept in notes.
    dump.OnDefinitionOnly = [&](TDADump&, const std::string& table, const std::string& engine) {
        files.notes.push_back(DefinitionOnlyRunLogLine(table, engine));
    };
    // Each line is the name, a bar and the table type. Splitting at the last bar keeps a name that
    // holds a bar whole.
    for (const std::string& line : Rows(c, "SHOW FULL TABLES")) {
        const std::string name = line.substr(0, line.rfind('|'));
        // The table named like the routines file checks that its file name does not collide with
        // kRoutinesFileName.
        const std::string file = folder + FileNameComponent(name) + ".sql";
        dump.TableNames.SetNames({name});
        dump.BackupToFile(file);
        (line.ends_with("|VIEW") ? files.viewFiles : files.tableFiles).push_back(file);
    }
    files.routinesFile = folder + kRoutinesFileName;
    // The routines file is written after every table and view file.
    dump.BackupRoutinesToFile(files.routinesFile);
    return files;
}


// Creates every fixture on `c`'s session (a database of `server`) and checks the bytes it holds
// are the ones meant. The engines without rows of their own that ship with the server as plugins
// are loaded first.
inline void LoadExactObjectCases(const TestServer& server, MySqlConnection& c, const std::string& database) {
    // Each engine not listed with support YES or DEFAULT is installed from its library. FEDERATED
    // is needed for the fed table below.
    for (const auto& [engine, library] : {std::pair{"BLACKHOLE", "ha_blackhole"}, std::pair{"FEDERATED", "ha_federatedx"}}) {
        if (Column0(c, std::string("SELECT COUNT(*) FROM information_schema.ENGINES WHERE ENGINE = '") + engine +
                           "' AND SUPPORT IN ('YES', 'DEFAULT')") == std::vector<std::string>{"0"})
            ASSERT_NO_THROW(c.Execute(std::string("INSTALL SONAME '") + library + "'")) << engine;
    }
    // A statement that throws makes the ASSERT return from this function, so later cases are not
    // created.
    for (const FixtureCase& fixture : kExactObjectCases) {
        SCOPED_TRACE(fixture.what);
        for (const std::string& statement : fixture.statements) ASSERT_NO_THROW(c.Execute(statement)) << statement;
    }
    // A FEDERATED table over the MERGE case's base table, on the same server.
    ASSERT_NO_THROW(c.Execute("CREATE TABLE fed (id INT, v VARCHAR(10)) ENGINE=FEDERATED CONNECTION='mysql://" +
                              server.user + ":" + server.password + "@" + server.host + ":" +
                              std::to_string(server.port) + "/" + database + "/base1'"));
    // fed must read base1's two rows through the server, showing the FEDERATED link works.
    ASSERT_EQ(Column0(c, "SELECT COUNT(*) FROM fed"), std::vector<std::string>{"2"});
    // The fixtures hold the bytes meant, not what a conversion made of them.
    ASSERT_EQ(Rows(c, "SELECT HEX(s), HEX(c), HEX(g), HEX(b), HEX(w) FROM far_east WHERE id = 1"),
              std::vector<std::string>{"5C|878A|A3A0|A15A|81"});
    // Under the empty sql_mode, 'a' stores index 1, the declared '' stores index 2, and both 0 and
    // 'zz' store the error value 0. Row 5's NULL is left out by GROUP_CONCAT, giving 1,2,0,0.
    ASSERT_EQ(Column0(c, "SELECT GROUP_CONCAT(k+0 ORDER BY id) FROM choice"), std::vector<std::string>{"1,2,0,0"});
}

}  // namespace dumpvakt::testing
