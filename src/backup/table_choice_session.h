// What the backup and the restore session have in common over their display record: the change
// notification to the window, the folder picker, the table list's tick buttons and edits, the
// server's database list, the document folder, and the folders of a database below a start folder
// when an administrator switches the shared connection to it. Each session derives from it with its
// own record (BackupDisplay, RestoreDisplay) and keeps its own runs, checks and settings keys.
//
// The handler names are the windows' own, so that both windows hand the same clicks to the same
// operations. Everything runs on the user-interface thread, like the sessions.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

#include "backup/backup_folders.h"
#include "backup/server_database_list.h"
#include "backup/table_choice_display.h"
#include "backup/table_marks.h"
#include "environment/settings.h"

namespace dumpvakt {

// The database of the program's shared connection (the settings' database before a connection
// exists) and the server host it is connected to, as headers and log lines name them.
QString SharedDatabaseName();
QString SharedServerHost();

// Tells the shared connection how the server's document tables are laid out, from the table names
// of its current database.
void SetDocumentLayoutFrom(const QStringList& tableNames);

// Points the shared connection at `database` and connects again; when that fails the program is
// told to end (ProgramExitRequested()).
void SwitchSharedDatabase(const QString& database);

// The current database's folder below `startFolder` (backup_folders.h); when it does not exist the
// person is told with `missingPrefix` + the folder + " fins ikkje.".
QString CheckedDatabaseFolder(const QString& startFolder, const QString& missingPrefix);


template <class DisplayRecord>
class TableChoiceSession {
public:
    using ChangeListener = std::function<void(unsigned changes)>;
    // Opens the folder picker at a start folder; the chosen folder ending in "/", or empty when
    // cancelled.
    using FolderPicker = std::function<QString(const QString& startFolder)>;

    TableChoiceSession(const TableChoiceSession&) = delete;
    TableChoiceSession& operator=(const TableChoiceSession&) = delete;

    const DisplayRecord& Display() const { return display_; }
    void SetChangeListener(ChangeListener listener) { changed_ = std::move(listener); }
    void SetFolderPicker(FolderPicker picker) { picker_ = std::move(picker); }

    void RefreshDatabases();
    void CheckAlButtonClick();
    void Button2Click();
    void Button3Click();
    // The document folder's label: the folder picker, the choice kept in the settings.
    void Label2Click();

    // The person's edits.
    void SetTicked(int index, bool ticked) {
        if (index >= 0 && index < display_.ticks.size()) display_.ticks[index] = ticked;
    }
    void SetDocumentFolder(const QString& folder) { display_.documentFolder = folder; }

protected:
    TableChoiceSession() = default;
    ~TableChoiceSession() = default;

    void Changed(unsigned changes) const {
        if (changed_) changed_(changes);
    }
    void SetTicks(const QList<bool>& ticks);
    // A folder label's click: the picker at the folder stored under `settingKey`; a chosen folder
    // goes to `field` and to that setting.
    void PickFolderInto(const QString& settingKey, QString& field);
    // After a database switch: the current database's folder below `startFolder` (told when it is
    // missing), its script folder to `scriptFolder` and its document folder shown, and the folders
    // created when the setting `autoCreateKey` is on.
    void ShowDatabaseFolders(const QString& startFolder, const QString& missingPrefix, const QString& autoCreateKey,
                             QString& scriptFolder);

    DisplayRecord display_;

private:
    ChangeListener changed_;
    FolderPicker picker_;
};

// Kept in one place: both windows show and store the document folder under this key.
inline const QString kDocumentFolderSettingKey = QStringLiteral("AutoDocument_BLOB_LocalFolder");


template <class DisplayRecord>
void TableChoiceSession<DisplayRecord>::RefreshDatabases() {
    display_.databases = SharedServerDatabases();
    Changed(kDatabasesChanged);
}

template <class DisplayRecord>
void TableChoiceSession<DisplayRecord>::SetTicks(const QList<bool>& ticks) {
    display_.ticks = ticks;
    Changed(kTablesChanged);
}

template <class DisplayRecord>
void TableChoiceSession<DisplayRecord>::CheckAlButtonClick() {
    SetTicks(ToggleAllTicks(display_.ticks));
}

template <class DisplayRecord>
void TableChoiceSession<DisplayRecord>::Button2Click() {
    SetTicks(BlobTableTicks(display_.tables));
}

template <class DisplayRecord>
void TableChoiceSession<DisplayRecord>::Button3Click() {
    SetTicks(InvertedTicks(display_.ticks));
}

template <class DisplayRecord>
void TableChoiceSession<DisplayRecord>::Label2Click() {
    PickFolderInto(kDocumentFolderSettingKey, display_.documentFolder);
}

template <class DisplayRecord>
void TableChoiceSession<DisplayRecord>::PickFolderInto(const QString& settingKey, QString& field) {
    const QString chosen = picker_ ? picker_(ReadSettingText(settingKey)) : QString();
    if (chosen.isEmpty()) return;
    field = chosen;
    WriteSettingText(settingKey, chosen);
    Changed(kFoldersChanged);
}

template <class DisplayRecord>
void TableChoiceSession<DisplayRecord>::ShowDatabaseFolders(const QString& startFolder, const QString& missingPrefix,
                                                            const QString& autoCreateKey, QString& scriptFolder) {
    const QString folder = CheckedDatabaseFolder(startFolder, missingPrefix);
    scriptFolder = BackupSqlFolder(folder);
    display_.documentFolder = BackupBlobFolder(folder);
    Changed(kFoldersChanged);
    if (ReadSettingBool(autoCreateKey)) CreateBackupFolders(folder);
}

}  // namespace dumpvakt
