// The statement scanner on its own: which statements (and skip marks) scripts give, with the
// script delivered whole and in one-byte pieces, so that every block boundary is crossed.
#include "dump/sql/statement_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace dumpvakt {
namespace {

// A script delivered at most `piece` bytes per read; counts what it has delivered.
class PieceSource : public ScriptSource {
public:
    // The source keeps only a view, so the text it was built from must outlive it.
    PieceSource(std::string_view text, std::size_t piece) : text_(text), piece_(piece) {}
    std::size_t Read(char* dst, std::size_t size) override {
        // Each read gives the smallest of the caller's room, the piece size and what is left. With
        // a piece of 3, 10 bytes left and room for 4096, it gives 3. Once everything is delivered
        // it gives 0.
        std::size_t n = std::min({size, piece_, text_.size() - pos_});
        std::memcpy(dst, text_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    // This is how far the scanner has pulled the script so far, which lets the block test check
    // how far it reads ahead.
    std::size_t delivered() const { return pos_; }

private:
    std::string_view text_;
    std::size_t piece_;
    std::size_t pos_ = 0;
};

// A statement as the tests expect it. The defaulted comparison checks both the text and the skip
// mark, so an expected entry written with only a text stands for an unmarked statement.
struct Out {
    std::string text;
    bool skip = false;
    bool operator==(const Out&) const = default;
};

// This lets gtest print a mismatching statement, with its skip mark visible in front of the quoted
// text.
std::ostream& operator<<(std::ostream& os, const Out& o) {
    return os << (o.skip ? "[skip] " : "") << '"' << o.text << '"';
}

// Drains the scanner over a script read `piece` bytes at a time. Each text is copied into a
// std::string at once, because the same ScannedStatement is filled again by the next call.
std::vector<Out> Scan(std::string_view script, std::size_t piece) {
    PieceSource source(script, piece);
    TMyScriptProcessor scanner(source);
    std::vector<Out> out;
    ScannedStatement s;
    while (scanner.NextStatement(s)) out.push_back({std::string(s.text), s.skip});
    return out;
}

// Every line, the last included, gets a CRLF after it. So {"a", ""} gives "a\r\n\r\n", which is
// how the dump-writer cases end in blank lines.
std::string Crlf(std::initializer_list<std::string_view> lines) {
    std::string s;
    for (auto l : lines) {
        s += l;
        s += "\r\n";
    }
    return s;
}

// One scanner case: a name for the trace, the script, and the statements it must give, in order.
struct Case {
    const char* name;
    std::string script;
    std::vector<Out> expected;
};

// The cases are built anew on each call and returned by value. In the expected lists, the
// delimiter that ends a statement and the blanks before it are absent, while comments that open a
// statement stay in its text.
std::vector<Case> Cases() {
    return {
        {"plain statements, last one without delimiter", "SELECT 1;\nSELECT 2 ;\n  SELECT 3", {{"SELECT 1"}, {"SELECT 2 "}, {"SELECT 3"}}},
        {"empty script", "", {}},
        {"blanks only", " \r\n\t\n", {}},
        {"no empty statements", "SELECT 1;;  ;\n;SELECT 2;", {{"SELECT 1"}, {"SELECT 2"}}},
        {"delimiters inside strings, identifiers and comments",
         "INSERT INTO t VALUES ('a;b','it\\'s;',\"x;\\\"\",`c;`); /* a; b */ SELECT 1 # c;\n;",
         {{"INSERT INTO t VALUES ('a;b','it\\'s;',\"x;\\\"\",`c;`)"}, {"/* a; b */ SELECT 1 # c;\n"}}},
        {"escapes anywhere in long strings",
         "SELECT 'abcdefghij\\'kl;mnopqrstu\\\\';SELECT \"0123456789\\\";\";",
         {{"SELECT 'abcdefghij\\'kl;mnopqrstu\\\\'"}, {"SELECT \"0123456789\\\";\""}}},
        {"backslash escapes its backslash", "SELECT 'a\\\\';SELECT 2;", {{"SELECT 'a\\\\'"}, {"SELECT 2"}}},
        {"dash dash space is a comment, other dashes are symbols",
         "SELECT 1--2;\n--\nSELECT 3 -- x;\n;SELECT 4 --\n;",
         {{"SELECT 1--2"}, {"--\nSELECT 3 -- x;\n"}, {"SELECT 4 --\n"}}},
        {"dash dash space at the very end is no comment", "SELECT 5 -- ", {{"SELECT 5 -- "}}},
        {"a comment alone before the delimiter", "-- note\n;\nSELECT 1;", {{"-- note\n"}, {"SELECT 1"}}},
        {"versioned comments are kept", "/*!40101 SET NAMES utf8 */;\n/*!40014 SET a=1 */ ;",
         {{"/*!40101 SET NAMES utf8 */"}, {"/*!40014 SET a=1 */ "}}},
        {"unterminated string runs to the end", "SELECT 'abc;\nSELECT 2;", {{"SELECT 'abc;\nSELECT 2;"}}},
        {"unterminated block comment runs to the end", "SELECT 1 /* x;\nSELECT 2;", {{"SELECT 1 /* x;\nSELECT 2;"}}},
        {"raw control character inside quotes", "SELECT '\x01', `\x02`;", {{"SELECT '\x01', `\x02`"}}},
        {"a backslash inside backticks is an ordinary character",
         "CREATE TABLE `a\\` (x INT);INSERT INTO `a\\` VALUES (1);",
         {{"CREATE TABLE `a\\` (x INT)"}, {"INSERT INTO `a\\` VALUES (1)"}}},
        {"slash alone on its line ends the statement",
         "SELECT 1\n/\nSELECT 2\r  /  \r\nSELECT 3\n/",
         {{"SELECT 1\n"}, {"SELECT 2\r  "}, {"SELECT 3\n"}}},
        {"slash inside a line or followed by text is a symbol", "SELECT 4 / 2;\nSELECT 6\n/ 3;\n/x\n;",
         {{"SELECT 4 / 2"}, {"SELECT 6\n/ 3"}, {"/x\n"}}},
        {"slash is a symbol under another delimiter", "DELIMITER $$\nSELECT 1\n/\n2 $$\n",
         {{"DELIMITER $$", true}, {"SELECT 1\n/\n2 "}}},
        {"DELIMITER $$ and back, body ends with END and a space",
         "DELIMITER $$\nCREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND $$\nDELIMITER ;\nSELECT 3;",
         {{"DELIMITER $$", true},
          {"CREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND "},
          {"DELIMITER ;", true},
          {"SELECT 3"}}},
        {"DELIMITER ;; while ; is current sets ;;",
         "DELIMITER ;;\nCREATE PROCEDURE p() BEGIN SELECT 1; END ;;\nSELECT 2;;\nDELIMITER ;\nSELECT 3;",
         {{"DELIMITER ;;", true},
          {"CREATE PROCEDURE p() BEGIN SELECT 1; END "},
          {"SELECT 2"},
          {"DELIMITER ;", true},
          {"SELECT 3"}}},
        {"a word as delimiter", "delimiter STOP\nSELECT 1 STOP\nSELECT 'STOP' STOP DELIMITER ;\nSELECT 2;",
         {{"delimiter STOP", true}, {"SELECT 1 "}, {"SELECT 'STOP' "}, {"DELIMITER ;", true}, {"SELECT 2"}}},
        {"two slashes as delimiter", "DELIMITER //\nSELECT 1//\nSELECT 2 / 3//",
         {{"DELIMITER //", true}, {"SELECT 1"}, {"SELECT 2 / 3"}}},
        {"DELIMITER without a value changes nothing", "DELIMITER\nSELECT 1;", {{"DELIMITER", true}, {"SELECT 1"}}},
        {"delimiter is an ordinary word after the first",
         "INSERT INTO t(id, delimiter) VALUES (1,'x');\nSELECT delimiter FROM t;",
         {{"INSERT INTO t(id, delimiter) VALUES (1,'x')"}, {"SELECT delimiter FROM t"}}},
        {"routine body without DELIMITER runs to the ; after the final END",
         "CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END;\nSELECT 3;",
         {{"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END"}, {"SELECT 3"}}},
        {"nested BEGIN END counts the ; after END once",
         "CREATE PROCEDURE p() BEGIN BEGIN SELECT 1; END; SELECT 2; END;SELECT 3;",
         {{"CREATE PROCEDURE p() BEGIN BEGIN SELECT 1; END; SELECT 2; END"}, {"SELECT 3"}}},
        {"DEFINER before PROCEDURE, END IF inside",
         "create definer=`root`@`localhost` procedure p(x INT) begin if x > 0 then select 1; end if; end;select 2;",
         {{"create definer=`root`@`localhost` procedure p(x INT) begin if x > 0 then select 1; end if; end"},
          {"select 2"}}},
        {"trigger and function without BEGIN end at the first delimiter",
         "CREATE TRIGGER trg BEFORE INSERT ON t FOR EACH ROW SET NEW.a = 1;\n"
         "CREATE FUNCTION f(x INT) RETURNS INT RETURN x + 1;\nSELECT 1;",
         {{"CREATE TRIGGER trg BEFORE INSERT ON t FOR EACH ROW SET NEW.a = 1"},
          {"CREATE FUNCTION f(x INT) RETURNS INT RETURN x + 1"},
          {"SELECT 1"}}},
        {"CREATE TABLE is no body statement", "CREATE TABLE t (a INT, `begin` INT);\nSELECT 1;",
         {{"CREATE TABLE t (a INT, `begin` INT)"}, {"SELECT 1"}}},
        {"peer dump: sandbox line, versioned trigger and routine sections",
         "/*!999999\\- enable the sandbox mode */ \n"
         "/*M!100616 SET @OLD_NOTE_VERBOSITY=@@NOTE_VERBOSITY, NOTE_VERBOSITY=0 */;\n"
         "/*!50003 SET @saved_sql_mode       = @@sql_mode */ ;\n"
         "DELIMITER ;;\n"
         "/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`%`*/ /*!50003 TRIGGER t1 BEFORE INSERT ON a FOR EACH ROW "
         "BEGIN SET NEW.x = 1; END */;;\n"
         "DELIMITER ;\n"
         "DELIMITER ;;\n"
         "CREATE DEFINER=`root`@`%` PROCEDURE `p`()\nBEGIN\n  IF 1 THEN SELECT 1; END IF;\nEND ;;\n"
         "DELIMITER ;\n",
         {{"/*!999999\\- enable the sandbox mode */ \n"
           "/*M!100616 SET @OLD_NOTE_VERBOSITY=@@NOTE_VERBOSITY, NOTE_VERBOSITY=0 */"},
          {"/*!50003 SET @saved_sql_mode       = @@sql_mode */ "},
          {"DELIMITER ;;", true},
          {"/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`%`*/ /*!50003 TRIGGER t1 BEFORE INSERT ON a FOR EACH ROW "
           "BEGIN SET NEW.x = 1; END */"},
          {"DELIMITER ;", true},
          {"DELIMITER ;;", true},
          {"CREATE DEFINER=`root`@`%` PROCEDURE `p`()\nBEGIN\n  IF 1 THEN SELECT 1; END IF;\nEND "},
          {"DELIMITER ;", true}}},
        {"a file of the dump writer",
         Crlf({"-- Dumpvakt version: 11.46/64", "-- MySQL server version: 10.11.6-MariaDB",
               "-- MySQL client version: 3.3.8", "-- Script date 02.01.2024 10:00:00",
               "-- ---------------------------------------------------------------------- ",
               "-- Server: 127.0.0.1", "-- Database: test", "",
               "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;",
               "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;", "-- ",
               "-- Table structure for table kunde", "-- ", "", "DROP TABLE IF EXISTS kunde;",
               "CREATE TABLE `kunde` (", "  `id` int(11) NOT NULL", ") ENGINE=InnoDB DEFAULT CHARSET=latin1;", "",
               "-- ", "-- Dumping data for table kunde", "-- ", "", "LOCK TABLES kunde WRITE;",
               "INSERT INTO kunde(id, namn, oppretta) VALUES", " (1,'Stol','2024-01-02 10:00:00'),",
               " (2,'Bord \\'B\\'',NULL);", "UNLOCK TABLES;", "",
               "/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;",
               "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;"}),
         {{"-- Dumpvakt version: 11.46/64\r\n-- MySQL server version: 10.11.6-MariaDB\r\n"
           "-- MySQL client version: 3.3.8\r\n-- Script date 02.01.2024 10:00:00\r\n"
           "-- ---------------------------------------------------------------------- \r\n"
           "-- Server: 127.0.0.1\r\n-- Database: test\r\n\r\n"
           "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */"},
          {"/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */"},
          {"-- \r\n-- Table structure for table kunde\r\n-- \r\n\r\nDROP TABLE IF EXISTS kunde"},
          {"CREATE TABLE `kunde` (\r\n  `id` int(11) NOT NULL\r\n) ENGINE=InnoDB DEFAULT CHARSET=latin1"},
          {"-- \r\n-- Dumping data for table kunde\r\n-- \r\n\r\nLOCK TABLES kunde WRITE"},
          {"INSERT INTO kunde(id, namn, oppretta) VALUES\r\n (1,'Stol','2024-01-02 10:00:00'),\r\n"
           " (2,'Bord \\'B\\'',NULL)"},
          {"UNLOCK TABLES"},
          {"/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */"},
          {"/*!40101 SET SQL_MODE=@OLD_SQL_MODE */"}}},
        {"a file of the dump writer with a routine",
         Crlf({"DELIMITER $$", "DROP PROCEDURE IF EXISTS p $$",
               "CREATE DEFINER=`root`@`localhost` PROCEDURE `p`()", "BEGIN", "  SELECT 1;", "END $$",
               "DELIMITER ;", "", ""}),
         {{"DELIMITER $$", true},
          {"DROP PROCEDURE IF EXISTS p "},
          {"CREATE DEFINER=`root`@`localhost` PROCEDURE `p`()\r\nBEGIN\r\n  SELECT 1;\r\nEND "},
          {"DELIMITER ;", true}}},
    };
}

TEST(StatementScanner, GivesTheStatementsOfEachScript) {
    for (const Case& c : Cases()) {
        for (std::size_t piece : {std::size_t{1 << 20}, std::size_t{1}, std::size_t{3}}) {
            SCOPED_TRACE(std::string(c.name) + ", read in pieces of " + std::to_string(piece));
            EXPECT_EQ(Scan(c.script, piece), c.expected);
        }
    }
}

// The stray control byte lies outside any quote. The statement before it must still come out
// whole, and only the following call throws, with this exact message. The case is run whole and
// byte by byte, so the error does not depend on where a read ends.
TEST(StatementScanner, UnknownSymbolStopsAfterTheStatementsBeforeIt) {
    for (std::size_t piece : {std::size_t{1 << 20}, std::size_t{1}}) {
        const std::string script = "SELECT 1;\nSELECT \x01;\nSELECT 3;";
        PieceSource source(script, piece);
        TMyScriptProcessor scanner(source);
        ScannedStatement s;
        ASSERT_TRUE(scanner.NextStatement(s));
        EXPECT_EQ(s.text, "SELECT 1");
        try {
            scanner.NextStatement(s);
            FAIL() << "no error";
        } catch (const ScannerError& e) {
            EXPECT_STREQ(e.what(), "Parser: The unknown symbol $0001  '\x01'");
        }
    }
}

// The script is about 33 MB in all, with the 1 MB statement at index 1000.
TEST(StatementScanner, StreamsLongScriptsInBlocks) {
    // 2000 statements of about 16 KB, one of them a single 1 MB statement in the middle.
    std::string row = " (123,'some text with a ; inside',NULL,4.5),";
    // Rows are added until the statement passes 16000 bytes. Because the row texts hold semicolons
    // inside quotes, a wrongly ended string would split the statement.
    std::string statement = "INSERT INTO t(a, b, c, d) VALUES\r\n";
    while (statement.size() < 16000) statement += row + "\r\n";
    // The final row carries the delimiter and a CRLF. These are the 3 bytes cut off when a scanned
    // statement is compared with this text.
    statement += " (0,'',NULL,0);\r\n";
    std::string big = "INSERT INTO t(a) VALUES ('" + std::string(1 << 20, 'x') + "');\r\n";
    std::string script;
    // With the loop counting from 0, the big statement is the 1001st one given.
    for (int i = 0; i < 2000; ++i) script += (i == 1000) ? big : statement;

    // Pieces of 1 MB let the scanner ask for as much as it likes, so only its own block reading
    // limits how far ahead it gets.
    PieceSource source(script, 1 << 20);
    TMyScriptProcessor scanner(source);
    ScannedStatement s;
    ASSERT_TRUE(scanner.NextStatement(s));
    // After the first statement, at most two blocks may have been pulled from the source, which
    // shows the script is not loaded whole.
    EXPECT_LE(source.delivered(), 2 * TMyParser::kBlockSize) << "read ahead further than a block";
    int count = 1;
    std::size_t largestCapacity = 0;
    while (scanner.NextStatement(s)) {
        ++count;
        // The capacity is sampled after every statement, so a brief growth for the big one is
        // caught.
        largestCapacity = std::max(largestCapacity, scanner.BufferCapacity());
        if (count == 1001) {
            // The delimiter and the CRLF after it are not part of the text. Appending them again
            // must give back the big statement exactly.
            EXPECT_EQ(std::string(s.text) + ";\r\n", big);
        } else if (count % 97 == 0) {
            EXPECT_EQ(s.text, std::string_view(statement).substr(0, statement.size() - 3));
        }
    }
    EXPECT_EQ(count, 2000);
    // With no unit given, the position counts bytes, so after the last statement it equals the
    // script's size.
    EXPECT_EQ(scanner.Position(), script.size());
    // Memory follows the largest statement, not the script (about 33 MB here).
    EXPECT_LE(largestCapacity, 4u << 20);
}

// A script whose middle statement is 64 MB, made on the fly so the test holds none of it.
class SwollenScript : public ScriptSource {
public:
    // The script is made of a head, `fill` generated bytes, and a tail, with nothing stored for
    // the fill.
    SwollenScript(std::string head, std::size_t fill, std::string tail)
        : head_(std::move(head)), fill_(fill), tail_(std::move(tail)) {}
    std::size_t Read(char* dst, std::size_t size) override {
        std::size_t n = 0;
        // Bytes are produced one at a time until the caller's room is full or the whole length has
        // been given.
        while (n < size && pos_ < head_.size() + fill_ + tail_.size()) {
            const std::size_t at = pos_;
            // Inside the fill, each absolute position that divides by 7 gives ';' and every other
            // gives 'x'. The head ends with an opened quote, so all these semicolons sit inside a
            // string.
            char c = at < head_.size() ? head_[at] : at < head_.size() + fill_ ? (at % 7 ? 'x' : ';') : tail_[at - head_.size() - fill_];
            dst[n++] = c;
            ++pos_;
        }
        return n;
    }

private:
    std::string head_;
    std::size_t fill_;
    std::string tail_;
    std::size_t pos_ = 0;
};

// A statement longer than the maximum is read through to its end (its string holds semicolons
// the scanner must not take for ends) without being held: it is handed over marked, with its
// first bytes and its length, the statements around it whole, and the buffer never grows much
// beyond the maximum.
TEST(StatementScanner, AStatementLongerThanTheMaximumIsPassedOverWithoutBeingHeld) {
    const std::string head = "SET NAMES utf8mb4;\nINSERT INTO w VALUES (2,'";
    const std::size_t fill = 64u << 20;
    SwollenScript source(head, fill, "'),\n(3,'b');\nINSERT INTO w VALUES (4,'c');\n");
    TMyScriptProcessor scanner(source);
    // The maximum is 1 MB, far below the 64 MB statement.
    scanner.SetMaxStatementBytes(1 << 20);
    ScannedStatement s;
    ASSERT_TRUE(scanner.NextStatement(s));
    EXPECT_EQ(s.text, "SET NAMES utf8mb4");
    EXPECT_FALSE(s.tooLong);
    ASSERT_TRUE(scanner.NextStatement(s));
    EXPECT_TRUE(s.tooLong);
    // The reported length runs from "INSERT" to the closing parenthesis of the last row. That is
    // 25 bytes of head after "SET NAMES", the fill, and the 11 bytes "'),\n(3,'b')", without the
    // delimiter.
    EXPECT_EQ(s.bytes, 25 + fill + 11);
    EXPECT_EQ(s.text.substr(0, 30), "INSERT INTO w VALUES (2,'xxxxx");
    // Of the dropped statement only its first bytes are kept, at most kDroppedHeadBytes of them.
    EXPECT_LE(s.text.size(), TMyParser::kDroppedHeadBytes);
    // The buffer stays within twice the maximum, although the statement it passed over is 64 times
    // that.
    EXPECT_LE(scanner.BufferCapacity(), 2u << 20);
    ASSERT_TRUE(scanner.NextStatement(s));
    EXPECT_FALSE(s.tooLong);
    EXPECT_EQ(s.text, "INSERT INTO w VALUES (4,'c')");
    // The tail's final newline gives no statement.
    EXPECT_FALSE(scanner.NextStatement(s));

    // Below the maximum, the same statement comes whole.
    SwollenScript small("INSERT INTO w VALUES (2,'", 100000, "');\n");
    TMyScriptProcessor whole(small);
    whole.SetMaxStatementBytes(1 << 20);
    ASSERT_TRUE(whole.NextStatement(s));
    EXPECT_FALSE(s.tooLong);
    // The text is the 25-byte head, the fill and the 2 bytes "')".
    EXPECT_EQ(s.text.size(), 25u + 100000 + 2);
}

TEST(StatementScanner, CountsPositionsInUtf16UnitsForADecodedScript) {
    // "SELECT 'æ€😀';" as UTF-16 LE: the emoji is a surrogate pair.
    const std::u16string text = u"SELECT '\u00e6\u20ac\U0001F600';\r\nSELECT 2;";
    // The code units are reinterpreted as raw bytes, 2 per unit, as the decoding source reads
    // them.
    std::string raw(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    MemoryScriptSource memory(raw);
    Utf16LeScriptSource decoded(memory);
    // Positions here are counted in UTF-16 code units rather than in bytes.
    TMyScriptProcessor scanner(decoded, ";", PositionUnit::Utf16CodeUnit);
    ScannedStatement s;
    ASSERT_TRUE(scanner.NextStatement(s));
    // The text comes out as UTF-8, where the three characters take 2, 3 and 4 bytes.
    EXPECT_EQ(s.text, "SELECT '\xc3\xa6\xe2\x82\xac\xf0\x9f\x98\x80'");
    // In code units, "SELECT '" is 8, æ and € are 1 each, the emoji is 2 and the quote is 1. That
    // puts ';' at unit 13 and the next start at 14, where a count of UTF-8 bytes would give 19.
    EXPECT_EQ(scanner.StatementStart(), 14u);  // the next statement starts after ";"
    ASSERT_TRUE(scanner.NextStatement(s));
    EXPECT_FALSE(scanner.NextStatement(s));
    // The end position is the number of code units, text.size(), which is half of raw.size().
    EXPECT_EQ(scanner.Position(), text.size());
}

TEST(StatementScanner, StopAnswersNoneLeft) {
    PieceSource source("SELECT 1; SELECT 2;", 100);
    TMyScriptProcessor scanner(source);
    ScannedStatement s;
    ASSERT_TRUE(scanner.NextStatement(s));
    // Once Stop has been called, NextStatement reports nothing left, although "SELECT 2" is still
    // unread.
    scanner.Stop();
    EXPECT_FALSE(scanner.NextStatement(s));
}

}  // namespace
}  // namespace dumpvakt
