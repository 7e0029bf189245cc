// The file a restore checks is the file it runs. A regular file is opened once; the check before
// the run (integrity/file_check.h: the manifest's size and checksum, the closing lines) is made
// while that descriptor is held, and the run reads the same descriptor. A file moved in its place
// later (mv) is never run: the run reads the inode that was checked. A file moved in or changed
// while the check read it (the check reads by name) is found out: its inode's place or change time
// differ afterwards, and the file counts as damaged.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dump/sql/script_source.h"
#include "integrity/file_check.h"

namespace dumpvakt {

struct CheckedScript {
    BackupFileCheck check;
    // The checked file, ready to run; null when it could not be opened (the check says why, or
    // the runner's own open gives the system's message).
    std::unique_ptr<FileScriptSource> source;
};

// Opens and checks the regular file `path`.
CheckedScript OpenCheckedScript(const std::string& path);

// For tests: called with the path after the check and before the file is handed to the run.
void SetAfterScriptCheckHook(std::function<void(const std::string& path)> hook);

}  // namespace dumpvakt
