// The check that warns when a night's backup shrinks: each table's file of a run is compared with
// the same table's file of an earlier good run, so that a table that lost most of its rows (or is
// gone) is noticed while a good backup of it is still kept.
//
// Rules: a table whose file now is smaller than `percent` % of its earlier size, where the earlier
// file was more than 1 MiB, has shrunk; a table of the earlier run that this run has no file for
// is missing. Files of different forms (plain ".sql" and compressed ".sql.zst") are never
// compared, and such a table is not missing either. `percent` 0 turns the check off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "integrity/backup_history.h"
#include "integrity/backup_manifest.h"

namespace dumpvakt {

// The smallest earlier file (exclusive) whose shrinking is warned about.
inline constexpr std::uint64_t kShrinkWarnMinimumBytes = 1024 * 1024;
// The default of the percentage below which a file has shrunk.
inline constexpr int kDefaultShrinkWarnPercent = 50;

struct ShrinkFinding {
    std::string table;
    bool missing = false;           // no file of this run for the table
    std::uint64_t bytes = 0;        // the file of this run (0 when missing)
    std::uint64_t earlierBytes = 0; // the file of the earlier run
};

// The tables of `earlier` that have shrunk or are missing in `now`, in the order of `earlier`.
std::vector<ShrinkFinding> FindShrunkTables(const BackupManifest& earlier, const BackupManifest& now, int percent);

// The earlier good run a run is compared with: its generation's name and manifest.
struct EarlierRun {
    std::string generation;
    BackupManifest manifest;
};

// The newest generation in `generations` (newest first, as ListGenerations gives them) whose run
// ended with status 0 and that is older than the generation `before` (a generation name; empty:
// any); nullopt when there is none.
std::optional<EarlierRun> NewestGoodEarlierRun(const std::vector<StoredGeneration>& generations,
                                               const std::string& before = {});

// A manifest's run as an earlier run, named as its generation would be (from its snapshot
// start): the previous run of a script folder without history. nullopt when its run did not end
// with status 0 or its start is no time.
std::optional<EarlierRun> GoodRunOf(const BackupManifest& manifest);

}  // namespace dumpvakt
