// The end check and the table/view judgement of script files, on texts shaped like our writer's,
// mariadb-dump's and hand-written files, cut at the places a copy or a full disk cuts them, in the
// runner's encodings; and a pipe's end seen through EndWatchingSource however the reads fall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump/sql/packed_script.h"
#include "dump/sql/script_ending.h"
#include "dump/sql/script_kind.h"
#include "dump/sql/script_source.h"
#include "temp_dir.h"

namespace dumpvakt {
namespace {

// Shaped like the writer's own file: CRLF lines, its header line first, and a run of closing lines
// that put the session settings back. Most cases cut this text inside or just before that closing
// run.
const std::string kOurs =
    "-- Dumpvakt version: 11.46/64\r\n-- MySQL server version: 10.11\r\n-- Database: d\r\n\r\n"
    "/*!40101 SET NAMES utf8mb4 */;\r\n"
    "DROP TABLE IF EXISTS t;\r\nCREATE TABLE `t` (\r\n  `id` int(11) NOT NULL\r\n);\r\n"
    "LOCK TABLES t WRITE;\r\nINSERT INTO t(id) VALUES\r\n (1),\r\n (2);\r\nUNLOCK TABLES;\r\n\r\n"
    "/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;\r\n"
    "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\r\n"
    "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;\r\n"
    "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;\r\n"
    "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;\r\n";
// Shaped like mariadb-dump's file: LF lines, an optional sandbox line before the header, and a "--
// Dump completed" comment as the last line.
const std::string kPeer =
    "/*M!999999\\- enable the sandbox mode */ \n-- MariaDB dump 10.19  Distrib 10.11.19-MariaDB\n--\n"
    "DROP TABLE IF EXISTS `t`;\nCREATE TABLE `t` (`id` int);\nINSERT INTO `t` VALUES (1),(2);\n"
    "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;\n\n-- Dump completed on 2026-12-13 18:00:09\n";

// Keeps `text` up to and including the first occurrence of `after`; e.g. Cut("abcabc", "b") gives
// "ab". Every caller passes a marker that occurs in `text`.
std::string Cut(const std::string& text, const std::string& after) {
    return text.substr(0, text.find(after) + after.size());
}

// Little-endian UTF-16 with its FF FE mark, meant for ASCII input only: each byte is followed by a
// zero byte, so "AB" becomes FF FE 41 00 42 00, which is 2 + 2n bytes.
std::string Utf16(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

// Hands MissingScriptEnd what a reader of a whole file sees: the first kScriptHeadBytes and the
// last kScriptTailBytes (the whole file when it is shorter), plus the full size. An empty result
// means the end was found.
std::string Missing(const std::string& file) {
    const std::string head = file.substr(0, kScriptHeadBytes);
    const std::string tail = file.size() > kScriptTailBytes ? file.substr(file.size() - kScriptTailBytes) : file;
    return MissingScriptEnd(head, tail, file.size());
}

// Writer and peer files count as complete only when their known end is there. Files with a header
// that has no known end, or with no text at all, count as cut. Hand-written files are taken as
// complete even when they stop mid-statement.
TEST(ScriptEnding, KnowsEachWritersEndAndTakesOtherFilesAsTheyAre) {
    // Longer than the parts looked at, so head and tail are apart.
    const std::string big(3 * kScriptTailBytes, ' ');
    // Blanks inserted between the rows push the header out of the tail and the closing lines out
    // of the head, so each has to be found in its own part.
    const std::string oursLong = Cut(kOurs, "(1),\r\n") + std::string(2 * kScriptHeadBytes, ' ') + kOurs.substr(Cut(kOurs, "(1),\r\n").size());
    struct Case {
        const char* name;
        std::string file;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"ours", kOurs, true},
        {"ours, a blank line after the end", kOurs + "\r\n\r\n", true},
        {"ours, longer than head and tail", oursLong, true},
        {"ours, cut after a complete statement", Cut(kOurs, "(2);\r\n"), false},
        {"ours, cut inside the closing lines", Cut(kOurs, "@OLD_CHARACTER_SET_RESULTS */;\r\n"), false},
        {"ours, cut inside the closing lines of a long file", Cut(oursLong, "UNLOCK TABLES;\r\n"), false},
        {"ours, cut inside the first line", "-- Dumpv", false},
        {"ours without a character set", Cut(kOurs, "SET SQL_MODE=@OLD_SQL_MODE */;\r\n"), true},
        {"ours with the time zone put back last", kOurs + "/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;\r\n", true},
        {"ours as UTF-8 with a mark", "\xEF\xBB\xBF" + kOurs, true},
        {"ours as UTF-16", Utf16(kOurs), true},
        {"ours as UTF-16, cut", Utf16(Cut(kOurs, "(2);\r\n")), false},
        {"ours as UTF-16, cut after an odd byte", Utf16(kOurs).substr(0, Utf16(kOurs).size() - 5), false},
        {"peer", kPeer, true},
        {"peer without the sandbox line or date", kPeer.substr(kPeer.find('\n') + 1, kPeer.rfind(" on ") - kPeer.find('\n') - 1) + "\n", true},
        {"peer, cut before its last line", Cut(kPeer, "VALUES (1),(2);\n"), false},
        {"peer, cut after its sandbox line", "/*M!999999\\- enable the sandbox mode */ \n", false},
        {"mysqldump's header", "-- MySQL dump 10.13  Distrib 8.0.36\nCREATE TABLE t (id int);\n", false},
        {"hand-written", "CREATE TABLE t (id INT);\nINSERT INTO t VALUES (1);\n", true},
        {"hand-written, ending inside a statement", "CREATE TABLE t (id INT);\nINSERT INTO t VA", true},
        {"hand-written after blanks longer than the head", big + "SELECT 1;", true},
        {"0 bytes", "", false},
        {"blanks only", " \r\n\t\r\n", false},
        {"a UTF-8 mark only", "\xEF\xBB\xBF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On a mismatch the message Missing gave is printed, which shows why the file was judged
        // as it was.
        EXPECT_EQ(Missing(c.file).empty(), c.complete) << Missing(c.file);
    }
}

// Gives its bytes a few at a time, as a pipe does.
class TrickleSource : public ScriptSource {
public:
    explicit TrickleSource(std::string text) : text_(std::move(text)) {}
    // Returns min(size, bytes left, step_) and 0 only once the text is used up, so the caller's
    // loop ends exactly at the end. step_ runs 1, 8, 57, 400, 2801, 4599, ..., so reads split the
    // text at ever-changing points.
    std::size_t Read(char* dst, std::size_t size) override {
        const std::size_t n = std::min({size, text_.size() - pos_, step_});
        text_.copy(dst, n, pos_);
        pos_ += n;
        step_ = step_ * 7 % 5003 + 1;
        return n;
    }

private:
    std::string text_;
    std::size_t pos_ = 0;
    std::size_t step_ = 1;
};

TEST(ScriptEnding, APipesEndIsSeenOnceItIsReadThrough) {
    // The padding is five tails long, so the closing lines lie well past any window kept from the
    // start. The end has to be noticed while the bytes stream by.
    const std::string longOurs = Cut(kOurs, "(1),\r\n") + std::string(5 * kScriptTailBytes, ' ') + kOurs.substr(Cut(kOurs, "(1),\r\n").size());
    for (const auto& [file, complete] : std::vector<std::pair<std::string, bool>>{
             {longOurs, true}, {Cut(longOurs, "(2);\r\n"), false}, {kPeer, true}, {"", false}, {Utf16(longOurs), true}}) {
        TrickleSource trickle(file);
        EndWatchingSource watched(trickle);
        std::string read;
        char block[4096];
        while (std::size_t n = watched.Read(block, sizeof block)) read.append(block, n);
        // The watcher must pass every byte through unchanged and must judge the end only after the
        // whole pipe has been read.
        EXPECT_EQ(read, file);
        EXPECT_EQ(watched.MissingEnd().empty(), complete) << file.size();
    }
}

// A compressed file is judged by its text only: without a decoder it is refused, never taken
// as a hand-written script; with one, its end and kind are those of the decoded text.
TEST(ScriptEnding, ACompressedFileIsJudgedByItsTextOrRefused) {
    testing::TempDir dir;
    // The zstd magic at the start makes the file count as compressed; the bytes after it are not
    // real compressed data, so no decoder can make sense of them.
    const auto packed = dir.WriteFile("v.sql.zst", std::string(kZstdMagic) + "packed bytes");
    // Installs no decoder and keeps what the call returned; the last line reinstalls that value so
    // later tests find things as before.
    const ScriptDecoder none = InstallZstdScriptDecoder({});
    EXPECT_NE(MissingScriptEnd(FileScriptSource(packed)).find("no zstd decoder"), std::string::npos);

    // A stand-in decoder that hands out a fixed text, as the real one would the file's.
    std::string text;
    // The decoder captures `text` by reference, so each assignment below changes what the next
    // FileScriptSource decodes to.
    InstallZstdScriptDecoder([&](ScriptSource&) { return std::make_unique<MemoryScriptSource>(text); });
    text = kOurs;
    EXPECT_EQ(MissingScriptEnd(FileScriptSource(packed)), "");
    text = Cut(kOurs, "(2);\r\n");
    EXPECT_NE(MissingScriptEnd(FileScriptSource(packed)), "");
    text = "CREATE VIEW v AS SELECT 1;\n";
    EXPECT_EQ(ScriptKindOf(FileScriptSource(packed)), ScriptKind::View);
    InstallZstdScriptDecoder(none);
}

// The kind follows the first object a file creates, with DROP statements, comments and strings not
// counting. A view counts only when no table, not even a temporary one, is created before it, and
// a procedure merely named view stays a table.
TEST(ScriptKind, ViewFilesAreKnownByWhatTheyCreate) {
    struct Case {
        const char* name;
        std::string head;
        ScriptKind kind;
    };
    const std::vector<Case> cases = {
        {"our table file", kOurs, ScriptKind::Table},
        {"our view file", "-- Dumpvakt version: 11.46/64\r\nDROP VIEW IF EXISTS v;\r\nCREATE ALGORITHM=UNDEFINED "
                          "DEFINER=`table`@`%` SQL SECURITY DEFINER VIEW `v` AS select 1 AS `table`;\r\n",
         ScriptKind::View},
        {"mariadb-dump's view file",
         "-- MariaDB dump\nDROP TABLE IF EXISTS `v`;\n/*!50001 DROP VIEW IF EXISTS `v`*/;\n"
         "/*!50001 CREATE VIEW `v` AS SELECT\n 1 AS `id` */;\n/*!50001 CREATE ALGORITHM=UNDEFINED */\n"
         "/*!50013 DEFINER=`u`@`%` SQL SECURITY DEFINER */\n/*!50001 VIEW `v` AS select 1 AS `id` */;\n",
         ScriptKind::View},
        {"hand-written, lower case", "create or replace view v as select 1;", ScriptKind::View},
        {"a view named in a comment or string only", "-- CREATE VIEW v\nCREATE TABLE t (a VARCHAR(9) DEFAULT 'VIEW');",
         ScriptKind::Table},
        {"tables and views together", "CREATE TABLE t (id INT);\nCREATE VIEW v AS SELECT id FROM t;", ScriptKind::Table},
        {"a temporary table before the view", "CREATE TEMPORARY TABLE x (id INT);CREATE VIEW v AS SELECT 1;",
         ScriptKind::Table},
        {"a cut view statement", "CREATE DEFINER=root@localhost VIEW", ScriptKind::View},
        {"a procedure", "CREATE PROCEDURE view () SELECT 1;", ScriptKind::Table},
        {"a stray control character after the view", "CREATE VIEW v AS SELECT 1;\n\x01", ScriptKind::View},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScriptKindOf(c.head), c.kind);
    }
}

}  // namespace
}  // namespace dumpvakt
