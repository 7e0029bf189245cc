// The logged-on person as the program knows them: the values typed in the logon window, the
// values the cloud user look-up sets, and the person's row of the suite's personnel table
// `users` (loaded by UserVerification::FetchUserData). `Parameters` is the table-rights text
// that the connection's rights are read from; `UserId` and `PresenceState` drive the presence
// statements sent at exit. Plain data: everything empty or 0 until filled.
#pragma once

#include <QString>
#include <QVariantMap>

namespace dumpvakt {

struct LogonUserRecord {
    // Typed at logon or set by the cloud user look-up.
    bool LogonByEmail = false;
    QString Email;
    QString Password;
    QString CardCode;
    QString Location;
    QString CompanyName;

    // The database whose `users` holds the person's row (where the look-up found them): the
    // presence statements go there by `UserId`, whatever database the windows show later.
    QString LogonDatabase;

    // From the person's row of `users`.
    qint32 UserId = 0;
    QString UserName;
    QString RealName;
    QString Initials;
    QString Parameters;
    qint32 PresenceState = 0;  // `checked`, values above 12 taken as 12
    bool PasswdVariant = false;
    qint32 DefaultGroup = 0;
    bool AlreadyConnected = false;
    qint32 UserGroup2 = 0;
    qint32 MeetingGroup = 0;
    QString Passwd;
    QString ComputerName;
    QString Department;
    QString CostCenter;
    qint32 DefaultProjectId = 0;
    qint32 CompanyId = 0;
    QString Persons;
};

// The person's work schedule: whether it governs the end of the working day, and that end.
struct WorkScheduleRecord {
    bool Active = false;
    QString NormalEnd;
    // The further schedule columns (start, organisation code, pauses, balances) as read; the
    // program keeps them without using them.
    QVariantMap Details;
};

}  // namespace dumpvakt
