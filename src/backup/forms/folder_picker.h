// The folder picker of the backup and restore windows: the platform's folder dialog titled
// "Vel mappe", folders only, opened at the start folder (a start folder that does not exist is
// ignored). The chosen folder ends in "/"; a cancelled picker gives the empty text. When nobody
// can answer (an unattended run) it gives the empty text at once, as a cancel.
#pragma once

#include <QString>

class QWidget;

namespace dumpvakt {

QString ChooseFolder(const QString& startFolder, QWidget* parent = nullptr);

}  // namespace dumpvakt
