// The clean-up of temporary files at exit: the program's own temporary folder and, when asked,
// the system's temporary folder. Cleaning empties a folder tree but keeps its root. It is
// guarded so that it can never reach beyond a temporary folder: a folder name must look like a
// temporary folder, the file system's root, top-level system folders and any folder that holds
// the user's home, profile or data folders are refused, and symbolic links are removed as links,
// never followed.
#pragma once

#include <QString>
#include <QStringList>

namespace dumpvakt {

// The sub-folder in which the web reader keeps its browser data; cleaned only when
// "DeleteWEBdata" is on.
inline const QString kWebViewDataFolderName = QStringLiteral("QtWebEngine");

// The former main-program files deleted from the working folder at the clean-up.
const QStringList& FormerProgramFiles();

// True when the extension (the text after the last '.', or the whole name when it has none) is
// JPG, JPEG, PNG, TIF, TIFF, BMP, XCF, PSD, GIF or HEIC, in any case.
bool IsImageFile(const QString& fileName);

// True when `folder` may be cleaned at all (see above).
bool IsCleanableFolder(const QString& folder);

// Empties the tree under `folder` ("/" appended when missing): does nothing unless the text is
// longer than 6 characters, the folder exists and may be cleaned. Pictures stay when
// "PreserveTemporaryPictures" is on; the browser-data sub-folder is entered only when
// "DeleteWEBdata" is on. Single failures are ignored.
void CleanFolder(const QString& folder);

// The exit's clean-up: former program files, the "tmp" folder, and with alsoSystem the
// system's temporary folder.
void CleanTemporaryFiles(bool alsoSystem);

}  // namespace dumpvakt
