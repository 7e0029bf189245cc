/*
 * Holds the program-wide start-up values in one function-local static struct, handed out as
 * references so callers change them in place. The closing listeners live in a separate list.
 * ResetProgramState replaces the struct with a default one and leaves that list as it is.
 * SetProgramClosing calls the listeners and then sets the flag.
 */
#include "environment/program_state.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <vector>

namespace dumpvakt {

namespace {

struct ProgramState {
    bool closing = false;
    QString captionArgument;
    QString userArgument;
    // The trace begins with this prefix, and a reset brings it back.
    QString startupTrace = QStringLiteral("LOGSTRING: ");
    QChar timeSeparator = u':';
    QStringList arguments;
    QString logonUserName;
    QString userSettingsFile;
    // Checked first by ProgramFilePath; empty means the path is looked up each time.
    QString programFilePath;  // empty: the running executable
};

ProgramState& State() {
    static ProgramState state;
    return state;
}

// Kept apart from ProgramState so that a reset of the state keeps the listeners.
std::vector<std::function<void()>>& ClosingListeners() {
    static std::vector<std::function<void()>> listeners;
    return listeners;
}

}  // namespace

bool ProgramClosing() { return State().closing; }
void SetProgramClosing() {
    // Only the first call does anything, so the listeners run once at most.
    if (State().closing) return;
    // The listeners run while the flag is still false, so settings still read normally inside
    // them.
    for (const auto& listener : ClosingListeners()) listener();
    State().closing = true;
}

void AddProgramClosingListener(std::function<void()> listener) { ClosingListeners().push_back(std::move(listener)); }
QString& CaptionArgument() { return State().captionArgument; }
QString& UserArgument() { return State().userArgument; }
QString& StartupTrace() { return State().startupTrace; }
QChar TimeSeparator() { return State().timeSeparator; }
void SetTimeSeparator(QChar separator) { State().timeSeparator = separator; }
QStringList& ProgramArguments() { return State().arguments; }
QString& LogonUserName() { return State().logonUserName; }
QString& UserSettingsFile() { return State().userSettingsFile; }

QString ProgramFilePath() {
    if (!State().programFilePath.isEmpty()) return State().programFilePath;
    // The application object's path is preferred. Without one, the /proc link is resolved, and
    // canonicalFilePath gives an empty string when it cannot be resolved.
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void SetProgramFilePath(const QString& path) { State().programFilePath = path; }

void ResetProgramState() { State() = ProgramState(); }

}  // namespace dumpvakt
