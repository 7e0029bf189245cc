/*
 * Builds the print window, a sizeable frame whose client panel is filled by one label used as the
 * drawing area. It also registers a factory that hands the print engine a single shared instance.
 */
#include "tools/forms/print_form.h"

#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QVBoxLayout>

namespace dumpvakt {

TPrintForm::TPrintForm(QWidget* parent) : TDialogSizeableForm(QStringLiteral("PrintForm"), QSize(800, 600), parent) {
    HeaderLabel->setText(QStringLiteral("Forhåndsvisning"));
    auto* layout = new QVBoxLayout(ClientPanel);
    DrawingArea = new QLabel(ClientPanel);
    DrawingArea->setObjectName(QStringLiteral("DrawingArea"));
    layout->addWidget(DrawingArea, 1);
}

bool TPrintForm::ExecutePrinterDialog(QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
}

void InstallPrintWindow() {
    SetPrintWindowFactory([]() -> PrintWindow* {
        // Created on the first output and kept for the rest of the run.
        static QPointer<TPrintForm> window;
        // The QPointer becomes null if the window is deleted, so the next call builds a new one
        // instead of returning a pointer to a destroyed object.
        if (!window) window = new TPrintForm();
        return window.data();
    });
}

}  // namespace dumpvakt
