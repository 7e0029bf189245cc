// Pure rules of the dump writer: name lists, the header's date, the 16 KB statement rule, and how
// texts become lines in the file's encoding.
#include <gtest/gtest.h>

#include <sstream>

#include "dump/writer/dump_header.h"
#include "dump/writer/dump_name_list.h"
#include "dump/core/dump_output.h"
#include "dump/writer/insert_statement_batcher.h"

namespace dumpvakt {
namespace {

TEST(DumpNameList, SplitsTrimsAndUnquotesAndReadsBackQuoted) {
    DumpNameList list;
    list.SetText("  kunde; `first name` ,\"ordre\",'x',, ;order ; db.tab");
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"kunde", "first name", "ordre", "x", "order", "db.tab"}));
    EXPECT_EQ(list.Text(), "kunde,`first name`,ordre,x,`order`,db.tab");
    list.SetText("`a`b`");  // quotes are removed only as a pair around the whole piece
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"a`b"}));
    list.SetText(" ,; ");
    EXPECT_TRUE(list.Empty());
}

TEST(DumpHeader, ScriptDateLeavesOutTheTimeAtMidnight) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    EXPECT_EQ(FormatScriptDate(t), "02.01.2024");
    t.tm_sec = 1;
    EXPECT_EQ(FormatScriptDate(t), "02.01.2024 00:00:01");
    t.tm_hour = 23;
    t.tm_min = 5;
    EXPECT_EQ(FormatScriptDate(t), "02.01.2024 23:05:01");
    const auto lines = DumpHeaderLines({"10.11", "3.3", t, "db.example", "firma"});
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], "-- " + std::string(70, '-') + " ");
    EXPECT_EQ(lines[7], "");
}

TEST(InsertStatementBatcher, EndsAStatementNearSixteenKilobytes) {
    struct Case {
        std::size_t prefix;
        std::vector<std::size_t> rows;
        std::vector<bool> ends;  // after each row
    };
    const Case cases[] = {
        // 20+2, then 22+102=124, ... a row ends the statement once A > 16384 - 2*100.
        {20, std::vector<std::size_t>(400, 100), {}},
        {10, {5, 5, 5}, {false, false, true}},           // the last row always ends it
        {10, {9000, 5}, {true, true}},                  // a large row ends it at once
        {10, {5000, 5000, 10}, {false, true, true}},     // 5014 <= 6384, then 10016 > 6384
    };
    for (const Case& c : cases) {
        InsertStatementBatcher batcher;
        std::vector<bool> ends;
        long long a = 0;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            if (batcher.AtStatementStart()) {
                batcher.StartStatement(c.prefix);
                a = static_cast<long long>(c.prefix) + 2;
            }
            a += static_cast<long long>(c.rows[i]) + 2;
            const bool expected = i + 1 == c.rows.size() || a > 16384 - 2 * static_cast<long long>(c.rows[i]);
            ends.push_back(batcher.AddRow(c.rows[i], i + 1 == c.rows.size()));
            EXPECT_EQ(ends.back(), expected) << "row " << i;
        }
        if (!c.ends.empty()) {
            EXPECT_EQ(ends, c.ends);
        }
    }
    // 100-byte rows: the first statement holds the rows up to about 16 KB.
    InsertStatementBatcher batcher;
    batcher.StartStatement(20);
    int rows = 1;
    while (!batcher.AddRow(100, false)) ++rows;
    EXPECT_EQ(rows, 159);  // 22 + 159 * 102 = 16240 is the first sum above 16384 - 2 * 100
}

TEST(DumpOutput, TextsBecomeCrLfLinesInTheFilesEncoding) {
    std::ostringstream raw, utf8, utf16;
    OstreamSink rawSink(raw), utf8Sink(utf8), utf16Sink(utf16);
    SinkOutput rawOut(rawSink, DumpEncoding::kServerBytes), utf8Out(utf8Sink, DumpEncoding::kUtf8),
        utf16Out(utf16Sink, DumpEncoding::kUtf16Le);
    for (SinkOutput* out : {&rawOut, &utf8Out, &utf16Out}) {
        out->WriteByteOrderMark();
        out->WriteText("CREATE TABLE t (\r\n  a INT\n\n) x\rø😀;\n");
        out->Flush();
    }
    const std::string lines = "CREATE TABLE t (\r\n  a INT\r\n\r\n) x\r\nø😀;\r\n";
    EXPECT_EQ(raw.str(), lines);
    EXPECT_EQ(utf8.str(), "\xEF\xBB\xBF" + lines);
    std::string expected16 = "\xFF\xFE";
    for (unsigned char c : std::string("CREATE TABLE t (\r\n  a INT\r\n\r\n) x\r\n")) expected16 += {static_cast<char>(c), '\0'};
    expected16 += std::string("\xF8\x00\x3D\xD8\x00\xDE;\x00\r\x00\n\x00", 12);
    EXPECT_EQ(utf16.str(), expected16);

    std::vector<std::string> list;
    LineListOutput listOut(list);
    listOut.WriteText("a\r\n\r\nb");
    EXPECT_EQ(list, (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace
}  // namespace dumpvakt
