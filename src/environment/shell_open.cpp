/*
 * Starts a program or hands a file or address to a replaceable open handler. ProgramPath decides
 * which way TryShellOpen goes: a path that resolves to an executable is started detached with
 * split arguments, and anything else goes to the handler, which defaults to xdg-open.
 */
#include "environment/shell_open.h"

#include "environment/reporter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace dumpvakt {

namespace {

bool OpenWithDesktop(const QString& target) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target});
}

ShellOpenHandler& Handler() {
    // Lives in a static, so whatever handler is installed stays for every later call in the
    // process.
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
    // An empty handler puts the xdg-open default back.
    Handler() = handler ? std::move(handler) : ShellOpenHandler(&OpenWithDesktop);
}

void SetShellOpenHandler(std::nullptr_t) { SetShellOpenHandler(ShellOpenHandler()); }

void SetShellOpenHandler(std::function<void(const QString& target)> handler) {
    if (!handler) return SetShellOpenHandler(ShellOpenHandler());
    // The handler is wrapped to answer true after every call.
    SetShellOpenHandler(ShellOpenHandler([handler = std::move(handler)](const QString& target) {
        handler(target);
        return true;
    }));
}

void ShellOpen(const QString& file, const QString& parameters, const QString& folder) {
    TryShellOpen(file, parameters, folder);
}

bool TryShellOpen(const QString& file, const QString& parameters, const QString& folder) {
    BusyPointer busy;
    const QString program = ProgramPath(file, folder);
    if (!program.isEmpty()) {
        // A folder that does not exist is passed on as empty, so the program starts in the current
        // folder.
        const QString workingFolder = QFileInfo(folder).isDir() ? folder : QString();
        return QProcess::startDetached(program, QProcess::splitCommand(parameters), workingFolder);
    }
    return Handler()(file);
}

}  // namespace dumpvakt
