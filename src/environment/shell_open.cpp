#include "environment/shell_open.h"

#include "environment/reporter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace dumpvakt {

namespace {

void OpenWithDesktop(const QString& target) {
    QProcess::startDetached(QStringLiteral("xdg-open"), {target});
}

ShellOpenHandler& Handler() {
    static ShellOpenHandler handler = &OpenWithDesktop;
    return handler;
}

bool IsProgramFile(const QFileInfo& info) { return info.isFile() && info.isExecutable(); }

// The program `file` names, or empty when it names a document or an address.
QString ProgramPath(const QString& file, const QString& folder) {
    if (file.isEmpty()) return QString();
    const QFileInfo asGiven(file);
    if (IsProgramFile(asGiven)) return asGiven.absoluteFilePath();
    if (asGiven.isRelative() && !folder.isEmpty()) {
        const QFileInfo inFolder(QDir(folder), file);
        if (IsProgramFile(inFolder)) return inFolder.absoluteFilePath();
    }
    if (asGiven.exists() || file.contains(u'/') || file.contains(u':')) return QString();
    return QStandardPaths::findExecutable(file);
}

}  // namespace

void SetShellOpenHandler(ShellOpenHandler handler) {
    Handler() = handler ? std::move(handler) : ShellOpenHandler(&OpenWithDesktop);
}

void ShellOpen(const QString& file, const QString& parameters, const QString& folder) {
    BusyPointer busy;
    const QString program = ProgramPath(file, folder);
    if (!program.isEmpty()) {
        const QString workingFolder = QFileInfo(folder).isDir() ? folder : QString();
        QProcess::startDetached(program, QProcess::splitCommand(parameters), workingFolder);
        return;
    }
    Handler()(file);
}

}  // namespace dumpvakt
