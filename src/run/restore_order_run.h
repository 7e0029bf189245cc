// The order a restore runs its files in, the same for dumpvakt-cli restore and the restore
// window: the table files first, then the routines file ("@routines.sql" or "@routines.sql.zst",
// whose procedures and functions may name tables and which views may call), then the view
// files. A view may read a view that comes later: a view file whose statements fail is held back
// and run again after the others, round after round while a round brings one back; when a round
// brings none back, those that still fail are given up (the front end reports their last try).
// Files that cannot be looked at ahead (a pipe, standard input) keep their place.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dumpvakt {

// What running one file came to.
enum class RestoreFileOutcome {
    Next,           // the file is done (restored, or failed for good)
    TryAgainLater,  // a view file whose statements failed: held back for another round
    Stop            // the run ends here
};

// Runs `files[index]`; `viewTry` asks it to hold its reports back, as it may be tried again.
using RunRestoreFile = std::function<RestoreFileOutcome(std::size_t index, bool viewTry)>;
// A view file failed in the last round, which brought none back: report its last try.
using GiveUpRestoreFile = std::function<void(std::size_t index)>;

// Whether `fileName` (with or without a folder) is a routines file.
bool IsRoutinesFile(std::string_view fileName);

// Runs `files` in restore order; false when a file stopped the run.
bool RunInRestoreOrder(const std::vector<std::string>& files, const RunRestoreFile& run, const GiveUpRestoreFile& giveUp);

}  // namespace dumpvakt
