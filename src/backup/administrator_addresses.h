// Who is an administrator by e-mail address: the addresses in the setting "AdministratorEmails"
// of "STANDARD", separated by ",". The backup window uses the first five, the restore window the
// first four. An empty setting makes nobody an administrator by address; addresses compare
// exactly, blanks around each address in the setting are ignored.
#pragma once

#include <QString>
#include <QStringList>

namespace dumpvakt {

inline const QString kAdministratorEmailsKey = QStringLiteral("AdministratorEmails");
inline constexpr int kBackupAdministratorCount = 5;
inline constexpr int kRestoreAdministratorCount = 4;

// The first `count` addresses of the setting text.
QStringList AdministratorAddresses(const QString& settingText, int count);

// Whether `email` is one of the first `count` addresses of the setting in "STANDARD" of the
// current settings file (the current section is kept).
bool IsAdministratorAddress(const QString& email, int count);

}  // namespace dumpvakt
