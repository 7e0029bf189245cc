// Controls and display steps that the backup and the restore window share: the link-style label
// that opens a folder picker, the window's buttons, the table check list shown from names and
// ticks, and the database drop-down shown from the server's list and the current database.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;
class QPushButton;
class QWidget;

namespace dumpvakt {

class ImageButton;

// A label that acts as a link: navy, underlined, left-aligned, with the hand pointer.
ImageButton* LinkLabel(const QString& text, const QString& name, QWidget* parent);
// A push button of the windows' height.
QPushButton* FormButton(const QString& text, const QString& name, QWidget* parent);

// One checkable entry per name, ticked by `ticks`; the entries are kept when only ticks or texts
// changed, so the list keeps its scroll position and current entry.
void ShowCheckList(QListWidget* list, const QStringList& names, const QList<bool>& ticks);
// The server's databases, or without them the current database as the only entry; the current
// database selected.
void ShowDatabaseChoice(QComboBox* box, const QStringList& databases, const QString& current);

}  // namespace dumpvakt
