// How the parallel restore sorts a file's statements: the rows it spreads over connections, the
// table locks it leaves out, and the session statements every connection must run alike. A
// mistake here sends a definition to a worker, a lock that blocks the others, or leaves a worker
// reading the file's bytes in another character set.
#include "dump/statement_class.h"

#include <gtest/gtest.h>

#include <string>

namespace dumpvakt {
namespace {

TEST(StatementClass, SortsStatementsAsTheirFirstWordsSay) {
    struct Case {
        std::string sql;
        bool insert, lock, session;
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
        {"/*M!100616 SET @OLD_NOTE_VERBOSITY=@@NOTE_VERBOSITY, NOTE_VERBOSITY=0 */", false, false, true},
        {"SET autocommit=0", false, false, true},
        {"set session sql_mode = ''", false, false, true},
        {"SET GLOBAL max_connections = 10", false, false, false},
        {"SET @@GLOBAL.max_connections = 10", false, false, false},
        {"SET PASSWORD = PASSWORD('x')", false, false, false},
        {"SET STATEMENT sql_mode='' FOR INSERT INTO audit VALUES (1)", false, false, false},
        {"SETTINGS", false, false, false},
        {"USE `other`", false, false, true},
        {"BEGIN", false, false, true},
        {"BEGIN NOT ATOMIC SELECT 1; END", false, false, false},
        {"START TRANSACTION", false, false, true},
        {"COMMIT", false, false, true},
        {"ROLLBACK", false, false, true},
        {"CREATE TABLE t (id INT)", false, false, false},
        {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW SET @n = 1", false, false, false},
        {"-- only a comment", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(IsInsertStatement(c.sql), c.insert);
        EXPECT_EQ(IsRowsInsertStatement(c.sql), c.rows);
        EXPECT_EQ(IsTableLockStatement(c.sql), c.lock);
        EXPECT_EQ(IsSessionStatement(c.sql), c.session);
    }
}

}  // namespace
}  // namespace dumpvakt
