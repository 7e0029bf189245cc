// The worked example of the dump format: a table kunde with two rows, dumped with the program's
// settings, must come out byte for byte as fixtures/kunde.golden.sql (CR LF line ends), apart from
// the version and date lines and the server's own CREATE TABLE text.
#include <gtest/gtest.h>

#include <regex>

#include "dump/writer/my_dump.h"
#include "dump_test_support.h"

namespace dumpvakt {
namespace {

using namespace testing;

TEST(DumpWriterGolden, WorkedExampleComesOutByteForByte) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "golden");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE kunde (id INT, namn VARCHAR(40), oppretta DATETIME) ENGINE=InnoDB DEFAULT CHARSET=latin1");
    c.Execute("INSERT INTO kunde VALUES (1, 'Stol', '2024-01-02 10:00:00'), (2, 'Bord ''B''', NULL)");

    TempDir dir;
    const std::string file = dir.folder() + "kunde.sql";
    TMyDump dump;
    dump.Options.CompleteInsert = true;
    dump.SetConnection(&c);
    dump.TableNames.SetText("kunde");
    dump.BackupToFile(file);
    const std::string actual = TempDir::ReadFile(file);

    std::string createTable;
    {
        auto cursor = c.OpenQuery("SHOW CREATE TABLE kunde", false);
        ASSERT_TRUE(cursor->Next());
        createTable = std::string(cursor->Value(1)) + ";";
    }
    std::smatch date;
    ASSERT_TRUE(std::regex_search(actual, date, std::regex("-- Script date (\\d\\d\\.\\d\\d\\.\\d{4}( \\d\\d:\\d\\d:\\d\\d)?)\r\n")))
        << actual.substr(0, 300);
    std::string expected = ReadFixture("kunde.golden.sql");
    ReplaceAll(expected, "@SERVER_VERSION@", c.ServerVersion());
    ReplaceAll(expected, "@CLIENT_VERSION@", c.ClientVersion());
    ReplaceAll(expected, "@SCRIPT_DATE@", date[1].str());
    ReplaceAll(expected, "@HOST@", server.host);
    ReplaceAll(expected, "@DATABASE@", db.name());
    ReplaceAll(expected, "@CREATE_TABLE@", createTable);
    EXPECT_EQ(actual, WithCrLf(expected));
}

}  // namespace
}  // namespace dumpvakt
