/*
 * Builds the desktop-entry text from the program path, writes it through WriteFileAtomically and
 * then marks it executable. ProductName maps three known base names and otherwise keeps the whole
 * file name, so "tool.exe" gives "tool.exe.desktop". The Name key is the launcher name without
 * ".desktop". Every value passes through EntryString, and the Exec value is first quoted by
 * ExecArgument.
 */
#include "environment/desktop_shortcut.h"

#include "environment/atomic_file.h"
#include "environment/folders.h"
#include "environment/program_state.h"

#include <QFile>
#include <QFileInfo>

namespace dumpvakt {

namespace {

QString ProductName(const QString& fileName) {
    QString base = fileName;
    // Only a lower-case ".exe" is cut, and the comparisons are case-sensitive; an unknown name is
    // returned with its ".exe" still on.
    if (base.endsWith(QStringLiteral(".exe"))) base.chop(4);
    if (base == QStringLiteral("Fjord11")) return QStringLiteral("Fjordkontor");
    if (base == QStringLiteral("Fjord11en")) return QStringLiteral("Fjordkontor English");
    if (base == QStringLiteral("Fjord6SQLAdm")) return QStringLiteral("Fjordkontor Administrator");
    return fileName;
}

// One value of a desktop entry: a string without line breaks, backslashes doubled.
QString EntryString(QString text) {
    // Backslashes are doubled first, so the backslashes added for line breaks are not doubled
    // again.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\r"));
    return text;
}

// The program as the one quoted argument of Exec.
QString ExecArgument(const QString& path) {
    QString quoted;
    for (QChar c : path) {
        // Inside the quoted argument these four characters take a backslash and "%" is doubled so
        // it is no field code. EntryString then doubles every backslash once more: a path a$b
        // becomes "a\$b", which is written as "a\\$b".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    return EntryString(u'"' + quoted + u'"');
}

}  // namespace

QString DesktopShortcutName(const QString& programFilePath) {
    return ProductName(QFileInfo(programFilePath).fileName()) + QStringLiteral(".desktop");
}

QString DesktopShortcutContent(const QString& programFilePath) {
    QString name = DesktopShortcutName(programFilePath);
    // Strips the suffix that DesktopShortcutName added, leaving the product or file name.
    name.chop(QStringLiteral(".desktop").size());
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=") +
           EntryString(name) + QStringLiteral("\nExec=") + ExecArgument(programFilePath) +
           QStringLiteral("\nTerminal=false\n");
}

void CreateDesktopShortcut() { CreateDesktopShortcut(ProgramFilePath()); }

void CreateDesktopShortcut(const QString& programFilePath) {
    const QString file = DesktopFolder() + DesktopShortcutName(programFilePath);
    try {
        WriteFileAtomically(file, DesktopShortcutContent(programFilePath).toUtf8());
        // Desktops start only launchers that are marked executable.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    } catch (const FileError&) {
        // A missing desktop folder or a full disk only costs the launcher.
    }
}

}  // namespace dumpvakt
