/*
 * Start-up and shut-down steps of the program environment. EnvironmentSetup parses the switches,
 * then locates the settings, and only after that sets up the program log from settings values,
 * writing a settings save failure that happened earlier into the log. The cleanup steps close the
 * settings and save the log together with the start-up trace built by Trace.
 */
#include "environment/startup.h"

#include "environment/command_line.h"
#include "environment/desktop_colours.h"
#include "environment/desktop_geometry.h"
#include "environment/folders.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/regional_format.h"
#include "environment/settings.h"
#include "environment/system_identity.h"

namespace dumpvakt {

namespace {
// Adds the mark and the current time to the start-up trace, which LogCleanup saves at exit.
void Trace(const char* mark) { StartupTrace() += QLatin1String(mark) + NowText(); }
}  // namespace

void BasicSetup() {
    Trace(" kq_basic_START: ");
    SetTimeSeparator(DetermineTimeSeparator());
    Trace(" kq_basic_STOP: ");
}

void LogSetup() { ResetProgramLog(); }

void EnvironmentSetup(const QStringList& arguments) {
    Trace(" kq_reg_Start: ");
    // The desktop bounds are computed from the monitors before the settings are opened.
    DesktopBounds() = ComputeDesktopBounds(CurrentDesktopGeometry().monitors);

    ProgramArguments() = arguments;
    const StartupSwitches switches = ParseSwitches(arguments);
    if (switches.logToFile) SetLogToFile(true);
    if (switches.verboseLogging) SetVerboseLogging(true);
    if (switches.caption) CaptionArgument() = *switches.caption;
    if (switches.user) UserArgument() = *switches.user;

    // Called after the switches are parsed, so any switch values are already set when the settings
    // open.
    LocateSettingsFile();
    Trace(" kq_reg_Stop: ");
    UseDesktopColourSchemeB();

    // A settings save that failed before the log existed is written to it below.
    const bool saveFailedBeforeLog = SettingsSaveFailed();
    ProgramLog& log = TheProgramLog();
    log.ClearLines();
    log.SetLogToFile(ReadSettingBool(QStringLiteral("LogToFile")));
    if (ReadSettingBool(QStringLiteral("ClearLogFileOnStartup"))) log.ClearLog();
    log.LoadFromFile();
    // Verbose logging turned on by a switch stays on; the setting can only turn it on.
    if (!log.VerboseLogging()) log.SetVerboseLogging(ReadSettingBool(QStringLiteral("VerboseLogging")));

    WriteLog(QStringLiteral("START: ") + ProgramFilePath());
    WriteLog(QStringLiteral("INIFIL: ") + SettingsPath());
    WriteLog(QStringLiteral("BRUKER: ") + CurrentUserName());
    if (log.VerboseLogging()) WriteLog(LoginText());
    if (saveFailedBeforeLog) WriteLog(FirstSettingsSaveFailure());

    if (switches.createFolderTree) CreateFolderTree();
}

// Closes the settings, saving them as the program exits.
void SettingsCleanup() { CloseSettings(); }

void LogCleanup() { TheProgramLog().SaveAtExit(StartupTrace()); }

void BasicCleanup() {}

}  // namespace dumpvakt
