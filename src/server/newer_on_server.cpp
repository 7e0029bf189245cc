/*
 * Compares a local file's modification time with the server's Last-Modified time for it:
 * IsNewerOnServer sends a HEAD request for the escaped download address and passes both times to
 * ServerTimeIsLater, and a missing file or a DownloadError gives false.
 */
#include "server/newer_on_server.h"

#include "server/download_server.h"
#include "server/http_client.h"

#include <QFileInfo>

namespace dumpvakt {

namespace {

QDateTime ToTheMinute(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    const QTime clock = local.time();
    // Seconds and milliseconds are dropped, so 10:15:59 and 10:15:02 both become 10:15 and compare
    // equal.
    return QDateTime(local.date(), QTime(clock.hour(), clock.minute()));
}

}  // namespace

bool ServerTimeIsLater(const QDateTime& fileTime, const QDateTime& serverTime) {
    if (!fileTime.isValid() || !serverTime.isValid()) return false;
    return ToTheMinute(serverTime) > ToTheMinute(fileTime);
}

bool IsNewerOnServer(const QString& target, const QString& address) {
    const QFileInfo file(QFileInfo(target).absoluteFilePath());
    if (!file.exists()) return false;
    try {
        HttpClient client;
        const ServerFileInfo info = client.Head(WithBlanksEscaped(DownloadAddress(address)));
        return ServerTimeIsLater(file.lastModified(), info.lastModified);
    } catch (const DownloadError&) {
        return false;
    }
}

}  // namespace dumpvakt
