/*
 * Empties temporary folder trees at exit. CleanTemporaryFiles picks the candidate folders, and
 * CleanFolder checks each one with IsCleanableFolder and reads the two switches. CleanTree then
 * walks the canonical path depth first: it removes files and links, then the emptied sub-folders,
 * and leaves the root in place.
 */
#include "environment/temporary_files.h"

#include "environment/folders.h"
#include "environment/reporter.h"
#include "environment/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dumpvakt {

namespace {

bool IsSameOrInside(const QString& inner, const QString& outer) {
    // The added slash keeps /tmp/ab from counting as inside /tmp/a.
    return inner == outer || inner.startsWith(outer.endsWith(u'/') ? outer : outer + u'/');
}

void CleanTree(const QString& folder, bool isRoot, bool keepPictures, bool cleanWebData) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink()) {
            QFile::remove(entry.absoluteFilePath());  // the link only, never what it points to
        } else if (entry.isDir()) {
            if (entry.fileName() == kWebViewDataFolderName && !cleanWebData) continue;
            CleanTree(entry.absoluteFilePath(), false, keepPictures, cleanWebData);
        } else if (!(keepPictures && IsImageFile(entry.fileName()))) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
    // rmdir fails on a folder that still holds kept pictures or skipped browser data, so such a
    // folder stays.
    if (!isRoot) QDir().rmdir(folder);
}

}  // namespace

const QStringList& FormerProgramFiles() {
    static const QStringList files = {QStringLiteral("Fjord6.exe"), QStringLiteral("Fjord7.exe"),
                                      QStringLiteral("Fjord8.exe")};
    return files;
}

bool IsImageFile(const QString& fileName) {
    static const QStringList kExtensions = {
        QStringLiteral("JPG"), QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("TIF"),
        QStringLiteral("TIFF"), QStringLiteral("BMP"), QStringLiteral("XCF"), QStringLiteral("PSD"),
        QStringLiteral("GIF"), QStringLiteral("HEIC")};
    // With no '.', lastIndexOf gives -1 and mid(0) is the whole name, so a file named "png" counts
    // as an image.
    const QString extension = fileName.mid(fileName.lastIndexOf(u'.') + 1);
    return kExtensions.contains(extension, Qt::CaseInsensitive);
}

bool IsCleanableFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink()) return false;
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || real == QStringLiteral("/")) return false;
    // A top-level folder (/usr, /home, ...) is never a temporary folder of ours; /tmp's own
    // entries are, but /tmp itself is shared by everybody.
    if (real.count(u'/') < 2) return false;
    for (const QString& guarded : {QDir::homePath(), UserProfileFolder(), AppDataFolder(), DataFolder()}) {
        const QString guardedReal = QFileInfo(guarded).canonicalFilePath();
        // Refuses a candidate that equals or contains a guarded folder: with home at /home/u,
        // cleaning /home is refused, while /home/u/tmp is allowed because home lies outside it.
        if (!guardedReal.isEmpty() && IsSameOrInside(guardedReal, real)) return false;
    }
    return true;
}

void CleanFolder(const QString& requested) {
    QString folder = requested;
    if (!folder.endsWith(u'/')) folder += u'/';
    // The length is measured with the slash added, so "/tmp" becomes "/tmp/" (5 characters) and is
    // refused by length alone.
    if (folder.size() <= 6 || !IsCleanableFolder(folder)) return;
    BusyPointer busy;
    // The walk starts at the canonical path that IsCleanableFolder judged, not at the requested
    // text.
    CleanTree(QFileInfo(folder).canonicalFilePath(), true, ReadSettingBool(QStringLiteral("PreserveTemporaryPictures")),
              ReadSettingBool(QStringLiteral("DeleteWEBdata")));
}

void CleanTemporaryFiles(bool alsoSystem) {
    for (const QString& file : FormerProgramFiles())
        if (QFileInfo(file).isFile()) QFile::remove(file);

    const QString tmp = GetFolder(QStringLiteral("tmp"));
    if (tmp.size() > 3 && tmp.toUpper().contains(QStringLiteral("TMP"))) CleanFolder(tmp);

    if (alsoSystem) {
        // The slash is added before the length and TEMP tests. A system folder whose name lacks
        // TEMP, such as /tmp, is left alone.
        const QString temp = SystemTempFolder() + u'/';
        if (temp.size() > 3 && temp.toUpper().contains(QStringLiteral("TEMP"))) CleanFolder(temp);
        // There is no Windows folder and no print-spool folder to clean here.
    }
}

}  // namespace dumpvakt
