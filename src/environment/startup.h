// The start-up and clean-up steps of this layer, which the program's main block calls in this
// order:
//
//   BasicSetup(); LogSetup(); EnvironmentSetup(arguments);   -- then the database set-up
//   ... windows and event loop ...
//   -- the database clean-up, then SettingsCleanup(); LogCleanup(); BasicCleanup();
//
// The window layer hands in the monitors (SetDesktopGeometry) and its reporter before
// EnvironmentSetup. With "-install" the per-user folder tree is created at the end of
// EnvironmentSetup, once the log and the settings exist and before any window is shown.
#pragma once

#include <QStringList>

namespace dumpvakt {

// Starts the start-up trace and determines the clock-time separator.
void BasicSetup();
// The log's switches and lines start off and empty; no file is touched.
void LogSetup();
// Desktop bounds, switches, the settings file, the program log and its first lines, and the
// folder tree for "-install". `arguments` are the command-line arguments after the program
// name. A settings save that fails here is reported and set-up goes on (SaveSettings).
void EnvironmentSetup(const QStringList& arguments);

// Writes the settings back (CloseSettings); failures are reported, never thrown.
void SettingsCleanup();
// When LogToFile is on, the start-up trace as the last line and the log over its file.
void LogCleanup();
// Nothing to undo.
void BasicCleanup();

}  // namespace dumpvakt
