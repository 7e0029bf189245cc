// The program's main block: the four start-up steps, the four start windows in their order (the
// backup window, the menu-image holder, the restore window, the window selector), the event loop
// until the backup window closes, then the four clean-up steps in the reverse order. The exit
// status is the one the program was told to end with (program_exit.h): 0 for a normal end, 1
// when the program ended before its work (a refused logon, the quit question after a failed
// connection), and for "auto" the automatic run's status. "auto" ends by mailing its run log when
// it failed (run_report_mail.h); a wanted report that cannot be sent turns a status of 0 into 2.
//
// With "auto" as the first argument nobody is expected to answer: every prompt takes its preset
// answer and every message goes to the program log and standard error, also with a display. On a
// machine without a display the windows are drawn offscreen (display_mode.h).
#include "app/program_windows.h"
#include "backup/run_report_mail.h"
#include "backup/window_logon.h"
#include "compression/zstd_script_source.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "dump/core/general_error_report.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "environment/shell_open.h"
#include "environment/startup.h"
#include "ui/display_mode.h"
#include "ui/dumpvakt_application.h"
#include "ui/screen_layout.h"

#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <exception>

using namespace dumpvakt;

int main(int argc, char** argv) {
    SelectDisplayPlatform(argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.value(0) == QLatin1String("auto")) SetPromptsUnattended(true);

    DumpvaktApplication app(argc, argv);
    // The program ends when the backup window closes, not when the last window of any kind does.
    app.setQuitOnLastWindowClosed(false);
    InstallProgramReporter();
    ScopedGeneralErrorReport generalErrors(
        [](const std::string& message) { CurrentReporter().ReportError(QString::fromStdString(message)); });
    // The restore window reads zstd-compressed files as well as plain ones.
    InstallZstdDecoding();
    SetShellOpenHandler([](const QString& target) { QDesktopServices::openUrl(QUrl::fromUserInput(target)); });
    PublishDesktopGeometry();

    const bool automatic = arguments.value(0) == QLatin1String("auto");
    BasicSetup();
    LogSetup();
    try {
        EnvironmentSetup(arguments);
    } catch (const std::exception& e) {
        CurrentReporter().ReportError(QString::fromUtf8(e.what()));
        // Nobody can set right what went wrong before the backup: the run ends here, its reason
        // on standard error and in the program log.
        if (automatic) RequestProgramExit(1);
    }
    PrepareConnection();
    ConnectProgramWindows();

    if (!ProgramExitRequested()) RunProgramWindows(app);
    // The unattended run tells the administrators how it ended, while its connection and settings
    // are still there to name the database and find the mail server.
    if (automatic) ReportAutomaticRun();

    FinishConnection();
    SettingsCleanup();
    LogCleanup();
    BasicCleanup();
    // A settings save that failed did not stop the unattended run, but the run is not clean.
    if (automatic && SettingsSaveFailed()) RequestProgramExit(2);
    return ProgramExitCode();
}
