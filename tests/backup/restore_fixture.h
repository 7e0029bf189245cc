// A fresh program run for one restore test: the application-data folder, the profile and home
// folder point into a new temporary folder with a settings file of its own, every program-wide
// value starts from scratch, a reporter keeps every message and lets the test act when the run
// hands one event through, the general error report goes to that reporter as the program routes
// it, and the folder picker answers what the test queued. Database tests connect the shared
// connection to a scratch database of their own.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "../database/scratch_database.h"
#include "backup/restore_session.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "dump/core/general_error_report.h"
#include "dump/writer/my_dump.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt::testing {

class RestoreReporter : public Reporter {
public:
    struct Shared {
        QStringList messages;             // information boxes
        QStringList errors;               // the general error report
        std::function<void()> onEvent;    // runs when a run hands one event through
        int events = 0;
    };
    explicit RestoreReporter(Shared& shared) : s_(shared) {}

    void ShowMessage(const QString& text, const QString&) override { s_.messages << text; }
    bool AskYesNo(const QString&, bool preset) override { return preset; }
    std::optional<QString> AskInput(const QString&, const QString&, bool) override { return std::nullopt; }
    void SetBusy(bool) override {}
    void ProcessOneEvent() override {
        ++s_.events;
        if (s_.onEvent) s_.onEvent();
    }
    void ReportError(const QString& text) override { s_.errors << text; }

private:
    Shared& s_;
};

// The shared connection open on `database` as `user`, as the logon leaves it for a system
// administrator.
inline void ConnectShared(const TestServer& server, const std::string& database, const std::string& user,
                          const std::string& password) {
    DbServer() = QString::fromStdString(server.host) + u':' + QString::number(server.port);
    DbDatabase() = QString::fromStdString(database);
    DbUser() = QString::fromStdString(user);
    DbPassword() = QString::fromStdString(password);
    LogonUser().Parameters = QStringLiteral("system=A;");
    PrepareConnection();
    ASSERT_TRUE(ConnectDatabase());
}

inline void ConnectShared(const TestServer& server, const std::string& database) {
    ConnectShared(server, database, server.user, server.password);
}

inline void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

inline QStringList Tables(MySqlConnection& connection) {
    QStringList names;
    for (const std::string& name : connection.TableNames()) names << QString::fromStdString(name);
    return names;
}

// A server user of its own that sees only the given databases (and may do anything in them), so
// that an administrator's list of databases holds the test's own and no other test's. Dropped
// when the object goes.
class RestrictedUser {
public:
    RestrictedUser(MySqlConnection& admin, const std::string& purpose, const std::vector<std::string>& databases)
        : admin_(admin), name_("dvt_" + purpose + "_" + std::to_string(getpid()) + "_" + std::to_string(rand() % 100000)) {
        admin_.Execute("CREATE USER '" + name_ + "'@'%' IDENTIFIED BY '" + password_ + "'");
        for (const std::string& database : databases)
            admin_.Execute("GRANT ALL ON " + QuoteIdentifier(database) + ".* TO '" + name_ + "'@'%'");
    }
    ~RestrictedUser() {
        try {
            admin_.Execute("DROP USER IF EXISTS '" + name_ + "'@'%'");
        } catch (...) {
        }
    }
    RestrictedUser(const RestrictedUser&) = delete;
    RestrictedUser& operator=(const RestrictedUser&) = delete;

    const std::string& name() const { return name_; }
    const std::string& password() const { return password_; }

private:
    MySqlConnection& admin_;
    std::string name_;
    std::string password_ = "pw-restore";
};

class RestoreTest : public ::testing::Test {
protected:
    RestoreTest()
        : appData_("APPDATA", temp_.folder() + "appdata"),
          profile_("USERPROFILE", temp_.folder() + "profile"),
          home_("HOME", temp_.folder() + "profile"),
          reporter_(std::make_unique<RestoreReporter>(said_)),
          errorReport_([](const std::string& message) { CurrentReporter().ReportError(QString::fromStdString(message)); }) {
        FreshRun();
        SetLogToFile(true);
        OpenSettingsFile(QString::fromStdString(temp_.WriteFile("etc/restore.ini", "").string()));
        session_.SetFolderPicker([this](const QString& start) {
            pickerStarts_ << start;
            if (pickerAnswers_.empty()) return QString();
            const QString answer = pickerAnswers_.front();
            pickerAnswers_.pop_front();
            return answer;
        });
    }
    ~RestoreTest() override { FreshRun(); }

    static void FreshRun() {
        ResetSharedDatabase();
        ResetProgramExit();
        ResetSettings();
        ResetProgramLog();
        ResetProgramState();
    }

    // A folder inside the test's temporary folder, as a folder text ending in "/".
    QString Folder(const QString& relative) const {
        const QString folder = QString::fromStdString(temp_.folder()) + relative + u'/';
        QDir().mkpath(folder);
        return folder;
    }
    // Writes each table of the connection's database to folder + table + ".sql" with the
    // program's dump writer.
    static void BackUp(MySqlConnection& connection, const QString& folder, const QStringList& tables) {
        TMyDump dump;
        dump.Options.CompleteInsert = true;
        dump.SetConnection(&connection);
        for (const QString& table : tables) {
            dump.TableNames.Clear();
            dump.TableNames.Add(table.toStdString());
            dump.BackupToFile((folder + table + QStringLiteral(".sql")).toStdString());
        }
    }
    static std::string Checksum(MySqlConnection& connection, const std::string& table) {
        auto cursor = connection.OpenQuery("CHECKSUM TABLE `" + table + "`", false);
        return cursor->Next() ? std::string(cursor->Value(1)) : "<none>";
    }
    static std::string Scalar(MySqlConnection& connection, const std::string& sql) {
        auto cursor = connection.OpenQuery(sql, false);
        if (!cursor->Next()) return "<no row>";
        return cursor->IsNull(0) ? "NULL" : std::string(cursor->Value(0));
    }
    testing::TempDir temp_;
    ScopedEnv appData_, profile_, home_;
    RestoreReporter::Shared said_;
    ScopedReporter reporter_;
    ScopedGeneralErrorReport errorReport_;
    std::deque<QString> pickerAnswers_;
    QStringList pickerStarts_;
    RestoreSession session_;
};

}  // namespace dumpvakt::testing
