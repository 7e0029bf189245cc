// The history window without its widgets: the nights of one database as its backup folder keeps
// them, one row per generation in "Historikk/" and one for the script folder itself (its current
// manifest), newest first, with what each night's manifest tells (when the run started, its status,
// its files and their total size), the tables a failed run lacks, the tables that shrank or went
// missing against the newest earlier good generation (the nightly run's own rule,
// integrity/shrink_check.h), and on demand whether every file still verifies against its manifest.
//
// What a failed run's manifest cannot tell: it lists the files the run wrote, not the tables that
// failed. The failed tables shown are therefore those of the newest earlier good run that the
// failed run has no file for.
//
// Guarantees: only reads. Nothing here creates, changes or removes a file or folder; the history
// is listed with ListGenerations, which looks only at real folders this program made (no symbolic
// link is followed, a folder whose manifest does not read as one is passed over). What could not
// be read is kept in Errors() with the system's message.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "integrity/backup_manifest.h"
#include "integrity/shrink_check.h"

namespace dumpvakt {

// Whether a night's files still verify.
enum class HistoryCheck { NotChecked, Good, Damaged };

struct HistoryRow {
    QString name;               // the generation's folder name, or "Backup_SQL" for the script folder
    QString folder;             // its absolute path, ending in "/"
    bool scriptFolder = false;  // the row of the script folder itself
    BackupManifest manifest;
    QDateTime started;          // when the run started (invalid when nothing tells)
    std::uint64_t bytes = 0;    // all files the manifest lists
    QStringList failedTables;   // a failed run: the tables of the earlier good run it lacks
    QString comparedWith;       // the generation the shrink check compared with; empty: none
    std::vector<ShrinkFinding> shrunk;  // shrunk tables, and for a good run the missing ones
    HistoryCheck check = HistoryCheck::NotChecked;
    QStringList faults;         // "file: reason" for each file that does not verify

    int Files() const { return int(manifest.entries.size()); }
    bool Failed() const { return manifest.status != 0; }
};

// One night of the chart: when it ran, the total size of its files, whether it failed.
struct HistoryNight {
    QDateTime started;
    std::uint64_t bytes = 0;
    bool failed = false;
};

class BackupHistoryView {
public:
    // Reads the history of `database` beside `scriptFolder` and the script folder's manifest;
    // `shrinkPercent` as ReadShrinkWarnPercent gives it (0: no shrink marks).
    void Load(const QString& scriptFolder, const QString& database, int shrinkPercent);

    const std::vector<HistoryRow>& Rows() const { return rows_; }
    const QStringList& Errors() const { return errors_; }
    const QString& HistoryFolder() const { return historyFolder_; }
    // The number of files Verify() checks.
    int FileCount() const;

    // Checks every file of every row against its manifest (size, SHA-256, its end). After each
    // file `progress(done, total)` is called; when it answers false the check stops there, and
    // the rows not checked through keep what they had (a fault already found stays). True when
    // every file was checked.
    bool Verify(const std::function<bool(int done, int total)>& progress);

    // The nights for the chart, oldest first: each generation, and the script folder's run when
    // no generation holds it.
    std::vector<HistoryNight> Nights() const;

private:
    std::vector<HistoryRow> rows_;
    QStringList errors_;
    QString historyFolder_;
};

// The texts of a row as the window shows them.
QString RunStatusText(int status);          // "Ferdig (0)", "Feila (2)"
QString ByteSizeText(std::uint64_t bytes);  // "812 byte", "4,0 KiB", "2,5 MiB", "1,2 GiB"
QString ShrinkText(const HistoryRow& row);  // "orders: 0,9 MiB mot 2,0 MiB; kunde manglar" or empty
QString CheckText(const HistoryRow& row);   // "ikkje kontrollert", "alle filene er gode", the faults
// The failed tables of a failed run ("kunde, ordre"); what is known when none can be named.
QString FailedTablesText(const HistoryRow& row);

}  // namespace dumpvakt
