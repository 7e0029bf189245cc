// The proof that a dump restores the exact data: a database with every column type is dumped table
// by table with the program's settings, dropped, and rebuilt by running the files through the
// mariadb command-line client; every table must then give the same CHECKSUM TABLE and the same
// rows, byte for byte. Done once with a plain session and once with a dumping session whose SQL
// mode holds NO_BACKSLASH_ESCAPES.
#include <gtest/gtest.h>

#include <map>

#include "dump/writer/my_dump.h"
#include "dump/core/name_quoting.h"
#include "dump_test_support.h"

namespace dumpvakt {
namespace {

using namespace testing;

TEST(DumpRoundTrip, EveryColumnTypeComesBackUnchangedThroughTheMariadbClient) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "round_trip");
    const ClientRun load = RunMariadbClient(server, db.name(), FixturePath("all_types.sql"));
    ASSERT_EQ(load.exitCode, 0) << load.output;

    std::vector<std::string> tables, views;
    {
        auto list = db.connection().OpenQuery("SHOW FULL TABLES", false);
        while (list->Next()) (list->Value(1) == "VIEW" ? views : tables).emplace_back(list->Value(0));
    }
    ASSERT_GE(tables.size(), 15u);
    ASSERT_EQ(views.size(), 1u);
    std::map<std::string, TableFingerprint> before;
    for (const auto* names : {&tables, &views})
        for (const std::string& name : *names) before[name] = FingerprintTable(db.connection(), name);
    ASSERT_EQ(before["decimals_floats"].rows.size(), 4u);

    for (bool noBackslashEscapes : {false, true}) {
        SCOPED_TRACE(noBackslashEscapes ? "dumping session with NO_BACKSLASH_ESCAPES" : "plain dumping session");
        TempDir dir;
        {
            auto options = ConnectionOptionsFor(server, db.name());
            options.checkBackslashEscapes = true;
            MySqlConnection dumping(options);
            dumping.Connect();
            if (noBackslashEscapes) dumping.Execute("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
            TMyDump dump;
            dump.Options.CompleteInsert = true;
            dump.SetConnection(&dumping);
            for (const auto* names : {&tables, &views})
                for (const std::string& name : *names) {
                    dump.TableNames.Clear();
                    dump.TableNames.Add(QuoteName(name, IsQuotedName(name)));
                    const std::string file = dir.folder() + std::to_string(&name - names->data()) +
                                             (names == &views ? "-view.sql" : "-table.sql");
                    dump.BackupToFile(file);
                    // Generated columns are left to the server; invisible ones are carried.
                    if (name == "generated_invisible") {
                        EXPECT_NE(TempDir::ReadFile(file).find(
                                      "INSERT INTO generated_invisible(id, a, hidden, `order`, `key`, f) VALUES\r\n"),
                                  std::string::npos);
                    }
                }
        }
        db.admin().Execute("DROP DATABASE `" + db.name() + "`");
        db.admin().Execute("CREATE DATABASE `" + db.name() + "` CHARACTER SET utf8mb4");
        for (const auto* names : {&tables, &views})
            for (std::size_t i = 0; i < names->size(); ++i) {
                const std::string file =
                    dir.folder() + std::to_string(i) + (names == &views ? "-view.sql" : "-table.sql");
                const ClientRun run = RunMariadbClient(server, db.name(), file);
                EXPECT_EQ(run.exitCode, 0) << (*names)[i] << ": " << run.output;
                EXPECT_EQ(run.output, "") << (*names)[i];
            }
        db.connection().Connect();
        for (const auto& [name, fingerprint] : before) {
            const TableFingerprint after = FingerprintTable(db.connection(), name);
            EXPECT_EQ(after.checksum, fingerprint.checksum) << name;
            EXPECT_EQ(after.rows, fingerprint.rows) << name;
        }
    }
    // The FLOAT values the server's own text would have rounded.
    auto floats = db.connection().OpenQuery("SELECT f+0e0, fu+0e0 FROM decimals_floats WHERE id = 1", false);
    ASSERT_TRUE(floats->Next());
    EXPECT_EQ(floats->Value(0), "123456792");
    EXPECT_EQ(floats->Value(1), "0.10000000149011612");
}

}  // namespace
}  // namespace dumpvakt
