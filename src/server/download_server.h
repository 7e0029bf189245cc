// Where the program fetches its files: the maker's download server. Its address (scheme and
// host, for example "https://www.fjordkontor.no") is the setting "DownloadServer" in section
// "STANDARD"; program files lie under its "/ftp/64/" folder (the download base address) and the
// printouts' translation files under "/ftp/textfiles/". The updater is "qupdate" beside the
// running program, and every program fetched from the server has its SHA-256 published beside
// it as name + ".sha256".
#pragma once

#include <QString>

namespace dumpvakt {

inline const QString kDownloadServerKey = QStringLiteral("DownloadServer");
inline const QString kDefaultDownloadServer = QStringLiteral("https://www.fjordkontor.no");
inline const QString kUpdaterFileName = QStringLiteral("qupdate");
inline const QString kChecksumSuffix = QStringLiteral(".sha256");

// The setting "DownloadServer" (default above) without a trailing "/".
QString DownloadServerAddress();
// DownloadServerAddress() + "/ftp/64/".
QString DownloadBaseAddress();
// An address that contains "://" as it is; anything else is a file name behind the base
// address.
QString DownloadAddress(const QString& nameOrAddress);
// Every blank replaced by "%20".
QString WithBlanksEscaped(QString address);
// The updater's full path: the running program's folder + kUpdaterFileName.
QString UpdaterPath();

}  // namespace dumpvakt
