// The program log: one text file per program in which every part of the program records what
// it does. While the program runs the log is an in-memory list of lines (`LogLines`); WriteLog
// only appends to that list and never touches the disk. The list is read from the file at
// start and written back over it at exit or on demand.
//
// ProgramLog is the service as a class that a test builds with its own file; the program-wide
// functions below reach the one instance that start-up prepares.
#pragma once

#include <QString>
#include <QStringList>

namespace dumpvakt {

class ProgramLog {
public:
    ProgramLog() = default;

    bool LogToFile() const { return logToFile_; }
    void SetLogToFile(bool on) { logToFile_ = on; }
    bool VerboseLogging() const { return verboseLogging_; }
    void SetVerboseLogging(bool on) { verboseLogging_ = on; }

    // Appends "now text" to the lines and returns 0; returns -1 and does nothing while
    // LogToFile is off. A text with line breaks stays one entry.
    int WriteLog(const QString& text);

    const QStringList& LogLines() const { return lines_; }

protected:
    QStringList lines_;
    bool logToFile_ = false;
    bool verboseLogging_ = false;
};

// The program-wide log.
ProgramLog& TheProgramLog();
// A fresh program-wide log: empty lines, switches off, no file touched (start-up's log set-up).
void ResetProgramLog();

// The program-wide log writer: one call per line, the caller puts its own prefix in the text.
int WriteLog(const QString& text);

bool LogToFile();
void SetLogToFile(bool on);
bool VerboseLogging();
void SetVerboseLogging(bool on);

}  // namespace dumpvakt
