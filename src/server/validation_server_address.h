// Where the validation server is and how to log on to it. Nothing about it is built into the
// program: the host name, the fixed IP address, the user name, the password and the database
// name are settings in section "VINDHAUG_SQL" (keys "Hostname", "IPAddress", "UserName",
// "Password" in scrambled form, "Database", which defaults to "vindhaug"). Each key is read from
// the current settings file and, where that has no value, from the shared logon file
// "VINDHAUG.INI" in the settings folder, so one machine-wide entry serves every user's file.
//
// The choice of server follows the program's switches: the first program argument "test" means
// "localhost"; the local-IP logon means the fixed IP address; otherwise the host name, unless the
// setting "SQLUNIT_server" names a replacement server, which then comes with its own
// "SQLUNIT_username", "SQLUNIT_password" and "SQLUNIT_database". A server text may carry a port
// ("host:3307").
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dumpvakt {

inline const QString kValidationServerSection = QStringLiteral("VINDHAUG_SQL");
inline const QString kDefaultValidationDatabase = QStringLiteral("vindhaug");

// The validation server as the "VINDHAUG_SQL" settings describe it; the password is plain.
struct ValidationServerSettings {
    QString Hostname;
    QString IPAddress;
    QString UserName;
    QString Password;
    QString Database = kDefaultValidationDatabase;
};

// The replacement server of the "SQLUNIT_" settings; the password is plain.
struct SqlUnitSettings {
    QString Server;
    QString UserName;
    QString Password;
    QString Database;
};

// The server, log-on and database that a connect uses.
struct ValidationServerEndpoint {
    QString Server;
    QString UserName;
    QString Password;
    QString Database;
    bool FromSqlUnit = false;  // the "SQLUNIT_" settings replaced the configured server
};

// The "VINDHAUG_SQL" settings (current file, then the shared logon file).
ValidationServerSettings ReadValidationServerSettings();

// The "SQLUNIT_" settings of the current section. "SQLUNIT_password" is used as stored; a value
// in scrambled form (as a settings upload sends it) is unscrambled first.
SqlUnitSettings ReadSqlUnitSettings();

// The endpoint for the switches and settings given; nothing when no server address is known.
std::optional<ValidationServerEndpoint> ChooseValidationServer(bool testArgument, bool useLocalIP,
                                                               const ValidationServerSettings& settings,
                                                               const SqlUnitSettings& sqlUnit);

// Whether the program arguments ask for the test server ("test" as the first argument).
bool TestArgumentGiven(const QStringList& arguments);

}  // namespace dumpvakt
