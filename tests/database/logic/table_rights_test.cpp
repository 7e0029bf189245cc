#include "database/table_rights.h"

#include <gtest/gtest.h>

namespace dumpvakt {
namespace {

TEST(TableRights, EntriesAreMatchedByTheirWholeName) {
    struct Case {
        const char* parameters;
        const char* name;
        char letter;
        bool expected;
    };
    const Case cases[] = {
        // A longer entry name that contains the wanted one is another entry.
        {"documentation=RW;document=R;", "document", 'W', false},
        {"documentation=RW;document=R;", "document", 'R', true},
        {"documentation=RW;document=R;", "documentation", 'W', true},
        {"filesystem=A;", "system", 'A', false},
        {"system=A;document=RW;", "system", 'A', true},
        {"system=A;document=RW;", "document", 'W', true},
        {"document=RW;system=A;", "system", 'A', true},
        // Blanks around a name do not count; case does.
        {"system=A; document =RW;", "document", 'W', true},
        {"System=A;", "system", 'A', false},
        {"system=a;", "system", 'A', false},
        // No closing ";": no letters.
        {"system=A", "system", 'A', false},
        {"document=RW;system=A", "system", 'A', false},
        // The first entry of a name decides.
        {"document=R;document=RW;", "document", 'W', false},
        // An entry without "=" has no letters; the name must stand at an entry's start.
        {"system;document=RW;", "system", 'A', false},
        {"x=system=A;", "system", 'A', false},
        {"", "system", 'A', false},
        {"system=A;", "", 'A', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasRightIn(QString::fromUtf8(c.parameters), QString::fromUtf8(c.name), QChar::fromLatin1(c.letter)),
                  c.expected)
            << c.parameters << " / " << c.name << " / " << c.letter;
}

TEST(TableRights, TablesTakeTheRightsOfTheirArea) {
    const std::pair<const char*, const char*> cases[] = {
        {"comments", "calendar"},     {"costcenters", "accounts"},     {"cases", "document"},
        {"calc", "offer"},            {"document_blob", "document"},   {"document_blob_3", "document"},
        {"old_document_blob", "document"}, {"team", "contact"},        {"netservice", "asset"},
        {"pipelines", "subproject"},  {"components", "subproject"},    {"materials", "subproject"},
        {"buttweld", "subproject"},   {"socketweld", "subproject"},    {"document", "document"},
        {"Comments", "Comments"},     {"teams", "teams"},              {"", ""},
    };
    for (const auto& [table, expected] : cases)
        EXPECT_EQ(RightsNameForTable(QString::fromUtf8(table)), QString::fromUtf8(expected)) << table;
}

}  // namespace
}  // namespace dumpvakt
