// Controls, layout blocks and display steps that the backup and the restore window share: the
// link-style label that opens a folder picker, the window's buttons, named fields and check boxes,
// the client area's row, the table list block with its three buttons, the database row, the
// status line, and the display steps of the table check list, the database drop-down and the
// progress bar from the shared part of the windows' display records.
#pragma once

#include <QList>
#include <QListWidget>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QLineEdit;
class QProgressBar;
class QWidget;

namespace dumpvakt {

class ImageButton;
struct TableChoiceDisplay;

// The width of the table list block; the windows' default widths are measured in it.
inline constexpr int kTablePanelWidth = 260;
// The height of the windows' buttons and of the database drop-down.
inline constexpr int kFormButtonHeight = 34;
// The spacing of the rows in the right-hand column.
inline constexpr int kFormRowSpacing = 6;

// A label that acts as a link: navy, underlined, left-aligned, with the hand pointer.
ImageButton* LinkLabel(const QString& text, const QString& name, QWidget* parent);
// A push button of the windows' height.
QPushButton* FormButton(const QString& text, const QString& name, QWidget* parent);
// A line edit and a check box with their object names.
QLineEdit* NamedEdit(const QString& name, QWidget* parent);
QCheckBox* NamedCheckBox(const QString& text, const QString& name, QWidget* parent);

// The client area's row: the table list block on the left, the window's controls on the right.
QHBoxLayout* ClientRow(QWidget* clientPanel);

// The table list block ("TablePanel"): the check list named `listName` over the buttons "Alle"
// (CheckAlButton), "*blob*" (Button2) and "Invers" (Button3), of a fixed width.
struct TableListBlock {
    QWidget* panel = nullptr;
    QListWidget* list = nullptr;
    QPushButton* checkAll = nullptr;
    QPushButton* blobs = nullptr;
    QPushButton* invert = nullptr;
};
TableListBlock BuildTableListBlock(const QString& listName, QWidget* parent);

// The right-hand column (a layout the window adds to its client row) and its control block
// ("ControlPanel"): a grid whose first row is "Database:" (Label1) with the drop-down (eDatabase)
// and whose second holds the start/stop button, below the drop-down.
struct ControlBlock {
    QVBoxLayout* column = nullptr;
    QWidget* panel = nullptr;
    QGridLayout* grid = nullptr;
    QLabel* databaseLabel = nullptr;
    QComboBox* database = nullptr;
    QPushButton* start = nullptr;
};
ControlBlock BuildControlBlock(const QString& startCaption, const QString& startName, QWidget* clientPanel);

// The centred status line (L1).
QLabel* StatusLine(const QString& text, QWidget* parent);

// Hands the table list block's clicks and tick edits to a session (TableChoiceSession); tick
// changes made while `updating` is set (the window showing the session's values) are not handed
// back.
template <class Session>
void ConnectTableList(QObject* window, const TableListBlock& block, Session& session, const bool& updating) {
    QObject::connect(block.checkAll, &QPushButton::clicked, window, [&session] { session.CheckAlButtonClick(); });
    QObject::connect(block.blobs, &QPushButton::clicked, window, [&session] { session.Button2Click(); });
    QObject::connect(block.invert, &QPushButton::clicked, window, [&session] { session.Button3Click(); });
    QListWidget* list = block.list;
    QObject::connect(list, &QListWidget::itemChanged, window, [&session, &updating, list](QListWidgetItem* item) {
        if (!updating) session.SetTicked(list->row(item), item->checkState() == Qt::Checked);
    });
}

// One checkable entry per name, ticked by `ticks`; the entries are kept when only ticks or texts
// changed, so the list keeps its scroll position and current entry.
void ShowCheckList(QListWidget* list, const QStringList& names, const QList<bool>& ticks);
// The server's databases, or without them the current database as the only entry; the current
// database selected.
void ShowDatabaseChoice(QComboBox* box, const QStringList& databases, const QString& current);

// The shared groups that `changes` names (tables and ticks, selection, databases with the
// administrator panel), shown from the display record.
void ShowTableChoice(const TableChoiceDisplay& display, unsigned changes, QListWidget* list, QComboBox* databases,
                     QWidget* adminPanel);
// The progress bar from the display record's bar values.
void ShowProgress(QProgressBar* bar, const TableChoiceDisplay& display);

}  // namespace dumpvakt
