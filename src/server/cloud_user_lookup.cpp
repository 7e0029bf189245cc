/*
 * Finds a person in the validation server's contact table by scrambled card code or by e-mail
 * address, and checks the password. On acceptance it copies the stored database access into a
 * logon record and connection parameters that it holds by reference. LookUpCloudUser connects the
 * server window, runs FindAndAccept inside a catch, and frees the window only if it created it.
 * After acceptance, FindAndAccept fills the values, saves them to the settings, counts the logon
 * on the server and calls FetchUserParameters, in that order. LookUpCloudUserForLogon seeds the
 * parameters from the shared connection values and writes the access fields back.
 */
#include "server/cloud_user_lookup.h"

#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/desktop_colours.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/regional_format.h"
#include "environment/reporter.h"
#include "environment/scramble.h"
#include "environment/settings.h"
#include "environment/system_identity.h"
#include "server/server_window.h"
#include "server/settings_exchange.h"

namespace dumpvakt {

namespace {

constexpr qsizetype kHomeIpWidth = 40;

// Reads the named column of the query's current row as text.
QString Text(const TableQuery& row, const char* name) { return row.FieldByName(QLatin1String(name)).AsText(); }

// A refusal: the message in a box and in the log behind `logPrefix`.
void Refuse(const QString& message, const QString& logPrefix) {
    CurrentReporter().ShowMessage(message);
    WriteLog(logPrefix + message);
}

}  // namespace

QString HomeIpText(const QString& computerName, const QString& localAddress) {
    // left() cuts silently, so a long computer name loses the end of the address rather than
    // failing the update.
    return (kSettingsVersion + u' ' + computerName + u' ' + localAddress).left(kHomeIpWidth);
}

CloudUserLookup::CloudUserLookup(LogonUserRecord& user, ConnectionParameters& parameters)
    : user_(user), parameters_(parameters) {}

bool CloudUserLookup::LookUpCloudUser(const QString& email, const QString& password, const QString& cardCode) {
    // With no key to search by, it answers false before any log line, connection or message.
    if (email.isEmpty() && cardCode.isEmpty()) return false;
    WriteLog(QStringLiteral("SQLUNIT: Hent brukar i skyen: ") + email);
    // Only a window that did not exist before this call is freed at the end, so a window the
    // caller already had survives.
    const bool ownsWindow = ServerWindowInstance() == nullptr;
    ValidationServerWindow& window = CreateServerWindow();

    WriteLog(QStringLiteral("SQLUNIT: Leitar etter brukar i skya"));
    bool result = false;
    // If the server cannot be connected, result stays false and the query is left untouched.
    if (window.ConnectValidationServer()) {
        try {
            result = FindAndAccept(email, password, cardCode);
        } catch (const std::exception&) {
            WriteLog(QStringLiteral("FEIL: feil i henting av brukerdata"));
            CurrentReporter().ShowMessage(QStringLiteral("Feil i henting av brukerdata"));
            result = false;
        }
        window.UserQuery.Close();
    }
    if (ownsWindow) FreeServerWindow();
    return result;
}

bool CloudUserLookup::FindAndAccept(const QString& email, const QString& password, const QString& cardCode) {
    ValidationServerWindow& window = CreateServerWindow();
    // A card code, when given, is the search key; the typed e-mail is then only compared with the
    // row.
    const bool byCard = !cardCode.isEmpty();
    // The card column holds the scrambled form, so both the search and the comparison with the row
    // use the scrambled code.
    const QString scrambledCard = ScrambleText(cardCode);
    const QString condition = byCard ? QStringLiteral("contact.ssid=") + window.Quoted(scrambledCard)
                                     : QStringLiteral("contact.email=") + window.Quoted(email);
    TableQuery& row = window.UserQuery;
    // The shared query may still be open from an earlier lookup, so it is closed before its
    // connection and statement change.
    row.Close();
    row.SetConnection(&window.VindhaugConnection);
    row.SetReadOnly(true);
    row.SetSQL(QStringLiteral("SELECT ") + kCloudUserColumns +
               QStringLiteral(" from contact LEFT JOIN company ON company.id=companyid WHERE ") + condition);
    row.Open();

    if (row.IsEmpty()) {
        Refuse(byCard ? QStringLiteral("ID-kortet er ikkje registrert")
                      : QStringLiteral("Finn ingen brukar som er registrert med e-postadressa ") + email,
               QStringLiteral("SQLUNIT: "));
        return false;
    }
    const QString rowEmail = Text(row, "email");
    const QString rowCard = Text(row, "ssid");
    // The row passes when either the typed address or the scrambled card equals the row's value
    // exactly. The message hints at case or character-set differences between them.
    if (email != rowEmail && scrambledCard != rowCard) {
        CurrentReporter().ShowMessage(
            QStringLiteral("Feil i tegnsett, eller miks i store og små tegn i e-postadresse"));
        return false;
    }
    // PasswdVariant is only ever set here, never cleared, so a true value from before stays true.
    if (row.FieldByName(QStringLiteral("passwdvariant")).AsInteger() == 1) user_.PasswdVariant = true;

    const bool accepted =
        password == UnscrambleText(Text(row, "passwd")) || (byCard && cardCode == UnscrambleText(rowCard));
    // A wrong password is the only refusal that also marks the program as closing and asks for
    // exit code 1; the others only return false.
    if (!accepted) {
        Refuse(QStringLiteral("Feil passord eller brukarnamn"), QStringLiteral("SQL "));
        user_.LogonByEmail = false;
        SetProgramClosing();
        RequestProgramExit(1);
        return false;
    }
    // Any value other than 1 counts as a closed account.
    if (row.FieldByName(QStringLiteral("activ")).AsInteger() != 1) {
        const QString closed =
            byCard ? QStringLiteral("Kontoen til ID-kortet er ikkje aktivert")
                   : QStringLiteral("Pålogging for kontoen ") + rowEmail + QStringLiteral(" er ikkje opna");
        Refuse(closed + QStringLiteral(", kontakt administrator for å opne opp denne kontoen"), QStringLiteral("SQL "));
        user_.LogonByEmail = false;
        return false;
    }

    // Order matters here. RememberAccess saves the server, database and password that
    // FillLogonValues has just set, and the company name is written from the filled record.
    FillLogonValues(row, rowEmail);
    RememberAccess();
    StartupTrace() += QStringLiteral(" kq_reg_Stop: ") + NowText();
    UseDesktopColourSchemeB();
    WriteSettingText(QStringLiteral("Firma_Navn"), user_.CompanyName);
    user_.LogonByEmail = true;
    CountLogon(rowEmail);
    // The log settings are read after this call, so they see the values it copies into the
    // settings.
    FetchUserParameters();

    SetLogToFile(ReadSettingBool(QStringLiteral("LogToFile")));
    // Verbose logging that is already on stays on. The setting can only turn it on, and only when
    // logging goes to a file.
    SetVerboseLogging(VerboseLogging() || (ReadSettingBool(QStringLiteral("VerboseLogging")) && LogToFile()));
    return true;
}

void CloudUserLookup::FillLogonValues(const TableQuery& row, const QString& rowEmail) {
    const QString internalIp = Text(row, "sql_internalip");
    user_.RealName = Text(row, "realname");
    user_.Initials = QStringLiteral("NN");
    parameters_.User = Text(row, "SQL_user");
    // The internal address replaces the host name only when local IP use is on and the row has
    // one. For example, UseLocalIP with an empty sql_internalip keeps SQL_hostname.
    parameters_.Server = parameters_.UseLocalIP && !internalIp.isEmpty() ? internalIp : Text(row, "SQL_hostname");
    parameters_.InternalIP = internalIp;
    parameters_.Database = Text(row, "SQL_database");
    // The password is stored scrambled on the server and held plain in the parameters;
    // RememberAccess scrambles it again for the settings.
    parameters_.Password = UnscrambleText(Text(row, "SQL_passwd"));
    user_.Email = rowEmail;
    user_.CompanyName = Text(row, "companyname");
    user_.CardCode = UnscrambleText(Text(row, "ssid"));
}

void CloudUserLookup::RememberAccess() {
    // The real name and e-mail are saved only when logon data is to be kept. The server, database
    // and scrambled password are always saved.
    if (parameters_.SaveLogonData) WriteSettingText(QStringLiteral("SavedMyLoginRealName"), user_.RealName);
    WriteSettingText(QStringLiteral("SavedMyServerHostname"), parameters_.Server);
    WriteSettingText(QStringLiteral("SavedMyServerDatabase"), parameters_.Database);
    WriteSettingText(QStringLiteral("SavedMyServerPassword"), ScrambleText(parameters_.Password));
    if (parameters_.SaveLogonData) WriteSettingText(QStringLiteral("SavedMyLoginEmailAddress"), user_.Email);
    if (parameters_.UseLocalIP) WriteSettingText(QStringLiteral("SavedMyServerLocalIP"), parameters_.InternalIP);
}

void CloudUserLookup::CountLogon(const QString& rowEmail) {
    ValidationServerWindow& window = CreateServerWindow();
    try {
        // A missing command object throws into the catch below, so it is only logged like a failed
        // update.
        if (!window.MyCommand1) throw DatabaseError("the validation server is not connected");
        window.MyCommand1->SetSQL(QStringLiteral("UPDATE contact SET logoncount=logoncount+1, homeip=") +
                                  window.Quoted(HomeIpText(ComputerName(), LocalIPAddress())) +
                                  QStringLiteral(" WHERE email=") + window.Quoted(rowEmail));
        window.MyCommand1->Execute();
    } catch (const std::exception&) {
        WriteLog(QStringLiteral("SQLUNIT: Feil i oppdatering av brukardata"));
    }
}

bool LookUpCloudUserForLogon(const QString& email, const QString& password, const QString& cardCode) {
    // Built from the shared connection values. UseLocalIP and SaveLogonData are read but never
    // written back.
    ConnectionParameters parameters{DbServer(),   DbDatabase(), DbUser(),       DbPassword(),
                                    InternalIP(), UseLocalIP(), SaveLogonData()};
    const bool found = CloudUserLookup(LogonUser(), parameters).LookUpCloudUser(email, password, cardCode);
    // The five access fields are written back whatever the result. After a refusal that came
    // before filling, they are the values that were just read.
    DbServer() = parameters.Server;
    DbDatabase() = parameters.Database;
    DbUser() = parameters.User;
    DbPassword() = parameters.Password;
    InternalIP() = parameters.InternalIP;
    return found;
}

}  // namespace dumpvakt
