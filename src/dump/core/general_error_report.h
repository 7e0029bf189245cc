// The program's general error report, as the dump engine sees it: where an error goes that the
// script runner reports without ending the run (a statement the server rejected). The program
// installs it at start-up and routes it to its reporting interface (a message box in the windows;
// unattended, a line in the program log and on standard error). The dump engine itself stays free
// of any user interface.
//
// One report for the whole program, like the window toolkit's own; it is used from the thread
// that runs scripts and must be installed before they run.
#pragma once

#include <functional>
#include <string>

namespace dumpvakt {

using GeneralErrorReport = std::function<void(const std::string& message)>;

// Installs `report` (an empty function removes it) and returns the one it replaces.
GeneralErrorReport InstallGeneralErrorReport(GeneralErrorReport report);

// Shows `message` through the installed report. False when none is installed: the caller then
// raises the error instead.
bool ReportGeneralError(const std::string& message);

// Installs a report for the lifetime of the object and puts the previous one back afterwards.
class ScopedGeneralErrorReport {
public:
    explicit ScopedGeneralErrorReport(GeneralErrorReport report)
        : previous_(InstallGeneralErrorReport(std::move(report))) {}
    ~ScopedGeneralErrorReport() { InstallGeneralErrorReport(std::move(previous_)); }
    ScopedGeneralErrorReport(const ScopedGeneralErrorReport&) = delete;
    ScopedGeneralErrorReport& operator=(const ScopedGeneralErrorReport&) = delete;

private:
    GeneralErrorReport previous_;
};

}  // namespace dumpvakt
