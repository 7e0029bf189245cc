#include "server/forms/program_update.h"

#include "database/program_exit.h"
#include "environment/atomic_file.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "environment/shell_open.h"
#include "server/download_checksum.h"
#include "server/download_server.h"
#include "server/forms/http_download_form.h"
#include "server/http_client.h"
#include "server/newer_on_server.h"

#include <QFile>
#include <QFileInfo>

namespace dumpvakt {

void DownloadIfChanged(const QString& target, bool endAfter, bool openAfter) {
    const QString name = QFileInfo(target).fileName();
    const QString address = DownloadBaseAddress() + name;
    const QFileInfo local(target);
    const qint64 localSize = local.exists() ? local.size() : 0;
    try {
        HttpClient client;
        const ServerFileInfo server = client.Head(WithBlanksEscaped(address));
        const bool forced = ProgramArguments().value(1) == QLatin1String("-f");
        if (server.size != localSize || forced || IsNewerOnServer(target, name)) FetchFile(target, address);
    } catch (const DownloadError&) {
        CurrentReporter().ShowMessage(QStringLiteral("Feil i nedlasting av: ") + address + QStringLiteral(" til ") + target);
    }
    if (openAfter) OpenDownloadedFile(target, address);
    if (endAfter) RequestProgramExit(0);
}

void EnsureUpdater(bool checkNewer) {
    const QString updater = UpdaterPath();
    const QString address = DownloadAddress(kUpdaterFileName);
    if (!QFileInfo::exists(updater)) {
        FetchFile(updater, address);
        return;
    }
    if (!checkNewer) return;
    // A local copy that is not the one published (damaged, or cut short) carries the server's
    // time like a good one, so it is fetched again on its checksum, not only on its time.
    if (IsNewerOnServer(updater, address) || CheckPublishedChecksum(updater, address) == ChecksumCheck::Differs)
        FetchFile(updater, address);
}

namespace {

// Whether the file fetched from `address` is the one the server publishes; tells the person
// when it is not. A file that is not there has had its download's message already.
bool ChecksumConfirmed(const QString& path, const QString& address) {
    if (!QFileInfo(path).isFile()) return false;
    switch (CheckPublishedChecksum(path, address)) {
    case ChecksumCheck::Missing:
        CurrentReporter().ShowMessage(ChecksumMissingText(path, address));
        return false;
    case ChecksumCheck::Differs:
        CurrentReporter().ShowMessage(ChecksumDiffersText(path, address));
        return false;
    case ChecksumCheck::Matches:
        break;
    }
    return true;
}

}  // namespace

bool StartDownloadedProgram(const QString& path, const QString& address, const QString& parameters) {
    if (!ChecksumConfirmed(path, address)) return false;
    QFile program(path);
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    ShellOpen(QFileInfo(path).absoluteFilePath(), parameters, QFileInfo(path).absolutePath());
    return true;
}

bool OpenDownloadedFile(const QString& path, const QString& address) {
    if (!ChecksumConfirmed(path, address)) return false;
    ShellOpen(QFileInfo(path).absoluteFilePath(), QString(), QFileInfo(path).absolutePath());
    return true;
}

bool UpdateProgram() {
    // One transfer at a time: a second click while the updater is being fetched does nothing.
    if (THttpDownloadForm* window = THttpDownloadForm::Instance(); window && window->Transferring()) return false;
    try {
        SaveSettings();
    } catch (const FileError& e) {
        CurrentReporter().ReportError(QString::fromStdString(e.what()));
        return false;
    }
    EnsureUpdater(true);
    if (!StartDownloadedProgram(UpdaterPath(), DownloadAddress(kUpdaterFileName))) return false;
    SetProgramClosing();
    RequestProgramExit(0);
    return true;
}

bool FetchFromDownloadServer(const QString& serverPath, const QString& localFile) {
    return FetchFile(localFile, DownloadServerAddress() + serverPath);
}

}  // namespace dumpvakt
