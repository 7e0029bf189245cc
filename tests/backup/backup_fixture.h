// A fresh program run for one backup test: the application-data folder and the home folder point
// into a new temporary folder, every program-wide value (state, log, settings, exit request,
// shared connection, the windows' logon functions) starts from scratch, the program log is on so
// its lines can be read, and a scripted reporter keeps every message and answers as the test says.
// ProcessOneEvent runs the test's hook, which is how a test presses a button during a run.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../database/scratch_database.h"
#include "backup/window_logon.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt::testing {

class ScriptedReporter : public Reporter {
public:
    struct Script {
        QStringList messages;
        QStringList errors;
        std::function<void()> onProcessEvent;
    };
    explicit ScriptedReporter(Script& script) : s_(script) {}

    void ShowMessage(const QString& text, const QString&) override { s_.messages << text; }
    bool AskYesNo(const QString&, bool presetAnswer) override { return presetAnswer; }
    std::optional<QString> AskInput(const QString&, const QString&, bool) override { return std::nullopt; }
    void SetBusy(bool) override {}
    void ProcessOneEvent() override {
        if (s_.onProcessEvent) s_.onProcessEvent();
    }
    void ReportError(const QString& text) override { s_.errors << text; }

private:
    Script& s_;
};

class BackupTest : public ::testing::Test {
protected:
    BackupTest()
        : appData_("APPDATA", temp_.folder() + "appdata"),
          home_("HOME", temp_.folder() + "home"),
          reporter_(std::make_unique<ScriptedReporter>(said_)) {
        FreshRun();
        SetLogToFile(true);
        OpenSettingsFile(QString::fromStdString(temp_.WriteFile("appdata/Vindhaug/etc/test.ini", "").string()));
    }
    ~BackupTest() override { FreshRun(); }

    static void FreshRun() {
        SetLogonWindow(nullptr);
        SetCloudUserLookup(nullptr);
        ResetSharedDatabase();
        ResetProgramExit();
        ResetSettings();
        ResetProgramLog();
        ResetProgramState();
        SetProgramFilePath(QStringLiteral("/opt/dumpvakt/bin/dumpvakt"));
    }

    // A folder inside the test's temporary folder, ending in "/", created.
    QString Folder(const QString& relative) const {
        const QString path = QString::fromStdString(temp_.folder()) + relative + u'/';
        QDir().mkpath(path);
        return path;
    }
    static bool Exists(const QString& path) { return QFile::exists(path); }
    static QString ReadText(const QString& path) {
        return QString::fromStdString(TempDir::ReadFile(path.toStdString()));
    }
    // Lines without their leading date and time ("dd.MM.yyyy HH:mm:ss ").
    static QStringList Texts(const QStringList& lines) {
        QStringList texts;
        for (const QString& line : lines) texts << line.mid(20);
        return texts;
    }
    static QStringList FileTexts(const QString& path) {
        QString text = ReadText(path);
        if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
        return Texts(text.split(QStringLiteral("\r\n")));
    }

    // The shared connection's parameters for the sandbox server and `database`.
    static void PointAt(const TestServer& server, const std::string& database, const std::string& user = "",
                        const std::string& password = "") {
        DbServer() = QString::fromStdString(server.host) + u':' + QString::number(server.port);
        DbDatabase() = QString::fromStdString(database);
        DbUser() = QString::fromStdString(user.empty() ? server.user : user);
        DbPassword() = QString::fromStdString(user.empty() ? server.password : password);
    }
    // The shared connection open on `database` for a system administrator.
    static void ConnectShared(const TestServer& server, const std::string& database) {
        PointAt(server, database);
        LogonUser().Parameters = QStringLiteral("system=A;");
        PrepareConnection();
        ASSERT_TRUE(ConnectDatabase());
    }

    TempDir temp_;
    ScopedEnv appData_, home_;
    ScriptedReporter::Script said_;
    ScopedReporter reporter_;
};

}  // namespace dumpvakt::testing
