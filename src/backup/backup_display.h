// What the backup window shows, held by the logic: the table list with its ticks, the database
// choice, the two folders, the button captions, the progress bar, the document export's status
// line and order choice, and whether "Vis loggfil" may be pressed. The logic changes these
// values and tells the window which groups changed (BackupChange flags); the window only copies
// them into its controls and hands the person's edits back. Tests read the same values without a
// display.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace dumpvakt {

enum class DocumentOrder { kId, kUpdated, kDocumentSize };

inline const QString kStartBackupCaption = QStringLiteral("Start SQL-backup");
inline const QString kStopBackupCaption = QStringLiteral("Avbryt SQL-backup");
inline const QString kStartDocumentsCaption = QStringLiteral("Start lagring av dokument");
inline const QString kStopDocumentsCaption = QStringLiteral("Avbryt");
inline const QString kIdleStatusLine = QStringLiteral("...");

struct BackupDisplay {
    QString headerText;
    QStringList tables;     // BackupTables
    QList<bool> ticks;      // one per table
    int selectedTable = -1;
    QStringList databases;  // eDatabase's list (administrators only)
    QString databaseText;   // eDatabase's text
    bool adminPanelVisible = false;
    QString backupFolder;    // eBackup
    QString documentFolder;  // idBackup
    QString backupCaption = kStartBackupCaption;      // BackupDatabase
    QString documentCaption = kStartDocumentsCaption; // Button4
    QString statusLine = kIdleStatusLine;             // L1
    DocumentOrder order = DocumentOrder::kId;         // R_ID, R_updated, R_document_size
    bool descending = true;                           // cDESC
    bool barVisible = false;
    int barMaximum = 0;
    int barPosition = 0;
    bool logFileButtonEnabled = false;
};

// Groups of BackupDisplay that changed.
enum BackupChange : unsigned {
    kTablesChanged = 1u << 0,     // tables and ticks
    kSelectionChanged = 1u << 1,  // selectedTable
    kDatabasesChanged = 1u << 2,  // databases, databaseText, adminPanelVisible
    kFoldersChanged = 1u << 3,    // backupFolder, documentFolder
    kButtonsChanged = 1u << 4,    // captions, logFileButtonEnabled
    kBarChanged = 1u << 5,        // barVisible, barMaximum, barPosition
    kStatusChanged = 1u << 6,     // statusLine (shown at once)
    kHeaderChanged = 1u << 7,     // headerText
    kLogChanged = 1u << 8,        // the run log's lines were replaced (saved or cleared)
};

}  // namespace dumpvakt
