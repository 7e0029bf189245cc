// Whether the download server holds a newer copy of a local file. Times are compared in the
// local time zone to the minute (day, month, year, hours and minutes), so a server copy stamped
// later within the same minute does not count as newer.
#pragma once

#include <QDateTime>
#include <QString>

namespace dumpvakt {

// True when `serverTime`, cut to the minute, is later than `fileTime` cut to the minute.
bool ServerTimeIsLater(const QDateTime& fileTime, const QDateTime& serverTime);

// True when `target` exists and the server's Last-Modified time for `address` (a bare file name
// is put behind the download base address) is later than the file's modification time. False
// when the file does not exist, and when the request fails or gives no time.
bool IsNewerOnServer(const QString& target, const QString& address);

}  // namespace dumpvakt
