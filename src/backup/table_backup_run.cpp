/*
 * Tracks one table backup run. The constructor can open a consistent snapshot and logs the tables
 * without transactions. Each table then goes through BeforeTable, and through Written once its
 * file is in place. The run ends with WriteManifest and KeepInHistory. BeforeTable claims the file
 * name, removes the earlier manifest before the first file and keeps the snapshot going;
 * EndSnapshot can close the snapshot early while the manifest and history steps still work.
 */
#include "backup/table_backup_run.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "backup/run_log.h"
#include "dump/dump_header.h"
#include "integrity/table_file.h"

namespace dumpvakt {

namespace {
// The folder as a byte path ending in "/".
std::string FolderPath(const QString& folder) {
    std::string path = QFile::encodeName(folder).toStdString();
    // "/backup" becomes "/backup/"; a text that already ends in a slash, or an empty one, is left
    // as it is.
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}
}  // namespace

TableBackupRun::TableBackupRun(DumpConnection& connection, RunLog& log, const QString& folder, const QStringList& tables,
                               bool ownSnapshot)
    : folder_(FolderPath(folder)),
      snapshotStart_(IsoLocalTime(std::time(nullptr))),
      log_(log),
      fileNames_(QFile::encodeName(folder).toStdString()) {
    // The snapshot logs through log_ by capturing this, so its lines go to the run's own log.
    if (ownSnapshot)
        snapshot_.emplace(connection, [this](const std::string& line) { log_.Log(QString::fromStdString(line)); });
    std::vector<std::string> names;
    for (const QString& t : tables) names.push_back(t.toStdString());
    // The check runs even without an own snapshot, so the tables without transactions are logged
    // in both cases.
    const std::vector<std::string> without = ConsistentSnapshot::NonTransactionalTables(connection, names);
    if (without.empty()) return;
    QStringList list;
    for (const std::string& t : without) list.append(QString::fromStdString(t));
    log_.Log(QStringLiteral("Tabellar utan transaksjonar, ikkje lesne i same augneblink som dei andre: ") +
             list.join(QStringLiteral(", ")));
}

void TableBackupRun::BeforeTable(const QString& table, const QString& fileName) {
    // Only the bare file name is claimed, so two tables that map to the same name in the folder
    // are caught before either is written.
    const std::string refused =
        fileNames_.Claim(QFile::encodeName(QFileInfo(fileName).fileName()).toStdString(), table.toStdString());
    if (!refused.empty()) throw std::runtime_error(refused);
    if (!touched_) {
        const std::string manifest = folder_ + kManifestFileName;
        // A manifest that is already missing (ENOENT) is accepted; any other removal failure stops
        // the run before a file is written.
        if (std::remove(manifest.c_str()) != 0 && errno != ENOENT)
            throw std::system_error(errno, std::generic_category(), "cannot remove " + manifest);
        touched_ = true;
    }
    if (snapshot_) snapshot_->BeforeTable(table.toStdString());
}

void TableBackupRun::Written(const QString& table, const QString& fileName, unsigned long long rows,
                             const WrittenTableFile& file) {
    manifest_.entries.push_back({QFile::encodeName(QFileInfo(fileName).fileName()).toStdString(), table.toStdString(),
                                 rows, file.bytes, file.sha256});
}

void TableBackupRun::WriteManifest(const QString& database, const QString& server, const QString& serverVersion,
                                   int status) {
    manifest_.database = database.toStdString();
    manifest_.server = server.toStdString();
    manifest_.serverVersion = serverVersion.toStdString();
    manifest_.programVersion = kDumpProgramVersion;
    manifest_.snapshotStart = snapshotStart_;
    manifest_.runEnd = IsoLocalTime(std::time(nullptr));
    manifest_.status = status;
    manifest_.WriteInto(folder_);
    manifestWritten_ = true;
}

void TableBackupRun::EndSnapshot() {
    try {
        if (snapshot_) snapshot_->Finish();
    } catch (const std::exception& e) {
        // The connection is gone, and the transaction with it.
        log_.Log(QString::fromUtf8(e.what()));
    }
}

HistoryOutcome TableBackupRun::KeepInHistory(const QString& database, unsigned keep) const {
    if (manifestWritten_) return KeepHistory(folder_, manifest_, keep);
    // Without a written manifest, an empty one that carries only the database name lets retention
    // still run.
    BackupManifest nothingKept;
    nothingKept.database = database.toStdString();
    return KeepHistory(folder_, nothingKept, keep);
}

}  // namespace dumpvakt
