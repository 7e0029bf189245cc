// A fresh program run for one backup test: the application-data folder and the home folder point
// into a new temporary folder, every program-wide value (state, log, settings, exit request,
// shared connection, the windows' logon functions) starts from scratch, the program log is on so
// its lines can be read, and the reporter of the restore tests keeps every message; its event
// hook is how a test presses a button during a run.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

#include "restore_fixture.h"
#include "backup/window_logon.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/number_setting.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt::testing {

class BackupTest : public ::testing::Test {
protected:
    BackupTest()
        : appData_("APPDATA", temp_.folder() + "appdata"),
          home_("HOME", temp_.folder() + "home"),
          reporter_(std::make_unique<RestoreReporter>(said_)) {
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
        TakeSettingProblems();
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
    TempDir temp_;
    ScopedEnv appData_, home_;
    RestoreReporter::Shared said_;
    ScopedReporter reporter_;
};

}  // namespace dumpvakt::testing
