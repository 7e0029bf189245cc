/*
 * Deletes program files of older suite versions: RemoveOldProgramFiles pairs every folder from
 * OldProgramFolders with every name from OldProgramFileNames and removes the plain file or
 * symbolic link at each path, without checking whether the removal succeeded.
 */
#include "server/old_program_files.h"

#include "environment/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dumpvakt {

const QStringList& OldProgramFileNames() {
    static const QStringList names{QStringLiteral("Fjord10.exe"), QStringLiteral("Fjord10en.exe"),
                                   QStringLiteral("Fjord8.exe"), QStringLiteral("Fjord6.exe")};
    return names;
}

QStringList OldProgramFolders() {
    QStringList folders{QDir::currentPath() + u'/'};
    const QString downloads = DownloadsFolder();
    if (!downloads.isEmpty()) folders << downloads;
    const QString documents = DocumentsFolder();
    folders << documents + QStringLiteral("Vindhaug/") << documents + QStringLiteral("Fjordkontor/");
    return folders;
}

void RemoveOldProgramFiles() {
    for (const QString& folder : OldProgramFolders()) {
        for (const QString& name : OldProgramFileNames()) {
            const QFileInfo file(folder + name);
            // isSymLink is tested as well, so a link is removed even when its target is missing or
            // is not a plain file.
            if (file.isFile() || file.isSymLink()) QFile::remove(file.filePath());
        }
    }
}

}  // namespace dumpvakt
