/*
 * Tests MySqlConnection against a live test server, each test in its own ScratchDatabase. Connect
 * failures and statement errors raise DatabaseError carrying the server's error number and
 * message. Cursors from OpenQuery return exact bytes and column metadata, both forward-only (true)
 * and otherwise (false). A forward-only cursor keeps the connection busy until it is destroyed.
 * The name lists, version texts and Escape follow the session and options as checked at the end.
 */
#include "dump/client/mysql_connection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "scratch_database.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using testing::ConnectionOptionsFor;
using testing::ScratchDatabase;

TEST(MySqlConnection, ConnectFailuresCarryTheServersNumberAndMessage) {
    DV_REQUIRE_TEST_SERVER(server);
    struct Case {
        const char* what;
        MySqlConnectionOptions options;
        unsigned errorNumber;
    };
    auto wrongPassword = ConnectionOptionsFor(server);
    wrongPassword.password += "-wrong";
    auto unknownDatabase = ConnectionOptionsFor(server, "dvt_no_such_database");
    // The expected numbers are the server's standard codes for denied access (1045) and an unknown
    // database (1049).
    const Case cases[] = {{"wrong password", wrongPassword, 1045}, {"unknown database", unknownDatabase, 1049}};
    for (const Case& c : cases) {
        MySqlConnection connection(c.options);
        try {
            connection.Connect();
            ADD_FAILURE() << c.what << ": connected";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.errorNumber(), c.errorNumber) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()), "") << c.what;
        }
        // A failed Connect leaves the connection reporting that it is not connected.
        EXPECT_FALSE(connection.IsConnected()) << c.what;
    }
}

TEST(MySqlConnection, StatementErrorsLeaveTheConnectionUsable) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "client_errors");
    MySqlConnection& c = db.connection();
    try {
        c.Execute("SELEC 1");
        FAIL() << "syntax error not raised";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 1064u);
        // The error text includes the failing statement, here "SELEC 1".
        EXPECT_NE(std::string(e.what()).find("SELEC 1"), std::string::npos) << e.what();
    }
    try {
        c.OpenQuery("SELECT * FROM missing_table", true);
        FAIL() << "missing table not raised";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 1146u);
    }
    // A CALL gives several results; all of them are read so the next statement runs.
    c.Execute("CREATE PROCEDURE two_results() BEGIN SELECT 1; SELECT 2; END");
    // Had the second result of the CALL been left unread, the SELECT below could not run.
    c.Execute("CALL two_results()");
    auto cursor = c.OpenQuery("SELECT 42", false);
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(0), "42");
}

TEST(MySqlConnection, RowsCarryTypeCodesAndExactBytes) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "client_rows");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE t (i INT, d DECIMAL(6,2), v VARCHAR(10), b VARBINARY(10), x BLOB, tx TEXT)");
    c.Execute("INSERT INTO t VALUES (-7, 12.50, 'a\\0b', 0x00FF00, '', NULL)");
    for (bool forwardOnly : {true, false}) {
        auto cursor = c.OpenQuery("SELECT i, d, v, b, x, tx FROM t", forwardOnly);
        const auto& columns = cursor->Columns();
        ASSERT_EQ(columns.size(), 6u);
        // These are MySQL field type codes: 3 is INT, 246 is DECIMAL, 253 is VARCHAR or VARBINARY,
        // and 252 is BLOB, which TEXT also reports. The binary flag is false only for the columns
        // with a character set.
        const int types[] = {3, 246, 253, 253, 252, 252};
        const bool binary[] = {true, true, false, true, true, false};
        for (std::size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].type, types[i]) << columns[i].name;
            EXPECT_EQ(columns[i].binary, binary[i]) << columns[i].name;
            EXPECT_EQ(columns[i].orgTable, "t");
        }
        ASSERT_TRUE(cursor->Next());
        EXPECT_EQ(cursor->Value(0), "-7");
        EXPECT_EQ(cursor->Value(1), "12.50");
        // Embedded NUL bytes are kept: each value is compared with its exact length of 3.
        EXPECT_EQ(cursor->Value(2), std::string_view("a\0b", 3));
        EXPECT_EQ(cursor->Value(3), std::string_view("\0\xff\0", 3));
        // An empty BLOB is not NULL, while the NULL TEXT is.
        EXPECT_FALSE(cursor->IsNull(4));
        EXPECT_EQ(cursor->Value(4), "");
        EXPECT_TRUE(cursor->IsNull(5));
        EXPECT_FALSE(cursor->Next());
        // Calling Next again after the last row still returns false.
        EXPECT_FALSE(cursor->Next());
    }
}

TEST(MySqlConnection, ForwardOnlyCursorKeepsTheConnectionBusyUntilItGoes) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "client_busy");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE t (n INT)");
    c.Execute("INSERT INTO t VALUES (1), (2), (3)");
    {
        auto cursor = c.OpenQuery("SELECT n FROM t", true);
        ASSERT_TRUE(cursor->Next());
        // While a forward-only cursor has unread rows, any other statement throws.
        EXPECT_THROW(c.Execute("SELECT 1"), DatabaseError);
    }
    // Destroying a half-read cursor drops the remaining rows.
    auto cursor = c.OpenQuery("SELECT COUNT(*) FROM t", true);
    ASSERT_TRUE(cursor->Next());
    // The count shows the earlier half-read cursor did not disturb the table or the connection.
    EXPECT_EQ(cursor->Value(0), "3");
}

TEST(MySqlConnection, NamesVersionsAndEscaping) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "client_names");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE `a.b` (`first name` INT, `ø` INT)");
    c.Execute("CREATE VIEW v AS SELECT 1 AS one");
    auto tables = c.TableNames();
    std::sort(tables.begin(), tables.end());
    // TableNames lists views too and returns a name containing a dot unchanged.
    EXPECT_EQ(tables, (std::vector<std::string>{"a.b", "v"}));
    EXPECT_EQ(c.FieldNames("a.b"), (std::vector<std::string>{"first name", "ø"}));
    auto databases = c.DatabaseNames();
    EXPECT_NE(std::find(databases.begin(), databases.end(), db.name()), databases.end());
    EXPECT_EQ(c.CurrentDatabase(), db.name());
    EXPECT_GE(c.ServerMajorVersion(), 10);
    EXPECT_NE(c.ServerVersion().find("MariaDB"), std::string::npos) << c.ServerVersion();
    EXPECT_FALSE(c.ClientVersion().empty());
    EXPECT_EQ(c.CharacterSet(), "utf8mb4");
    // In backslash mode the quote, the backslash and the NUL each get a backslash.
    EXPECT_EQ(c.Escape(std::string_view("a'b\\c\0", 6)), std::string("a\\'b\\\\c\\0"));

    // The escaping mode follows the session's SQL mode only when the connection is told to look.
    c.Execute("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
    // The session mode is ignored until checkBackslashEscapes is set, so backslash escaping is
    // still reported.
    EXPECT_TRUE(c.BackslashEscapes());
    c.Options().checkBackslashEscapes = true;
    EXPECT_FALSE(c.BackslashEscapes());
    // Without backslash escapes, a quote is doubled and the backslash is left as it is.
    EXPECT_EQ(c.Escape("a'b\\c"), "a''b\\c");
}

}  // namespace
}  // namespace dumpvakt
