/*
 * Builds the backup folder paths by plain concatenation, chooses which script form a restore runs,
 * and creates a database's folder tree. RestoreScriptFile builds both script paths with the
 * helpers above it and hands the choice to ChosenTableFileForm only when both files exist.
 * CreateBackupFolders builds the three folder texts from the same helpers and creates each one
 * that is missing.
 */
#include "backup/backup_folders.h"

#include "run/table_file_forms.h"

#include "environment/folders.h"
#include "environment/reporter.h"
#include "integrity/table_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dumpvakt {

QString DatabaseFolder(const QString& startFolder, const QString& database) { return startFolder + database; }

QString BackupSqlFolder(const QString& databaseFolder) { return databaseFolder + QStringLiteral("/Backup_SQL/"); }

QString BackupBlobFolder(const QString& databaseFolder) { return databaseFolder + QStringLiteral("/Backup_BLOB/"); }

QString TableScriptFile(const QString& scriptFolder, const QString& table) {
    return QFileInfo(scriptFolder + table + QString::fromUtf8(kPlainScriptExtension)).absoluteFilePath();
}

QString CompressedTableScriptFile(const QString& scriptFolder, const QString& table) {
    return QFileInfo(scriptFolder + table + QString::fromUtf8(kZstdScriptExtension)).absoluteFilePath();
}

QString RestoreScriptFile(const QString& scriptFolder, const QString& table) {
    const QFileInfo plain(TableScriptFile(scriptFolder, table));
    const QFileInfo compressed(CompressedTableScriptFile(scriptFolder, table));
    // When the compressed file is missing, or both are, this gives the plain path; when only the
    // plain file is missing, the next line gives the compressed one.
    if (!compressed.isFile()) return plain.absoluteFilePath();
    if (!plain.isFile()) return compressed.absoluteFilePath();
    bool listed = false;
    // The paths cross into the std::string interface as local file-name bytes through encodeName
    // and come back through decodeName.
    return QFile::decodeName(QByteArray::fromStdString(
        ChosenTableFileForm(QFile::encodeName(plain.absoluteFilePath()).toStdString(),
                            QFile::encodeName(compressed.absoluteFilePath()).toStdString(), listed)));
}

bool FolderExists(const QString& folder) { return !folder.isEmpty() && QFileInfo(folder).isDir(); }

int CreateBackupFolders(const QString& databaseFolder) {
    int failures = 0;
    for (const QString& folder :
         {databaseFolder, BackupSqlFolder(databaseFolder), BackupBlobFolder(databaseFolder)}) {
        // An existing folder is skipped and adds nothing, so only a creation that returns a
        // nonzero error number raises the sum.
        if (!FolderExists(folder)) failures += mkdirsafe(folder);
    }
    // One message covers all three folders, whichever of them failed.
    if (failures > 0)
        CurrentReporter().ShowMessage(QStringLiteral("Finn ikkje mappa ") + databaseFolder +
                                      QStringLiteral(" eller undermapper. Det er ein feil i oppretting av mapper, "
                                                     "kan det vere ein feil?"));
    return failures;
}

}  // namespace dumpvakt
