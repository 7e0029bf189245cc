/*
 * Gives both table-choice sessions the shared connection's database and host, falling back to the
 * settings when there is no connection. It also switches that connection to another database and
 * finds a database's folder.
 */
#include "backup/table_choice_session.h"

#include "backup/file_name_component.h"
#include "database/shared_database.h"
#include "environment/reporter.h"

namespace dumpvakt {

QString SharedDatabaseName() {
    MySqlConnection* connection = SharedConnection();
    return connection ? QString::fromStdString(connection->CurrentDatabase()) : DbDatabase();
}

QString SharedServerHost() {
    MySqlConnection* connection = SharedConnection();
    return connection ? QString::fromStdString(connection->HostName()) : DbServer();
}

void SetDocumentLayoutFrom(const QStringList& tableNames) {
    // document_blob and document_blob_1 are each looked for as exact names in the current table
    // list.
    SetDocumentLayout(tableNames.contains(QStringLiteral("document_blob")),
                      tableNames.contains(QStringLiteral("document_blob_1")));
}

void SwitchSharedDatabase(const QString& database) {
    DbDatabase() = database;
    DisconnectDatabase();
    ConnectDatabase();
}

QString CheckedDatabaseFolder(const QString& startFolder, const QString& missingPrefix) {
    const QString folder = DatabaseFolder(startFolder, FileNameComponent(SharedDatabaseName()));
    // The folder is returned even when it is missing, after the message, so callers still show it.
    if (!FolderExists(folder)) CurrentReporter().ShowMessage(missingPrefix + folder + QStringLiteral(" fins ikkje."));
    return folder;
}

}  // namespace dumpvakt
