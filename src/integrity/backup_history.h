// The backup history: "Historikk/" beside the folder that holds the table scripts keeps each run's
// files as a generation of their own, so that the next run, which replaces the files in the script
// folder, never takes an earlier night's backup with it. Each generation can be restored like the
// script folder itself (it holds the scripts and their manifest).
//
// A generation is the folder Historikk/<run start> (generation_name.h) with the files the run's
// manifest lists and the manifest itself. Guarantees:
// - Cheap: each file is a hard link to the finished file in the script folder (a later run puts a
//   new file under that name; the link keeps the old bytes). Where the file system takes no hard
//   link (another file system: EXDEV; one without links: EPERM; too many links: EMLINK) the file is
//   copied, checked against the manifest's SHA-256 and flushed to disk.
// - Complete or absent: built in Historikk/.tmp-<name>-<pid> (locked while it is built) and renamed
//   to its name only when every file is in it, never over an existing entry; two runs in the same
//   second get "<name>-2", "<name>-3", ...
// - The script folder is only read.
// Retention, after each run: of the generations of the run's database, the newest `keep` stay, and
// so does the newest whose run ended with status 0 however old it is; the others are removed. Only
// folders this program made are ever removed: a real folder (never a symbolic link, never followed)
// with a generation's name holding a manifest that reads as one. Anything else in Historikk/ stays.
// Folders of runs that ended midway (".tmp-<name>-<pid>" that no running run holds locked) are
// removed too. A generation is renamed to such a name before it is removed, so a removal that is
// cut short never leaves half a generation that looks whole.
// Nothing here throws: what failed is listed in HistoryOutcome::errors with the system's message.
#pragma once

#include <string>
#include <vector>

#include "integrity/backup_manifest.h"

namespace dumpvakt {

inline constexpr const char* kHistoryFolderName = "Historikk";

struct HistoryOutcome {
    std::string generation;              // the name of the generation made; empty when none was
    bool copied = false;                 // its files were copied, not linked
    std::vector<std::string> removed;    // generations removed by retention, oldest first
    std::vector<std::string> leftovers;  // folders of runs that ended midway, removed
    std::vector<std::string> errors;     // what failed, each with the system's message
};

// The history folder beside the script folder `scriptFolder` (with or without its closing "/"),
// as an absolute path ending in "/".
std::string HistoryFolderOf(const std::string& scriptFolder);

// After a run whose manifest `manifest` was just written into `scriptFolder`: makes its
// generation when the manifest lists a file, then applies retention with `keep` generations
// unless `removeGenerations` is false (a run that found something to warn about keeps every
// earlier night). With `keep` 0 the history is off: nothing is made and nothing is removed.
HistoryOutcome KeepHistory(const std::string& scriptFolder, const BackupManifest& manifest, unsigned keep,
                           bool removeGenerations = true);

// A generation in the history folder, with its manifest.
struct StoredGeneration {
    std::string name;  // its folder's name in Historikk/
    BackupManifest manifest;
};

// The generations of `database` in `historyFolder` (as HistoryFolderOf gives it), newest first by
// the moment they name: only folders this program made (a real folder with a generation's name
// holding a manifest of the database). Only reads. What could not be read is added to `errors`
// with the system's message; no history folder is no error.
std::vector<StoredGeneration> ListGenerations(const std::string& historyFolder, const std::string& database,
                                              std::vector<std::string>& errors);

}  // namespace dumpvakt
