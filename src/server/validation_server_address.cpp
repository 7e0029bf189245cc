/*
 * Works out which server the program connects to and the log-on it uses.
 * ReadValidationServerSettings reads each VINDHAUG_SQL key from the current settings, falling back
 * key by key to the shared logon file that SharedLogonFilePath finds. ReadSqlUnitSettings reads
 * the replacement-server keys, and ChooseValidationServer combines both with the program's
 * switches into one endpoint, or none.
 */
#include "server/validation_server_address.h"

#include <QDir>
#include <QFileInfo>

#include "environment/scramble.h"
#include "environment/settings.h"
#include "environment/settings_file.h"

namespace dumpvakt {

namespace {

// The shared logon file, whatever the case of its name on disk; empty when there is none or
// when it is the current file.
QString SharedLogonFilePath() {
    const QString folder = SettingsFolder();
    if (folder.isEmpty()) return QString();
    const QDir dir(folder);
    // Listing the folder and comparing names without case finds the file even on a file system
    // that tells case apart.
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(kLogonSettingsFileName, Qt::CaseInsensitive) == 0) {
            const QString path = dir.filePath(name);
            // When the shared file is the current settings file, no fallback is used, since it
            // would read the same values again.
            if (QFileInfo(path) == QFileInfo(SettingsPath())) return QString();
            return path;
        }
    return QString();
}

}  // namespace

ValidationServerSettings ReadValidationServerSettings() {
    std::optional<SettingsFile> shared;
    if (const QString path = SharedLogonFilePath(); !path.isEmpty()) {
        // A separate file object, so choosing its section does not change the section of the
        // current settings.
        shared.emplace(path);
        shared->UseSection(kValidationServerSection);
    }
    SectionScope scope(CurrentSettings(), kValidationServerSection);
    auto read = [&](const char* key) {
        const QString name = QLatin1String(key);
        QString value = CurrentSettings().ReadSettingText(name);
        // The fallback is taken only for an empty value, so a key set to empty in the current file
        // reads as absent.
        if (value.isEmpty() && shared) value = shared->ReadSettingText(name);
        return value;
    };

    ValidationServerSettings settings;
    settings.Hostname = read("Hostname").trimmed();
    settings.IPAddress = read("IPAddress").trimmed();
    settings.UserName = read("UserName");
    // Unscrambled after the fallback, so either file holds the password in scrambled form.
    settings.Password = UnscrambleText(read("Password"));
    // An empty or blank Database keeps the default database name.
    if (const QString database = read("Database").trimmed(); !database.isEmpty()) settings.Database = database;
    return settings;
}

SqlUnitSettings ReadSqlUnitSettings() {
    SqlUnitSettings settings;
    settings.Server = ReadSettingText(QStringLiteral("SQLUNIT_server"));
    settings.UserName = ReadSettingText(QStringLiteral("SQLUNIT_username"));
    settings.Password = UnscrambleText(ReadSettingText(QStringLiteral("SQLUNIT_password")));
    settings.Database = ReadSettingText(QStringLiteral("SQLUNIT_database"));
    return settings;
}

std::optional<ValidationServerEndpoint> ChooseValidationServer(bool testArgument, bool useLocalIP,
                                                               const ValidationServerSettings& settings,
                                                               const SqlUnitSettings& sqlUnit) {
    ValidationServerEndpoint endpoint{QString(), settings.UserName, settings.Password, settings.Database};
    // The test argument beats the local-IP logon, which beats the host name.
    if (testArgument) {
        endpoint.Server = QStringLiteral("localhost");
    } else if (useLocalIP) {
        endpoint.Server = settings.IPAddress;
    } else {
        endpoint.Server = settings.Hostname;
        // The replacement takes over the whole log-on, user, password and database included, and
        // only in the host-name case; with the test argument or local IP it is ignored.
        if (!sqlUnit.Server.isEmpty())
            endpoint =
                ValidationServerEndpoint{sqlUnit.Server, sqlUnit.UserName, sqlUnit.Password, sqlUnit.Database, true};
    }
    // With the local-IP logon and no IPAddress setting, there is no endpoint; the host name is not
    // tried instead.
    if (endpoint.Server.isEmpty()) return std::nullopt;
    return endpoint;
}

bool TestArgumentGiven(const QStringList& arguments) {
    // Only the first argument counts, and it must be exactly "test", with case.
    return !arguments.isEmpty() && arguments.first() == QStringLiteral("test");
}

}  // namespace dumpvakt
