/*
 * Implements the saved-logon steps on the program-wide settings calls, where every read and write
 * goes to the current file and section, so the order of switches decides where values land.
 * LoadLogonIniData and SaveLogonIniData both start on the shared logon file and end on a per-user
 * file, while ClearSavedLogon leaves the shared file current. Stored passwords pass through
 * ScrambleText and UnscrambleText. AcceptLogon publishes the typed values to the connection
 * globals before saving.
 */
#include "database/logon_settings.h"

#include "database/shared_database.h"
#include "database/user_settings_file_name.h"
#include "environment/program_state.h"
#include "environment/scramble.h"
#include "environment/settings.h"

#include <QDir>
#include <QFileInfo>

namespace dumpvakt {

namespace {

// Must match the list name used by the logon form.
const QString kEmailList = QStringLiteral("PersonalEmailList");
const QString kServerSection = QStringLiteral("FIRMA_SQL");
const QString kEmailSection = QStringLiteral("Email");
const QString kMethodKey = QStringLiteral("LogonMethod");

// Compares only the file name, ignoring case, so the folder does not matter.
bool IsSharedLogonFile(const QString& path) {
    return QFileInfo(path).fileName().compare(kLogonSettingsFileName, Qt::CaseInsensitive) == 0;
}

// "LogonMethod" as saved in the shared logon file on disk (its name in any case).
int MethodInSharedLogonFile() {
    const QDir folder(SettingsFolder());
    const QStringList found = folder.entryList({kLogonSettingsFileName}, QDir::Files);
    // No file found gives 0, which ResolveLogonMethod turns into user logon.
    if (found.isEmpty()) return 0;
    return SettingsFile(folder.filePath(found.first())).ReadSettingInt(kMethodKey);
}

}  // namespace

// Example: with method 0 and a current per-user file that lacks the key, the shared file's value
// is used; a saved 3 becomes 2.
int ResolveLogonMethod(int method) {
    if (method <= 0) {
        UseStandardSection();
        method = ReadSettingInt(kMethodKey);
        // The method is saved in the shared logon file; after a logon the per-user file is current
        // and does not hold it.
        if (method <= 0 && !IsSharedLogonFile(SettingsPath())) method = MethodInSharedLogonFile();
    }
    if (method != kServerLogon && method != kCardLogon) method = kUserLogon;
    return method;
}

// The recent list and the location come from the standard section before the named sections are
// read. The card code and the connection check boxes are not loaded.
SavedLogon LoadLogonIniData(const QString& fileName) {
    SwitchSettingsFile(kLogonSettingsFileName);
    SavedLogon saved;
    UseStandardSection();
    LoadRecentList(kEmailList, saved.emails);
    saved.fields.Location = ReadSettingText(QStringLiteral("MyLocation"));

    UseSection(kServerSection);
    saved.fields.Server = ReadSettingText(QStringLiteral("Servername"));
    saved.fields.Database = ReadSettingText(QStringLiteral("Database"));
    saved.fields.ServerUser = ReadSettingText(QStringLiteral("UserName"));
    saved.fields.ServerPassword = UnscrambleText(ReadSettingText(QStringLiteral("Password")));
    UseSection(kEmailSection);
    saved.fields.Email = ReadSettingText(QStringLiteral("PersonalEmail"));
    saved.fields.UserPassword = UnscrambleText(ReadSettingText(QStringLiteral("PersonalPassword")));
    UseStandardSection();

    // An empty argument falls back to the last per-user file, and when that is empty too the
    // shared file stays current.
    const QString next = fileName.isEmpty() ? ReadSettingText(QStringLiteral("LogonInifile")) : fileName;
    if (!next.isEmpty()) SwitchSettingsFile(next);
    UseStandardSection();
    return saved;
}

void SaveLogonIniData(const QString& fileName, bool saveToDisk, int method, const LogonFields& fields) {
    SwitchSettingsFile(kLogonSettingsFileName);
    UseStandardSection();
    WriteSettingText(QStringLiteral("LogonInifile"), fileName);
    WriteSettingBool(QStringLiteral("UseLogonIniFile"), true);
    WriteSettingInt(kMethodKey, method);
    AddRecentEntry(kEmailList, fields.Email);
    WriteSettingText(QStringLiteral("MyLocation"), fields.Location);
    // Without saveToDisk, values saved earlier in the server and e-mail sections are left as they
    // were.
    if (saveToDisk) {
        SaveLogonData() = true;
        UseSection(kServerSection);
        WriteSettingText(QStringLiteral("Servername"), fields.Server);
        WriteSettingText(QStringLiteral("Database"), fields.Database);
        WriteSettingText(QStringLiteral("UserName"), fields.ServerUser);
        WriteSettingText(QStringLiteral("Password"), ScrambleText(fields.ServerPassword));
        UseSection(kEmailSection);
        WriteSettingText(QStringLiteral("PersonalEmail"), fields.Email);
        WriteSettingText(QStringLiteral("PersonalPassword"), ScrambleText(fields.UserPassword));
        UseStandardSection();
    }
    SwitchSettingsFile(fileName);
    UseStandardSection();
}

// The keys are overwritten with empty text, not removed.
void ClearSavedLogon() {
    SwitchSettingsFile(kLogonSettingsFileName);
    auto empty = [](const QString& section, std::initializer_list<const char*> keys) {
        UseSection(section);
        for (const char* key : keys) WriteSettingText(QLatin1String(key), QString());
    };
    empty(kStandardSection, {"SavedMyLoginRealName", "SavedMyServerHostname", "SavedMyServerDatabase",
                             "SavedMyLoginEmailAddress"});
    empty(kServerSection, {"Servername", "Database", "UserName", "Password"});
    empty(kEmailSection, {"PersonalEmail", "PersonalPassword"});
    UseStandardSection();
}

QStringList SavedEmailList() {
    QStringList emails;
    LoadRecentList(kEmailList, emails);
    return emails;
}

// The two check-box settings go to the file current before the switch. The connection globals are
// filled before UserSettingsFileName, which receives the same method and fields. SaveLogonIniData
// then makes that per-user file current.
void AcceptLogon(int method, const LogonFields& fields, bool saveLogon) {
    if (method <= 0) return;
    UseStandardSection();
    WriteSettingBool(QStringLiteral("LogonToLocalIP"), fields.UseLocalIP);
    WriteSettingBool(QStringLiteral("UseSSHConnection"), fields.UseSSH);

    DbServer() = fields.Server;
    DbDatabase() = fields.Database;
    DbUser() = fields.ServerUser;
    DbPassword() = fields.ServerPassword;
    UseLocalIP() = fields.UseLocalIP;
    LogonUserRecord& person = LogonUser();
    person.Email = fields.Email;
    person.Password = fields.UserPassword;
    person.CardCode = fields.CardCode;
    person.Location = fields.Location;

    UserSettingsFile() = UserSettingsFileName(method, fields);
    SaveLogonIniData(UserSettingsFile(), saveLogon, method, fields);
}

// The check is true when either key is set.
bool AutoLogonRequested() {
    UseStandardSection();
    return ReadSettingBool(QStringLiteral("autologon")) || ReadSettingBool(QStringLiteral("TemperaryAutoLogon"));
}

}  // namespace dumpvakt
