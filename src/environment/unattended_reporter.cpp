/*
 * Turns each reporter call into one line for the program log and the error stream, then returns
 * the preset answer. Every call goes through Emit.
 */
#include "environment/unattended_reporter.h"

#include "environment/program_log.h"

#include <QCoreApplication>

#include <iostream>

namespace dumpvakt {

UnattendedReporter::UnattendedReporter() : errorStream_(std::cerr) {}

UnattendedReporter::UnattendedReporter(std::ostream& errorStream) : errorStream_(errorStream) {}

void UnattendedReporter::Emit(const QString& line) {
    WriteLog(line);
    const QByteArray bytes = line.toUtf8();
    errorStream_.write(bytes.constData(), bytes.size());
    errorStream_ << '\n';
    // Flushed after each line, so the text is out even if the program stops right after.
    errorStream_.flush();
}

void UnattendedReporter::ShowMessage(const QString& text, const QString& title) {
    Emit(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
}

bool UnattendedReporter::AskYesNo(const QString& question, bool presetAnswer) {
    Emit(question + (presetAnswer ? QStringLiteral(" -> Ja") : QStringLiteral(" -> Nei")));
    // Returned without waiting; the logged line records which answer was taken.
    return presetAnswer;
}

std::optional<QString> UnattendedReporter::AskInput(const QString& question,
                                                    const QString& presetValue, bool masked) {
    Emit(question + QStringLiteral(" -> ") + (masked ? QStringLiteral("***") : presetValue));
    return presetValue;
}

// The busy state has no effect in an unattended run.
void UnattendedReporter::SetBusy(bool) {}

void UnattendedReporter::ProcessOneEvent() {
    // An unattended run may still have windows open (the "auto" run): keep them alive.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void UnattendedReporter::ReportError(const QString& text) {
    // Reads like ShowMessage with the title "FEIL", so errors and file failures look alike in the
    // log.
    Emit(QStringLiteral("FEIL: ") + text);
}

}  // namespace dumpvakt
