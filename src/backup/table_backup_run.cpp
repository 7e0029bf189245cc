#include "backup/table_backup_run.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include "backup/run_log.h"

namespace dumpvakt {

TableBackupRun::TableBackupRun(DumpConnection& connection, RunLog& log, const QString& folder, const QStringList& tables)
    : log_(log),
      fileNames_(QFile::encodeName(folder).toStdString()),
      snapshot_(connection, [this](const std::string& line) { log_.Log(QString::fromStdString(line)); }) {
    std::vector<std::string> names;
    for (const QString& t : tables) names.push_back(t.toStdString());
    const std::vector<std::string> without = ConsistentSnapshot::NonTransactionalTables(connection, names);
    if (without.empty()) return;
    QStringList list;
    for (const std::string& t : without) list.append(QString::fromStdString(t));
    log_.Log(QStringLiteral("Tabellar utan transaksjonar, ikkje lesne i same augneblink som dei andre: ") +
             list.join(QStringLiteral(", ")));
}

void TableBackupRun::BeforeTable(const QString& table, const QString& fileName) {
    const std::string refused =
        fileNames_.Claim(QFile::encodeName(QFileInfo(fileName).fileName()).toStdString(), table.toStdString());
    if (!refused.empty()) throw std::runtime_error(refused);
    snapshot_.BeforeTable(table.toStdString());
}

}  // namespace dumpvakt
