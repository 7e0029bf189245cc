#include "server/cloud_lookup.h"

#include "database/shared_database.h"
#include "environment/program_log.h"
#include "environment/reporter.h"

namespace dumpvakt {

bool LookUpCloudUser(const QString& email, const QString& password, const QString& cardCode) {
    Q_UNUSED(password);
    if (email.isEmpty() && cardCode.isEmpty()) return false;
    WriteLog(QStringLiteral("SQLUNIT: Hent brukar i skyen: ") + email);
    const QString message = QStringLiteral("Ingen valideringstenar er sett opp.");
    WriteLog(QStringLiteral("SQLUNIT: ") + message);
    CurrentReporter().ShowMessage(message);
    LogonUser().LogonByEmail = false;
    return false;
}

}  // namespace dumpvakt
