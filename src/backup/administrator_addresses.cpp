/*
 * Splits the comma-separated administrator setting into trimmed addresses and checks an e-mail
 * against the first of them, reading the setting inside the STANDARD section.
 */
#include "backup/administrator_addresses.h"

#include "environment/settings.h"

namespace dumpvakt {

QStringList AdministratorAddresses(const QString& settingText, int count) {
    QStringList addresses;
    for (const QString& part : settingText.split(u',')) {
        const QString address = part.trimmed();
        if (!address.isEmpty()) addresses << address;
        // Blank parts are skipped before this check, so they never count toward the limit: " a,
        // ,b,c" with count 2 gives a and b.
        if (addresses.size() == count) break;
    }
    return addresses;
}

bool IsAdministratorAddress(const QString& email, int count) {
    if (email.isEmpty()) return false;
    SectionScope standard(CurrentSettings(), kStandardSection);
    return AdministratorAddresses(ReadSettingText(kAdministratorEmailsKey), count).contains(email);
}

}  // namespace dumpvakt
