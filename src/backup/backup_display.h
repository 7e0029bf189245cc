// What the backup window shows, held by the logic: the table list with its ticks, the database
// choice, the document folder and the progress bar (table_choice_display.h), the backup folder,
// the button captions, the document export's status line and order choice, and whether
// "Vis loggfil" may be pressed. The logic changes these values and tells the window which groups
// changed (BackupChange flags); the window only copies them into its controls and hands the
// person's edits back. Tests read the same values without a display.
#pragma once

#include <QString>

#include "backup/table_choice_display.h"

namespace dumpvakt {

enum class DocumentOrder { kId, kUpdated, kDocumentSize };

inline const QString kStartBackupCaption = QStringLiteral("Start SQL-backup");
inline const QString kStopBackupCaption = QStringLiteral("Avbryt SQL-backup");
inline const QString kStartDocumentsCaption = QStringLiteral("Start lagring av dokument");
inline const QString kStopDocumentsCaption = QStringLiteral("Avbryt");
inline const QString kIdleStatusLine = QStringLiteral("...");

// The table list is BackupTables, the document folder idBackup.
struct BackupDisplay : TableChoiceDisplay {
    QString backupFolder;    // eBackup
    QString backupCaption = kStartBackupCaption;      // BackupDatabase
    QString documentCaption = kStartDocumentsCaption; // Button4
    QString statusLine = kIdleStatusLine;             // L1
    DocumentOrder order = DocumentOrder::kId;         // R_ID, R_updated, R_document_size
    bool descending = true;                           // cDESC
    bool logFileButtonEnabled = false;
};

// Groups of BackupDisplay that changed, besides the shared ones (TableChoiceChange; its
// kFoldersChanged covers backupFolder and documentFolder).
enum BackupChange : unsigned {
    kButtonsChanged = 1u << 4,    // captions, logFileButtonEnabled
    kBarChanged = 1u << 5,        // barVisible, barMaximum, barPosition
    kStatusChanged = 1u << 6,     // statusLine (shown at once)
    kHeaderChanged = 1u << 7,     // headerText
    kLogChanged = 1u << 8,        // the run log's lines were replaced (saved or cleared)
};

}  // namespace dumpvakt
