// The program log: one text file per program in which every part of the program records what
// it does. While the program runs the log is an in-memory list of lines (`LogLines`); WriteLog
// only appends to that list and never touches the disk. The file's lines are read into the list
// at start and the whole list is written back over the file at exit (when LogToFile is on) or
// on demand, so the file grows with every logged run and only ClearLog shortens it. The file is
// UTF-8 with CR LF line ends (an older file that is not UTF-8 is read as Windows-1252) and is
// replaced safely (atomic_file.h).
//
// ProgramLog is the service as a class that a test builds with its own file; the program-wide
// functions below reach the one instance that start-up prepares.
#pragma once

#include <QString>
#include <QStringList>

namespace dumpvakt {

class ProgramLog {
public:
    // The log of the running program: its file is the "log" folder + the program's file name
    // with the extension ".log", worked out at first use and kept.
    ProgramLog() = default;
    // A log kept in the given file.
    explicit ProgramLog(const QString& fileName) : fileName_(fileName) {}

    bool LogToFile() const { return logToFile_; }
    void SetLogToFile(bool on) { logToFile_ = on; }
    bool VerboseLogging() const { return verboseLogging_; }
    void SetVerboseLogging(bool on) { verboseLogging_ = on; }

    // Appends "now text" to the lines and returns 0; returns -1 and does nothing while
    // LogToFile is off. A text with line breaks stays one entry.
    int WriteLog(const QString& text);

    // Empties the lines and the file to the one line "now LOGGFIL TØMT (TextFile.ClearLog).",
    // whether LogToFile is on or not. A file that cannot be created is reported by the text-file
    // functions' message.
    void ClearLog();
    // Replaces the lines by the file's lines when the file exists; false when it does not.
    bool LoadFromFile();
    // Writes the lines over the file. Throws FileError.
    void SaveToFile();
    // Saving on demand: WriteLog(startupTrace), then the lines over the file, LogToFile or not.
    void SaveOnDemand(const QString& startupTrace);
    // The exit: when LogToFile is on, WriteLog(startupTrace) and the lines over the file; then the
    // lines are released. A failure is told on standard error and does not stop the exit.
    void SaveAtExit(const QString& startupTrace);

    const QStringList& LogLines() const { return lines_; }
    void ClearLines() { lines_.clear(); }
    // The log file's full path.
    QString FileName();

private:
    QString fileName_;
    QStringList lines_;
    bool logToFile_ = false;
    bool verboseLogging_ = false;
};

// The log file's name for a program file: its name with the extension replaced by ".log"
// ("dumpvakt" gives "dumpvakt.log", "Dumpvakt.exe" gives "Dumpvakt.log").
QString LogFileNameFor(const QString& programFilePath);

// The program-wide log.
ProgramLog& TheProgramLog();
// A fresh program-wide log: empty lines, switches off, no file touched (start-up's log set-up).
void ResetProgramLog();

// The program-wide log writer: one call per line, the caller puts its own prefix in the text.
int WriteLog(const QString& text);
void ClearLog();
QString ProgramLogFileName();
// Saving on demand with the start-up trace (the system information window, before it shows the
// log). Throws FileError.
void SaveLogOnDemand();

bool LogToFile();
void SetLogToFile(bool on);
bool VerboseLogging();
void SetVerboseLogging(bool on);

}  // namespace dumpvakt
