// The desktop launcher written when a new settings file is set up: a freedesktop ".desktop"
// file (Type=Application) in the user's desktop folder that starts the program by its full
// path. The suite's main programs get their product names; any other program is named after its
// own file.
#pragma once

#include <QString>

namespace dumpvakt {

// "Fjordkontor.desktop" for Fjord11, "Fjordkontor English.desktop" for Fjord11en,
// "Fjordkontor Administrator.desktop" for Fjord6SQLAdm (each with or without ".exe"), else the
// program's file name + ".desktop".
QString DesktopShortcutName(const QString& programFilePath);

// The launcher's text; the path is quoted and escaped by the desktop-entry rules, so no
// character in it can add an argument or a key.
QString DesktopShortcutContent(const QString& programFilePath);

// Writes the launcher for `programFilePath` (default: the running program) into DesktopFolder().
// Errors are ignored.
void CreateDesktopShortcut();
void CreateDesktopShortcut(const QString& programFilePath);

}  // namespace dumpvakt
