/*
 * Checks the name helpers against fixed pairs of input and expected output. Quoting adds backticks
 * only where a name is not a plain identifier, is reserved, or is not already quoted. Qualified
 * names split only at a dot outside quotes, and unquoting undoes quoting.
 */
#include "dump/core/name_quoting.h"

#include <gtest/gtest.h>

namespace dumpvakt {
namespace {

TEST(NameQuoting, QuotesOnlyTheNamesThatNeedIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"kunde", "kunde"},
        {"document_blob", "document_blob"},
        {"Pris$2", "Pris$2"},
        {"2fa", "`2fa`"},
        {"first name", "`first name`"},
        {"Beløp", "`Beløp`"},
        {"a`b", "`a``b`"},
        {"_x", "`_x`"},
        {"", "``"},
        {"order", "`order`"},          // reserved words are quoted
        {"KEY", "`KEY`"},
        {"Select", "`Select`"},
        {"offset", "`offset`"},        // reserved by MariaDB
        {"keys_", "keys_"},
        {"`already`", "`already`"},    // quoted names stay as they are
        {"\"dq\"", "\"dq\""},
        {"a.b", "`a.b`"},              // one identifier: the dot is part of the name
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(QuoteName(name), expected) << name;
    // A second argument of true forces backticks even on a name that needs none.
    EXPECT_EQ(QuoteName("kunde", true), "`kunde`");
}

TEST(NameQuoting, QualifiedNamesAreQuotedPartByPart) {
    const std::pair<std::string, std::string> cases[] = {
        {"firma.kunde", "firma.kunde"},
        {"my db.order", "`my db`.`order`"},
        {"`a.b`", "`a.b`"},
        {"`x.y`.t", "`x.y`.t"},
        {"kunde", "kunde"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(QuoteQualifiedName(name), expected) << name;
    EXPECT_EQ(QuoteQualifiedName("firma.kunde", true), "`firma`.`kunde`");

    // The split happens at the last dot outside quotes: "a.b.c" gives "a.b" and "c", and a name
    // with no such dot gets an empty first part.
    EXPECT_EQ(SplitQualifiedName("`x.y`.`t.u`"), (std::pair<std::string, std::string>{"`x.y`", "`t.u`"}));
    EXPECT_EQ(SplitQualifiedName("`a.b`"), (std::pair<std::string, std::string>{"", "`a.b`"}));
    EXPECT_EQ(SplitQualifiedName("a.b.c"), (std::pair<std::string, std::string>{"a.b", "c"}));
}

TEST(NameQuoting, UnquoteReversesQuoting) {
    const std::pair<std::string, std::string> cases[] = {
        {"`a``b`", "a`b"}, {"\"x\"\"y\"", "x\"y"}, {"'it''s'", "it's"}, {"plain", "plain"},
        {"`", "`"},        {"``", ""},              {"`a\"", "`a\""},
    };
    // Input whose quotes do not match comes back unchanged ("`", "`a\""), while "``" unquotes to
    // the empty name.
    for (const auto& [name, expected] : cases) EXPECT_EQ(UnquoteName(name), expected) << name;
    // Quoting then unquoting gives back the original name, even one holding backticks or spaces.
    for (const char* name : {"a`b", "first name", "x``y", "`"}) EXPECT_EQ(UnquoteName(QuoteName(name)), name);
}

}  // namespace
}  // namespace dumpvakt
