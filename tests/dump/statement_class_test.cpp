// How the parallel restore sorts a file's statements: the rows it spreads over connections, the
// table locks it leaves out, the settings every connection must run alike, and the statements
// after which the order of rows can matter. A mistake here sends a definition to a worker, a lock
// that blocks the others, a sequence value drawn twice, or leaves a worker reading the file's
// bytes in another character set.
#include "dump/sql/statement_class.h"

#include <gtest/gtest.h>

#include <string>

namespace dumpvakt {
namespace {

TEST(StatementClass, SortsStatementsAsTheirFirstWordsSay) {
    struct Case {
        std::string sql;
        bool insert, lock, replayed;
        bool rows = insert;  // an INSERT that brings its rows
    };
    const Case cases[] = {
        {"INSERT INTO t VALUES (1)", true, false, false},
        {"\r\n-- rows\r\ninsert\r\ninto t values (1)", true, false, false},
        {"/* note */ INSERT/**/INTO t VALUES (1)", true, false, false},
        {"INSERTED_AT", false, false, false},
        {"INSERT INTO big(id, i, `long text`) VALUES\r\n (1,2,'x')", true, false, false},
        {"INSERT LOW_PRIORITY INTO `db`.`na``me` (`a`, b) VALUE (1, 2)", true, false, false},
        {"INSERT INTO t SELECT * FROM u", true, false, false, false},
        {"INSERT INTO t (SELECT * FROM u)", true, false, false, false},
        {"INSERT INTO t (a) WITH x AS (SELECT 1) SELECT * FROM x", true, false, false, false},
        {"INSERT IGNORE INTO t VALUES (1)", true, false, false, false},
        {"INSERT INTO t SET a = 1", true, false, false, false},
        // Rows only: quotes passed over whole, nothing but blanks and comments after the last row.
        {"INSERT INTO t VALUES (1,'a)\\' ON (SELECT'),(2,\"b\"\"\"), (3, `x`) -- end", true, false, false},
        {"INSERT INTO t VALUES (1,'a''),(SELECT 1)') ,\r\n (2, NOW())", true, false, false},
        // Statements whose outcome depends on the order they run in stay on one connection.
        {"INSERT INTO t VALUES (1,'a') ON DUPLICATE KEY UPDATE v='a'", true, false, false, false},
        {"INSERT INTO t VALUES (1, 2) ON DUPLICATE KEY UPDATE v=VALUES(v)", true, false, false, false},
        {"INSERT INTO t VALUES (1,'x\\\\') ON DUPLICATE KEY UPDATE v=1", true, false, false, false},
        {"INSERT INTO t VALUES ((SELECT MAX(id) + 1 FROM t))", true, false, false, false},
        {"INSERT INTO t VALUES (1, ( select 2))", true, false, false, false},
        {"INSERT INTO t VALUES (@n := @n + 1)", true, false, false, false},
        {"INSERT INTO t VALUES (1, 'open", true, false, false, false},
        {"INSERT INTO t VALUES (1, 2", true, false, false, false},
        {"INSERT INTO t VALUES (1) RETURNING id", true, false, false, false},
        {"/*!40000 INSERT INTO t VALUES (1) */", false, false, false},
        {"REPLACE INTO t VALUES (1)", false, false, false},
        {"LOCK TABLES `t` WRITE", false, true, false},
        {"lock table t read", false, true, false},
        {"UNLOCK TABLES", false, true, false},
        {"/*!40000 UNLOCK TABLES */", false, true, false},
        {"LOCKED", false, false, false},
        {"/*!40101 SET NAMES utf8mb4 */", false, false, true},
        {"/*M!100616 SET @OLD_NOTE_VERBOSITY=@@NOTE_VERBOSITY, NOTE_VERBOSITY=0 */", false, false, false},
        {"/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */", false, false, true},
        {"/*!40101 SET SQL_MODE=@OLD_SQL_MODE */", false, false, true},
        {"SET @saved_cs_client     = @@character_set_client", false, false, true},
        {"SET character_set_client = utf8mb4", false, false, true},
        {"SET CHARACTER SET latin1", false, false, true},
        {"SET @@SESSION.time_zone = '+00:00', UNIQUE_CHECKS=0", false, false, true},
        {"SET @id = NEXT VALUE FOR seq", false, false, false},
        {"SET @n = 5", false, false, false},
        {"SET sql_mode = (SELECT @@GLOBAL.sql_mode)", false, false, false},
        {"SET autocommit=0", false, false, false},
        {"set session sql_mode = ''", false, false, true},
        {"SET GLOBAL max_connections = 10", false, false, false},
        {"SET @@GLOBAL.max_connections = 10", false, false, false},
        {"SET PASSWORD = PASSWORD('x')", false, false, false},
        {"SET STATEMENT sql_mode='' FOR INSERT INTO audit VALUES (1)", false, false, false},
        {"SETTINGS", false, false, false},
        {"USE `other`", false, false, true},
        {"BEGIN", false, false, false},
        {"BEGIN NOT ATOMIC SELECT 1; END", false, false, false},
        {"START TRANSACTION", false, false, false},
        {"COMMIT", false, false, false},
        {"ROLLBACK", false, false, false},
        {"CREATE TABLE t (id INT)", false, false, false},
        {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW SET @n = 1", false, false, false},
        {"-- only a comment", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(IsInsertStatement(c.sql), c.insert);
        EXPECT_EQ(IsRowsInsertStatement(c.sql), c.rows);
        EXPECT_EQ(IsTableLockStatement(c.sql), c.lock);
        EXPECT_EQ(IsReplayedSetting(c.sql), c.replayed);
    }
}

// Statements after which the rows of a file may no longer be spread: a temporary table, or a user
// variable, a sequence value or the last generated id put into data; the dump headers' saves and
// restores of settings and stored definitions do not count.
TEST(StatementClass, FindsStatementsAfterWhichRowOrderMatters) {
    const std::pair<std::string, bool> cases[] = {
        {"SET @id = NEXT VALUE FOR seq", true},
        {"SET @n := 0", true},
        {"/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */", false},
        {"/*!40101 SET SQL_MODE=@OLD_SQL_MODE */", false},
        {"SET @saved_cs_client     = @@character_set_client", false},
        {"INSERT INTO t VALUES (LAST_INSERT_ID(), 'x')", true},
        {"INSERT INTO t VALUES (NEXTVAL(seq))", true},
        {"insert into t values (next value for seq)", true},
        {"UPDATE t SET n = @n", true},
        {"SELECT @x := MAX(id) FROM t", true},
        {"INSERT INTO t VALUES ('a@b', 'LAST_INSERT_ID()')", false},
        {"SELECT @@version", false},
        {"CREATE TEMPORARY TABLE tmp (id INT)", true},
        {"create or replace temporary table tmp (id INT)", true},
        {"CREATE TABLE t (id INT)", false},
        {"/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`localhost`*/ /*!50003 TRIGGER tr BEFORE INSERT ON t FOR EACH "
         "ROW SET NEW.a = @x */",
         false},
        {"SAVEPOINT a", false},
    };
    for (const auto& [sql, matters] : cases) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(MakesRowOrderMatter(sql), matters);
    }
}

// The target of a rows INSERT, and whether its rows give a column (the AUTO_INCREMENT one) values
// of their own or leave it to the server.
TEST(StatementClass, ReadsTheTargetAndTheValuesOfOneColumn) {
    RowsInsertTarget target;
    ASSERT_TRUE(ReadRowsInsertTarget("INSERT INTO `db`.`na``me` (`a`, b) VALUES (1, 2)", target));
    EXPECT_EQ(target.database, "db");
    EXPECT_EQ(target.table, "na`me");
    EXPECT_TRUE(target.columnList);
    EXPECT_EQ(target.columns, (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(ReadRowsInsertTarget("INSERT INTO t VALUES (1)", target));
    EXPECT_EQ(target.database, "");
    EXPECT_EQ(target.table, "t");
    EXPECT_FALSE(target.columnList);
    EXPECT_FALSE(ReadRowsInsertTarget("INSERT INTO t SELECT 1", target));

    struct Case {
        std::string sql;
        std::size_t index;
        bool own;
    };
    const Case cases[] = {
        {"INSERT INTO t VALUES (1,'a'),(2,'b')", 0, true},
        {"INSERT INTO t VALUES (1,'a'),(NULL,'b')", 0, false},
        {"INSERT INTO t VALUES (1,'a'), ( 0 ,'b')", 0, false},
        {"INSERT INTO t VALUES (1,'a'),(default,'b')", 0, false},
        {"INSERT INTO t VALUES ('1','a')", 0, true},
        {"INSERT INTO t VALUES ('0','a')", 0, false},
        {"INSERT INTO t VALUES ('x,(y)\\',0', 7),(8, 'z')", 1, true},
        {"INSERT INTO t VALUES (1,'a'),(2,0)", 1, false},
        {"INSERT INTO t VALUES (1,'a'),(2)", 1, false},
        {"INSERT INTO t VALUES (1, POINT(0, 0)), (2, NULL)", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(RowsGiveOwnValue(c.sql, c.index), c.own);
    }
}

// The parts a joined statement is made of: a front to compare byte for byte and rows to append;
// a statement with anything after its rows (a clause, a comment) cannot take more rows.
TEST(StatementClass, SplitsARowsInsertIntoItsFrontAndItsRows) {
    struct Case {
        std::string sql;
        bool split;
        std::string front, rows;
        std::size_t count;
    };
    const Case cases[] = {
        {"INSERT INTO `t` (`a`, b) VALUES\r\n (1,'x'),\r\n (2,'),(')\r\n", true, "INSERT INTO `t` (`a`, b) VALUES\r\n ",
         "(1,'x'),\r\n (2,'),(')", 2},
        {"-- note\nINSERT INTO t VALUES (1)", true, "-- note\nINSERT INTO t VALUES ", "(1)", 1},
        {"INSERT INTO t VALUES (1),(2) -- trailing comment", false, "", "", 0},
        {"INSERT INTO t VALUES (1),(2) ON DUPLICATE KEY UPDATE a=1", false, "", "", 0},
        {"INSERT INTO t VALUES /* c */ (1)", false, "", "", 0},
        {"INSERT IGNORE INTO t VALUES (1),(2)", false, "", "", 0},
        {"INSERT INTO t SELECT 1", false, "", "", 0},
        {"INSERT INTO t VALUES (1),(@v)", false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        RowsInsertParts parts;
        ASSERT_EQ(SplitRowsInsert(c.sql, parts), c.split);
        if (!c.split) continue;
        EXPECT_EQ(parts.front, c.front);
        EXPECT_EQ(parts.rows, c.rows);
        EXPECT_EQ(parts.count, c.count);
    }
}

}  // namespace
}  // namespace dumpvakt
