// What the backup and the restore window both show, held by their logic: the table list with its
// ticks and selection, the database choice of an administrator, the document folder, the header
// and the progress bar. BackupDisplay and RestoreDisplay add their own values to it. The change
// groups below are the ones both windows have; each window's own groups take the bits above them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace dumpvakt {

struct TableChoiceDisplay {
    QString headerText;
    QStringList tables;     // the window's table list
    QList<bool> ticks;      // one per table
    int selectedTable = -1;
    QStringList databases;  // eDatabase's list (administrators only)
    QString databaseText;   // eDatabase's text
    bool adminPanelVisible = false;
    QString documentFolder;  // the folder of the document_blob* files
    bool barVisible = false;
    int barMaximum = 0;
    int barPosition = 0;
};

// Groups of TableChoiceDisplay that changed, shared by both windows.
enum TableChoiceChange : unsigned {
    kTablesChanged = 1u << 0,     // tables and ticks
    kSelectionChanged = 1u << 1,  // selectedTable
    kDatabasesChanged = 1u << 2,  // databases, databaseText, adminPanelVisible
    kFoldersChanged = 1u << 3,    // documentFolder and the window's own folders
};

}  // namespace dumpvakt
