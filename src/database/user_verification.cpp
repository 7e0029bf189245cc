/*
 * Finds the logged-on person's row in `users` by e-mail or user name and copies it into the
 * LogonUserRecord and WorkScheduleRecord passed to the constructor. It then raises the logon count
 * and moves the presence state in the personnel table. LoadRow and ReadWorkSchedule run only
 * inside FetchUserData, on the row it opened. WorkdayEndTime and WorkdayEnd derive the end of the
 * working day from the schedule or a setting. WorkdayEnd keeps the date of its first call in
 * workDate_ and, once fixedEnd_ is set, returns that moment unchanged.
 */
#include "database/user_verification.h"

#include <algorithm>

#include "database/program_exit.h"
#include "database/work_time.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"

namespace dumpvakt {

namespace {

const QString kWorkdayEndKey = QStringLiteral("Arbeid_ArbeidstidSlutt");

// Narrows the field's integer to qint32 for the record's fields.
qint32 IntegerField(const TableQuery& query, const char* name) {
    return static_cast<qint32>(query.FieldByName(QString::fromLatin1(name)).AsInteger());
}

QString TextField(const TableQuery& query, const char* name) {
    return query.FieldByName(QString::fromLatin1(name)).AsText();
}

}  // namespace

UserVerification::UserVerification(DatabaseConnection& connection, LogonUserRecord& user,
                                   WorkScheduleRecord& schedule)
    : connection_(connection), user_(user), schedule_(schedule) {}

bool UserVerification::FetchUserData() {
    const QString column = user_.LogonByEmail ? QStringLiteral("email") : QStringLiteral("username");
    const QString value = user_.LogonByEmail ? user_.Email : connection_.Parameters().User;
    // This unescaped condition goes only into the log and the messages; the query below is built
    // from the escaped value.
    const QString condition = column + QStringLiteral("='") + value + u'\'';
    WriteLog(QStringLiteral("Henter brukerdata (") + condition + u')');

    bool result = false;
    TableQuery query;
    try {
        MySqlConnection* connection = connection_.Connection();
        // Thrown inside the try, so a missing connection ends in the general error message below
        // and returns false.
        if (!connection) throw DatabaseError("not connected to the database server");
        // The typed value goes to the server escaped: an apostrophe in it is part of the value.
        const QString escaped = QString::fromStdString(connection->Escape(value.toStdString()));
        query.SetConnection(connection);
        query.SetReadOnly(true);
        query.SetSQL(QStringLiteral("SELECT * FROM users WHERE ") + column + QStringLiteral("='") + escaped + u'\'');
        query.Open();

        if (query.IsEmpty()) {
            WriteLog(QStringLiteral("Finn ikkje ") + condition + QStringLiteral(" på Vindhaug-tenaren"));
            // A person who is not found leaves UserId 0 and DefaultGroup 147 in the record, and
            // the method returns false without requesting an exit.
            user_.UserId = 0;
            user_.DefaultGroup = 147;
            const QString notListed =
                user_.CompanyName.isEmpty()
                    ? QStringLiteral(" er ikkje registrert i personallista til  dette firmaet")
                    : QStringLiteral(" er ikkje registrert i personallista til ") + user_.CompanyName;
            CurrentReporter().ShowMessage(user_.LogonByEmail
                                              ? QStringLiteral("E-postadressa ") + user_.Email + notListed
                                              : QStringLiteral("Brukarnamnet ") + user_.UserName + notListed);
            return false;
        }
        // Only exactly 1 counts as active; 0, 2 or any other value refuses the person and requests
        // exit status 1.
        if (query.FieldByName(QStringLiteral("activ")).AsInteger() != 1) {
            CurrentReporter().ShowMessage(TextField(query, "realname") +
                                          QStringLiteral(" er ikkje sett aktiv i personallista"));
            RequestProgramExit(1);
            return false;
        }
        LoadRow(query);
        // Read after the row is loaded, from the client handle, which follows USE statements.
        user_.LogonDatabase = QString::fromStdString(connection->CurrentDatabase());

        // LoadRow has already read object_tag from the row fetched before this update, so
        // AlreadyConnected reflects an earlier logon, not this one.
        QString extra = RunningInSuiteFolder() ? QStringLiteral(", object_tag=1") : QString();
        // LoadRow caps the state at 12, so any stored value of 12 or more lands here. For example,
        // checked=20 reads as 12 and is written back as 3 both in the table and in the record.
        if (user_.PresenceState == 12) {
            extra += QStringLiteral(", checked=3");
            user_.PresenceState = 3;
        }
        // Only the numeric id comes from the row, so the statement needs no escaping.
        connection_.RunSQL(QStringLiteral("UPDATE ") + connection_.PersonnelTable() +
                           QStringLiteral(" set logoncount=logoncount+1") + extra +
                           QStringLiteral(" WHERE id=") + QString::number(user_.UserId));
        WriteLog(QStringLiteral("qConnect: ") + user_.RealName + QStringLiteral(" pålogga som ") + user_.Initials +
                 QStringLiteral(", ") + user_.Email);
        ReadWorkSchedule(query);
        result = true;
    } catch (const std::exception&) {
        CurrentReporter().ShowMessage(QStringLiteral("Det oppsto ein feil når brukardata skulle hentast"));
        result = false;
    }
    return result;
}

void UserVerification::LoadRow(const TableQuery& query) {
    // In this order: a missing column stops the loading there, and what was filled stays.
    user_.UserId = IntegerField(query, "id");
    user_.DefaultGroup = IntegerField(query, "defaultgroup");
    user_.UserGroup2 = IntegerField(query, "usergroup2");
    user_.MeetingGroup = IntegerField(query, "meetinggroup");
    user_.Initials = TextField(query, "initials");
    user_.RealName = TextField(query, "realname");
    user_.UserName = TextField(query, "username");
    user_.Email = TextField(query, "email");
    user_.Passwd = TextField(query, "passwd");
    user_.PasswdVariant = IntegerField(query, "passwdvariant") == 1;
    user_.ComputerName = TextField(query, "computername");
    user_.Department = TextField(query, "department");
    user_.CostCenter = TextField(query, "costcenter");
    user_.DefaultProjectId = IntegerField(query, "defaultprojectid");
    user_.CompanyId = IntegerField(query, "companyid");
    // Caps the state at 12 so that FetchUserData's single check for 12 covers every higher value
    // too.
    user_.PresenceState = std::min(IntegerField(query, "checked"), 12);
    user_.Parameters = TextField(query, "parameter");
    if (user_.Parameters.isEmpty()) WriteLog(QStringLiteral("Parameterlista for tilgang til tabellar er tom"));
    user_.Persons = TextField(query, "persons");
    // AlreadyConnected is only ever set to true here; a row with another object_tag leaves the
    // earlier value in place.
    if (IntegerField(query, "object_tag") == 1) {
        user_.AlreadyConnected = true;
        WriteLog(user_.RealName + QStringLiteral(" er allerede tilkopla i eit anna program eller sesjon"));
    }
}

void UserVerification::ReadWorkSchedule(const TableQuery& query) {
    // Zero or a negative value means no schedule; NormalEnd and Details keep what they held
    // before.
    if (IntegerField(query, "workschedule") < 1) {
        schedule_.Active = false;
        return;
    }
    // With WorkOverrideHR set, the schedule is still read but inactive, so WorkdayEndTime takes
    // the end from the setting instead.
    schedule_.Active = !ReadSettingBool(QStringLiteral("WorkOverrideHR"));
    schedule_.NormalEnd = TextField(query, "h_normalend");
    // Two columns plus four groups of four make 18 columns, each stored as a QVariant under its
    // column name.
    QStringList columns = {QStringLiteral("h_normalstart"), QStringLiteral("orgcode")};
    for (int i = 1; i <= 4; ++i) {
        const QString n = QString::number(i);
        columns << QStringLiteral("pause") + n << QStringLiteral("pause") + n + QStringLiteral("minute")
                << QStringLiteral("saldo") + n << QStringLiteral("saldo") + n + QStringLiteral("_date");
    }
    for (const QString& column : columns) schedule_.Details.insert(column, query.FieldByName(column).AsVariant());
}

void UserVerification::RequireAdministrator() {
    // A system administrator passes without any prompt.
    if (connection_.IsSystemAdministrator()) return;
    const ConnectionParameters& p = connection_.Parameters();
    Reporter& reporter = CurrentReporter();
    reporter.ShowMessage(
        QStringLiteral("Berre systemadministrator har rettigheiter til å køyre dette programmet. Be administrator som "
                       "har tilgang til personal, om å krysse deg av som systemadministrator dersom du vi ha tilgang "
                       "til dette programmet. Du kan og skrive inn passordet til ") +
        p.User);
    // Nobody to answer (a cancelled prompt, an unattended run) gives the empty answer.
    const QString answer =
        reporter
            .AskInput(QStringLiteral("Passord til ") + p.User + u':' + p.Database + u'@' + p.Server, QString(), true)
            .value_or(QString());
    // A wrong or empty answer requests the exit, and the method then returns to its caller
    // normally.
    if (answer != p.Password) {
        reporter.ShowMessage(QStringLiteral("Passordet er ikkje rett. Programmet blir avslutta"));
        RequestProgramExit(1);
    }
}

QString UserVerification::WorkdayEndTime() {
    const QChar separator = TimeSeparator();
    // NormaliseTime turns a typed "1630" into "16:30". It returns empty only when the text has no
    // digits or separator left, as with "abc"; an empty text becomes "00:00", not empty.
    QString time = NormaliseTime(schedule_.Active ? schedule_.NormalEnd : ReadSettingText(kWorkdayEndKey), separator);
    if (time.isEmpty()) {
        time = QStringLiteral("16") + separator + QStringLiteral("00");
        // The 16:00 fallback is written back, so later reads of the setting find a readable time.
        WriteSettingText(kWorkdayEndKey, time);
    }
    return time;
}

QDateTime UserVerification::WorkdayEnd() {
    if (fixedEnd_) return *fixedEnd_;
    // The date is set on the first call only, so a run that passes midnight still ends the working
    // day on the logon date.
    if (!workDate_) workDate_ = QDate::currentDate();
    const QDateTime end = WorkdayEndAt(*workDate_, WorkdayEndTime(), TimeSeparator());
    // An unreadable time treats the working day as ending at the moment of the call.
    return end.isValid() ? end : QDateTime::currentDateTime();
}

}  // namespace dumpvakt
