// Both forms of one table's file in one folder ("T.sql" and "T.sql.zst": a run that could not
// remove the other form, or a copy made by hand). Only one of them may run, or the older one's
// rows would win whichever runs last: the one the folder's manifest lists, and when it lists
// neither or both (or there is no manifest), the one written last. The same rule for
// dumpvakt-cli restore and the restore window.
#pragma once

#include <string>
#include <vector>

namespace dumpvakt {

// Which of `plain` and `compressed` (paths of one table's two forms in one folder, both regular
// files) runs; `listed` tells whether the manifest decided.
std::string ChosenTableFileForm(const std::string& plain, const std::string& compressed, bool& listed);

struct SkippedTableFileForm {
    std::string skipped;  // the file left out
    std::string chosen;   // the other form, which runs
    bool listed = false;  // the manifest lists the chosen one (otherwise it is the newer)
};

// Leaves out of `files` every file whose other form is also given (same folder, same table);
// the chosen one keeps its place. What was left out, in the given order.
std::vector<SkippedTableFileForm> DropOtherTableFileForms(std::vector<std::string>& files);

}  // namespace dumpvakt
