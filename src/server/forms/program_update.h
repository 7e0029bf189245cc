// The downloads that keep the program's helpers current, over FetchFile: a file fetched again
// only when the server's copy differs, the updater fetched when missing or older, and a program
// from the download server started only when its SHA-256 matches the checksum published beside
// it (name + ".sha256"); otherwise the person is told and nothing is started.
#pragma once

#include <QString>

namespace dumpvakt {

// Fetches the file of `target`'s name from the download base address when its size differs from
// the local file's (0 when there is none), when "-f" is the second program argument, or when
// the server's copy is newer. Then, with `openAfter`, the target is opened after the checksum
// check (OpenDownloadedFile); with `endAfter` the program is told to end.
void DownloadIfChanged(const QString& target, bool endAfter, bool openAfter);

// The updater beside the running program: fetched when missing, and with `checkNewer` also when
// the server's copy is newer or the local copy does not match the published checksum.
void EnsureUpdater(bool checkNewer);

// Starts the downloaded program `path` (fetched from `address`) with `parameters`, once its
// SHA-256 matches the published checksum; it is made executable for its owner first. False,
// after telling the person, when the check fails; false without a word when there is no such
// file (its download has told why).
bool StartDownloadedProgram(const QString& path, const QString& address, const QString& parameters = QString());

// Opens the downloaded file `path` (fetched from `address`) as ShellOpen does, once its SHA-256
// matches the published checksum: a file that is a program runs, any other goes to the desktop's
// handler. It is not made executable here. False, after telling the person, when the check fails.
bool OpenDownloadedFile(const QString& path, const QString& address);

// Updating the program: the settings are saved, the updater made present and current and
// started, and the program told to end. False when the updater was not started (also while a
// transfer runs); the program then goes on.
bool UpdateProgram();

// A file under the download server's own folders ("/ftp/textfiles/language.en") fetched into
// `localFile`; the translation files of the printouts come this way.
bool FetchFromDownloadServer(const QString& serverPath, const QString& localFile);

}  // namespace dumpvakt
