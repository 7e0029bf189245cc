// A fresh program run against a validation server of the test's own: a uniquely named database
// on the sandbox server with the tables `company`, `contact` and `userparameters` and a small
// register (two companies, people logging on by e-mail and by ID card, an open and a closed
// account, names with apostrophes), and the program's settings in a temporary folder pointing at
// it. The computer and the user have apostrophes in their names, so every statement that carries
// them is exercised with one.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include <memory>
#include <string>

#include "database_fixture.h"
#include "environment/scramble.h"
#include "environment/settings.h"
#include "scratch_database.h"
#include "server/server_window.h"
#include "server/validation_server_address.h"
#include "temp_dir.h"

namespace dumpvakt::testing {

inline const QString kMachine = QStringLiteral("pc-o'hara");
inline const QString kUser = QStringLiteral("o'hara");

class ValidationServerTest : public DatabaseTest {
protected:
    ValidationServerTest()
        : appData_("APPDATA", temp_.folder() + "appdata"),
          profile_("USERPROFILE", temp_.folder() + "home"),
          home_("HOME", temp_.folder() + "home"),
          computer_("COMPUTERNAME", kMachine.toStdString()),
          userName_("USERNAME", kUser.toStdString()) {
        FreeServerWindow();
        SetServerWindowFactory({});
        QDir().mkpath(QString::fromStdString(temp_.folder() + "home"));
        LocateSettingsFile();                           // the start file, which is also the shared logon file
        SwitchSettingsFile(QStringLiteral("ola.ini"));  // the per-user file, current from now on
    }
    ~ValidationServerTest() override { FreeServerWindow(); }

    // Creates the validation database and points the shared logon file's "VINDHAUG_SQL" section
    // at it, as an administrator would configure a machine.
    void StartValidationServer(const TestServer& server) {
        db_ = std::make_unique<ScratchDatabase>(server, "vindhaug");
        CreateRegister();
        ConfigureInSharedFile({{"Hostname", ServerText(server)},
                               {"UserName", QString::fromStdString(server.user)},
                               {"Password", ScrambleText(QString::fromStdString(server.password))},
                               {"Database", QString::fromStdString(db_->name())}});
        StartLogAfresh();
    }

    // Writes keys of "VINDHAUG_SQL" into the shared logon file on disk.
    void ConfigureInSharedFile(std::initializer_list<std::pair<const char*, QString>> values) {
        SettingsFile shared(SettingsFolder() + kSettingsFileName);
        shared.UseSection(kValidationServerSection);
        for (const auto& [key, value] : values) shared.WriteSettingText(QLatin1String(key), value);
        shared.SaveSettings();
    }

    MySqlConnection& Vindhaug() { return db_->connection(); }
    std::string Literal(const QString& text) { return "'" + Vindhaug().Escape(text.toStdString()) + "'"; }
    std::string Value(const std::string& sql) { return Scalar(Vindhaug(), sql); }
    QString Setting(const QString& section, const QString& key) {
        SectionScope scope(CurrentSettings(), section);
        return CurrentSettings().ReadSettingText(key);
    }
    void SetCompany(const QString& name) { WriteSettingText(QStringLiteral("Firma_Navn"), name); }

    // Adds a parameter row.
    void AddParameter(const QString& company, const QString& machine, const QString& user, int usertag,
                      const QString& category, const QString& name, const QString& value) {
        Vindhaug().Execute(
            "INSERT INTO userparameters (company, machine, user, category, parametername, "
            "parametervalue, usertag) VALUES (" +
            Literal(company) + "," + Literal(machine) + "," + Literal(user) + "," + Literal(category) + "," +
            Literal(name) + "," + Literal(value) + "," + std::to_string(usertag) + ")");
    }

    std::unique_ptr<ScratchDatabase> db_;
    TempDir temp_;

private:
    void CreateRegister() {
        MySqlConnection& c = Vindhaug();
        c.Execute(
            "CREATE TABLE company (id INT AUTO_INCREMENT PRIMARY KEY, companyname VARCHAR(80), "
            "company_domain VARCHAR(64), inifile LONGTEXT)");
        c.Execute(
            "INSERT INTO company (id, companyname, company_domain, inifile) VALUES "
            "(1, 'Fjord AS', 'fjord.no', ''), (2, 'O''Brien & Co', 'obrien.no', NULL)");
        c.Execute(
            "CREATE TABLE contact (id INT AUTO_INCREMENT PRIMARY KEY, companyid INT, email VARCHAR(60), "
            "ssid VARCHAR(30), passwd VARCHAR(50), activ INT, passwdvariant INT, realname VARCHAR(60), "
            "SQL_hostname VARCHAR(128), sql_internalip VARCHAR(45), SQL_database VARCHAR(64), "
            "SQL_user VARCHAR(64), SQL_passwd VARCHAR(64), homeip VARCHAR(40), logoncount INT DEFAULT 0)");
        struct Person {
            int company;
            const char* email;
            const char* card;
            const char* password;
            int activ;
            int variant;
            const char* realname;
            const char* database;
        };
        const Person people[] = {
            {1, "ola@fjord.no", "CARD-1001", "hemmeleg", 1, 1, "Ola Nordmann", "fjord"},
            {1, "Kari@Fjord.no", "CARD-2002", "kari-pw", 1, 0, "Kari Nordmann", "fjord"},
            {1, "stengt@fjord.no", "CARD-3003", "stengt-pw", 0, 0, "Stengt Konto", "fjord"},
            {2, "o'neil@obrien.no", "ID'7", "pass'word", 1, 0, "Olav O'Neil", "o'brien"},
        };
        for (const Person& p : people)
            c.Execute(
                "INSERT INTO contact (companyid, email, ssid, passwd, activ, passwdvariant, realname, "
                "SQL_hostname, sql_internalip, SQL_database, SQL_user, SQL_passwd) VALUES (" +
                std::to_string(p.company) + "," + Literal(QString::fromUtf8(p.email)) + "," +
                Literal(ScrambleText(QString::fromUtf8(p.card))) + "," +
                Literal(ScrambleText(QString::fromUtf8(p.password))) + "," + std::to_string(p.activ) + "," +
                std::to_string(p.variant) + "," + Literal(QString::fromUtf8(p.realname)) +
                ",'db.fjord.no','10.0.0.5'," + Literal(QString::fromUtf8(p.database)) + ",'fjordadm'," +
                Literal(ScrambleText(QStringLiteral("db'pass"))) + ")");
        c.Execute(
            "CREATE TABLE userparameters (id INT AUTO_INCREMENT PRIMARY KEY, company VARCHAR(80), "
            "machine VARCHAR(45), user VARCHAR(80), category VARCHAR(45), parametername VARCHAR(80), "
            "parametervalue VARCHAR(255), usertag INT DEFAULT 0, prev_value VARCHAR(255), updated DATETIME)");
    }

    ScopedEnv appData_, profile_, home_, computer_, userName_;
};

}  // namespace dumpvakt::testing
