// What the print engine needs from its window: the printer set-up dialog shown before a
// printout. The window layer installs a factory that creates the print window on first use and
// keeps it; without one (no person at the screen) printouts go out without the dialog.
#pragma once

#include <functional>

class QPrinter;

namespace dumpvakt {

class PrintWindow {
public:
    virtual ~PrintWindow() = default;
    // The printer set-up dialog for `printer`; false when the person cancels.
    virtual bool ExecutePrinterDialog(QPrinter& printer) = 0;
};

// Returns the kept print window, creating it on the first call.
using PrintWindowFactory = std::function<PrintWindow*()>;

// Installs the factory (nullptr: no print window).
void SetPrintWindowFactory(PrintWindowFactory factory);
// The print window, created when needed; null when no factory is installed.
PrintWindow* CreatePrintWindowIfNeeded();

}  // namespace dumpvakt
