// A fresh program run for one database test: every program-wide value (state, log, settings,
// exit request, shared connection) starts from scratch, the log is on so its lines can be read,
// and a recording reporter answers the questions as the test says and keeps every message.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <optional>

#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "scratch_database.h"
#include "test_server.h"

namespace dumpvakt::testing {

// Keeps messages and questions; yes/no questions get `yesNoAnswer` (or the preset answer when
// unset), input prompts get the next queued answer (nothing, as a cancel, when the queue is empty).
class RecordingReporter : public Reporter {
public:
    struct Shared {
        QStringList messages;
        QStringList questions;
        std::optional<bool> yesNoAnswer;
        std::deque<std::optional<QString>> inputAnswers;
        QList<bool> maskedPrompts;
    };
    explicit RecordingReporter(Shared& shared) : s_(shared) {}

    void ShowMessage(const QString& text, const QString&) override { s_.messages << text; }
    bool AskYesNo(const QString& question, bool presetAnswer) override {
        s_.questions << question;
        return s_.yesNoAnswer.value_or(presetAnswer);
    }
    std::optional<QString> AskInput(const QString& question, const QString&, bool masked) override {
        s_.questions << question;
        s_.maskedPrompts << masked;
        if (s_.inputAnswers.empty()) return std::nullopt;
        auto answer = s_.inputAnswers.front();
        s_.inputAnswers.pop_front();
        return answer;
    }
    void SetBusy(bool) override {}
    void ProcessOneEvent() override {}
    void ReportError(const QString& text) override { s_.messages << text; }

private:
    Shared& s_;
};

// Forgets a request to end the program, in Qt too: QCoreApplication::exit makes every event loop
// return at once until the application's own loop has run, so a request left pending would break
// the next test that waits in an event loop (as when a test binary runs as one process).
inline void ForgetProgramExit() {
    if (ProgramExitRequested() && QCoreApplication::instance()) {
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    ResetProgramExit();
}

class DatabaseTest : public ::testing::Test {
protected:
    DatabaseTest() : reporter_(std::make_unique<RecordingReporter>(said_)) {
        FreshRun();
        SetLogToFile(true);
    }
    ~DatabaseTest() override { FreshRun(); }

    static void FreshRun() {
        ResetSharedDatabase();
        ForgetProgramExit();
        ResetSettings();
        ResetProgramLog();
        ResetProgramState();
        SetProgramFilePath(QStringLiteral("/opt/dumpvakt/bin/dumpvakt"));
    }

    static void StartLogAfresh() {
        ResetProgramLog();
        SetLogToFile(true);
    }
    // The log's texts without their date and time.
    static QStringList LoggedTexts() {
        QStringList texts;
        for (const QString& line : TheProgramLog().LogLines()) texts << line.mid(20);
        return texts;
    }
    static QStringList LoggedStartingWith(const QString& prefix) {
        QStringList texts;
        for (const QString& text : LoggedTexts())
            if (text.startsWith(prefix)) texts << text;
        return texts;
    }
    static QString ServerText(const TestServer& server) {
        return QString::fromStdString(server.host) + u':' + QString::number(server.port);
    }
    static void PointAt(ConnectionParameters& p, const TestServer& server, const std::string& database) {
        p.Server = ServerText(server);
        p.Database = QString::fromStdString(database);
        p.User = QString::fromStdString(server.user);
        p.Password = QString::fromStdString(server.password);
    }
    // The first column of the first row of a query on `connection`.
    static std::string Scalar(MySqlConnection& connection, const std::string& sql) {
        auto cursor = connection.OpenQuery(sql, false);
        if (!cursor->Next()) return "<no row>";
        return cursor->IsNull(0) ? "NULL" : std::string(cursor->Value(0));
    }

    // The suite's personnel table with five people: 1 an active system administrator, 2 an
    // inactive person, 3 a person without rights, 4 a person whose `checked` is 15 (and whose
    // e-mail address has an apostrophe), 5 a person with a work schedule ending 1630.
    static void CreateUsersTable(MySqlConnection& c) {
        std::string columns =
            "id INT PRIMARY KEY, activ INT, defaultgroup INT, usergroup2 INT, meetinggroup INT, initials VARCHAR(10), "
            "realname VARCHAR(100), username VARCHAR(50), email VARCHAR(100), passwd VARCHAR(50), passwdvariant INT, "
            "computername VARCHAR(50), department VARCHAR(50), costcenter VARCHAR(50), defaultprojectid INT, "
            "companyid INT, checked INT, parameter TEXT, persons TEXT, object_tag INT, logoncount INT DEFAULT 0, "
            "workschedule INT DEFAULT 0, h_normalstart VARCHAR(10), h_normalend VARCHAR(10), orgcode VARCHAR(10)";
        for (char n = '1'; n <= '4'; ++n) {
            const std::string i(1, n);
            columns += ", pause" + i + " VARCHAR(10), pause" + i + "minute INT, saldo" + i + " DOUBLE, saldo" + i +
                       "_date DATE";
        }
        c.Execute("CREATE TABLE users (" + columns + ")");
        c.Execute(
            "INSERT INTO users (id, activ, defaultgroup, usergroup2, meetinggroup, initials, realname, username, email, "
            "passwd, passwdvariant, computername, department, costcenter, defaultprojectid, companyid, checked, "
            "parameter, persons, object_tag, workschedule, h_normalstart, h_normalend, pause1minute, saldo1, "
            "saldo1_date) VALUES "
            "(1, 1, 12, 2, 3, 'AA', 'Ada Admin', 'ada', 'ada@firma.no', 'x', 1, 'pc1', 'IT', '100', 5, 9, 3, "
            "'system=A;document=RW;', '', 0, 0, NULL, NULL, NULL, NULL, NULL), "
            "(2, 0, 12, 0, 0, 'II', 'Ivar Inaktiv', 'ivar', 'ivar@firma.no', '', 0, '', '', '', 0, 9, 3, "
            "'system=A;', '', 0, 0, NULL, NULL, NULL, NULL, NULL), "
            "(3, 1, 12, 0, 0, 'NN', 'Nina Utan', 'nina', 'nina@firma.no', '', 0, '', '', '', 0, 9, 3, "
            "'filesystem=A;documentation=RW;', '', 0, 0, NULL, NULL, NULL, NULL, NULL), "
            "(4, 1, 12, 0, 0, 'ON', 'Olav O''Neil', 'olav', 'o''neil@firma.no', '', 0, '', '', '', 0, 9, 15, "
            "'', '', 1, 0, NULL, NULL, NULL, NULL, NULL), "
            "(5, 1, 12, 0, 0, 'SS', 'Stig Skjema', 'stig', 'stig@firma.no', '', 0, '', '', '', 0, 9, 11, "
            "'document=R;', '', 0, 1, '0800', '1630', 30, 7.5, '2024-01-31')");
    }

    RecordingReporter::Shared said_;
    ScopedReporter reporter_;
};

}  // namespace dumpvakt::testing
