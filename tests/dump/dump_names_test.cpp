// The rules that keep hostile names harmless inside a dump file and on disk: names the server gave
// always quoted, comment text kept on one line, definitions split into lines only between tokens,
// and file names that never meet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dump/writer/definition_lines.h"
#include "dump/core/file_name_component.h"
#include "dump/core/name_quoting.h"
#include "temp_dir.h"

namespace dumpvakt {
namespace {

TEST(DumpNames, NamesFromTheServerAreAlwaysQuoted) {
    const std::pair<std::string, std::string> cases[] = {
        {"kunde", "kunde"},
        {"'a'", "`'a'`"},
        {"\"b\"", "`\"b\"`"},
        {"`c`", "```c```"},
        {"a\\", "`a\\`"},
        {"order", "`order`"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(QuoteServerName(name), expected) << name;
    EXPECT_EQ(QuoteServerName("kunde", true), "`kunde`");
}

TEST(DumpNames, CommentTextStaysOnOneLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"kunde", "kunde"},
        {"d\nDROP DATABASE victim;#", "d\\nDROP DATABASE victim;#"},
        {"a\rb\tc", "a\\rb\\tc"},
        {std::string("n\0l", 3), "n\\0l"},
        {"x\x1b\x7f", "x\\x1B\\x7F"},
        {"back\\", "back\\\\"},
        {"Beløp */", "Beløp */"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(CommentText(text), expected);
        EXPECT_EQ(CommentText(text).find_first_of("\r\n"), std::string::npos);
    }
    EXPECT_TRUE(ClosesComment("`a*/b`"));
    EXPECT_FALSE(ClosesComment("`a* /b`"));
}

TEST(DumpNames, DefinitionsBreakLinesOnlyBetweenTokens) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"CREATE TABLE t (\n  a INT\n)", {"CREATE TABLE t (", "  a INT", ")"}},
        {"SET x = 'L1\nL2';\r\nEND", {"SET x = 'L1\nL2';", "END"}},
        {"CREATE TABLE `a\nb` (\n`c\r\nd` INT)", {"CREATE TABLE `a\nb` (", "`c\r\nd` INT)"}},
        {"SELECT \"q\nq\" /* c\nc */\n-- x\nFROM t\n", {"SELECT \"q\nq\" /* c\nc */", "-- x", "FROM t"}},
        {"a\n\nb", {"a", "", "b"}},
        {"", {""}},
        // A character no lexeme takes: the text up to it is split, the rest copied as it is.
        {"a\nb \x01 c\nd", {"a", "b \x01 c\nd"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        LineListOutput output(lines);
        WriteDefinition(output, c.text);
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST(DumpNames, FileNamesAreInjectiveAndNeverWrittenOverEachOther) {
    const std::pair<std::string, std::string> cases[] = {
        {"kunde", "kunde"},
        {"a/b", "a@002fb"},
        {"a@002fb", "a@0040002fb"},
        {"post@firma", "post@0040firma"},
        {"..", "@002e@002e"},
        {".", "@002e"},
        {"...", "..."},
        {std::string("n\0l", 3), "n@0000l"},
        {"Beløp", "Beløp"},
        {"back\\", "back\\"},
    };
    for (const auto& [name, component] : cases) EXPECT_EQ(FileNameComponent(name), component) << name;

    testing::TempDir dir;
    RunFileNames names(dir.folder());
    EXPECT_EQ(names.Claim("Kunde.sql", "Kunde"), "");
    EXPECT_EQ(names.Claim("a@002fb.sql", "a/b"), "");
    EXPECT_EQ(names.Claim("a@0040002fb.sql", "a@002fb"), "");
    EXPECT_EQ(names.Claim("ÆRØ.sql", "ÆRØ"), "");
    for (const char* same : {"kunde.sql", "KUNDE.sql", "ærø.sql"}) {
        const std::string why = names.Claim(same, "other");
        EXPECT_NE(why.find("letter case"), std::string::npos) << same << ": " << why;
    }
    // 64 "@" (the longest table name) give 320 bytes: too long with or without the temporary name.
    const std::string at = FileNameComponent(std::string(64, '@')) + ".sql";
    EXPECT_NE(names.Claim(at, std::string(64, '@')).find("too long"), std::string::npos);
    // 255 bytes fit the file system, but not with the temporary name.
    EXPECT_NE(names.Claim(std::string(251, 'x') + ".sql", "x").find("too long"), std::string::npos);
    EXPECT_EQ(names.Claim(std::string(237, 'y') + ".sql", "y"), "");
}

}  // namespace
}  // namespace dumpvakt
