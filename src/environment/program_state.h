// The program-wide values that start-up fills for everybody else: the program-ending flag, the
// values of the "--caption" and "--user" switches, the start-up trace, the clock-time
// separator, the arguments, and the two names that the logon fills in (the logged-on user's
// user name and the per-user settings file name). Each is one program-wide instance, reached
// through a function of its documented name.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

namespace dumpvakt {

// The program-ending flag. Once set it stays set: text settings then read empty, connects and
// table queries do nothing, and the last settings save at exit is skipped.
bool ProgramClosing();
void SetProgramClosing();
// Runs `listener` once, just before the program-ending flag is first set, while settings still
// read as they are: what the exit needs from them (the end of the working day) is read there.
// Listeners stay for the life of the process.
void AddProgramClosingListener(std::function<void()> listener);

// The value given after "--caption" (the web reader's window title); empty when not given.
QString& CaptionArgument();
// The value given after "--user"; used by CurrentUserName.
QString& UserArgument();
// The trace of the start-up steps, starting "LOGSTRING: "; written to the log at exit.
QString& StartupTrace();
// ':' or '.', determined at start; used wherever the program builds a clock time.
QChar TimeSeparator();
void SetTimeSeparator(QChar separator);
// The command-line arguments after the program name, as start-up received them ("auto" and
// "test" as the first, "-f" as the second argument are looked at by the windows that use them).
QStringList& ProgramArguments();

// The logged-on user's user name. Empty until CurrentUserName fills it or the user
// verification loads the user's record, which keeps its user name here.
QString& LogonUserName();
// The per-user settings file name (no folder) built at logon; empty until a logon. Written as
// "LogonIniFile" at exit.
QString& UserSettingsFile();

// The running program's full file path: the application's own path when an application object
// exists, else the executable behind /proc/self/exe. A test or a tool may put another path in
// its place.
QString ProgramFilePath();
void SetProgramFilePath(const QString& path);

// Returns every value above to its state before start-up. The program never calls it; tests use
// it to begin a fresh run in the same process.
void ResetProgramState();

}  // namespace dumpvakt
