// How a backup run's failure lines reach people: into the run log, then, when the run is
// unattended, to the reporter (which keeps it for the report and the program log: no box can wait
// there), otherwise into the program log (the person watching reads the run log; a message box
// would hold the run up). The one place that says so for the table failures, the history, the
// fallback to one connection and a folder another run holds.
#pragma once

#include <QString>

namespace dumpvakt {

class RunLog;

void ReportRunLine(RunLog& log, const QString& line);

}  // namespace dumpvakt
