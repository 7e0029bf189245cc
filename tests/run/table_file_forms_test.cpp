// Both forms of one table's file given at once, on real files: the one the folder's manifest lists
// runs whatever its age, without a listing the newer one, and files of other folders or tables,
// and pipes, are left as they are.
#include "run/table_file_forms.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <string>
#include <vector>

#include "integrity/backup_manifest.h"
#include "temp_dir.h"

namespace dumpvakt {
namespace {

using testing::TempDir;

void SetAge(const std::string& path, long secondsAgo) {
    struct timeval now {};
    ::gettimeofday(&now, nullptr);
    const struct timeval times[2] = {{now.tv_sec - secondsAgo, 0}, {now.tv_sec - secondsAgo, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

TEST(TableFileForms, OnlyOneFormOfATableRunsTheListedOneElseTheNewer) {
    struct Case {
        const char* what;
        const char* listed;  // the file the manifest lists; nullptr: no manifest
        bool plainNewer;
        const char* chosen;
        bool byManifest;
    };
    const Case cases[] = {
        {"the manifest lists the older plain file", "orders.sql", false, "orders.sql", true},
        {"the manifest lists the older compressed file", "orders.sql.zst", true, "orders.sql.zst", true},
        {"no manifest: the newer plain file", nullptr, true, "orders.sql", false},
        {"no manifest: the newer compressed file", nullptr, false, "orders.sql.zst", false},
        {"a manifest that lists neither: the newer", "kunde.sql", false, "orders.sql.zst", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string plain = dir.WriteFile("orders.sql", "-- plain\n").string();
        const std::string compressed = dir.WriteFile("orders.sql.zst", "zst").string();
        const std::string kunde = dir.WriteFile("kunde.sql", "-- kunde\n").string();
        TempDir other;
        const std::string otherFolders = other.WriteFile("orders.sql.zst", "zst").string();
        SetAge(c.plainNewer ? compressed : plain, 3600);
        if (c.listed) {
            BackupManifest manifest;
            manifest.entries.push_back({c.listed, "t", 0, 1, std::string(64, 'a')});
            manifest.WriteInto(dir.folder());
        }
        std::vector<std::string> files{kunde, compressed, "-", otherFolders, plain};
        const std::vector<SkippedTableFileForm> skipped = DropOtherTableFileForms(files);
        const std::string chosen = dir.folder() + c.chosen;
        const std::string left = chosen == plain ? compressed : plain;
        ASSERT_EQ(skipped.size(), 1u) << c.what;
        EXPECT_EQ(skipped[0].skipped, left) << c.what;
        EXPECT_EQ(skipped[0].chosen, chosen) << c.what;
        EXPECT_EQ(skipped[0].listed, c.byManifest) << c.what;
        std::vector<std::string> expected{kunde, compressed, "-", otherFolders, plain};
        std::erase(expected, left);
        EXPECT_EQ(files, expected) << c.what;
    }
}

}  // namespace
}  // namespace dumpvakt
