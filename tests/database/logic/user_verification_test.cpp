/*
 * Exercises UserVerification against a scratch database holding a users table. Each database test
 * connects the fixture's own DatabaseConnection, fetches a person by e-mail or by user name, and
 * then checks four things: the filled LogonUserRecord and WorkScheduleRecord, the log lines, the
 * messages and questions collected in said_, and the program-exit state. Columns the logon writes
 * are read back through the scratch database's separate connection. ConnectToUsers must run before
 * any fetch, and it restarts the log so that only the fetch's own lines are compared. The last two
 * tests need no server and drive RequireAdministrator with chosen rights, passwords and typed
 * answers.
 */
#include "database/user_verification.h"

#include <gtest/gtest.h>

#include <sstream>

#include "database_fixture.h"
#include "environment/unattended_reporter.h"

namespace dumpvakt {
namespace {

using testing::ScratchDatabase;

class UserVerificationTest : public testing::DatabaseTest {
protected:
    // Connects the test's own connection to a fresh database with the personnel table.
    void ConnectToUsers(const testing::TestServer& server) {
        // The scratch database and its table are made through their own connection first, so the
        // table and rows exist before the tested connection reaches them.
        db_ = std::make_unique<ScratchDatabase>(server, "users");
        CreateUsersTable(db_->connection());
        connection_.Prepare();
        PointAt(connection_.Parameters(), server, db_->name());
        // The tested connection has to be connected here, or every later fetch in the test would
        // fail for a reason other than the one checked.
        ASSERT_TRUE(connection_.Connect());
        StartLogAfresh();
    }
    bool FetchByEmail(const QString& email) {
        // LogonByEmail makes the fetch look the person up by e-mail, which is why the logged
        // condition reads email='...'.
        user_.LogonByEmail = true;
        user_.Email = email;
        return verification_.FetchUserData();
    }
    std::string Column(int id, const std::string& column) {
        // The column text is pasted into the statement as given, so it may also be an expression,
        // as the CONCAT use below shows.
        return Scalar(db_->connection(), "SELECT " + column + " FROM users WHERE id=" + std::to_string(id));
    }

    // Members are initialised in declaration order, so user_ and schedule_ exist before
    // connection_ and verification_ are constructed from them.
    LogonUserRecord user_;
    WorkScheduleRecord schedule_;
    DatabaseConnection connection_{user_};
    UserVerification verification_{connection_, user_, schedule_};
    std::unique_ptr<ScratchDatabase> db_;
};

TEST_F(UserVerificationTest, AnActiveAdministratorIsLoadedCountedAndLetThrough) {
    DV_REQUIRE_TEST_SERVER(server);
    ConnectToUsers(server);
    ASSERT_TRUE(FetchByEmail(QStringLiteral("ada@firma.no")));
    EXPECT_EQ(user_.UserId, 1);
    EXPECT_EQ(user_.DefaultGroup, 12);
    EXPECT_EQ(user_.UserGroup2, 2);
    EXPECT_EQ(user_.MeetingGroup, 3);
    EXPECT_EQ(user_.Initials, QStringLiteral("AA"));
    EXPECT_EQ(user_.RealName, QStringLiteral("Ada Admin"));
    EXPECT_EQ(user_.UserName, QStringLiteral("ada"));
    EXPECT_TRUE(user_.PasswdVariant);
    EXPECT_EQ(user_.ComputerName, QStringLiteral("pc1"));
    EXPECT_EQ(user_.DefaultProjectId, 5);
    EXPECT_EQ(user_.CompanyId, 9);
    EXPECT_EQ(user_.PresenceState, 3);
    EXPECT_EQ(user_.Parameters, QStringLiteral("system=A;document=RW;"));
    EXPECT_FALSE(user_.AlreadyConnected);
    EXPECT_FALSE(schedule_.Active);
    // A normal logon logs three lines in order: the lookup condition, a single UPDATE that only
    // raises logoncount, and the connect line.
    EXPECT_EQ(LoggedTexts(),
              (QStringList{QStringLiteral("Henter brukerdata (email='ada@firma.no')"),
                           QStringLiteral("RunSQL: UPDATE users set logoncount=logoncount+1 WHERE id=1"),
                           QStringLiteral("qConnect: Ada Admin pålogga som AA, ada@firma.no")}));
    // The count for id 1 reads 1 after one logon, so it started at 0.
    EXPECT_EQ(Column(1, "logoncount"), "1");

    // The system=A entry in Parameters counts as the administrator right, so no message or
    // question is given and no exit is requested.
    verification_.RequireAdministrator();
    EXPECT_TRUE(said_.messages.isEmpty());
    EXPECT_TRUE(said_.questions.isEmpty());
    EXPECT_FALSE(ProgramExitRequested());
}

TEST_F(UserVerificationTest, PresenceAndSessionMarksAtLogon) {
    DV_REQUIRE_TEST_SERVER(server);
    ConnectToUsers(server);
    // Olav's `checked` is 15: taken as 12, so the logon moves it to 3. His `object_tag` says he
    // is connected elsewhere, which is logged and does not stop the logon.
    SetProgramFilePath(QStringLiteral("/opt/Fjord11/dumpvakt"));
    ASSERT_TRUE(FetchByEmail(QStringLiteral("o'neil@firma.no")));
    EXPECT_EQ(user_.PresenceState, 3);
    EXPECT_TRUE(user_.AlreadyConnected);
    // The two notes, about an empty rights list and about being connected elsewhere, come before
    // the UPDATE. That one UPDATE sets logoncount, object_tag and checked together.
    EXPECT_EQ(LoggedTexts(),
              (QStringList{QStringLiteral("Henter brukerdata (email='o'neil@firma.no')"),
                           QStringLiteral("Parameterlista for tilgang til tabellar er tom"),
                           QStringLiteral("Olav O'Neil er allerede tilkopla i eit anna program eller sesjon"),
                           QStringLiteral("RunSQL: UPDATE users set logoncount=logoncount+1, object_tag=1, "
                                          "checked=3 WHERE id=4"),
                           QStringLiteral("qConnect: Olav O'Neil pålogga som ON, o'neil@firma.no")}));
    // CONCAT reads the three columns in one scalar: "1,1,3" is logoncount 1, object_tag 1 and
    // checked 3.
    EXPECT_EQ(Column(4, "CONCAT(logoncount, ',', object_tag, ',', checked)"), "1,1,3");
}

TEST_F(UserVerificationTest, AnInactivePersonEndsTheProgramUncounted) {
    DV_REQUIRE_TEST_SERVER(server);
    ConnectToUsers(server);
    // An inactive person fails the fetch before any UPDATE, so logoncount stays 0 and no RunSQL
    // line appears. Exit is requested with code 1.
    EXPECT_FALSE(FetchByEmail(QStringLiteral("ivar@firma.no")));
    EXPECT_EQ(said_.messages, QStringList{QStringLiteral("Ivar Inaktiv er ikkje sett aktiv i personallista")});
    EXPECT_TRUE(ProgramExitRequested());
    EXPECT_EQ(ProgramExitCode(), 1);
    EXPECT_EQ(Column(2, "logoncount"), "0");
    EXPECT_TRUE(LoggedStartingWith(QStringLiteral("RunSQL: ")).isEmpty());
}

TEST_F(UserVerificationTest, APersonMissingFromTheListIsToldByTheNameUsed) {
    DV_REQUIRE_TEST_SERVER(server);
    ConnectToUsers(server);
    // Program-wide, as the windows call it: by database user name, told by the program's user name.
    PointAt(connection_.Parameters(), server, db_->name());
    DbServer() = connection_.Parameters().Server;
    DbDatabase() = connection_.Parameters().Database;
    DbUser() = connection_.Parameters().User;
    DbPassword() = connection_.Parameters().Password;
    // The lookup uses DbUser(), but the message names the user argument "kari", as the expected
    // texts show.
    UserArgument() = QStringLiteral("kari");
    ASSERT_TRUE(ConnectDatabase());
    StartLogAfresh();
    EXPECT_FALSE(FetchUserData());
    EXPECT_EQ(LogonUser().UserId, 0);
    EXPECT_EQ(LogonUser().DefaultGroup, 147);
    const QString condition = QStringLiteral("username='") + DbUser() + u'\'';
    EXPECT_EQ(LoggedTexts(), (QStringList{QStringLiteral("Henter brukerdata (") + condition + u')',
                                          QStringLiteral("Finn ikkje ") + condition +
                                              QStringLiteral(" på Vindhaug-tenaren")}));
    EXPECT_EQ(said_.messages,
              QStringList{QStringLiteral("Brukarnamnet kari er ikkje registrert i personallista til  dette firmaet")});
    // Unlike an inactive person, a person who is not found does not end the program.
    EXPECT_FALSE(ProgramExitRequested());

    // By e-mail address, with the company's name known.
    said_.messages.clear();
    // Once CompanyName is set, the not-found message ends with the company's name instead of the
    // generic wording.
    user_.CompanyName = QStringLiteral("Fjordbygg AS");
    EXPECT_FALSE(FetchByEmail(QStringLiteral("ukjend@firma.no")));
    EXPECT_EQ(said_.messages, QStringList{QStringLiteral(
                                  "E-postadressa ukjend@firma.no er ikkje registrert i personallista til Fjordbygg AS")});
}

TEST_F(UserVerificationTest, TypedValuesCannotChangeTheStatement) {
    DV_REQUIRE_TEST_SERVER(server);
    ConnectToUsers(server);
    // These inputs carry quotes, comment marks and backslashes. Each must be looked up as plain
    // text.
    const char* crafted[] = {"x' OR '1'='1", "x' OR 1=1 -- ", "\\' OR 1=1 #", "ada@firma.no' OR '' = '"};
    for (const char* text : crafted) {
        said_.messages.clear();
        StartLogAfresh();
        EXPECT_FALSE(FetchByEmail(QString::fromUtf8(text))) << text;
        // Not found, not a statement error; the log shows the condition as typed.
        ASSERT_EQ(said_.messages.size(), 1) << text;
        // Exactly one not-found message results, naming the text unchanged, rather than a
        // statement error.
        EXPECT_TRUE(said_.messages[0].startsWith(QStringLiteral("E-postadressa ") + QString::fromUtf8(text) + u' '))
            << said_.messages[0].toStdString();
        EXPECT_EQ(LoggedTexts().first(), QStringLiteral("Henter brukerdata (email='") + QString::fromUtf8(text) +
                                             QStringLiteral("')"));
    }
    // A total logoncount of 0 shows that none of the inputs matched or updated a row.
    EXPECT_EQ(Scalar(db_->connection(), "SELECT SUM(logoncount) FROM users"), "0");
}

TEST_F(UserVerificationTest, AWorkScheduleSetsTheEndOfTheWorkingDay) {
    DV_REQUIRE_TEST_SERVER(server);
    ConnectToUsers(server);
    ASSERT_TRUE(FetchByEmail(QStringLiteral("stig@firma.no")));
    EXPECT_TRUE(schedule_.Active);
    // NormalEnd holds the time as stored ("1630"), and WorkdayEndTime normalises it to "16:30".
    // Details keeps all 18 schedule columns by name.
    EXPECT_EQ(schedule_.NormalEnd, QStringLiteral("1630"));
    EXPECT_EQ(schedule_.Details.value(QStringLiteral("h_normalstart")), QVariant(QStringLiteral("0800")));
    EXPECT_EQ(schedule_.Details.value(QStringLiteral("saldo1")), QVariant(7.5));
    EXPECT_EQ(schedule_.Details.size(), 18);
    EXPECT_EQ(verification_.WorkdayEndTime(), QStringLiteral("16:30"));

    // The setting "WorkOverrideHR" puts the schedule aside.
    WriteSettingBool(QStringLiteral("WorkOverrideHR"), true);
    // The second fetch turns Active off again, so each fetch decides the schedule anew.
    ASSERT_TRUE(FetchByEmail(QStringLiteral("stig@firma.no")));
    EXPECT_FALSE(schedule_.Active);
}

TEST_F(UserVerificationTest, AMissingColumnStopsTheLoadingWhereItIs) {
    DV_REQUIRE_TEST_SERVER(server);
    ConnectToUsers(server);
    // With the persons column gone, the fetch fails part-way: fields read before it stay filled, a
    // generic error message is shown, logoncount is not raised and no exit is requested.
    db_->connection().Execute("ALTER TABLE users DROP COLUMN persons");
    EXPECT_FALSE(FetchByEmail(QStringLiteral("ada@firma.no")));
    EXPECT_EQ(said_.messages, QStringList{QStringLiteral("Det oppsto ein feil når brukardata skulle hentast")});
    EXPECT_EQ(user_.UserId, 1);  // filled before the missing column
    EXPECT_EQ(user_.Parameters, QStringLiteral("system=A;document=RW;"));
    EXPECT_EQ(Column(1, "logoncount"), "0");
    EXPECT_FALSE(ProgramExitRequested());
}

TEST_F(UserVerificationTest, WithoutTheRightTheDatabasePasswordIsAsked) {
    struct Case {
        const char* what;
        const char* parameters;
        const char* password;
        std::optional<QString> answer;
        bool asked;
        bool ends;
    };
    // Without the right, the prompt names user:database@server. A matching answer continues, and
    // an answer differing only in case or a cancel ends with code 1. An empty password with
    // nothing typed passes.
    const Case cases[] = {
        {"administrator", "document=R;system=A;", "hemmeleg", std::nullopt, false, false},
        {"right password", "filesystem=A;", "hemmeleg", QStringLiteral("hemmeleg"), true, false},
        {"wrong password", "filesystem=A;", "hemmeleg", QStringLiteral("Hemmeleg"), true, true},
        {"cancelled", "", "hemmeleg", std::nullopt, true, true},
        {"no password set, nothing typed", "", "", std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        ResetProgramExit();
        said_.messages.clear();
        said_.questions.clear();
        said_.maskedPrompts.clear();
        // Each case queues one answer, and nullopt stands for nothing typed or a cancel.
        said_.inputAnswers = {c.answer};
        user_.Parameters = QString::fromUtf8(c.parameters);
        ConnectionParameters& p = connection_.Parameters();
        // Resetting the parameters first makes the prompt text depend only on the three fields set
        // below.
        p = ConnectionParameters();
        p.Server = QStringLiteral("db.firma.no");
        p.Database = QStringLiteral("firma");
        p.User = QStringLiteral("admin");
        p.Password = QString::fromUtf8(c.password);
        verification_.RequireAdministrator();
        if (c.asked) {
            EXPECT_EQ(said_.questions, QStringList{QStringLiteral("Passord til admin:firma@db.firma.no")}) << c.what;
            EXPECT_EQ(said_.maskedPrompts, QList<bool>{true}) << c.what;
            ASSERT_FALSE(said_.messages.isEmpty()) << c.what;
            // When asked, the first message starts with the administrator-only notice and ends by
            // offering the password prompt.
            EXPECT_TRUE(said_.messages[0].startsWith(QStringLiteral("Berre systemadministrator har rettigheiter")));
            EXPECT_TRUE(said_.messages[0].endsWith(QStringLiteral("Du kan og skrive inn passordet til admin")));
        } else {
            EXPECT_TRUE(said_.questions.isEmpty()) << c.what;
        }
        EXPECT_EQ(said_.messages.contains(QStringLiteral("Passordet er ikkje rett. Programmet blir avslutta")), c.ends)
            << c.what;
        EXPECT_EQ(ProgramExitRequested(), c.ends) << c.what;
        EXPECT_EQ(ProgramExitCode(), c.ends ? 1 : 0) << c.what;
    }
}

TEST_F(UserVerificationTest, UnattendedNobodyTypesThePasswordSoTheProgramEnds) {
    std::ostringstream errors;
    // The unattended reporter writes to the stream and nobody answers, so the check fails and the
    // program ends with code 1. The password itself must never reach the output.
    ScopedReporter unattended(std::make_unique<UnattendedReporter>(errors));
    user_.Parameters = QStringLiteral("document=RW;");
    connection_.Parameters().Password = QStringLiteral("hemmeleg");
    verification_.RequireAdministrator();
    EXPECT_TRUE(ProgramExitRequested());
    EXPECT_EQ(ProgramExitCode(), 1);
    EXPECT_NE(errors.str().find("Passordet er ikkje rett. Programmet blir avslutta"), std::string::npos);
    EXPECT_EQ(errors.str().find("hemmeleg"), std::string::npos);
}

}  // namespace
}  // namespace dumpvakt
