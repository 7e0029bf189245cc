// TSQLform: the server window. A small frame window (component name and caption "SQLform") with
// the picture GreenCat, the centred, word-wrapping MessageLabel that shows the current step, and
// the frame's progress strip. It owns the validation server's connection and queries through
// ValidationServerWindow: showing it runs the show step (connect, find the company row), closing
// it runs the close step (disconnect) and only hides it; it stays in memory until its owner frees
// it (server_window.h).
#pragma once

#include "server/validation_server_window.h"
#include "ui/dialog_form.h"

class QLabel;

namespace dumpvakt {

class TSQLform : public TDialogForm, public ValidationServerWindow {
    Q_OBJECT
public:
    explicit TSQLform(QWidget* parent = nullptr);
    ~TSQLform() override;

    QLabel* GreenCat = nullptr;
    QLabel* MessageLabel = nullptr;

    bool CanBeFreedNow() const override;

protected:
    void FormShow() override;
    void FormClose() override;

    void ShowWindow() override;
    void HideWindow() override;
    bool WindowShown() const override;
    void ShowMessageText(const QString& text) override;
};

// Makes the program's server window a TSQLform from now on (start-up calls it once the
// application object exists); the window is freed when the application is about to quit.
void InstallServerWindowFactory();

}  // namespace dumpvakt
