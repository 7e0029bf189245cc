#include "environment/program_log.h"

#include "environment/regional_format.h"

#include <memory>

namespace dumpvakt {

int ProgramLog::WriteLog(const QString& text) {
    if (!logToFile_) return -1;
    lines_.append(NowText() + u' ' + text);
    return 0;
}

namespace {
std::unique_ptr<ProgramLog>& Instance() {
    static std::unique_ptr<ProgramLog> log = std::make_unique<ProgramLog>();
    return log;
}
}  // namespace

ProgramLog& TheProgramLog() { return *Instance(); }

void ResetProgramLog() { Instance() = std::make_unique<ProgramLog>(); }

int WriteLog(const QString& text) { return TheProgramLog().WriteLog(text); }
bool LogToFile() { return TheProgramLog().LogToFile(); }
void SetLogToFile(bool on) { TheProgramLog().SetLogToFile(on); }
bool VerboseLogging() { return TheProgramLog().VerboseLogging(); }
void SetVerboseLogging(bool on) { TheProgramLog().SetVerboseLogging(on); }

}  // namespace dumpvakt
