/*
 * Implements the reporter with Qt. Messages and errors become application-modal message boxes
 * centred on the work area, and questions go to the yes/no and input prompts. SetBusy counts the
 * wait cursors it pushes, so each pop matches a push.
 */
#include "ui/qt_reporter.h"

#include "ui/input_prompt.h"
#include "ui/screen_layout.h"
#include "ui/yes_no_prompt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace dumpvakt {

namespace {

// A message box that centres itself on the primary screen's work area once its size is known.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // Moved after the base showEvent, once the box's final size is known, so width() and height()
    // give a true centre.
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        const QRect area = CurrentScreenLayout().WorkArea();
        move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
    }
};

void ShowBox(QMessageBox::Icon icon, const QString& text, const QString& title) {
    // An empty title falls back to the application name.
    CentredMessageBox box(icon, title.isEmpty() ? QCoreApplication::applicationName() : title, text,
                          QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace

void ShowInformationBox(const QString& text, const QString& title) {
    ShowBox(QMessageBox::Information, text, title);
}

// Pops every wait cursor this reporter still has pushed, so none outlives it.
QtReporter::~QtReporter() {
    while (busyDepth_ > 0) SetBusy(false);
}

void QtReporter::ShowMessage(const QString& text, const QString& title) {
    ShowInformationBox(text, title);
}

bool QtReporter::AskYesNo(const QString& question, bool presetAnswer) {
    return YesNoPrompt(question, presetAnswer);
}

std::optional<QString> QtReporter::AskInput(const QString& question, const QString& presetValue,
                                            bool masked) {
    const InputPromptResult result = RunInputPrompt(question, presetValue, masked);
    // A cancel becomes nullopt, so callers can tell it from a confirmed empty answer.
    if (!result.confirmed) return std::nullopt;
    return result.text;
}

void QtReporter::SetBusy(bool busy) {
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyDepth_;
    } else if (busyDepth_ > 0) {
        QGuiApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

void QtReporter::ProcessOneEvent() {
    // Posted events are delivered first, then the pending events are processed once.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void QtReporter::ReportError(const QString& text) { ShowBox(QMessageBox::Critical, text, QString()); }

}  // namespace dumpvakt
