// The check of one backup file before it is trusted: it is there, has the size and SHA-256 its
// folder's manifest lists (when the manifest lists it), and has its writer's closing lines
// (dump/script_ending.h). A file the manifest does not list is checked for completeness only.
#pragma once

#include <optional>
#include <string>

#include "integrity/backup_manifest.h"

namespace dumpvakt {

// Empty when the file is good; otherwise why not, for the report.
std::string BackupFileFault(const std::string& path, const ManifestEntry* listed);

// The manifest in the folder `folder`: nullopt when there is none; throws std::runtime_error
// with the reason when one is there but cannot be read or is not a manifest.
std::optional<BackupManifest> ManifestOfFolder(const std::string& folder);

}  // namespace dumpvakt
