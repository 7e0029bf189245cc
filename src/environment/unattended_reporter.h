// The reporter for runs without a person (the unattended "auto" run, tests): every message,
// question and error goes to the program log (WriteLog) and to standard error, and every question
// is answered with its preset answer at once. It never waits. The text of a masked prompt's
// preset value is never written anywhere.
#pragma once

#include "environment/reporter.h"

#include <iosfwd>

namespace dumpvakt {

class UnattendedReporter : public Reporter {
public:
    // `errorStream` receives the lines meant for standard error; it must outlive the reporter.
    UnattendedReporter();
    explicit UnattendedReporter(std::ostream& errorStream);

    void ShowMessage(const QString& text, const QString& title = QString()) override;
    bool AskYesNo(const QString& question, bool presetAnswer) override;
    std::optional<QString> AskInput(const QString& question, const QString& presetValue,
                                    bool masked) override;
    void SetBusy(bool busy) override;
    void ProcessOneEvent() override;
    void ReportError(const QString& text) override;
    bool Unattended() const override { return true; }

private:
    void Emit(const QString& line);

    std::ostream& errorStream_;
};

}  // namespace dumpvakt
