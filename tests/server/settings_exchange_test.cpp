// The settings exchange against a validation server of the test's own: parameters at logon, the
// download of the company's settings file and the upload of the local one.
#include "server/settings_exchange.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QMap>

#include "environment/program_log.h"
#include "environment/scramble.h"
#include "environment/settings.h"
#include "server/server_window.h"
#include "server/validation_server_window.h"
#include "validation_fixture.h"

namespace dumpvakt {
namespace {

using testing::kMachine;
using testing::kUser;

// Fixture over the validation server test that adds readers for the scratch database's rows and
// for files on disk, so each test can compare the server's state with the local settings after an
// exchange.
class SettingsExchangeTest : public testing::ValidationServerTest {
protected:
    // "category/name" -> "value|prev_value" of the rows owned by this company, computer and user.
    QMap<QString, QString> OwnRows(const QString& company) {
        // The key is "category/name", so rows with the same name in different categories stay
        // apart; QMap::insert keeps only the last row read for a repeated key, which is why the
        // upload test checks for duplicates separately.
        QMap<QString, QString> rows;
        // Company, computer and user all pass through Literal, so the apostrophes in the fixture's
        // names reach the server escaped.
        auto cursor = Vindhaug().OpenQuery(
            "SELECT category, parametername, parametervalue, IFNULL(prev_value, '') FROM userparameters WHERE "
            "company=" +
                Literal(company) + " AND machine=" + Literal(kMachine) + " AND user=" + Literal(kUser),
            false);
        // The fourth column is prev_value read through IFNULL, so a row that was never updated
        // gives "value|" with an empty tail; the upload test uses that to tell an updated row from
        // an inserted or untouched one.
        while (cursor->Next())
            rows.insert(QString::fromStdString(std::string(cursor->Value(0))) + u'/' +
                            QString::fromStdString(std::string(cursor->Value(1))),
                        QString::fromStdString(std::string(cursor->Value(2))) + u'|' +
                            QString::fromStdString(std::string(cursor->Value(3))));
        return rows;
    }
    // IFNULL folds a NULL inifile (the O'Brien row at start) and an empty one (the Fjord row) into
    // the same empty text.
    QString Inifile(const QString& company) {
        return QString::fromStdString(
            Value("SELECT IFNULL(inifile, '') FROM company WHERE companyname=" + Literal(company)));
    }
    // A file that cannot be opened yields an empty string, so the contains() checks on it fail
    // instead of stopping the test.
    static QString FileText(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// Logon parameters are picked by usertag: 1 for the whole company, 3 for the user, 5 for the
// computer and 7 for both, and the narrowest matching row should win. X has all four, so x7; Y
// lacks 7, so y5; Z's narrower rows all name another computer or user, so only z1 matches; W has
// only tag 3.
TEST_F(SettingsExchangeTest, AtLogonTheNarrowestScopeWins) {
    DV_REQUIRE_TEST_SERVER(server);
    StartValidationServer(server);
    const QString fjord = QStringLiteral("Fjord AS");
    const QString other = QStringLiteral("annan");
    SetCompany(fjord);
    struct Row {
        QString company, machine, user;
        int usertag;
        const char* name;
        const char* value;
    };
    // The Z rows name "annan" in the user or computer column, or both, so a match on only one of
    // the two columns must not be enough.
    const Row rows[] = {
        {fjord, QString(), QString(), 1, "X", "x1"},   {fjord, QString(), kUser, 3, "X", "x3"},
        {fjord, kMachine, QString(), 5, "X", "x5"},    {fjord, kMachine, kUser, 7, "X", "x7"},
        {fjord, QString(), QString(), 1, "Y", "y1"},   {fjord, QString(), kUser, 3, "Y", "y3"},
        {fjord, kMachine, QString(), 5, "Y", "y5"},    {fjord, QString(), QString(), 1, "Z", "z1"},
        {fjord, QString(), other, 3, "Z", "z3-other"}, {fjord, other, QString(), 5, "Z", "z5-other"},
        {fjord, kMachine, other, 7, "Z", "z7-other"},  {fjord, other, kUser, 7, "Z", "z7-other"},
        {fjord, QString(), kUser, 2, "V", "scope 2"},  {QStringLiteral("Annan AS"), kMachine, kUser, 7, "U", "u"},
        {fjord, QString(), kUser, 3, "W", "w3"},
    };
    // Every row goes into category Oppsett, so all expectations read from that one section.
    for (const Row& r : rows)
        AddParameter(r.company, r.machine, r.user, r.usertag, QStringLiteral("Oppsett"), QLatin1String(r.name),
                     QLatin1String(r.value));

    FetchUserParameters();

    const QString oppsett = QStringLiteral("Oppsett");
    EXPECT_EQ(Setting(oppsett, QStringLiteral("X")), QStringLiteral("x7"));
    EXPECT_EQ(Setting(oppsett, QStringLiteral("Y")), QStringLiteral("y5"));
    EXPECT_EQ(Setting(oppsett, QStringLiteral("Z")), QStringLiteral("z1"));
    EXPECT_EQ(Setting(oppsett, QStringLiteral("W")), QStringLiteral("w3"));
    // V's usertag 2 fits none of the four clauses in the logged PARAMETERSQL, and U belongs to
    // another company, so neither reaches the settings.
    EXPECT_FALSE(CurrentSettings().Document().Value(oppsett, QStringLiteral("V")).has_value());
    EXPECT_FALSE(CurrentSettings().Document().Value(oppsett, QStringLiteral("U")).has_value());
    // The fetch wrote into Oppsett, but the current section must be back at STANDARD afterwards.
    EXPECT_EQ(CurrentSection(), QStringLiteral("STANDARD"));
    // The logged clause shows the names as plain text with their apostrophes, and the four clauses
    // appear in tag order 1, 3, 5, 7.
    EXPECT_TRUE(LoggedTexts().contains(
        QStringLiteral("PARAMETERSQL: (company='Fjord AS' AND usertag=1) OR (company='Fjord AS' AND usertag=3 AND "
                       "user='o'hara') OR (company='Fjord AS' AND usertag=5 AND machine='pc-o'hara') OR "
                       "(company='Fjord AS' AND usertag=7 AND machine='pc-o'hara' AND user='o'hara')")));
    // The window is closed, not freed, and its connection is closed.
    ASSERT_NE(ServerWindowInstance(), nullptr);
    // After the fetch the window is hidden and disconnected but still exists, so a later call can
    // show the same instance again.
    EXPECT_FALSE(ServerWindowInstance()->IsShown());
    EXPECT_FALSE(ServerWindowInstance()->VindhaugConnection.IsConnected());

    // A parameter table that cannot be read is only logged.
    Vindhaug().Execute("DROP TABLE userparameters");
    // A fresh log makes sure the checks below see only the second fetch's lines.
    StartLogAfresh();
    FetchUserParameters();
    const QStringList log = LoggedTexts();
    EXPECT_TRUE(log.contains(QStringLiteral("PARAMETERSQL: Feil under åpning av parametertabellen")));
    EXPECT_TRUE(log.contains(QStringLiteral("PARAMETERSQL: tabellen er ikkje open, ingen innstillingar blei henta")));
    // A table that cannot be read shows up only in the log; said_ stays empty, so no message is
    // shown to the person.
    EXPECT_TRUE(said_.messages.isEmpty());
}

TEST_F(SettingsExchangeTest, DownloadReplacesTheFileAndLaysOwnParametersOver) {
    DV_REQUIRE_TEST_SERVER(server);
    StartValidationServer(server);
    const QString fjord = QStringLiteral("Fjord AS");
    SetCompany(fjord);
    // "Lokal" exists only in the local file. Once a stored file is downloaded it should be gone,
    // which shows the download replaces the file rather than merging into it.
    WriteSettingText(QStringLiteral("Lokal"), QStringLiteral("1"));
    // One parameter for this computer and user (tag 7) and one for the whole company (tag 1), to
    // see which of them the download lays over the file.
    AddParameter(fjord, kMachine, kUser, 7, QStringLiteral("Oppsett"), QStringLiteral("Skrivar"), QStringLiteral("HP"));
    AddParameter(fjord, QString(), QString(), 1, QStringLiteral("Oppsett"), QStringLiteral("Felles"),
                 QStringLiteral("1"));
    const QString oppsett = QStringLiteral("Oppsett");

    // Nothing stored for the company: said so, false, but this computer's and user's parameters
    // still come.
    EXPECT_FALSE(DownloadSettings());
    EXPECT_TRUE(LoggedTexts().contains(QStringLiteral("Det er ingen innstilligar lagra på tenaren.")));
    EXPECT_EQ(ReadSettingText(QStringLiteral("Lokal")), QStringLiteral("1"));
    EXPECT_EQ(Setting(oppsett, QStringLiteral("Skrivar")), QStringLiteral("HP"));
    // The company-wide tag 1 row is not applied by the download, although the tag 7 row is.
    EXPECT_FALSE(CurrentSettings().Document().Value(oppsett, QStringLiteral("Felles")).has_value());
    // Nothing was stored, so no download is counted.
    EXPECT_EQ(ReadSettingInt(QStringLiteral("DownLoadCount")), 0);
    ASSERT_NE(ServerWindowInstance(), nullptr);
    EXPECT_TRUE(ServerWindowInstance()->IsShown());  // left open for the person to close
    // The window reports success even though the call returned false.
    EXPECT_EQ(ServerWindowInstance()->MessageText(), QStringLiteral("Innstillingane er lasta ned."));

    // A stored file replaces the local one; the saved server password is emptied.
    Vindhaug().Execute("UPDATE company SET inifile=" +
                       Literal(QStringLiteral("[STANDARD]\r\nFirma_Navn=Fjord AS\r\nFraTenar=ja\r\nDownloadCount=4\r\n"
                                              "[FIRMA_SQL]\r\nServername=db\r\nPassword={abc}\r\n"
                                              "[Oppsett]\r\nSkrivar=Canon\r\n")) +
                       " WHERE id=1");
    ServerWindowInstance()->CloseServerWindow();  // the next show reads the company row again
    EXPECT_TRUE(DownloadSettings());
    // After a real download the local-only key has disappeared from the settings.
    EXPECT_FALSE(CurrentSettings().RawValue(QStringLiteral("Lokal")).has_value());
    EXPECT_EQ(ReadSettingText(QStringLiteral("FraTenar")), QStringLiteral("ja"));
    // The stored file holds 4 under DownloadCount, and the expected count under DownLoadCount is
    // 5, one more than the file had.
    EXPECT_EQ(ReadSettingInt(QStringLiteral("DownLoadCount")), 5);
    EXPECT_EQ(ReadSettingText(QStringLiteral("DownLoadDate")),
              QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    // The stored "{abc}" password is not kept; the expected value is the scramble of an empty
    // text.
    EXPECT_EQ(Setting(QStringLiteral("FIRMA_SQL"), QStringLiteral("Password")), ScrambleText(QString()));
    EXPECT_EQ(Setting(QStringLiteral("FIRMA_SQL"), QStringLiteral("Servername")), QStringLiteral("db"));
    // The file's Skrivar=Canon is overridden by the tag 7 parameter HP, so the own parameters are
    // laid over the downloaded file.
    EXPECT_EQ(Setting(oppsett, QStringLiteral("Skrivar")), QStringLiteral("HP"));
    EXPECT_EQ(CurrentSection(), QStringLiteral("STANDARD"));
    // The replaced settings are also saved to disk, without the local-only key.
    const QString onDisk = FileText(SettingsPath());
    EXPECT_TRUE(onDisk.contains(QStringLiteral("FraTenar=ja")));
    EXPECT_FALSE(onDisk.contains(QStringLiteral("Lokal=")));
    EXPECT_TRUE(said_.messages.isEmpty());
}

TEST_F(SettingsExchangeTest, UploadInsertsUpdatesLeavesAloneAndNeverDeletes) {
    DV_REQUIRE_TEST_SERVER(server);
    StartValidationServer(server);
    // The apostrophe and ampersand in the company name exercise the escaping of every statement
    // that names the company.
    const QString company = QStringLiteral("O'Brien & Co");
    // Before the upload: Uendra already holds the file's value, Endra holds an older one, Fjerna
    // is absent from the file, and a second Endra row belongs to another computer.
    AddParameter(company, kMachine, kUser, 0, QStringLiteral("STANDARD"), QStringLiteral("Uendra"),
                 QStringLiteral("same"));
    AddParameter(company, kMachine, kUser, 0, QStringLiteral("STANDARD"), QStringLiteral("Endra"),
                 QStringLiteral("gammal"));
    AddParameter(company, kMachine, kUser, 0, QStringLiteral("STANDARD"), QStringLiteral("Fjerna"),
                 QStringLiteral("old"));
    AddParameter(company, QStringLiteral("annan-pc"), kUser, 0, QStringLiteral("STANDARD"), QStringLiteral("Endra"),
                 QStringLiteral("other"));
    // Every UPDATE that reaches a row marks it, so a row written with its own value shows too.
    Vindhaug().Execute(
        "CREATE TRIGGER mark_written BEFORE UPDATE ON userparameters FOR EACH ROW "
        "SET NEW.prev_value = 'written'");

    const QString path = SettingsPath();
    // The file has a key before any section header, a lone "[" line, and a category and key that
    // contain apostrophes; the expectations show that both Topp and EtterKlamme land in STANDARD.
    const QByteArray file =
        "Topp=f\xc3\xb8r seksjon\r\n[STANDARD]\r\nFirma_Navn=O'Brien & Co\r\nUendra=same\r\nEndra=ny'verdi\r\n"
        "Ny=first\r\n[FIRMA_SQL]\r\nPassword=plain'pw\r\n[\r\nEtterKlamme=1\r\n[Bob's]\r\nKey'1=Value'1\r\n";
    // The current settings are saved first and the raw bytes then overwrite the file, so
    // OpenSettingsFile reads back exactly those bytes.
    SaveSettings();
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file);
    }
    OpenSettingsFile(path);
    // The PARAMETER lines checked at the end are expected with verbose logging on.
    SetVerboseLogging(true);

    ASSERT_TRUE(UploadSettings());

    const QMap<QString, QString> rows = OwnRows(company);
    // Endra gets the new value and the trigger's "written" mark. Uendra carries no mark because an
    // unchanged value is not updated. Fjerna stays because the upload never deletes. The password
    // is stored scrambled.
    const QMap<QString, QString> expected{
        {QStringLiteral("STANDARD/Topp"), QStringLiteral("før seksjon|")},
        {QStringLiteral("STANDARD/Firma_Navn"), QStringLiteral("O'Brien & Co|")},
        {QStringLiteral("STANDARD/Uendra"), QStringLiteral("same|")},
        {QStringLiteral("STANDARD/Endra"), QStringLiteral("ny'verdi|written")},
        {QStringLiteral("STANDARD/Ny"), QStringLiteral("first|")},
        {QStringLiteral("STANDARD/Fjerna"), QStringLiteral("old|")},
        {QStringLiteral("STANDARD/EtterKlamme"), QStringLiteral("1|")},
        {QStringLiteral("FIRMA_SQL/Password"), ScrambleText(QStringLiteral("plain'pw")) + u'|'},
        {QStringLiteral("Bob's/Key'1"), QStringLiteral("Value'1|")},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(rows.value(it.key()), it.value()) << it.key().toStdString();
    // Along with the file's keys, the upload writes an INI_SELF/MODIFIED_USER row for this
    // company, computer and user.
    EXPECT_TRUE(rows.contains(QStringLiteral("INI_SELF/MODIFIED_USER")));
    // The other computer's Endra row keeps its value and has no mark, so no UPDATE reached it.
    EXPECT_EQ(
        Value(
            "SELECT CONCAT(parametervalue, '|', IFNULL(prev_value, '')) FROM userparameters WHERE machine='annan-pc'"),
        "other|");
    // No key appears twice for the same company, computer, user and category, so inserts and
    // updates did not overlap.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM (SELECT 1 FROM userparameters GROUP BY company, machine, user, category, "
                    "parametername HAVING COUNT(*) > 1) AS twice"),
              "0");

    // The whole file in the company row: no password in the clear, the parameter pass's time in it.
    const QString stored = Inifile(company);
    // The whole file stored on the company row carries the scrambled password and never the plain
    // one.
    EXPECT_TRUE(stored.contains(QStringLiteral("Password=") + ScrambleText(QStringLiteral("plain'pw"))));
    EXPECT_FALSE(stored.contains(QStringLiteral("plain'pw")));
    EXPECT_TRUE(stored.contains(QStringLiteral("Topp=før seksjon")));
    // UpLoadConnect is in the stored copy, but UpLoadCount is not yet there when the file is
    // stored.
    EXPECT_TRUE(stored.contains(QStringLiteral("UpLoadConnect=")));
    EXPECT_FALSE(stored.contains(QStringLiteral("UpLoadCount=")));
    // The local file keeps its own form; the upload is counted.
    EXPECT_TRUE(FileText(path).contains(QStringLiteral("Password=plain'pw")));
    EXPECT_EQ(ReadSettingInt(QStringLiteral("UpLoadCount")), 1);
    EXPECT_FALSE(ReadSettingText(QStringLiteral("UpLoadDate")).isEmpty());

    const QStringList log = LoggedTexts();
    for (const char* line : {"PARAMETER: set kategori til FIRMA_SQL", "PARAMETER: set kategori til STANDARD",
                             "PARAMETER: set verdien Endra=ny'verdi", "PARAMETER: ny verdi Ny=first",
                             "Ferdig å laste opp innstillingane dine", "Innstillingane er lasta opp."})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    EXPECT_TRUE(said_.messages.isEmpty()) << said_.messages.join(u'\n').toStdString();
}

// Each failure must leave the local settings readable and unchanged.
TEST_F(SettingsExchangeTest, FailuresAndAnUnknownCompanyLeaveTheSettingsUsable) {
    DV_REQUIRE_TEST_SERVER(server);
    StartValidationServer(server);

    // The company is not registered: nothing is exchanged.
    SetCompany(QStringLiteral("Ukjent AS"));
    // An unregistered company gets false from both directions, and the window shows the
    // not-registered message.
    EXPECT_FALSE(DownloadSettings());
    EXPECT_FALSE(UploadSettings());
    EXPECT_EQ(ServerWindowInstance()->MessageText(), kNotRegisteredMessage);
    EXPECT_TRUE(LoggedTexts().contains(QStringLiteral("SQLUNIT: Finn ikkje Ukjent AS på Vindhaugs server")));
    // No parameter row was written for the unknown company.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM userparameters"), "0");
    ServerWindowInstance()->CloseServerWindow();

    // The company row refuses the whole file: the parameters are on the server, the file is not.
    SetCompany(QStringLiteral("Fjord AS"));
    WriteSettingText(QStringLiteral("Lokal"), QStringLiteral("1"));
    // The trigger makes only the company row refuse updates, so the parameter stage succeeds and
    // the whole-file stage fails.
    Vindhaug().Execute(
        "CREATE TRIGGER refuse_company BEFORE UPDATE ON company FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'read only'");
    // Only the whole-file stage failed: the message names the settings path, Lokal is on the
    // server, and inifile is still empty.
    EXPECT_FALSE(UploadSettings());
    EXPECT_EQ(said_.messages, QStringList{QStringLiteral("Feil i opplasting av ") + SettingsPath()});
    EXPECT_EQ(Value("SELECT parametervalue FROM userparameters WHERE parametername='Lokal'"), "1");
    EXPECT_EQ(Inifile(QStringLiteral("Fjord AS")), QString());
    EXPECT_EQ(ReadSettingText(QStringLiteral("Lokal")), QStringLiteral("1"));

    // The parameter table is gone: the first stage fails.
    said_.messages.clear();
    // Without the parameter table the first stage fails, so a different message comes and no
    // upload is counted.
    Vindhaug().Execute("DROP TABLE userparameters");
    EXPECT_FALSE(UploadSettings());
    EXPECT_EQ(said_.messages, QStringList{QStringLiteral("Feil i opplasting av instillingar.")});
    // The local company name survives the failure.
    EXPECT_EQ(ReadSettingText(QStringLiteral("Firma_Navn")), QStringLiteral("Fjord AS"));
    EXPECT_EQ(ReadSettingInt(QStringLiteral("UpLoadCount")), 0);
}

}  // namespace
}  // namespace dumpvakt
