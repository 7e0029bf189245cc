/*
 * Compares the table files listed in two manifests, and picks the earlier good run to compare
 * with, from stored generations or from a manifest itself. FindShrunkTables looks up each earlier
 * table in the newer manifest by table name, and the first match wins. Each table is reported as
 * missing or shrunk.
 */
#include "integrity/shrink_check.h"

#include <string_view>

#include "integrity/generation_name.h"

namespace dumpvakt {

namespace {

bool Compressed(std::string_view file) {
    constexpr std::string_view kZst = ".zst";
    return file.size() >= kZst.size() && file.substr(file.size() - kZst.size()) == kZst;
}

const ManifestEntry* EntryOfTable(const BackupManifest& manifest, const std::string& table) {
    for (const ManifestEntry& entry : manifest.entries)
        if (entry.table == table) return &entry;
    return nullptr;
}

}  // namespace

std::vector<ShrinkFinding> FindShrunkTables(const BackupManifest& earlier, const BackupManifest& now, int percent) {
    std::vector<ShrinkFinding> findings;
    // A negative percentage also turns the check off.
    if (percent <= 0) return findings;
    for (const ManifestEntry& before : earlier.entries) {
        const ManifestEntry* after = EntryOfTable(now, before.table);
        if (!after) {
            // A missing table is reported whatever its earlier size.
            findings.push_back({before.table, true, 0, before.bytes});
            continue;
        }
        if (Compressed(after->file) != Compressed(before.file)) continue;
        if (before.bytes <= kShrinkWarnMinimumBytes) continue;
        // after < percent % of before, without overflow for any size a file can have
        const unsigned __int128 scaledAfter = static_cast<unsigned __int128>(after->bytes) * 100;
        // Example with 50 %: an earlier 4194304 bytes gives a limit of 209715200. A file of
        // 2000000 bytes scales to 200000000, which is below it, so the table has shrunk.
        const unsigned __int128 scaledLimit = static_cast<unsigned __int128>(before.bytes) * static_cast<unsigned>(percent);
        if (scaledAfter < scaledLimit) findings.push_back({before.table, false, after->bytes, before.bytes});
    }
    return findings;
}

std::optional<EarlierRun> NewestGoodEarlierRun(const std::vector<StoredGeneration>& generations,
                                               const std::string& before) {
    // A `before` that does not parse sets no limit, so every generation then qualifies.
    const auto limit = before.empty() ? std::nullopt : ParseGenerationName(before);
    for (const StoredGeneration& generation : generations) {
        if (limit) {
            const auto key = ParseGenerationName(generation.name);
            // With a limit, names that do not parse are skipped, and only strictly older keys
            // count, sequence included.
            if (!key || !(*key < *limit)) continue;
        }
        if (generation.manifest.status == 0) return EarlierRun{generation.name, generation.manifest};
    }
    return std::nullopt;
}

std::optional<EarlierRun> GoodRunOf(const BackupManifest& manifest) {
    if (manifest.status != 0) return std::nullopt;
    const auto name = GenerationNameOf(manifest.snapshotStart);
    if (!name) return std::nullopt;
    return EarlierRun{*name, manifest};
}

}  // namespace dumpvakt
