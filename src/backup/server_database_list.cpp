/*
 * Cuts a server's database names down to the ones a window offers, and fetches those names from
 * the shared connection.
 */
#include "backup/server_database_list.h"

#include "database/shared_database.h"

namespace dumpvakt {

QStringList OfferedDatabases(const QStringList& serverDatabases) {
    static const QStringList kServerOwn = {QStringLiteral("mysql"), QStringLiteral("information_schema"),
                                           QStringLiteral("performance_schema"), QStringLiteral("sys")};
    QStringList offered;
    for (const QString& name : serverDatabases)
        if (!kServerOwn.contains(name) && !name.contains(u'#')) offered << name;
    return offered;
}

QStringList SharedServerDatabases() {
    MySqlConnection* connection = SharedConnection();
    // With no connection, or one that is not connected, the list is empty and no names are read.
    if (!connection || !connection->IsConnected()) return {};
    QStringList names;
    for (const std::string& name : connection->DatabaseNames()) names << QString::fromStdString(name);
    return OfferedDatabases(names);
}

}  // namespace dumpvakt
