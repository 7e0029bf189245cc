// What the restore window shows, held by the logic: the table list with its ticks, the database
// choice, the three folder fields, the two check boxes, the start/stop caption and the progress
// bar. The logic changes these values and tells the window which groups changed (RestoreChange
// flags); the window copies them into its controls and hands the person's edits back. Tests read
// the same values without a display.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace dumpvakt {

inline const QString kFirstRestoreCaption = QStringLiteral("Hent inn database");
inline const QString kStartRestoreCaption = QStringLiteral("Start SQL-Restore");
inline const QString kStopRestoreCaption = QStringLiteral("Avbryt SQL-Restore");
inline const QString kRestoreHeaderText = QStringLiteral("Fjordkontor SQLRestore 11.46  @");

struct RestoreDisplay {
    QString headerText;
    QStringList tables;     // RestoreTables
    QList<bool> ticks;      // one per table
    int selectedTable = -1;
    QStringList databases;  // eDatabase's list (administrators only)
    QString databaseText;   // eDatabase's text
    bool adminPanelVisible = false;
    QString restoreFolder;   // eRestore: the folder holding the table scripts
    QString documentFolder;  // idRestore
    QString startFolder;     // StartFolder
    bool noBlobs = false;                  // NoBlobs
    bool continueWithDocuments = false;    // bContinue
    QString restoreCaption = kFirstRestoreCaption;  // RestoreDatabase
    bool barVisible = false;
    int barMaximum = 0;
    int barPosition = 0;
};

// Groups of RestoreDisplay that changed.
enum RestoreChange : unsigned {
    kRestoreTablesChanged = 1u << 0,     // tables and ticks
    kRestoreSelectionChanged = 1u << 1,  // selectedTable
    kRestoreDatabasesChanged = 1u << 2,  // databases, databaseText, adminPanelVisible
    kRestoreFoldersChanged = 1u << 3,    // restoreFolder, documentFolder, startFolder
    kRestoreChoicesChanged = 1u << 4,    // noBlobs, continueWithDocuments
    kRestoreButtonChanged = 1u << 5,     // restoreCaption
    kRestoreBarChanged = 1u << 6,        // barVisible, barMaximum, barPosition
    kRestoreHeaderChanged = 1u << 7,     // headerText
};

}  // namespace dumpvakt
