/*
 * Keeps the program log as a list of lines in memory, with one program-wide instance behind free
 * functions. The file name is worked out on first use and then kept. Loading replaces the lines
 * with the file's lines. Saving writes every line back over the file, each ended by CR LF.
 * ClearLog is the only step that writes the file directly rather than through the whole-file save.
 */
#include "environment/program_log.h"

#include "environment/atomic_file.h"
#include "environment/folders.h"
#include "environment/program_state.h"
#include "environment/regional_format.h"
#include "environment/text_codec.h"
#include "environment/text_file.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <memory>

namespace dumpvakt {

QString LogFileNameFor(const QString& programFilePath) {
    QString name = QFileInfo(programFilePath).fileName();
    // Only a dot after the first character counts as an extension. "a.b.exe" gives "a.b.log", and
    // ".x" keeps its dot and gives ".x.log".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) name.truncate(dot);
    return name + QStringLiteral(".log");
}

int ProgramLog::WriteLog(const QString& text) {
    if (!logToFile_) return -1;
    // Each entry is prefixed with the local time and a blank.
    lines_.append(NowText() + u' ' + text);
    return 0;
}

QString ProgramLog::FileName() {
    // Computed once; a later SetProgramFilePath does not change a name already taken.
    if (fileName_.isEmpty()) fileName_ = GetFolder(QStringLiteral("log")) + LogFileNameFor(ProgramFilePath());
    return fileName_;
}

void ProgramLog::ClearLog() {
    const QString line = NowText() + QStringLiteral(" LOGGFIL TØMT (TextFile.ClearLog).");
    // The lines are replaced even when the file below cannot be written.
    lines_ = QStringList{line};
    // The log holds SQL statements and user names: a log file made here is its owner's only, as
    // every file the program writes is (an existing file keeps its permissions).
    const QByteArray path = QFile::encodeName(FileName());
    // Without O_TRUNC this only creates a missing file with mode 0600 before CreateTextFile writes
    // it. An existing file's content and permissions are left for CreateTextFile.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    TextFile file;
    if (CreateTextFile(file, FileName()) != 0) return;  // reported; there is nothing to write to
    WriteTextLine(file, line);
    CloseTextFile(file);
}

bool ProgramLog::LoadFromFile() {
    const std::optional<QByteArray> bytes = ReadWholeFile(FileName());
    if (!bytes) return false;
    QString text = DecodeTextFile(*bytes);
    // The final line end is dropped first, so "a\r\nb\r\n" gives ["a", "b"] and not a trailing
    // empty line.
    if (text.endsWith(u'\n')) text.chop(1);
    lines_.clear();
    // An empty file gives no lines at all, instead of one empty line.
    if (text.isEmpty()) return true;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Splitting on LF and then removing a trailing CR reads both LF and CR LF files.
        if (line.endsWith(u'\r')) line.chop(1);
        lines_.append(line.toString());
    }
    return true;
}

void ProgramLog::SaveToFile() {
    QByteArray bytes;
    for (const QString& line : lines_) bytes += line.toUtf8() + "\r\n";
    WriteFileAtomically(FileName(), bytes);
}

void ProgramLog::SaveOnDemand(const QString& startupTrace) {
    WriteLog(startupTrace);
    SaveToFile();
}

void ProgramLog::SaveAtExit(const QString& startupTrace) {
    if (logToFile_) {
        WriteLog(startupTrace);
        try {
            SaveToFile();
        } catch (const FileError& e) {
            std::cerr << "FEIL: Kunne ikke lagre loggfila: " << e.what() << std::endl;
        }
    }
    lines_.clear();
}

namespace {
std::unique_ptr<ProgramLog>& Instance() {
    // Held in a unique_ptr so that ResetProgramLog can swap in a fresh instance. That destroys the
    // old one, so a ProgramLog& taken before a reset must not be used after it.
    static std::unique_ptr<ProgramLog> log = std::make_unique<ProgramLog>();
    return log;
}
}  // namespace

ProgramLog& TheProgramLog() { return *Instance(); }

void ResetProgramLog() { Instance() = std::make_unique<ProgramLog>(); }

int WriteLog(const QString& text) { return TheProgramLog().WriteLog(text); }
void ClearLog() { TheProgramLog().ClearLog(); }
QString ProgramLogFileName() { return TheProgramLog().FileName(); }
// The start-up trace is read at the time of the call, so steps added since start are included.
void SaveLogOnDemand() { TheProgramLog().SaveOnDemand(StartupTrace()); }
bool LogToFile() { return TheProgramLog().LogToFile(); }
void SetLogToFile(bool on) { TheProgramLog().SetLogToFile(on); }
bool VerboseLogging() { return TheProgramLog().VerboseLogging(); }
void SetVerboseLogging(bool on) { TheProgramLog().SetVerboseLogging(on); }

}  // namespace dumpvakt
