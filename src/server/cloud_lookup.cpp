/*
 * Forwards the lookup to LookUpCloudUserForLogon, which fills the shared logon and connection
 * state.
 */
#include "server/cloud_lookup.h"

#include "server/cloud_user_lookup.h"

namespace dumpvakt {

bool LookUpCloudUser(const QString& email, const QString& password, const QString& cardCode) {
    return LookUpCloudUserForLogon(email, password, cardCode);
}

}  // namespace dumpvakt
