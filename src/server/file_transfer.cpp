/*
 * Downloads one address into a target file through a ".part" file beside it. TransferToFile calls
 * FetchIntoPartFile, which writes the body and returns the HEAD answer's modification time. It
 * then removes the old target, renames the part file and sets that time on the result. Each
 * failure maps to a message text for the person.
 */
#include "server/file_transfer.h"

#include "environment/program_log.h"

#include <QFile>
#include <QFileInfo>

namespace dumpvakt {

QString FetchFailedText(const QString& address) { return QStringLiteral("Feil i nedlasting av: ") + address; }

QString DeleteFailedText(const QString& target, const QString& address) {
    return QStringLiteral("Greier ikkje å slette den gamle fila (") + target + u')' + address;
}

QString RenameFailedText(const QString& target, const QString& address) {
    return QStringLiteral("Greier ikkje å endre namn på ") + target + QStringLiteral(".part --> ") + target + address;
}

namespace {

// The body into the ".part" file; gives the Last-Modified time of the HEAD answer.
QDateTime FetchIntoPartFile(HttpClient& client, const QString& address, const QString& partFile,
                            TransferListener* listener) {
    QFile::remove(partFile);
    QFile part(partFile);
    // NewOnly makes the open fail, rather than reuse a file, if the name appears again between the
    // removal and the open.
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw DownloadError(part.errorString());
    // HEAD runs before GET so that its size can be passed on to Get.
    const ServerFileInfo info = client.Head(address);
    client.Get(address, part, listener, info.size);
    // Flush and close errors are checked separately, since buffered bytes may fail only when they
    // are written.
    if (!part.flush()) throw DownloadError(part.errorString());
    part.close();
    if (part.error() != QFileDevice::NoError) throw DownloadError(part.errorString());
    return info.lastModified;
}

}  // namespace

TransferOutcome TransferToFile(HttpClient& client, const QString& address, const QString& target,
                               TransferListener* listener) {
    const QString partFile = target + QStringLiteral(".part");
    QDateTime lastModified;
    try {
        lastModified = FetchIntoPartFile(client, address, partFile, listener);
    } catch (const DownloadError& e) {
        WriteLog(QStringLiteral("FEIL: nedlasting av ") + address + QStringLiteral(": ") + QString::fromStdString(e.what()));
        return {false, FetchFailedText(address)};
    }
    // A failed delete or rename leaves the complete ".part" file in place.
    if (QFileInfo::exists(target) && !QFile::remove(target)) return {false, DeleteFailedText(target, address)};
    if (!QFile::rename(partFile, target)) return {false, RenameFailedText(target, address)};
    // With no valid Last-Modified time, the file keeps its own time. A failure to open or set the
    // time is ignored, and the transfer still counts as placed.
    if (lastModified.isValid()) {
        QFile placed(target);
        if (placed.open(QIODevice::ReadWrite)) placed.setFileTime(lastModified, QFileDevice::FileModificationTime);
    }
    return {true, QString()};
}

}  // namespace dumpvakt
