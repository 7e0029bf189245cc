// The per-user folder layout. The program keeps its own files in the per-user data folder
// (application-data folder + "/Vindhaug/"), split into folder kinds ("log", "etc", "tmp",
// "data/docs", ...), each recorded in the settings' "FOLDERS" section so that an installation
// can move a kind elsewhere by editing its key. Folder texts always end in "/".
//
// The Windows folders map to Linux as follows: the application-data folder is $APPDATA when set,
// else $XDG_CONFIG_HOME, else ~/.config; the user profile is $USERPROFILE when set, else $HOME;
// the system's temporary folder is $TEMP, else $TMPDIR, else /tmp. Kinds may be written with
// "\" or "/"; they are recorded with "/".
#pragma once

#include <QString>
#include <QStringList>

namespace dumpvakt {

// The application-data folder, the user profile and the system temporary folder, without a
// trailing "/".
QString AppDataFolder();
QString UserProfileFolder();
QString SystemTempFolder();
// The per-user data folder: AppDataFolder() + "/Vindhaug/".
QString DataFolder();

// The folder of a kind, created when missing, ending in "/". Records the kind in "FOLDERS" when
// it had to be worked out, and saves the settings file (a failed save is reported, SaveSettings).
QString GetFolder(const QString& kind);
// Records the folder of a kind in "FOLDERS" ("/" appended when missing); not saved to disk.
void SetFolder(const QString& kind, const QString& path);
// Creates every folder of the per-user tree and records each (the "-install" switch).
void CreateFolderTree();
// The kinds CreateFolderTree creates, in order.
const QStringList& FolderTreeKinds();

// Creates one folder (its parent must exist). Logs "Oppretter mappen " + path and returns 0, or
// logs "FEIL: [mkdirsafe:N] kan ikke opprette mappen " + path and returns N, the system's error
// number (a folder that exists already is a failure).
int mkdirsafe(const QString& path);

// USERPROFILE/Desktop/ when it exists, else USERPROFILE/Skrivebord/.
QString DesktopFolder();
// USERPROFILE/Documents/, else USERPROFILE/Mine Dokumenter/ when it exists, else the setting
// "MineDokumenter" (current section), default "./".
QString DocumentsFolder();
// USERPROFILE/Downloads/, else USERPROFILE/Nedlastinger/ when it exists, else empty.
QString DownloadsFolder();
// "logo.jpg" when the working folder has it, else the settings folder's logo.jpg.
QString LogoFile();

}  // namespace dumpvakt
