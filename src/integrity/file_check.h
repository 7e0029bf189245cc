// The check of one backup file before it is trusted: it is there, has the size and SHA-256 its
// folder's manifest lists (when the manifest lists it), and has its writer's closing lines
// (dump/script_ending.h). A file the manifest does not list is checked for completeness only.
// The folder is the one the file really lies in: a symbolic link is followed to its file, and
// that file's folder's manifest decides.
//
// Only regular files are read here: a manifest or a file that is anything else (a named pipe, a
// device) is refused before it is opened, so no check ever waits for a writer. All file
// operations go through Files() (dump/file_system.h).
//
// The result tells a damaged file (gone, another size or checksum than listed, not a regular file
// or not readable to its end although listed, or a folder whose manifest cannot be read) from an
// incomplete one (without its closing lines) and from one that simply cannot be looked at (not
// listed and missing, not a regular file, a read error), which a caller about to run the file
// leaves to the script runner's own errors (the runner checks a file's end itself; a listed
// file's checksum nothing else checks).
#pragma once

#include <optional>
#include <string>

#include "integrity/backup_manifest.h"

namespace dumpvakt {

enum class BackupFileState { Good, Damaged, Incomplete, Unreadable };

struct BackupFileCheck {
    BackupFileState state = BackupFileState::Good;
    std::string reason;  // empty when good; for an incomplete file what its end lacks

    // The reason as a report gives it: empty when good, "incomplete: ..." for an incomplete file.
    std::string Fault() const;
};

// The file against the manifest's entry `listed` (when there is one; its size and SHA-256), and
// for completeness always. Only reads.
BackupFileCheck CheckBackupFile(const std::string& path, const ManifestEntry* listed);

// Empty when the file is good; otherwise why not, for the report.
std::string BackupFileFault(const std::string& path, const ManifestEntry* listed);

// The manifest in the folder `folder`: nullopt when there is none; throws std::runtime_error
// with the reason when one is there but is not a regular file, cannot be read or is not a
// manifest.
std::optional<BackupManifest> ManifestOfFolder(const std::string& folder);

// A file checked against the manifest of the folder it really lies in (by its name there, links
// followed) when that manifest lists it, and for completeness always. A manifest that is there but cannot be read
// makes the file damaged: nothing can vouch for the folder's files then, and running them anyway
// must be the administrator's own choice (moving the manifest away).
BackupFileCheck CheckBackupFileInItsFolder(const std::string& path);

}  // namespace dumpvakt
