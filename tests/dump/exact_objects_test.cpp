// Every kind of object a database holds comes back as the server had it: a backup folder written
// as the backup run writes it (one file per table and view, the routines file) is restored into
// another database through our runner and through the mariadb client (--comments), and the two
// are compared with the original by the stored bytes of every column (HEX(CAST(col AS BINARY)),
// an ENUM's index beside it) and by information_schema's texts and settings of every trigger, view,
// routine and event. Each fixture shows one way an object used to come back different.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "dump/writer/catalog_reads.h"
#include "dump/core/dump_format.h"
#include "dump/writer/my_dump.h"
#include "dump/sql/script_kind.h"
#include "dump/writer/text_character_sets.h"
#include "exact_objects_fixture.h"

namespace dumpvakt {
namespace {

using namespace testing;

std::vector<std::string> RestoreWithRunner(MySqlConnection& connection, const std::vector<std::string>& files) {
    std::vector<std::string> failures;
    TMyDump dump;
    dump.SetConnection(&connection);
    dump.OnError = [&](TDADump&, const std::exception& e, const std::string& sql, TErrorAction& action) {
        failures.push_back(sql.substr(0, 200) + " => " + e.what());
        action = eaContinue;
    };
    for (const std::string& file : files) dump.RestoreFromFile(file);
    return failures;
}

TEST(ExactObjects, EveryObjectComesBackThroughOurRunnerAndTheClient) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "exact_src");
    ASSERT_NO_FATAL_FAILURE(LoadExactObjectCases(server, source.connection(), source.name()));
    const auto want = Snapshot(source.connection(), source.name());
    TempDir dir;
    const BackupFolder files = BackUpAsTheRunDoes(source.connection(), dir.folder());

    // The table named like the routines file has a file of its own.
    EXPECT_EQ(std::count(files.tableFiles.begin(), files.tableFiles.end(), dir.folder() + kRoutinesFileName), 0);
    // Each table without rows of its own is told once; its base table's rows are written once.
    std::vector<std::string> notes = files.notes;
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "Tabellen fed har ingen rader av sine eigne (motor FEDERATED): berre definisjonen er teken med.",
                         "Tabellen hole har ingen rader av sine eigne (motor BLACKHOLE): berre definisjonen er teken med.",
                         "Tabellen merged har ingen rader av sine eigne (motor MRG_MyISAM): berre definisjonen er teken med.",
                         "Tabellen merged_ro har ingen rader av sine eigne (motor MRG_MyISAM): berre definisjonen er "
                         "teken med."}));
    for (const std::string& file : files.viewFiles) {
        SCOPED_TRACE(file);
        FileScriptSource source(file);
        EXPECT_EQ(ScriptKindOf(source), ScriptKind::View);
    }
    // The lines the writer makes end in CR LF; a definition's own line breaks stay as they were.
    const std::string trigger = TempDir::ReadFile(dir.folder() + "counted.sql");
    EXPECT_NE(trigger.find("FOR EACH ROW BEGIN\n  -- noted\n  INSERT INTO counter_log"), std::string::npos);
    EXPECT_NE(trigger.find(");\nEND\r\n$$\r\nDELIMITER ;\r\n"), std::string::npos);
    const std::string routines = TempDir::ReadFile(files.routinesFile);
    EXPECT_NE(routines.find("BEGIN\n  /* two\n lines */ INSERT INTO counted VALUES (x);\nEND\r\n$$\r\n"),
              std::string::npos);
    EXPECT_NE(routines.find("SELECT 'x';\r\nEND\r\n$$\r\n"), std::string::npos);
    EXPECT_TRUE(routines.ends_with(std::string(kLastLine) + "\r\n"));
    // Text the file's Unicode would change goes as its stored bytes.
    EXPECT_NE(TempDir::ReadFile(dir.folder() + "far_east.sql").find("(1,_sjis 0x5C,_cp932 0x878A,_gbk 0xA3A0,"),
              std::string::npos);

    ScratchDatabase byRunner(server, "exact_run");
    EXPECT_EQ(RestoreWithRunner(byRunner.connection(), files.RestoreOrder()), std::vector<std::string>{});
    const auto gotRunner = Snapshot(byRunner.connection(), byRunner.name());
    for (const auto& [key, value] : want) EXPECT_EQ(gotRunner.at(key), value) << key;
    EXPECT_EQ(gotRunner, want);
    MySqlConnection& r = byRunner.connection();
    EXPECT_EQ(Rows(r, "SELECT n FROM v_twice"), std::vector<std::string>{"42"});
    EXPECT_EQ(Rows(r, "SELECT `joined ``x```(), HEX(koi_word())"), std::vector<std::string>{"ab|D4C5D3D4"});

    ScratchDatabase byClient(server, "exact_cli");
    for (const std::string& file : files.RestoreOrder()) {
        const ClientRun run = RunMariadbClient(server, byClient.name(), file, "--comments");
        EXPECT_EQ(run.exitCode, 0) << file << "\n" << run.output;
    }
    // The client drops the CR of a CR LF by its own design, also between a body's tokens: that one
    // body is held to our runner only.
    auto withoutCrLfBody = [](std::map<std::string, std::vector<std::string>> snapshot) {
        std::erase_if(snapshot["routines"], [](const std::string& row) { return row.starts_with("PROCEDURE|crlf_body|"); });
        return snapshot;
    };
    const auto gotClient = withoutCrLfBody(Snapshot(byClient.connection(), byClient.name()));
    for (const auto& [key, value] : withoutCrLfBody(want)) EXPECT_EQ(gotClient.at(key), value) << key;
}

// The runner sends our own files faster on the wire (rows INSERT statements joined, and the
// binary client character set for tables whose text means the same bytes under it) without
// changing what is stored: the fixtures, the every-type fixture and tables of many statements
// (utf8mb4 and latin1 side by side, a hostile name, ENUM and SET, TIMESTAMPs written from one time
// zone and restored in another) come back byte for byte as the original, over one connection and
// two, and as the same files do when they are run as written (without the writer's header).
TEST(ExactObjects, OurFilesSentJoinedAndBinaryStoreWhatTheFilesAsWrittenStore) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "wire_src");
    MySqlConnection& c = source.connection();
    ASSERT_NO_FATAL_FAILURE(LoadExactObjectCases(server, c, source.name()));
    const ClientRun load = RunMariadbClient(server, source.name(), FixturePath("all_types.sql"));
    ASSERT_EQ(load.exitCode, 0) << load.output;
    c.Execute("DROP TABLE `dotted.name`");  // the helper below names tables as DATABASE.TABLE would read
    c.Execute("SET time_zone = '+05:30'");
    for (const auto& [table, characterSet, extra] :
         {std::tuple{"`wide ``utf8mb4``; '\xC3\xB8\" \\x`", "utf8mb4", "' \xF0\x9F\x98\x80 \xF0\x9D\x84\x9E'"},
          std::tuple{"wide_latin1", "latin1", "''"}}) {
        c.Execute(std::string("CREATE TABLE ") + table +
                  " (id INT PRIMARY KEY, t VARCHAR(400), e ENUM('a','\xC3\xB8','it''s'), s SET('x','\xC3\xA6','y'), "
                  "ts TIMESTAMP(3) NULL, b VARBINARY(20), k CHAR(3) CHARACTER SET ascii) ENGINE=InnoDB CHARSET=" +
                  characterSet);
        c.Execute(std::string("INSERT INTO ") + table +
                  " SELECT seq, CONCAT('rad ', seq, ' \xC3\xA6\xC3\xB8\xC3\xA5 \\'sitat\\' \\\\ \\n', " + extra +
                  ", REPEAT('x', seq % 250)), ELT(1 + seq % 3, 'a', '\xC3\xB8', 'it''s'), "
                  "ELT(1 + seq % 4, '', 'x', 'x,\xC3\xA6', 'x,\xC3\xA6,y'), FROM_UNIXTIME(1700000000 + seq * 3607.25), "
                  "UNHEX(MD5(seq)), LEFT(HEX(seq), 3) FROM seq_1_to_8000");
    }
    c.Execute("SET time_zone = SYSTEM");
    const auto want = Snapshot(c, source.name());
    TempDir dir;
    const BackupFolder files = BackUpAsTheRunDoes(c, dir.folder());
    ASSERT_GT(TempDir::ReadFile(dir.folder() + "wide_latin1.sql").size(), 1'500'000u);  // more than one joined statement

    // The same files run as any script: the writer's first line changed, nothing else.
    TempDir plainDir;
    std::vector<std::string> asWritten;
    for (const std::string& file : files.RestoreOrder()) {
        std::string text = TempDir::ReadFile(file);
        ASSERT_TRUE(text.starts_with("-- Dumpvakt version: ")) << file;
        text.replace(0, 11, "-- Written ");
        asWritten.push_back(plainDir.WriteFile(std::to_string(asWritten.size()) + ".sql", text).string());
    }

    struct Way {
        const char* what;
        const std::vector<std::string>& files;
        int jobs;  // 0: one connection (TMyDump)
    };
    const std::vector<std::string> ours = files.RestoreOrder();
    std::map<std::string, long> inserts;
    for (const Way& way : {Way{"as written", asWritten, 0}, Way{"on the wire", ours, 0}, Way{"on the wire, two", ours, 2}}) {
        SCOPED_TRACE(way.what);
        ScratchDatabase target(server, "wire_dst");
        MySqlConnection& t = target.connection();
        t.Execute("SET time_zone = '-08:00'");  // each file sets its own and puts this one back
        if (way.jobs == 0) {
            EXPECT_EQ(RestoreWithRunner(t, way.files), std::vector<std::string>{});
            inserts[way.what] = std::stol(Rows(t, "SHOW SESSION STATUS LIKE 'Com_insert'").at(0).substr(11));
        } else {
            RestoreInParallel(server, t, target.name(), way.files, way.jobs);
        }
        EXPECT_EQ(Rows(t, "SELECT @@time_zone, @@character_set_client, @@collation_connection").at(0),
                  Rows(c, "SELECT '-08:00', @@character_set_client, @@collation_connection").at(0));
        t.Execute("SET time_zone = SYSTEM");
        const auto got = Snapshot(t, target.name());
        for (const auto& [key, value] : want) EXPECT_EQ(got.at(key), value) << key;
    }
    // The joined run sent far fewer statements than the files hold.
    EXPECT_LT(2 * inserts["on the wire"], inserts["as written"]);
}

// A routine whose definition the backup's account may not read fails the routines file, which
// keeps its old content, instead of leaving the routine out without a word.
TEST(ExactObjects, ARoutineThatCannotBeReadFailsTheRoutinesFile) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase source(server, "exact_priv");
    MySqlConnection& c = source.connection();
    c.Execute("CREATE FUNCTION mine() RETURNS INT DETERMINISTIC RETURN 1");
    const std::string limited = "dv_limited_" + std::to_string(getpid());
    source.admin().Execute("DROP USER IF EXISTS '" + limited + "'@'%'");
    source.admin().Execute("CREATE USER '" + limited + "'@'%' IDENTIFIED BY 'pw'");
    source.admin().Execute("GRANT SELECT, EXECUTE ON `" + source.name() + "`.* TO '" + limited + "'@'%'");
    MySqlConnectionOptions options = ConnectionOptionsFor(server, source.name());
    options.user = limited;
    options.password = "pw";
    MySqlConnection weak(options);
    weak.Connect();
    TMyDump dump;
    dump.SetConnection(&weak);
    TempDir dir;
    const std::string file = dir.WriteFile(kRoutinesFileName, "old").string();
    EXPECT_ANY_THROW(dump.BackupRoutinesToFile(file));
    EXPECT_EQ(TempDir::ReadFile(file), "old");
    source.admin().Execute("DROP USER '" + limited + "'@'%'");
}

TEST(ExactObjectRules, EnumsWithAnEmptyMemberAndEnginesWithoutRows) {
    const std::vector<std::pair<const char*, bool>> types = {
        {"enum('a','','b')", true},   {"enum('')", true},           {"enum('it''s','x')", false},
        {"enum('''','x')", false},    {"enum('a',',''')", false},   {"enum('a','b','')", true},
        {"set('a','b')", false},      {"varchar(10)", false},       {"ENUM('X','')", true}};
    for (const auto& [type, empty] : types) EXPECT_EQ(DeclaresEmptyMember(type), empty) << type;
    for (const char* engine : {"MRG_MyISAM", "MERGE", "BLACKHOLE", "FEDERATED", "CONNECT", "SPIDER", "mrg_myisam"})
        EXPECT_TRUE(EngineHoldsNoRows(engine)) << engine;
    for (const char* engine : {"InnoDB", "MyISAM", "Aria", "MEMORY", "CSV", "ARCHIVE", ""})
        EXPECT_FALSE(EngineHoldsNoRows(engine)) << engine;
}

// The list of character sets whose text goes as readable text holds exactly those of the server's
// sets that carry every stored byte sequence (of one and two bytes) through utf8mb4 and back.
TEST(ExactObjectRules, TheReadableCharacterSetsAreExactlyThoseThatSurviveUnicode) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "charsets");
    MySqlConnection& c = db.connection();
    c.Execute("CREATE TABLE seqs (x VARBINARY(2) PRIMARY KEY)");
    c.Execute("INSERT INTO seqs SELECT UNHEX(LPAD(HEX(seq), 2, '0')) FROM seq_0_to_255");
    c.Execute("INSERT INTO seqs SELECT UNHEX(LPAD(HEX(seq), 4, '0')) FROM seq_32768_to_65535");
    for (const std::string& line : Rows(c, "SELECT CHARACTER_SET_NAME, MAXLEN FROM information_schema.CHARACTER_SETS")) {
        const std::string set = line.substr(0, line.find('|'));
        if (set == "binary" || set == "utf16" || set == "utf16le" || set == "utf32" || set == "ucs2") continue;
        SCOPED_TRACE(set);
        // Sequences that are one character of the set and change on the way.
        const std::string changed = Rows(c, "SELECT COUNT(*) FROM seqs WHERE CHAR_LENGTH(CONVERT(x USING " + set +
                                                ")) = 1 AND CONVERT(CONVERT(CONVERT(x USING " + set +
                                                ") USING utf8mb4) USING " + set + ") <> CONVERT(x USING " + set +
                                                ") COLLATE " + set + "_bin").at(0);
        EXPECT_EQ(changed == "0", CarriesEveryValueThroughUnicode(set)) << changed << " sequences change";
    }
}

}  // namespace
}  // namespace dumpvakt
