/*
 * Runs restore files in the order RestoreOrder gives, with the routines file moved to sit just
 * before the first view, and then runs held-back view files again in rounds. The caller's run
 * callback does the work and reports each file's outcome. The giveUp callback reports the views
 * that never came back.
 */
#include "run/restore_order_run.h"

#include <algorithm>

#include "dump/sql/script_kind.h"

namespace dumpvakt {

bool IsRoutinesFile(std::string_view fileName) {
    const std::size_t slash = fileName.rfind('/');
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    return fileName == "@routines.sql" || fileName == "@routines.sql.zst";
}

bool RunInRestoreOrder(const std::vector<std::string>& files, const RunRestoreFile& run, const GiveUpRestoreFile& giveUp) {
    std::vector<PlannedScript> plan = RestoreOrder(files);
    // The routines file goes after the last table file, before the first view file.
    std::vector<PlannedScript> routines;
    // Each routines file is lifted out with its index and put back as a table kind, so it is run
    // with viewTry false and is never held back.
    std::erase_if(plan, [&](const PlannedScript& p) {
        if (!IsRoutinesFile(files[p.index])) return false;
        routines.push_back({p.index, ScriptKind::Table});
        return true;
    });
    const auto firstView =
        std::find_if(plan.begin(), plan.end(), [](const PlannedScript& p) { return p.kind == ScriptKind::View; });
    // With no view file, firstView is end() and the routines go last. erase_if keeps order, so
    // several routines files keep their relative order.
    plan.insert(firstView, routines.begin(), routines.end());

    std::vector<std::size_t> pending;
    for (const PlannedScript& planned : plan) {
        const bool view = planned.kind == ScriptKind::View;
        const RestoreFileOutcome outcome = run(planned.index, view);
        if (outcome == RestoreFileOutcome::Stop) return false;
        // A non-view file that answers TryAgainLater is not held back; only views enter the retry
        // rounds.
        if (view && outcome == RestoreFileOutcome::TryAgainLater) pending.push_back(planned.index);
    }
    while (!pending.empty()) {
        std::vector<std::size_t> failing;
        for (const std::size_t index : pending) {
            const RestoreFileOutcome outcome = run(index, true);
            if (outcome == RestoreFileOutcome::Stop) return false;
            if (outcome == RestoreFileOutcome::TryAgainLater) failing.push_back(index);
        }
        // A round that brings at least one view back shrinks pending, so there are at most as many
        // rounds as views first held back. For example, 3 pending with 3 still failing ends the
        // loop.
        if (failing.size() == pending.size()) {
            // No view came back this round: these fail, with this round's reports.
            for (const std::size_t index : failing) giveUp(index);
            break;
        }
        pending = std::move(failing);
    }
    return true;
}

}  // namespace dumpvakt
