// Finds the logged-on person in the suite's personnel table `users`, loads their row into the
// person's record, counts the logon and moves the presence state, and decides whether the
// person may use the program: only an active person is accepted, and only a system
// administrator, or somebody who can give the database password, may go on. It also works out
// when the person's working day ends (their work schedule, else the setting
// "Arbeid_ArbeidstidSlutt"), which decides the presence statement sent at exit.
//
// The e-mail address and user name typed at logon reach the server escaped, so no text can
// change the statement; the log shows the condition as typed. Messages and the password prompt go
// through CurrentReporter(); a refused person ends the program through RequestProgramExit with
// status 1 (an unattended run has nobody to type a password, so it ends there instead of
// waiting). Settings are read through the program-wide settings functions.
//
// The program keeps one instance (shared_database.h); tests build their own over their own
// connection and records, which must outlive it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

#include "database/database_connection.h"
#include "database/logon_user.h"

namespace dumpvakt {

class UserVerification {
public:
    UserVerification(DatabaseConnection& connection, LogonUserRecord& user, WorkScheduleRecord& schedule);
    UserVerification(const UserVerification&) = delete;
    UserVerification& operator=(const UserVerification&) = delete;

    // Loads the person's row; true when an active person was found and loaded.
    bool FetchUserData();
    // Lets a system administrator pass; asks anybody else for the database password and ends
    // the program when it is wrong.
    void RequireAdministrator();
    // The end of the working day as a clock time (hours, separator, minutes); an unreadable
    // setting becomes 16:00 and is written back.
    QString WorkdayEndTime();
    // Today's end of the working day (the date is fixed at first use); now when unreadable.
    QDateTime WorkdayEnd();
    // Fixes WorkdayEnd() at its present value. The program does this just before the
    // program-ending flag is set, since text settings then read empty (which would end every
    // working day at 00:00 and mark the person as gone).
    void FixWorkdayEnd() { fixedEnd_ = WorkdayEnd(); }

private:
    void LoadRow(const TableQuery& query);
    void ReadWorkSchedule(const TableQuery& query);

    DatabaseConnection& connection_;
    LogonUserRecord& user_;
    WorkScheduleRecord& schedule_;
    std::optional<QDate> workDate_;
    std::optional<QDateTime> fixedEnd_;
};

}  // namespace dumpvakt
