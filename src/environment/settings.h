// The program-wide settings: exactly one settings file is current at any moment, held in
// memory, and every part of the program reads and writes it through the functions below,
// always in the current section (callers that select another section return to "STANDARD").
//
// The files: the start file "vindhaug.ini" (a copy in the working folder wins over the one in
// the settings folder), the shared logon file "VINDHAUG.INI" and one file per logged-on user,
// all in SettingsFolder (application-data folder + "/Vindhaug/etc/"). A settings file name is
// looked up without regard to case inside its folder, as on the file system the files were
// first kept on; a new file gets the name as given.
//
// Opening a file stamps it (section "INI_SELF": who created and who last changed it), repairs a
// saved window frame that would lie off the desktop, and, in a run that began without settings,
// writes the first-run defaults and the desktop launcher. Nothing reaches the disk except
// through SaveSettings, SwitchSettingsFile, GetFolder and CloseSettings.
#pragma once

#include "environment/settings_file.h"

#include <QRect>
#include <QString>
#include <QStringList>

namespace dumpvakt {

inline const QString kSettingsFileName = QStringLiteral("vindhaug.ini");
inline const QString kLogonSettingsFileName = QStringLiteral("VINDHAUG.INI");
inline const QString kSettingsVersion = QStringLiteral("11.46/64");
inline const QString kSettingsBuild = QStringLiteral("3069");

// The current settings file (an empty copy that belongs to no file before start-up opens one
// and after CloseSettings).
SettingsFile& CurrentSettings();
// Full path of the current settings file.
QString SettingsPath();
// The folder of all settings files, ending in "/".
QString SettingsFolder();
// Set when the run began without its settings folder or opened a settings file that did not
// exist; never cleared during the run.
bool NewSettingsFile();

void UseSection(const QString& section);
void UseStandardSection();
QString CurrentSection();
QString PreviousSection();
QString ReadSettingText(const QString& key);
bool ReadSettingBool(const QString& key);
int ReadSettingInt(const QString& key);
QString ReadSettingPath(const QString& key);
void WriteSettingText(const QString& key, const QString& value);
void WriteSettingBool(const QString& key, bool value);
void WriteSettingInt(const QString& key, int value);
// Writes the current settings file to disk. A save that fails never ends what the program is
// doing: the failure is written to the program log and standard error (and shown once to a
// person at the screen), SettingsSaveFailed() becomes true, and the in-memory copy stays as it
// is. Every save of a settings file goes this way (switching files, GetFolder, the exit).
void SaveSettings();
// Whether a settings save of this run has failed; the first failure's text (empty when none).
bool SettingsSaveFailed();
QString FirstSettingsSaveFailure();

// Makes the file at `path` current: read, stamped, frame repaired, first-run defaults.
void OpenSettingsFile(const QString& path);
// Saves the current file and makes SettingsFolder + `name` current (scheme B colours again).
// The name is a file name: a folder part in it cannot lead out of the settings folder.
void SwitchSettingsFile(const QString& name);
// Start-up: finds the settings folder and opens the start file (and the "LogonIniFile" file when
// "UseLogonIniFile" says so); records the folder kind "etc".
void LocateSettingsFile();
// Exit: records the logon, saves, re-reads, cleans temporary files when asked, saves again
// unless the program is ending, and discards the copy. A failing save is reported in the
// program log and on standard error, and the rest of the clean-up still runs.
void CloseSettings();

void LoadRecentList(const QString& listName, QStringList& target);
void AddRecentEntry(const QString& listName, const QString& value);
void AddRecentFile(const QString& section, const QString& file);

// The first-run defaults, written into "STANDARD" of `file` (the current section is kept).
void WriteFirstRunDefaults(SettingsFile& file);
// Frame repair against the desktop: the saved frame stays when it lies on the desktop with at
// least 800 x 600, otherwise it becomes the primary work area at (0, 0).
void RepairSavedFrame(SettingsFile& file, const QRect& wholeDesktop, const QRect& primaryWorkArea);

// Drops every program-wide settings value (no file current, flags cleared). The program never
// calls it; tests use it to begin a fresh run in the same process.
void ResetSettings();

}  // namespace dumpvakt
