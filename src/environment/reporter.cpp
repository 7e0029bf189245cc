/*
 * Owns the installed reporter and falls back to a built-in unattended one, so CurrentReporter
 * always returns a usable object.
 */
#include "environment/reporter.h"

#include "environment/unattended_reporter.h"

namespace dumpvakt {

namespace {
std::unique_ptr<Reporter>& Installed() {
    static std::unique_ptr<Reporter> reporter;
    return reporter;
}
}  // namespace

Reporter& CurrentReporter() {
    if (Installed()) return *Installed();
    // Built on first need and kept for the life of the process, even after a reporter is
    // installed.
    static UnattendedReporter fallback;
    return fallback;
}

std::unique_ptr<Reporter> SetReporter(std::unique_ptr<Reporter> reporter) {
    // The old reporter is moved out before the new one is stored, so the caller receives it
    // intact.
    std::unique_ptr<Reporter> previous = std::move(Installed());
    Installed() = std::move(reporter);
    return previous;
}

bool ReporterInstalled() { return Installed() != nullptr; }

ScopedReporter::ScopedReporter(std::unique_ptr<Reporter> reporter)
    : previous_(SetReporter(std::move(reporter))) {}

// Puts back the previous reporter, so nested ScopedReporters must end in reverse order of
// creation.
ScopedReporter::~ScopedReporter() { SetReporter(std::move(previous_)); }

}  // namespace dumpvakt
