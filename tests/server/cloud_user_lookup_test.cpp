// The cloud user lookup against a validation server of the test's own.
#include "server/cloud_user_lookup.h"

#include <gtest/gtest.h>

#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/scramble.h"
#include "environment/settings.h"
#include "server/cloud_lookup.h"
#include "server/server_window.h"
#include "validation_fixture.h"

namespace dumpvakt {
namespace {

// The fixture adds only a helper that reads one contact's logoncount. The address goes through
// Literal, so apostrophes in it stay inside the SQL string.
class CloudUserLookupTest : public testing::ValidationServerTest {
protected:
    int LogonCount(const char* email) {
        return std::stoi(Value("SELECT logoncount FROM contact WHERE email=" + Literal(QString::fromUtf8(email))));
    }
};

// A full logon by email sets the logon user, the database access, the saved settings, the logon
// count and the log in one lookup.
TEST_F(CloudUserLookupTest, ByEmailFillsRemembersCountsAndFetchesParameters) {
    DV_REQUIRE_TEST_SERVER(server);
    StartValidationServer(server);
    // Company-wide STANDARD parameters with an empty machine and user. They turn on LogToFile and
    // VerboseLogging, which the checks further down expect to be on after the lookup.
    for (const char* key : {"LogToFile", "VerboseLogging"})
        AddParameter(QStringLiteral("Fjord AS"), QString(), QString(), 1, QStringLiteral("STANDARD"),
                     QLatin1String(key), QStringLiteral("1"));
    // This parameter is tied to the test machine and user, so it only reaches the settings if the
    // lookup matches both.
    AddParameter(QStringLiteral("Fjord AS"), testing::kMachine, testing::kUser, 7, QStringLiteral("Email"),
                 QStringLiteral("Signatur"), QStringLiteral("Ola"));
    // A password an older upload stored plain: it reaches the settings but never the log.
    AddParameter(QStringLiteral("Fjord AS"), testing::kMachine, testing::kUser, 7, QStringLiteral("Email"),
                 QStringLiteral("ServerPassword"), QStringLiteral("hemmeleg-smtp"));
    // With the local-IP logon the validation server is reached at its fixed address too.
    ConfigureInSharedFile({{"Hostname", QStringLiteral("127.0.0.1:1")}, {"IPAddress", ServerText(server)}});
    // UseLocalIP makes the internal address the database server. SaveLogonData makes the lookup
    // store the Saved* login settings, unlike the card test further down, which leaves them unset.
    UseLocalIP() = true;
    SaveLogonData() = true;

    // ASSERT, so that the checks below never read a logon user the lookup did not fill.
    ASSERT_TRUE(LookUpCloudUserForLogon(QStringLiteral("ola@fjord.no"), QStringLiteral("hemmeleg"), QString()));

    const LogonUserRecord& user = LogonUser();
    EXPECT_EQ(user.RealName, QStringLiteral("Ola Nordmann"));
    EXPECT_EQ(user.Initials, QStringLiteral("NN"));
    EXPECT_EQ(user.Email, QStringLiteral("ola@fjord.no"));
    EXPECT_EQ(user.CompanyName, QStringLiteral("Fjord AS"));
    EXPECT_EQ(user.CardCode, QStringLiteral("CARD-1001"));
    EXPECT_TRUE(user.PasswdVariant);
    EXPECT_TRUE(user.LogonByEmail);
    // The database password contains an apostrophe, so it must survive the round trip through SQL
    // quoting unchanged.
    EXPECT_EQ(DbUser(), QStringLiteral("fjordadm"));
    EXPECT_EQ(DbServer(), QStringLiteral("10.0.0.5"));  // the local address, as asked for
    EXPECT_EQ(InternalIP(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(DbDatabase(), QStringLiteral("fjord"));
    EXPECT_EQ(DbPassword(), QStringLiteral("db'pass"));

    const QString standard = QStringLiteral("STANDARD");
    EXPECT_EQ(Setting(standard, QStringLiteral("Firma_Navn")), QStringLiteral("Fjord AS"));
    EXPECT_EQ(Setting(standard, QStringLiteral("SavedMyLoginRealName")), QStringLiteral("Ola Nordmann"));
    EXPECT_EQ(Setting(standard, QStringLiteral("SavedMyLoginEmailAddress")), QStringLiteral("ola@fjord.no"));
    EXPECT_EQ(Setting(standard, QStringLiteral("SavedMyServerHostname")), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(Setting(standard, QStringLiteral("SavedMyServerDatabase")), QStringLiteral("fjord"));
    // The saved server password is stored in scrambled form, so it is compared with ScrambleText
    // of the plain value.
    EXPECT_EQ(Setting(standard, QStringLiteral("SavedMyServerPassword")), ScrambleText(QStringLiteral("db'pass")));
    EXPECT_EQ(Setting(standard, QStringLiteral("SavedMyServerLocalIP")), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(Setting(QStringLiteral("Email"), QStringLiteral("Signatur")), QStringLiteral("Ola"));
    EXPECT_EQ(Setting(QStringLiteral("Email"), QStringLiteral("ServerPassword")), QStringLiteral("hemmeleg-smtp"));
    EXPECT_TRUE(LogToFile());  // both read again after the parameters came
    EXPECT_TRUE(VerboseLogging());

    // One successful lookup raises the count to 1; the refusal test expects a sum of 0 across
    // contacts.
    EXPECT_EQ(LogonCount("ola@fjord.no"), 1);
    // rfind with position 0 only matches at the start, so this checks that homeip begins with the
    // fixed prefix.
    EXPECT_EQ(Value("SELECT homeip FROM contact WHERE email='ola@fjord.no'").rfind("11.46/64 pc-o'hara ", 0), 0u);
    EXPECT_TRUE(StartupTrace().contains(QStringLiteral(" kq_reg_Stop: ")));
    // The lookup creates the server window itself and leaves the instance pointer null again when
    // it is done.
    EXPECT_EQ(ServerWindowInstance(), nullptr);  // the lookup made the window and freed it
    // said_ collects every message shown to the user, so empty means the user saw no message.
    EXPECT_TRUE(said_.messages.isEmpty()) << said_.messages.join(u'\n').toStdString();
    const QStringList log = LoggedTexts();
    for (const char* line : {"SQLUNIT: Hent brukar i skyen: ola@fjord.no", "SQLUNIT: Leitar etter brukar i skya",
                             "SQLUNIT: kobler til database", "PARAMETERSQL: [Email] Signatur=Ola",
                             "Innstillingane dine er henta.", "SQLUNIT: lukkar databasen"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    // Both the logon password and the stored mail password contain this text, so one check keeps
    // both out of every log line.
    for (const QString& line : log) EXPECT_FALSE(line.contains(QStringLiteral("hemmeleg"))) << line.toStdString();
}

// A matching card decides the logon, even when the address is typed in another case and the
// password is wrong.
TEST_F(CloudUserLookupTest, ACardLetsInWithAnotherAddressAndAWrongPassword) {
    DV_REQUIRE_TEST_SERVER(server);
    StartValidationServer(server);

    // Typed in lower case, wrong password: the card decides. (Through the entry the backup and
    // restore windows' logon calls.)
    ASSERT_TRUE(LookUpCloudUser(QStringLiteral("kari@fjord.no"), QStringLiteral("wrong"), QStringLiteral("CARD-2002")));
    // Email comes back in the stored casing, not as typed, and PasswdVariant is false because the
    // password did not decide.
    EXPECT_EQ(LogonUser().Email, QStringLiteral("Kari@Fjord.no"));
    EXPECT_EQ(LogonUser().CardCode, QStringLiteral("CARD-2002"));
    EXPECT_FALSE(LogonUser().PasswdVariant);
    // UseLocalIP is not set here, so the database server is the configured host rather than the
    // internal address.
    EXPECT_EQ(DbServer(), QStringLiteral("db.fjord.no"));
    EXPECT_EQ(LogonCount("Kari@Fjord.no"), 1);
    // Without saved logon data only the server access is remembered.
    const QString standard = QStringLiteral("STANDARD");
    EXPECT_EQ(Setting(standard, QStringLiteral("SavedMyServerHostname")), QStringLiteral("db.fjord.no"));
    // has_value false means the key was never written, not just that it was written empty.
    for (const char* key : {"SavedMyLoginRealName", "SavedMyLoginEmailAddress", "SavedMyServerLocalIP"})
        EXPECT_FALSE(CurrentSettings().RawValue(QLatin1String(key)).has_value()) << key;
}

// Each case builds its own CloudUserLookup with a local user and ConnectionParameters, so a
// refusal can be seen apart from the program-wide logon state.
TEST_F(CloudUserLookupTest, RefusalsSayOnlyTheirMessage) {
    DV_REQUIRE_TEST_SERVER(server);
    StartValidationServer(server);
    const QString contact = QStringLiteral(", kontakt administrator for å opne opp denne kontoen");
    struct Case {
        const char* email;
        const char* password;
        const char* card;
        QString message;  // empty: refused without a word
        bool endsProgram;
        bool clearsLogonByEmail;
    };
    // The cases are an unknown address, injection-like text that is looked up as a plain address,
    // an unknown card, an address in the wrong case without a card, a wrong password, a closed
    // account with the wrong and then the right password, and a card whose account is not active.
    // The last case gives neither address nor card and is refused without a message.
    const Case cases[] = {
        {"nobody@fjord.no", "x", "",
         QStringLiteral("Finn ingen brukar som er registrert med e-postadressa nobody@fjord.no"), false, false},
        {"x' OR '1'='1", "", "", QStringLiteral("Finn ingen brukar som er registrert med e-postadressa x' OR '1'='1"),
         false, false},
        {"", "", "NO-SUCH-CARD", QStringLiteral("ID-kortet er ikkje registrert"), false, false},
        {"kari@fjord.no", "kari-pw", "",
         QStringLiteral("Feil i tegnsett, eller miks i store og små tegn i e-postadresse"), false, false},
        {"ola@fjord.no", "Hemmeleg", "", QStringLiteral("Feil passord eller brukarnamn"), true, true},
        {"stengt@fjord.no", "wrong", "", QStringLiteral("Feil passord eller brukarnamn"), true, true},
        {"stengt@fjord.no", "stengt-pw", "",
         QStringLiteral("Pålogging for kontoen stengt@fjord.no er ikkje opna") + contact, false, true},
        {"", "", "CARD-3003", QStringLiteral("Kontoen til ID-kortet er ikkje aktivert") + contact, false, true},
        {"", "hemmeleg", "", QString(), false, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.email) + "/" + c.card;
        // The program state and exit request are reset before each case, so a case that ends the
        // program cannot leave its exit flags for the next.
        ResetProgramState();
        testing::ForgetProgramExit();
        said_.messages.clear();
        LogonUserRecord user;
        // LogonByEmail starts true, so the case can show whether the refusal cleared it.
        user.LogonByEmail = true;
        ConnectionParameters parameters;
        const bool found =
            CloudUserLookup(user, parameters)
                .LookUpCloudUser(QString::fromUtf8(c.email), QString::fromUtf8(c.password), QString::fromUtf8(c.card));
        EXPECT_FALSE(found) << what;
        EXPECT_EQ(said_.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << what;
        EXPECT_EQ(ProgramClosing(), c.endsProgram) << what;
        EXPECT_EQ(ProgramExitRequested(), c.endsProgram) << what;
        // Only the refusals that end the program set exit code 1; the others leave it at 0.
        EXPECT_EQ(ProgramExitCode(), c.endsProgram ? 1 : 0) << what;
        EXPECT_EQ(user.LogonByEmail, !c.clearsLogonByEmail) << what;
        EXPECT_TRUE(user.RealName.isEmpty()) << what;
        // The connection parameters keep their default server, so no refusal wrote any access
        // data.
        EXPECT_EQ(parameters.Server, QStringLiteral("localhost")) << what;
        EXPECT_EQ(ServerWindowInstance(), nullptr) << what;
    }
    ResetProgramState();
    // After all the cases, no refusal has counted a logon or written the company name or the saved
    // server host.
    EXPECT_EQ(Value("SELECT SUM(logoncount) FROM contact"), "0");
    EXPECT_TRUE(ReadSettingText(QStringLiteral("Firma_Navn")).isEmpty());
    EXPECT_TRUE(ReadSettingText(QStringLiteral("SavedMyServerHostname")).isEmpty());
}

// Apostrophes appear in the address, password, company, database, parameter text and card, so
// every value passes through SQL quoting.
TEST_F(CloudUserLookupTest, ApostrophesInAddressCardCompanyAndDatabase) {
    DV_REQUIRE_TEST_SERVER(server);
    StartValidationServer(server);
    AddParameter(QStringLiteral("O'Brien & Co"), QString(), QString(), 1, QStringLiteral("Brev"),
                 QStringLiteral("Hilsen"), QStringLiteral("Beste helsing, O'Brien"));

    ASSERT_TRUE(LookUpCloudUserForLogon(QStringLiteral("o'neil@obrien.no"), QStringLiteral("pass'word"), QString()));
    EXPECT_EQ(LogonUser().CompanyName, QStringLiteral("O'Brien & Co"));
    EXPECT_EQ(DbDatabase(), QStringLiteral("o'brien"));
    EXPECT_EQ(ReadSettingText(QStringLiteral("Firma_Navn")), QStringLiteral("O'Brien & Co"));
    EXPECT_EQ(Setting(QStringLiteral("Brev"), QStringLiteral("Hilsen")), QStringLiteral("Beste helsing, O'Brien"));

    // A card-only lookup reaches the same contact, and its logon count reaches 2 after the two
    // lookups.
    ASSERT_TRUE(LookUpCloudUserForLogon(QString(), QString(), QStringLiteral("ID'7")));
    EXPECT_EQ(LogonUser().Email, QStringLiteral("o'neil@obrien.no"));
    EXPECT_EQ(LogonCount("o'neil@obrien.no"), 2);
    EXPECT_TRUE(said_.messages.isEmpty()) << said_.messages.join(u'\n').toStdString();
}

TEST_F(CloudUserLookupTest, AFailingLogonCountDoesNotStopTheLookup) {
    DV_REQUIRE_TEST_SERVER(server);
    StartValidationServer(server);
    // The trigger makes every UPDATE on contact fail, so raising the logon count fails while the
    // rest of the lookup still succeeds.
    Vindhaug().Execute(
        "CREATE TRIGGER refuse_update BEFORE UPDATE ON contact FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no updates'");

    EXPECT_TRUE(LookUpCloudUserForLogon(QStringLiteral("ola@fjord.no"), QStringLiteral("hemmeleg"), QString()));
    EXPECT_TRUE(LoggedTexts().contains(QStringLiteral("SQLUNIT: Feil i oppdatering av brukardata")));
    // The count stays at 0, the failure appears only in the log, and no message reaches the user.
    EXPECT_EQ(LogonCount("ola@fjord.no"), 0);
    EXPECT_TRUE(said_.messages.isEmpty());
}

TEST_F(CloudUserLookupTest, ConnectFailuresAndTheReplacementServer) {
    DV_REQUIRE_TEST_SERVER(server);
    const std::string unused = "127.0.0.1:1";
    const QString question = QStringLiteral(
        "Tilkoplinga til valideringstenaren feila. Det er truleg ikkje nettverksforbindelse. Vil du avslutte "
        "programmet?");

    // Nothing configured: said so, nothing asked.
    EXPECT_FALSE(LookUpCloudUserForLogon(QStringLiteral("ola@fjord.no"), QStringLiteral("hemmeleg"), QString()));
    // StartValidationServer has not been called yet, so the lookup finds no validation server and
    // asks nothing.
    EXPECT_EQ(said_.messages, QStringList{QStringLiteral("Ingen valideringstenar er sett opp.")});
    EXPECT_TRUE(said_.questions.isEmpty());
    EXPECT_EQ(ServerWindowInstance(), nullptr);

    // Unreachable: asked once; "no" goes on without the program ending, "yes" ends it with 1.
    StartValidationServer(server);
    // The configured host is pointed at an address where the lookup cannot connect, which makes it
    // ask the yes/no question.
    ConfigureInSharedFile({{"Hostname", QString::fromStdString(unused)}});
    for (const bool quit : {false, true}) {
        // said_ is cleared each round, and yesNoAnswer sets the reply the question gets.
        said_ = {};
        said_.yesNoAnswer = quit;
        EXPECT_FALSE(LookUpCloudUserForLogon(QStringLiteral("ola@fjord.no"), QStringLiteral("hemmeleg"), QString()));
        EXPECT_EQ(said_.questions, QStringList{question});
        EXPECT_EQ(ProgramClosing(), quit);
        EXPECT_EQ(ProgramExitRequested(), quit);
        EXPECT_EQ(ProgramExitCode(), quit ? 1 : 0);
    }
    // The exit requested by the "yes" round is cleared, so the replacement-server lookup can go
    // ahead.
    ResetProgramState();
    testing::ForgetProgramExit();

    // "SQLUNIT_server" replaces the configured host, with its own user, password and database.
    said_ = {};
    // The four SQLUNIT_* settings replace the broken configured host. StartLogAfresh clears the
    // log, so the server line found below comes from this lookup only.
    WriteSettingText(QStringLiteral("SQLUNIT_server"), ServerText(server));
    WriteSettingText(QStringLiteral("SQLUNIT_username"), QString::fromStdString(server.user));
    WriteSettingText(QStringLiteral("SQLUNIT_password"), QString::fromStdString(server.password));
    WriteSettingText(QStringLiteral("SQLUNIT_database"), QString::fromStdString(db_->name()));
    StartLogAfresh();
    EXPECT_TRUE(LookUpCloudUserForLogon(QStringLiteral("ola@fjord.no"), QStringLiteral("hemmeleg"), QString()));
    EXPECT_TRUE(said_.questions.isEmpty());
    // The log names the replacement server, which shows the lookup used it rather than the
    // configured host.
    EXPECT_TRUE(LoggedTexts().contains(QStringLiteral("SQLUNIT: server=") + ServerText(server)));
}

}  // namespace
}  // namespace dumpvakt
