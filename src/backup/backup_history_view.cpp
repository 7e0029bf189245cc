/*
 * Builds the history window's rows from the generations beside the script folder and from the
 * script folder's own manifest, and checks their files on demand. Load turns each listed
 * generation into a row with RowOf and compares it through Compare with the newest good run before
 * it. It then places the script folder's row where that run's generation would stand. Verify walks
 * every row's manifest entries through CheckBackupFile, Nights condenses the rows for the chart,
 * and the free functions turn a row into the texts the window shows.
 */
#include "backup/backup_history_view.h"

#include "backup/restore_run_report.h"
#include "integrity/backup_history.h"
#include "integrity/file_check.h"
#include "integrity/file_size_text.h"
#include "integrity/generation_name.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <exception>
#include <optional>

namespace dumpvakt {

namespace {

QString Decoded(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
std::string Encoded(const QString& path) { return QFile::encodeName(path).toStdString(); }

// When a run started: the manifest's start, else the moment its generation's name gives.
QDateTime StartOf(const BackupManifest& manifest, const std::string& generation) {
    // A start that does not parse as an ISO date falls back to the UTC seconds parsed from the
    // generation name; when neither works the time is invalid, and Nights skips the row.
    const QDateTime start = QDateTime::fromString(QString::fromStdString(manifest.snapshotStart), Qt::ISODate);
    if (start.isValid()) return start.toLocalTime();
    if (const auto key = ParseGenerationName(generation)) return QDateTime::fromSecsSinceEpoch(key->utcSeconds);
    return QDateTime();
}

// The tables of `earlier` that `now` has no file for, in any form.
QStringList LackingTables(const BackupManifest& earlier, const BackupManifest& now) {
    QStringList lacking;
    // Tables are matched by name only, so a table the later run kept in the other file form still
    // counts as present.
    for (const ManifestEntry& before : earlier.entries) {
        const bool there = std::any_of(now.entries.begin(), now.entries.end(),
                                       [&](const ManifestEntry& e) { return e.table == before.table; });
        if (!there) lacking << QString::fromStdString(before.table);
    }
    return lacking;
}

// The row against the earlier good run: what a failed run lacks, what shrank, and for a good run
// what went missing (a failed run's missing tables are its failed ones).
void Compare(HistoryRow& row, const std::optional<EarlierRun>& earlier, int shrinkPercent) {
    // Without an earlier good run, comparedWith stays empty, which FailedTablesText reads as
    // unknown.
    if (!earlier) return;
    row.comparedWith = Decoded(earlier->generation);
    if (row.Failed()) row.failedTables = LackingTables(earlier->manifest, row.manifest);
    for (const ShrinkFinding& finding : FindShrunkTables(earlier->manifest, row.manifest, shrinkPercent))
        if (!finding.missing || !row.Failed()) row.shrunk.push_back(finding);
}

HistoryRow RowOf(const QString& name, const QString& folder, const BackupManifest& manifest,
                 const std::string& generation) {
    HistoryRow row;
    row.name = name;
    row.folder = folder;
    row.manifest = manifest;
    row.started = StartOf(manifest, generation);
    for (const ManifestEntry& entry : manifest.entries) row.bytes += entry.bytes;
    return row;
}


}  // namespace

void BackupHistoryView::Load(const QString& scriptFolder, const QString& database, int shrinkPercent) {
    // Cleared first so that an empty script folder or an early return leaves nothing from an
    // earlier load.
    rows_.clear();
    errors_.clear();
    historyFolder_.clear();
    if (scriptFolder.isEmpty()) return;
    const std::string scripts = Encoded(scriptFolder);
    const std::string history = HistoryFolderOf(scripts);
    historyFolder_ = Decoded(history);

    std::vector<std::string> errors;
    const std::vector<StoredGeneration> generations = ListGenerations(history, database.toStdString(), errors);
    for (const std::string& error : errors) errors_ << UnreadableManifestText(error);
    for (const StoredGeneration& generation : generations) {
        const QString name = Decoded(generation.name);
        HistoryRow row = RowOf(name, historyFolder_ + name + u'/', generation.manifest, generation.name);
        // Each generation is compared with the newest good run before its own name, so each night
        // gets its own comparison.
        Compare(row, NewestGoodEarlierRun(generations, generation.name), shrinkPercent);
        rows_.push_back(std::move(row));
    }

    std::optional<BackupManifest> current;
    try {
        // A manifest that cannot be read throws; its message is kept and no script-folder row is
        // added.
        current = ManifestOfFolder(scripts);
    } catch (const std::exception& e) {
        errors_ << UnreadableManifestText(e.what());
    }
    if (!current) return;
    const QString folder = QDir::cleanPath(QDir(scriptFolder).absolutePath()) + u'/';
    // A script folder holding another database's manifest gets an error line instead of a row.
    if (current->database != database.toStdString()) {
        errors_ << folder + kManifestFileName + QStringLiteral(" er frå databasen ") +
                       QString::fromStdString(current->database);
        return;
    }
    HistoryRow row = RowOf(QDir(folder).dirName(), folder, *current, std::string());
    row.scriptFolder = true;
    // Its run as its generation would be named: compared with the good runs before it, and placed
    // before the generations that are not newer (its own generation, when the history kept it).
    const std::optional<std::string> ownName = GenerationNameOf(current->snapshotStart);
    if (ownName) Compare(row, NewestGoodEarlierRun(generations, *ownName), shrinkPercent);
    // With the generation rows ordered newest first, e.g. nights 3, 2, 1 and an own key of night
    // 2, at moves past night 3 only, so the script row lands before its own generation.
    const std::optional<GenerationKey> ownKey = ownName ? ParseGenerationName(*ownName) : std::nullopt;
    auto at = rows_.begin();
    // Without a key, the script folder's row goes first.
    if (ownKey)
        while (at != rows_.end() && *ownKey < *ParseGenerationName(Encoded(at->name))) ++at;
    rows_.insert(at, std::move(row));
}

int BackupHistoryView::FileCount() const {
    int files = 0;
    for (const HistoryRow& row : rows_) files += row.Files();
    return files;
}

bool BackupHistoryView::Verify(const std::function<bool(int done, int total)>& progress) {
    // The total is fixed before the walk so that progress counts across rows: two rows of three
    // files report 1 to 6 of 6.
    const int total = FileCount();
    int done = 0;
    for (HistoryRow& row : rows_) {
        QStringList faults;
        std::size_t checked = 0;
        bool stop = false;
        for (const ManifestEntry& entry : row.manifest.entries) {
            const BackupFileCheck check = CheckBackupFile(Encoded(row.folder) + entry.file, &entry);
            if (check.state != BackupFileState::Good) faults << Decoded(entry.file) + QStringLiteral(": ") + FileCheckText(check);
            ++checked;
            if (!progress(++done, total)) {
                stop = true;
                break;
            }
        }
        // A row walked through becomes Good or Damaged; a row cut short turns Damaged only when a
        // fault was found, and otherwise keeps its earlier check.
        if (checked == row.manifest.entries.size()) {
            row.check = faults.isEmpty() ? HistoryCheck::Good : HistoryCheck::Damaged;
            row.faults = faults;
        } else if (!faults.isEmpty()) {
            row.check = HistoryCheck::Damaged;
            row.faults = faults;
        }
        // The row where the stop came is marked before returning; the rows after it are left
        // untouched.
        if (stop) return false;
    }
    return true;
}

std::vector<HistoryNight> BackupHistoryView::Nights() const {
    std::vector<HistoryNight> nights;
    for (const HistoryRow& row : rows_) {
        if (!row.started.isValid()) continue;
        // A script-folder row whose snapshot start equals that of a generation row is the same
        // night, so it is not counted twice.
        if (row.scriptFolder &&
            std::any_of(rows_.begin(), rows_.end(), [&](const HistoryRow& other) {
                return !other.scriptFolder && other.manifest.snapshotStart == row.manifest.snapshotStart;
            }))
            continue;  // its generation is a night of its own already
        nights.push_back({row.started, row.bytes, row.Failed()});
    }
    // The sort is stable, so nights with the same start keep their row order.
    std::stable_sort(nights.begin(), nights.end(),
                     [](const HistoryNight& a, const HistoryNight& b) { return a.started < b.started; });
    return nights;
}

QString RunStatusText(int status) {
    return (status == 0 ? QStringLiteral("Ferdig (") : QStringLiteral("Feila (")) + QString::number(status) + u')';
}

QString ByteSizeText(std::uint64_t bytes) {
    // As the run log writes sizes, with the decimal comma; only whole bytes get the word.
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" byte");
    return QString::fromStdString(FileSizeText(bytes, ','));
}

QString ShrinkText(const HistoryRow& row) {
    QStringList parts;
    for (const ShrinkFinding& finding : row.shrunk) {
        const QString table = QString::fromStdString(finding.table);
        parts << (finding.missing ? table + QStringLiteral(" manglar")
                                  : table + QStringLiteral(": ") + ByteSizeText(finding.bytes) + QStringLiteral(" mot ") +
                                        ByteSizeText(finding.earlierBytes));
    }
    return parts.join(QStringLiteral("; "));
}

QString CheckText(const HistoryRow& row) {
    switch (row.check) {
    case HistoryCheck::NotChecked:
        return QStringLiteral("ikkje kontrollert");
    case HistoryCheck::Good:
        return QStringLiteral("alle filene er gode");
    case HistoryCheck::Damaged:
        break;
    }
    // A damaged row shows its faults, one per file, separated by semicolons.
    return row.faults.join(QStringLiteral("; "));
}

QString FailedTablesText(const HistoryRow& row) {
    if (!row.Failed()) return QString();
    // With no earlier good run there is nothing to compare against, so the failed tables are
    // unknown; with one but no lacking table, the text says that no table is missing.
    if (row.comparedWith.isEmpty()) return QStringLiteral("ukjend (inga tidlegare vellukka køyring)");
    if (row.failedTables.isEmpty()) return QStringLiteral("ingen tabell manglar");
    return row.failedTables.join(QStringLiteral(", "));
}

}  // namespace dumpvakt
