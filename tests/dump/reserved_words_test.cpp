// The built-in reserved-word list against the server's own keyword list: every keyword the list
// leaves unquoted must work unquoted where a dump file names tables and columns.
#include <gtest/gtest.h>

#include "dump/core/name_quoting.h"
#include "dump_test_support.h"

namespace dumpvakt {
namespace {

using namespace testing;

TEST(ReservedWords, EveryKeywordLeftUnquotedWorksAsATableAndColumnName) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "keywords");
    MySqlConnection& c = db.connection();
    std::vector<std::string> unquoted;
    {
        auto list = c.OpenQuery("SELECT WORD FROM information_schema.KEYWORDS", false);
        while (list->Next())
            if (!NameNeedsQuoting(list->Value(0))) unquoted.emplace_back(list->Value(0));
    }
    ASSERT_GT(unquoted.size(), 200u);
    // As column names: all of them in one table and one INSERT column list.
    std::string columns, values;
    for (const std::string& word : unquoted) {
        columns += (columns.empty() ? "" : ", ") + word;
        values += values.empty() ? "1" : ", 1";
    }
    std::string definitions = columns;
    ReplaceAll(definitions, ",", " INT,");
    try {
        c.Execute("CREATE TABLE probe (" + definitions + " INT)");
        c.Execute("INSERT INTO probe(" + columns + ") VALUES (" + values + ")");
    } catch (const DatabaseError& e) {
        ADD_FAILURE() << "a keyword needs quoting as a column name: " << e.what();
    }
    // As table names, in the statements a dump file holds.
    for (const std::string& word : unquoted) {
        try {
            c.Execute("CREATE TEMPORARY TABLE " + word + " (a INT) ENGINE=MEMORY");
            c.Execute("INSERT INTO " + word + "(a) VALUES (1)");
            c.Execute("DROP TEMPORARY TABLE " + word);
        } catch (const DatabaseError& e) {
            ADD_FAILURE() << word << " needs quoting as a table name: " << e.what();
        }
    }
}

}  // namespace
}  // namespace dumpvakt
