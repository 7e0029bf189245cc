#include "app/program_windows.h"

#include "backup/forms/backup_form.h"
#include "backup/forms/restore_form.h"
#include "backup/window_logon.h"
#include "database/forms/logon_form.h"
#include "database/program_exit.h"
#include "server/cloud_lookup.h"
#include "server/forms/sql_form.h"
#include "tools/forms/editor_form.h"
#include "ui/display_mode.h"
#include "ui/dyn_menu_images_form.h"
#include "ui/select_window_form.h"

#include <QApplication>

namespace dumpvakt {

void ConnectProgramWindows() {
    SetLogonWindow([](const QString& title, int method) { return ShowLogon(title, method); });
    SetCloudUserLookup(LookUpCloudUser);
    // A log the system has no program for opens in the program's own editor.
    UseEditorAsTextFileViewer();
    // With a person at the screen the validation server's messages appear in its own window;
    // unattended runs keep the window-less server connection.
    if (!PromptsUnattended()) InstallServerWindowFactory();
}

void RunProgramWindows(QApplication& app) {
    TSQLBackupForm backup;
    TDynMenuImagesForm images;
    // Made at start-up as the suite's programs do; the menu opens a fresh one each time.
    TSQLRestoreForm restore;
    TSelectWindowForm selector;
    QObject::connect(&backup, &QDialog::finished, &app, [] { QCoreApplication::exit(ProgramExitCode()); });
    backup.show();
    // The automatic run starts when the window is activated; a platform that activates nothing
    // by itself (offscreen) is asked to.
    if (!ProgramExitRequested() && !backup.isActiveWindow()) backup.activateWindow();
    if (!ProgramExitRequested()) app.exec();
}

}  // namespace dumpvakt
