/*
 * Opens a log file for the user, trying three things in turn: check that the file exists, ask the
 * system to open it, then hand it to the installed viewer; each failure ends in a message through
 * the current reporter.
 */
#include "environment/log_file_viewer.h"

#include "environment/reporter.h"
#include "environment/shell_open.h"

#include <QFileInfo>

namespace dumpvakt {

namespace {

// A function-local static, so the viewer is built on first use; SetTextFileViewer replaces it in
// place.
TextFileViewer& Viewer() {
    static TextFileViewer viewer;
    return viewer;
}

}  // namespace

void SetTextFileViewer(TextFileViewer viewer) { Viewer() = std::move(viewer); }

void OpenLogFile(const QString& file) {
    if (!QFileInfo(file).isFile()) {
        CurrentReporter().ShowMessage(QStringLiteral("Loggfila ") + file + QStringLiteral(" fins ikkje."));
        return;
    }
    if (TryShellOpen(file)) return;
    // An empty viewer is tested before the call, since calling an empty std::function throws.
    if (Viewer() && Viewer()(file)) return;
    CurrentReporter().ShowMessage(QStringLiteral("Loggfila ") + file +
                                  QStringLiteral(" kan ikkje opnast: systemet har ikkje noko program for fila."));
}

}  // namespace dumpvakt
