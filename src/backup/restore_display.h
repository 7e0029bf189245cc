// What the restore window shows, held by the logic: the table list with its ticks, the database
// choice, the document folder and the progress bar (table_choice_display.h), the script and start
// folders, the two check boxes and the start/stop caption. The logic changes these values and
// tells the window which groups changed (RestoreChange flags); the window copies them into its
// controls and hands the person's edits back. Tests read the same values without a display.
#pragma once

#include <QString>

#include "backup/table_choice_display.h"

namespace dumpvakt {

inline const QString kFirstRestoreCaption = QStringLiteral("Hent inn database");
inline const QString kStartRestoreCaption = QStringLiteral("Start SQL-Restore");
inline const QString kStopRestoreCaption = QStringLiteral("Avbryt SQL-Restore");
inline const QString kRestoreHeaderText = QStringLiteral("Fjordkontor SQLRestore 11.46  @");

// The table list is RestoreTables, the document folder idRestore.
struct RestoreDisplay : TableChoiceDisplay {
    QString restoreFolder;   // eRestore: the folder holding the table scripts
    QString startFolder;     // StartFolder
    bool noBlobs = false;                  // NoBlobs
    bool continueWithDocuments = false;    // bContinue
    QString restoreCaption = kFirstRestoreCaption;  // RestoreDatabase
};

// Groups of RestoreDisplay that changed; the first four are the shared ones (TableChoiceChange).
enum RestoreChange : unsigned {
    kRestoreTablesChanged = kTablesChanged,        // tables and ticks
    kRestoreSelectionChanged = kSelectionChanged,  // selectedTable
    kRestoreDatabasesChanged = kDatabasesChanged,  // databases, databaseText, adminPanelVisible
    kRestoreFoldersChanged = kFoldersChanged,      // restoreFolder, documentFolder, startFolder
    kRestoreChoicesChanged = 1u << 4,    // noBlobs, continueWithDocuments
    kRestoreButtonChanged = 1u << 5,     // restoreCaption
    kRestoreBarChanged = 1u << 6,        // barVisible, barMaximum, barPosition
    kRestoreHeaderChanged = 1u << 7,     // headerText
};

}  // namespace dumpvakt
