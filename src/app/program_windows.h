// The program's windows as the main block starts them: the links between the windows of the
// different layers (the logon window and the cloud look-up for the backup and restore windows),
// and the four start windows with the event loop.
#pragma once

class QApplication;

namespace dumpvakt {

// Hands the logon window and the cloud user look-up to the windows that use them.
void ConnectProgramWindows();

// Creates the backup window (the main window), the menu-image holder, the restore window and the
// window selector in this order, shows the backup window and runs the event loop until it closes
// or the program is told to end (also while the window is being shown). The windows are gone when
// it returns.
void RunProgramWindows(QApplication& app);

}  // namespace dumpvakt
