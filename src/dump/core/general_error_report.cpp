/*
 * Keeps the single installed report in a function-local static. Installing swaps it and returns
 * the old one; ReportGeneralError calls it only when it is not empty.
 */
#include "dump/core/general_error_report.h"

#include <utility>

namespace dumpvakt {

namespace {
GeneralErrorReport& Installed() {
    static GeneralErrorReport report;
    return report;
}
}  // namespace

GeneralErrorReport InstallGeneralErrorReport(GeneralErrorReport report) {
    return std::exchange(Installed(), std::move(report));
}

bool ReportGeneralError(const std::string& message) {
    const GeneralErrorReport& report = Installed();
    if (!report) return false;
    report(message);
    return true;
}

}  // namespace dumpvakt
