// The restore list of a script folder: which files are table scripts, what the table is called,
// and in which order the list comes.
#include "backup/restore_listing.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <sys/stat.h>

namespace dumpvakt {
namespace {

TEST(RestoreListing, ListsExactLowerCaseScriptsInNameOrder) {
    testing::TempDir temp;
    // Compressed scripts beside plain ones; a table with both forms is one entry.
    for (const char* name : {"users.sql", "orders.sql", "notes.txt", "ORDERS.SQL", "kunde.Sql", "a.sql.bak",
                             "documentation.sql", "document_blob.sql", "x.sql.sql", ".skjult.sql", "vare.sql.zst",
                             "orders.sql.zst", "a-b.sql.zst", "@routines.sql", "a.sql.zst.bak", "b.sql.ZST", "x.sql.sql.zst"})
        temp.WriteFile(name, "SELECT 1;\n");
    std::filesystem::create_directory(temp.path() / "mappe.sql");
    ASSERT_EQ(::mkfifo((temp.path() / "pipe.sql").c_str(), 0600), 0);

    const QString folder = QString::fromStdString(temp.folder());
    EXPECT_EQ(RestoreScriptTables(folder), (QStringList{".skjult", "@routines", "a-b", "document_blob", "documentation", "orders",
                                                        "users", "vare", "x.sql"}));
    EXPECT_TRUE(RestoreScriptTables(folder + QStringLiteral("fins_ikkje/")).isEmpty());
    EXPECT_TRUE(RestoreScriptTables(QString()).isEmpty());
}

}  // namespace
}  // namespace dumpvakt
