/*
 * Builds the shared controls and layout blocks of the backup and restore windows, and copies the
 * shared display values into them. The display steps change only what differs, so lists and
 * drop-downs keep their state between updates.
 */
#include "backup/forms/form_controls.h"

#include "backup/table_choice_display.h"
#include "ui/image_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dumpvakt {

ImageButton* LinkLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new ImageButton(parent);
    label->setObjectName(name);
    label->setText(text);
    label->setStyleSheet(QStringLiteral("color: navy; text-decoration: underline;"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// Every button gets the same minimum height, which FormShow relies on when it measures the window.
QPushButton* FormButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(kFormButtonHeight);
    return button;
}

QLineEdit* NamedEdit(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QCheckBox* NamedCheckBox(const QString& text, const QString& name, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

QHBoxLayout* ClientRow(QWidget* clientPanel) {
    auto* client = new QHBoxLayout(clientPanel);
    client->setContentsMargins(8, 8, 8, 8);
    client->setSpacing(10);
    return client;
}

// The panel has a fixed width, and the list gets stretch 1 so it takes all the height above the
// button row.
TableListBlock BuildTableListBlock(const QString& listName, QWidget* parent) {
    TableListBlock block;
    block.panel = new QWidget(parent);
    block.panel->setObjectName(QStringLiteral("TablePanel"));
    block.panel->setFixedWidth(kTablePanelWidth);
    auto* column = new QVBoxLayout(block.panel);
    column->setContentsMargins(0, 0, 0, 0);
    block.list = new QListWidget(block.panel);
    block.list->setObjectName(listName);
    column->addWidget(block.list, 1);
    auto* buttons = new QHBoxLayout();
    block.checkAll = FormButton(QStringLiteral("Alle"), QStringLiteral("CheckAlButton"), block.panel);
    block.blobs = FormButton(QStringLiteral("*blob*"), QStringLiteral("Button2"), block.panel);
    block.invert = FormButton(QStringLiteral("Invers"), QStringLiteral("Button3"), block.panel);
    buttons->addWidget(block.checkAll);
    buttons->addWidget(block.blobs);
    buttons->addWidget(block.invert);
    column->addLayout(buttons);
    return block;
}

// The column is returned without a parent widget; the caller adds it to its client row. Grid
// column 1 stretches, so the drop-down and the start button take the extra width.
ControlBlock BuildControlBlock(const QString& startCaption, const QString& startName, QWidget* clientPanel) {
    ControlBlock block;
    block.column = new QVBoxLayout();
    block.column->setSpacing(kFormRowSpacing);
    block.panel = new QWidget(clientPanel);
    block.panel->setObjectName(QStringLiteral("ControlPanel"));
    block.grid = new QGridLayout(block.panel);
    block.grid->setContentsMargins(0, 0, 0, 0);
    block.grid->setColumnStretch(1, 1);
    block.databaseLabel = new QLabel(QStringLiteral("Database:"), block.panel);
    block.databaseLabel->setObjectName(QStringLiteral("Label1"));
    block.database = new QComboBox(block.panel);
    block.database->setObjectName(QStringLiteral("eDatabase"));
    block.database->setMinimumHeight(kFormButtonHeight);
    block.grid->addWidget(block.databaseLabel, 0, 0);
    block.grid->addWidget(block.database, 0, 1);
    block.start = FormButton(startCaption, startName, block.panel);
    block.grid->addWidget(block.start, 1, 1);
    return block;
}

QLabel* StatusLine(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("L1"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The items are rebuilt only when the count differs. Example: 12 tables with one renamed keeps all
// 12 items and only changes the text, so the scroll position and the current row stay.
void ShowCheckList(QListWidget* list, const QStringList& names, const QList<bool>& ticks) {
    if (list->count() != names.size()) {
        list->clear();
        for (const QString& name : names) {
            auto* item = new QListWidgetItem(name, list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        }
    }
    for (int i = 0; i < names.size(); ++i) {
        QListWidgetItem* item = list->item(i);
        item->setText(names.at(i));
        // ticks.value(i) gives false past the end of `ticks`, so a name without a tick shows
        // unchecked.
        item->setCheckState(ticks.value(i) ? Qt::Checked : Qt::Unchecked);
    }
}

// With an empty list, the current database is the only entry.
void ShowDatabaseChoice(QComboBox* box, const QStringList& databases, const QString& current) {
    const QStringList entries = databases.isEmpty() ? QStringList{current} : databases;
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    // The drop-down is rebuilt only when its texts differ from the entries, so the user's open
    // list is not disturbed without need.
    if (shown != entries) {
        box->clear();
        box->addItems(entries);
    }
    // When the current database is not among the entries, indexOf gives -1 and max turns it into
    // 0, so the first entry is selected.
    box->setCurrentIndex(std::max<int>(0, entries.indexOf(current)));
}

void ShowTableChoice(const TableChoiceDisplay& display, unsigned changes, QListWidget* list, QComboBox* databases,
                     QWidget* adminPanel) {
    // Each group is touched only when its bit is set, so unrelated updates leave the list and the
    // drop-down alone.
    if (changes & kTablesChanged) ShowCheckList(list, display.tables, display.ticks);
    if (changes & kSelectionChanged) list->setCurrentRow(display.selectedTable);
    if (changes & kDatabasesChanged) {
        ShowDatabaseChoice(databases, display.databases, display.databaseText);
        adminPanel->setVisible(display.adminPanelVisible);
    }
}

// A negative maximum becomes 0, and the position is capped at the maximum. Example: maximum 100
// with position 120 shows 100.
void ShowProgress(QProgressBar* bar, const TableChoiceDisplay& display) {
    const int maximum = std::max(display.barMaximum, 0);
    bar->setMaximum(maximum);
    bar->setValue(std::min(display.barPosition, maximum));
    bar->setVisible(display.barVisible);
}

}  // namespace dumpvakt
