// The databases a window offers an administrator: every database on the server except the
// server's own ("mysql", "information_schema", "performance_schema", "sys", exact names) and any
// name that contains "#". The server's order is kept.
#pragma once

#include <QStringList>

namespace dumpvakt {

QStringList OfferedDatabases(const QStringList& serverDatabases);

// The offered databases of the shared connection's server (empty when it is not connected).
QStringList SharedServerDatabases();

}  // namespace dumpvakt
