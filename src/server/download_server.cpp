/*
 * Builds the download server's addresses from the settings: the server address from the standard
 * section, the base folder for program files, full file addresses, and the updater's local path.
 */
#include "server/download_server.h"

#include "environment/program_state.h"
#include "environment/settings.h"

#include <QFileInfo>

namespace dumpvakt {

QString DownloadServerAddress() {
    QString address;
    {
        // The braces end the section scope right after the read, so later setting reads are not
        // left in the standard section.
        const SectionScope standard(CurrentSettings(), kStandardSection);
        address = ReadSettingText(kDownloadServerKey).trimmed();
    }
    if (address.isEmpty()) address = kDefaultDownloadServer;
    while (address.endsWith(u'/')) address.chop(1);
    return address;
}

QString DownloadBaseAddress() { return DownloadServerAddress() + QStringLiteral("/ftp/64/"); }

QString DownloadAddress(const QString& nameOrAddress) {
    // Any text containing "://" passes as it is, and escaping is left to the caller.
    if (nameOrAddress.contains(QStringLiteral("://"))) return nameOrAddress;
    return DownloadBaseAddress() + nameOrAddress;
}

QString WithBlanksEscaped(QString address) { return address.replace(u' ', QStringLiteral("%20")); }

QString UpdaterPath() {
    return QFileInfo(ProgramFilePath()).absolutePath() + u'/' + kUpdaterFileName;
}

}  // namespace dumpvakt
