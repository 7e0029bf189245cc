/*
 * Opens the platform's folder dialog at the start folder and gives the chosen folder with a
 * trailing slash, or empty text.
 */
#include "backup/forms/folder_picker.h"

#include "ui/display_mode.h"

#include <QFileDialog>
#include <QFileInfo>

namespace dumpvakt {

QString ChooseFolder(const QString& startFolder, QWidget* parent) {
    if (PromptsUnattended()) return {};
    // A start folder that is not an existing directory is passed on as empty.
    const QString start = QFileInfo(startFolder).isDir() ? startFolder : QString();
    QString chosen = QFileDialog::getExistingDirectory(parent, QStringLiteral("Vel mappe"), start,
                                                       QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return {};
    // The added slash lets callers append file names directly.
    if (!chosen.endsWith(u'/')) chosen += u'/';
    return chosen;
}

}  // namespace dumpvakt
