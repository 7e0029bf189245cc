/*
 * Writes a run line to the run log, then to the reporter when the run is unattended, otherwise to
 * the program log.
 */
#include "backup/run_reporter.h"

#include "backup/run_log.h"
#include "environment/program_log.h"
#include "environment/reporter.h"

namespace dumpvakt {

void ReportRunLine(RunLog& log, const QString& line) {
    log.Log(line);
    if (CurrentReporter().Unattended())
        CurrentReporter().ShowMessage(line);
    else
        WriteLog(line);
}

}  // namespace dumpvakt
