// TPrintForm: the print window ("Forhåndsvisning"). The print engine creates it on its first
// output and keeps it; it provides the printer set-up dialog and the drawing area the engine
// draws on between outputs. The program never shows the window itself.
#pragma once

#include "tools/print_window.h"
#include "ui/dialog_sizeable_form.h"

class QLabel;

namespace dumpvakt {

class TPrintForm : public TDialogSizeableForm, public PrintWindow {
    Q_OBJECT
public:
    explicit TPrintForm(QWidget* parent = nullptr);

    bool ExecutePrinterDialog(QPrinter& printer) override;

    QLabel* DrawingArea = nullptr;
};

// Makes the print engine create TPrintForm on its first output (done by every window that prints).
void InstallPrintWindow();

}  // namespace dumpvakt
