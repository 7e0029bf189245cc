// Showing a log file (a run log, the program log) to the person at the screen. The system's own
// program for the file is asked first (TryShellOpen); where the system has none (no desktop
// launcher, as on a server with only a window manager) the file opens in the program's own text
// editor, which the window layer installs as the text file viewer. A file that does not exist is
// told, naming it, instead of opening nothing.
#pragma once

#include <QString>

#include <functional>

namespace dumpvakt {

// Shows `file` inside the program; false when it cannot.
using TextFileViewer = std::function<bool(const QString& file)>;

// Installs the program's own viewer (nullptr: none, the logic alone).
void SetTextFileViewer(TextFileViewer viewer);

// Shows the log file as described above; every failure is told through CurrentReporter().
void OpenLogFile(const QString& file);

}  // namespace dumpvakt
