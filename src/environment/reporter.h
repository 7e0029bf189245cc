// The one channel through which the program's logic talks to a person: information boxes,
// yes/no questions, input prompts, the busy pointer, "process one pending event" and the
// general error report for an error that no caller catches. Logic classes never open windows;
// the window layer installs a reporter that shows dialogs, and anything that runs without a
// person (the unattended run, tests) uses UnattendedReporter, which never waits.
//
// The program-wide reporter is owned here. Until one is installed, CurrentReporter() answers
// with a built-in UnattendedReporter, so logic code may always call it.
#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace dumpvakt {

class Reporter {
public:
    virtual ~Reporter() = default;

    // An information box with the text, the title and one OK button.
    virtual void ShowMessage(const QString& text, const QString& title = QString()) = 0;
    // A yes/no question; presetAnswer is the answer offered first (and the one an unattended
    // run takes).
    virtual bool AskYesNo(const QString& question, bool presetAnswer) = 0;
    // An input prompt opened with presetValue; nothing when the person cancels. A masked prompt
    // hides what is typed (passwords).
    virtual std::optional<QString> AskInput(const QString& question, const QString& presetValue,
                                            bool masked) = 0;
    // The busy (hourglass) pointer on or back to normal.
    virtual void SetBusy(bool busy) = 0;
    // Lets the user interface handle one pending event, so that a long run stays responsive and
    // sees a stop request.
    virtual void ProcessOneEvent() = 0;
    // The general error report: an error that no caller caught, shown with its text.
    virtual void ReportError(const QString& text) = 0;
    // True when nobody is there to see a message (its text then goes to the program log and
    // standard error).
    virtual bool Unattended() const { return false; }
};

// The program-wide reporter: the installed one, else a built-in unattended one.
Reporter& CurrentReporter();

// Installs `reporter` as the program-wide one (nullptr goes back to the built-in unattended one)
// and hands back the one it replaces.
std::unique_ptr<Reporter> SetReporter(std::unique_ptr<Reporter> reporter);

// True while a reporter has been installed with SetReporter. The script runner raises an error
// out of its run instead of reporting it when there is none.
bool ReporterInstalled();

// Installs a reporter for the life of the object and puts the previous one back after it.
class ScopedReporter {
public:
    explicit ScopedReporter(std::unique_ptr<Reporter> reporter);
    ~ScopedReporter();
    ScopedReporter(const ScopedReporter&) = delete;
    ScopedReporter& operator=(const ScopedReporter&) = delete;

private:
    std::unique_ptr<Reporter> previous_;
};

// The busy pointer for the life of the object, through the current reporter.
class BusyPointer {
public:
    BusyPointer() { CurrentReporter().SetBusy(true); }
    ~BusyPointer() { CurrentReporter().SetBusy(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace dumpvakt
