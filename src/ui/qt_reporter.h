// The reporter that shows dialogs: information boxes with one OK button centred on the screen,
// the yes/no prompt (TJaNeiForm), the input prompt (TInputForm), the hourglass pointer and the
// general error report. Installed at start-up when a person can see the windows
// (InstallProgramReporter); every call runs on the user-interface thread.
#pragma once

#include "environment/reporter.h"

namespace dumpvakt {

class QtReporter : public Reporter {
public:
    QtReporter() = default;
    ~QtReporter() override;

    void ShowMessage(const QString& text, const QString& title = QString()) override;
    bool AskYesNo(const QString& question, bool presetAnswer) override;
    // The input prompt; a masked prompt stores nothing in the answer history. Nothing when the
    // person closes the prompt without confirming.
    std::optional<QString> AskInput(const QString& question, const QString& presetValue,
                                    bool masked) override;
    // Nested calls are counted: the pointer returns to normal with the last SetBusy(false).
    void SetBusy(bool busy) override;
    void ProcessOneEvent() override;
    void ReportError(const QString& text) override;

private:
    int busyDepth_ = 0;
};

// An information box: the text, the title (the program's name when empty) and one OK button,
// application-modal and centred on the screen.
void ShowInformationBox(const QString& text, const QString& title = QString());

}  // namespace dumpvakt
