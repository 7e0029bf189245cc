// The rule that warns when a night's table file shrinks: which tables count as shrunk or missing
// against an earlier run, and which earlier run a run is compared with.
#include "integrity/shrink_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dumpvakt {
namespace {

// One mebibyte is the size floor: an earlier file of exactly MiB bytes is never reported, while
// MiB + 1 bytes already is.
constexpr std::uint64_t MiB = 1024 * 1024;

// Each entry's table name is the file name up to its first dot, so "ordre.sql" and "ordre.sql.zst"
// both belong to table "ordre"; a name without a dot keeps the whole name, because find returns
// npos and substr then takes everything. All other entry fields are fixed, so only file name and
// size vary between runs.
BackupManifest Manifest(const std::vector<std::pair<std::string, std::uint64_t>>& files, int status = 0,
                        const std::string& start = "2026-12-10T02:00:00+01:00") {
    BackupManifest manifest;
    manifest.database = "firma";
    manifest.snapshotStart = start;
    manifest.status = status;
    for (const auto& [file, bytes] : files)
        manifest.entries.push_back({file, file.substr(0, file.find('.')), 0, bytes, std::string(64, '0')});
    return manifest;
}

// The shrink rule is checked case by case, and only the ordre file differs between the two runs.
TEST(ShrinkCheck, WarnsOfBigFilesThatShrankBelowTheShareAndOfTablesThatAreGone) {
    // percent is the share of the earlier size that the new file must reach; warned says whether
    // one finding is expected, and missing says whether it reports the table as gone.
    struct Case {
        const char* what;
        std::uint64_t before, after;
        const char* beforeFile;
        const char* afterFile;  // nullptr: no file this run
        int percent;
        bool warned;
        bool missing;
    };
    // Traced at 50 %: 10 MiB falls to 4 MiB, below the 5 MiB share, so it warns; exactly 5 MiB
    // does not warn; 5 MiB - 1 does. At 90 % the share is 9 MiB, so 8 MiB warns. In the last case
    // the share of the largest 64-bit size is about half of it, and the new size is one byte above
    // that; multiplying the earlier size by 50 in 64 bits would wrap around.
    const Case cases[] = {
        {"lost 60 % of a big file", 10 * MiB, 4 * MiB, "ordre.sql", "ordre.sql", 50, true, false},
        {"exactly at the share is no shrink", 10 * MiB, 5 * MiB, "ordre.sql", "ordre.sql", 50, false, false},
        {"one byte below the share", 10 * MiB, 5 * MiB - 1, "ordre.sql", "ordre.sql", 50, true, false},
        {"a file of 1 MiB is too small to count", MiB, 1, "ordre.sql", "ordre.sql", 50, false, false},
        {"just over 1 MiB counts", MiB + 1, 1, "ordre.sql", "ordre.sql", 50, true, false},
        {"a file that grew", 2 * MiB, 3 * MiB, "ordre.sql", "ordre.sql", 50, false, false},
        {"a stricter share", 10 * MiB, 8 * MiB, "ordre.sql", "ordre.sql", 90, true, false},
        {"0 turns the check off", 10 * MiB, 0, "ordre.sql", "ordre.sql", 0, false, false},
        {"0 turns off the missing table too", 10 * MiB, 0, "ordre.sql", nullptr, 0, false, false},
        {"plain against compressed is not compared", 10 * MiB, MiB, "ordre.sql", "ordre.sql.zst", 50, false, false},
        {"compressed against compressed is", 10 * MiB, MiB, "ordre.sql.zst", "ordre.sql.zst", 50, true, false},
        {"a gone table is missing, whatever its size", 10, 0, "ordre.sql", nullptr, 50, true, true},
        {"a size beyond any disk does not overflow", ~std::uint64_t{0}, ~std::uint64_t{0} / 2 + 1, "ordre.sql",
         "ordre.sql", 50, false, false},
    };
    // kunde.sql keeps 5 MiB in both runs and never yields a finding, so the finding count depends
    // on the ordre file alone.
    for (const Case& c : cases) {
        const BackupManifest earlier = Manifest({{c.beforeFile, c.before}, {"kunde.sql", 5 * MiB}});
        std::vector<std::pair<std::string, std::uint64_t>> now{{"kunde.sql", 5 * MiB}};
        // A null afterFile leaves ordre out of the new run, which is how the missing-table cases
        // arise.
        if (c.afterFile) now.emplace_back(c.afterFile, c.after);
        const auto findings = FindShrunkTables(earlier, Manifest(now), c.percent);
        // ASSERT rather than EXPECT, so that findings[0] is never read from an empty result.
        ASSERT_EQ(findings.size(), c.warned ? 1u : 0u) << c.what;
        if (!c.warned) continue;
        EXPECT_EQ(findings[0].table, "ordre") << c.what;
        EXPECT_EQ(findings[0].missing, c.missing) << c.what;
        EXPECT_EQ(findings[0].earlierBytes, c.before) << c.what;
        // A missing table is reported with 0 bytes, whatever size the earlier run had.
        EXPECT_EQ(findings[0].bytes, c.missing ? 0 : c.after) << c.what;
    }
}

// The list is newest first, and its newest run has status 2, so it is passed over as not good.
TEST(ShrinkCheck, ComparesWithTheNewestGoodRunBeforeTheGeneration) {
    const std::vector<StoredGeneration> newestFirst{
        {"2026-12-12_020000+0100", Manifest({}, 2)},
        {"2026-12-11_020000+0100", Manifest({{"a.sql", 1}})},
        {"2026-12-10_020000+0100", Manifest({{"a.sql", 2}})},
    };
    // With no generation given, the newest status-0 run is chosen; naming a generation limits the
    // search to the runs listed after it, that is, older ones.
    EXPECT_EQ(NewestGoodEarlierRun(newestFirst).value().generation, "2026-12-11_020000+0100");
    EXPECT_EQ(NewestGoodEarlierRun(newestFirst, "2026-12-11_020000+0100").value().generation,
              "2026-12-10_020000+0100");
    // After the oldest run nothing is left, and the result is an empty optional.
    EXPECT_FALSE(NewestGoodEarlierRun(newestFirst, "2026-12-10_020000+0100"));
    // A history that holds only a failed run gives no earlier run at all.
    EXPECT_FALSE(NewestGoodEarlierRun({{"2026-12-12_020000+0100", Manifest({}, 2)}}));

    // Without history the previous manifest of the script folder is the earlier run, named by its start.
    EXPECT_EQ(GoodRunOf(Manifest({}, 0, "2026-12-09T02:15:00+01:00")).value().generation, "2026-12-09_021500+0100");
    // GoodRunOf turns the start text into a generation name, as the line above shows: the T
    // becomes an underscore and the colons are dropped. A status of 2 or a start that does not
    // parse as a timestamp gives an empty optional.
    EXPECT_FALSE(GoodRunOf(Manifest({}, 2)));
    EXPECT_FALSE(GoodRunOf(Manifest({}, 0, "i går")));
}

}  // namespace
}  // namespace dumpvakt
