// The moment and the time zone a backup reads in: TIMESTAMP values that come back the same in any
// session time zone, one consistent snapshot across a run (restarted and reported when lost), the
// table's metadata lock released after each table, and the connection handed back as it was.
#include <gtest/gtest.h>

#include "dump/parallel/consistent_snapshot.h"
#include "dump/core/dump_format.h"
#include "dump/writer/my_dump.h"
#include "dump_test_support.h"

namespace dumpvakt {
namespace {

using namespace testing;

std::string Value(MySqlConnection& c, const std::string& sql) {
    auto rows = c.OpenQuery(sql, false);
    return rows->Next() && !rows->IsNull(0) ? std::string(rows->Value(0)) : "NULL";
}

std::vector<std::string> Rows(MySqlConnection& c, const std::string& sql) {
    std::vector<std::string> rows;
    auto cursor = c.OpenQuery(sql, false);
    while (cursor->Next()) rows.emplace_back(cursor->IsNull(0) ? "NULL" : cursor->Value(0));
    return rows;
}

TEST(DumpSnapshot, TimestampsComeBackTheSameInAnyTimeZone) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "snap_tz");
    MySqlConnection& c = db.connection();
    c.Execute("SET time_zone = '+05:00'");
    c.Execute("CREATE TABLE ts (id INT PRIMARY KEY, t TIMESTAMP NULL, d DATETIME)");
    c.Execute("INSERT INTO ts VALUES (1, '2024-03-31 01:30:00', '2024-03-31 01:30:00'), (2, '1999-12-31 23:59:59', NULL),"
              " (3, NULL, '2000-01-01 00:00:00')");
    const std::string facts = "SELECT CONCAT_WS('/', id, UNIX_TIMESTAMP(t), d) FROM ts ORDER BY id";
    const auto want = Rows(c, facts);

    // The writer's session has a zone of its own and gets it back.
    c.Execute("SET time_zone = '-03:00'");
    TMyDump dump;
    dump.SetConnection(&c);
    dump.TableNames.SetText("ts");
    TempDir dir;
    const std::string file = dir.folder() + "ts.sql";
    dump.BackupToFile(file);
    EXPECT_EQ(Value(c, "SELECT @@time_zone"), "-03:00");
    const std::string text = TempDir::ReadFile(file);
    EXPECT_EQ(text.find("/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;\r\n/*!40103 SET TIME_ZONE='+00:00' */;\r\n"),
              text.find("/*!40103"));
    EXPECT_TRUE(text.ends_with(std::string(kLastLine) + "\r\n"));

    // Restored by the project's runner in a session nine hours east, and by the mariadb client.
    ScratchDatabase east(server, "snap_tz_east");
    east.connection().Execute("SET time_zone = '+09:00'");
    TMyDump restore;
    restore.SetConnection(&east.connection());
    restore.RestoreFromFile(file);
    EXPECT_EQ(Rows(east.connection(), facts), want);
    EXPECT_EQ(Value(east.connection(), "SELECT @@time_zone"), "+09:00");
    ScratchDatabase client(server, "snap_tz_client");
    const ClientRun run = RunMariadbClient(server, client.name(), file);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Rows(client.connection(), facts), want);
}

TEST(DumpSnapshot, ARunReadsOneMomentAndSaysWhenItLostIt) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "snap_run");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE t1 (id INT PRIMARY KEY) ENGINE=InnoDB");
    c.Execute("CREATE TABLE t2 (id INT PRIMARY KEY) ENGINE=InnoDB");
    c.Execute("CREATE TABLE loose (id INT) ENGINE=MyISAM");
    c.Execute("INSERT INTO t1 VALUES (1)");
    c.Execute("SET time_zone = '+01:00'");
    MySqlConnection other(ConnectionOptionsFor(server, db.name()));
    other.Connect();
    other.Execute("SET SESSION lock_wait_timeout = 3");

    EXPECT_EQ(ConsistentSnapshot::NonTransactionalTables(c, {"t1", "loose", "t2"}), std::vector<std::string>{"loose"});
    std::vector<std::string> notes;
    TMyDump dump;
    dump.SetConnection(&c);
    dump.Objects = {doData};
    dump.Options.GenerateHeader = false;
    auto rowsOf = [&](const std::string& table) {
        dump.TableNames.SetText(table);
        dump.Backup();
        std::string rows;
        for (const std::string& line : dump.SQL)
            if (line.starts_with(" (")) rows += line;
        return rows;
    };
    {
        ConsistentSnapshot snapshot(c, [&](const std::string& line) { notes.push_back(line); });
        EXPECT_EQ(Value(c, "SELECT @@time_zone"), "+00:00");
        other.Execute("INSERT INTO t1 VALUES (2)");
        snapshot.BeforeTable("t1");
        EXPECT_EQ(rowsOf("t1"), " (1);");  // the row written after the moment is not seen
        snapshot.AfterTable();
        // The table is free again: another session's ALTER does not wait for the run to end.
        EXPECT_NO_THROW(other.Execute("ALTER TABLE t1 ADD COLUMN z INT"));

        // A statement that ends the transaction, then a reconnect: each is reported and a new
        // snapshot starts.
        other.Execute("INSERT INTO t2 VALUES (5)");
        c.Execute("COMMIT");
        snapshot.BeforeTable("t2");
        snapshot.AfterTable();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("t2"), std::string::npos) << notes[0];
        c.Connect();
        snapshot.BeforeTable("t2");
        EXPECT_EQ(rowsOf("t2"), " (5);");
        snapshot.AfterTable();
        EXPECT_EQ(snapshot.Restarts(), 2);
        EXPECT_EQ(Value(c, "SELECT @@in_transaction"), "1");
    }
    // Ended on the way out, also without Finish().
    EXPECT_EQ(Value(c, "SELECT @@in_transaction"), "0");

    c.Execute("SET time_zone = '+01:00'");
    {
        ConsistentSnapshot snapshot(c, {});
        snapshot.BeforeTable("t1");
        snapshot.Finish();
    }
    EXPECT_EQ(Value(c, "SELECT @@in_transaction"), "0");
    EXPECT_EQ(Value(c, "SELECT @@time_zone"), "+01:00");
}

}  // namespace
}  // namespace dumpvakt
