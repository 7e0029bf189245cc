// The rules of the validation server that need no server: which server a connect uses, where its
// settings come from, how the upload reads a settings file and keeps passwords out of the clear.
#include <gtest/gtest.h>

#include "environment/scramble.h"
#include "server/cloud_user_lookup.h"
#include "server/settings_upload_text.h"
#include "server/validation_server_address.h"
#include "validation_fixture.h"

namespace dumpvakt {
namespace {

// The cases give the order of choice: the test argument means localhost; a local IP means the
// configured IPAddress, or nothing if that is empty; otherwise a SQLUNIT server replaces server,
// user, password and database and is flagged FromSqlUnit, even without a host name; otherwise the
// host name is used; with nothing configured, nothing is chosen.
TEST(ValidationServerChoice, SwitchesAndSettingsDecideTheServer) {
    const ValidationServerSettings configured{QStringLiteral("vs.example.org"), QStringLiteral("192.0.2.7"),
                                              QStringLiteral("vu"), QStringLiteral("vp"), QStringLiteral("vindhaug")};
    const SqlUnitSettings sqlUnit{QStringLiteral("10.1.1.1:3307"), QStringLiteral("su"), QStringLiteral("sp"),
                                  QStringLiteral("sdb")};
    ValidationServerSettings noIp = configured;
    noIp.IPAddress.clear();
    ValidationServerSettings noHost = configured;
    noHost.Hostname.clear();
    // Settings left empty stand for "no SQLUNIT server configured".
    const SqlUnitSettings noSqlUnit{};

    struct Case {
        const char* what;
        bool test;
        bool localIp;
        ValidationServerSettings settings;
        SqlUnitSettings sqlUnit;
        std::optional<ValidationServerEndpoint> expected;
    };
    // Without a SQLUNIT server, the endpoint keeps the configured user, password and database, and
    // only the server differs; at() fills that in.
    const ValidationServerEndpoint own{QString(), QStringLiteral("vu"), QStringLiteral("vp"),
                                       QStringLiteral("vindhaug")};
    auto at = [&own](const char* server) {
        ValidationServerEndpoint e = own;
        e.Server = QLatin1String(server);
        return e;
    };
    const ValidationServerEndpoint replaced{QStringLiteral("10.1.1.1:3307"), QStringLiteral("su"), QStringLiteral("sp"),
                                            QStringLiteral("sdb"), true};
    // The first case expects localhost even though a SQLUNIT server is configured, so the test
    // argument is decided before any other setting.
    const Case cases[] = {
        {"test argument: localhost, SQLUNIT_ not consulted", true, true, configured, sqlUnit, at("localhost")},
        {"local IP wins over SQLUNIT_server", false, true, configured, sqlUnit, at("192.0.2.7")},
        {"local IP without a configured address", false, true, noIp, noSqlUnit, std::nullopt},
        {"host name", false, false, configured, noSqlUnit, at("vs.example.org")},
        {"SQLUNIT_server replaces server, user, password and database", false, false, configured, sqlUnit, replaced},
        {"SQLUNIT_server without a configured host name", false, false, noHost, sqlUnit, replaced},
        {"nothing configured", false, false, noHost, noSqlUnit, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto chosen = ChooseValidationServer(c.test, c.localIp, c.settings, c.sqlUnit);
        ASSERT_EQ(chosen.has_value(), c.expected.has_value()) << c.what;
        if (!chosen) continue;
        EXPECT_EQ(chosen->Server, c.expected->Server) << c.what;
        EXPECT_EQ(chosen->UserName, c.expected->UserName) << c.what;
        EXPECT_EQ(chosen->Password, c.expected->Password) << c.what;
        EXPECT_EQ(chosen->Database, c.expected->Database) << c.what;
        EXPECT_EQ(chosen->FromSqlUnit, c.expected->FromSqlUnit) << c.what;
    }
    // "test" only counts as the first argument and in lowercase: second place or "Test" does not
    // count.
    EXPECT_TRUE(TestArgumentGiven({QStringLiteral("test"), QStringLiteral("auto")}));
    EXPECT_FALSE(TestArgumentGiven({QStringLiteral("auto"), QStringLiteral("test")}));
    EXPECT_FALSE(TestArgumentGiven({QStringLiteral("Test")}));
}

// A line starting with "[" is always a category, and any form other than a complete "[name]" falls
// back to STANDARD. A key is split at its first "=", spaces are kept, and an empty name or a line
// with no "=" is skipped.
TEST(SettingsUploadText, LinesAreSectionsKeysOrSkipped) {
    struct Case {
        const char* line;
        SettingsUploadLine::Kind kind;
        const char* first;   // category or name
        const char* second;  // value
    };
    const Case cases[] = {
        {"[Email]", SettingsUploadLine::kCategory, "Email", ""},
        {"[", SettingsUploadLine::kCategory, "STANDARD", ""},
        {"[FIRMA_SQL", SettingsUploadLine::kCategory, "STANDARD", ""},
        {"[a]b", SettingsUploadLine::kCategory, "STANDARD", ""},
        {"Key=Value", SettingsUploadLine::kKey, "Key", "Value"},
        {"Url=a=b", SettingsUploadLine::kKey, "Url", "a=b"},
        {" Key = v ", SettingsUploadLine::kKey, " Key ", " v "},
        {"Empty=", SettingsUploadLine::kKey, "Empty", ""},
        {"=value", SettingsUploadLine::kSkipped, "", ""},
        {"no equals sign", SettingsUploadLine::kSkipped, "", ""},
        {"", SettingsUploadLine::kSkipped, "", ""},
    };
    for (const Case& c : cases) {
        const SettingsUploadLine line = ClassifySettingsLine(QString::fromUtf8(c.line));
        EXPECT_EQ(line.kind, c.kind) << c.line;
        if (c.kind == SettingsUploadLine::kCategory) {
            EXPECT_EQ(line.category, QString::fromUtf8(c.first)) << c.line;
        }
        if (c.kind == SettingsUploadLine::kKey) {
            EXPECT_EQ(line.name, QString::fromUtf8(c.first)) << c.line;
            EXPECT_EQ(line.value, QString::fromUtf8(c.second)) << c.line;
        }
    }
}

// The cases show that names ending in password or passord, in any case, are sent scrambled, while
// "Pass" and "UserName" are not. A value that is already scrambled is sent as it is, but a lone
// "{" gets scrambled.
TEST(SettingsUploadText, PlainPasswordsAreSentScrambled) {
    const QString scrambled = ScrambleText(QStringLiteral("abc"));
    struct Case {
        const char* name;
        QString value;
        QString sent;
    };
    const Case cases[] = {
        {"Password", QStringLiteral("abc"), scrambled},
        {"SQLUNIT_password", QStringLiteral("abc"), scrambled},
        {"PersonalPASSWORD", QString(), ScrambleText(QString())},
        {"Smtp_Passord", QStringLiteral("abc"), scrambled},
        {"Password", scrambled, scrambled},
        {"Password", QStringLiteral("{"), ScrambleText(QStringLiteral("{"))},
        {"UserName", QStringLiteral("abc"), QStringLiteral("abc")},
        {"Pass", QStringLiteral("abc"), QStringLiteral("abc")},
    };
    for (const Case& c : cases) EXPECT_EQ(UploadValue(QString::fromUtf8(c.name), c.value), c.sent) << c.name;

    // The text mixes "\r\n" and "\n" endings and has lines that are not keys, to show that only
    // password values change.
    const QString text = QStringLiteral(
                             "Top=1\r\n[FIRMA_SQL]\r\nPassword=db'pw\r\nUserName=root\r\n[Email]\n"
                             "PersonalPassword=") +
                         scrambled + QStringLiteral("\r\n[\r\nnot a key\r\n");
    // Everything except the plain FIRMA_SQL password comes back byte for byte, including the
    // already scrambled PersonalPassword.
    EXPECT_EQ(ProtectPasswordsInSettingsText(text),
              QStringLiteral("Top=1\r\n[FIRMA_SQL]\r\nPassword=") + ScrambleText(QStringLiteral("db'pw")) +
                  QStringLiteral("\r\nUserName=root\r\n[Email]\nPersonalPassword=") + scrambled +
                  QStringLiteral("\r\n[\r\nnot a key\r\n"));
}

// The result must fit the 40-character homeip column: a 60-character computer name is cut so the
// whole text is 40 long, and the prefix is kept.
TEST(CloudUserLookupRules, HomeIpFitsItsColumn) {
    EXPECT_EQ(HomeIpText(QStringLiteral("pc1"), QStringLiteral("10.0.0.9")), QStringLiteral("11.46/64 pc1 10.0.0.9"));
    const QString longName = HomeIpText(QString(60, u'x'), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(longName.size(), 40);
    EXPECT_TRUE(longName.startsWith(QStringLiteral("11.46/64 xxx")));
}

using ValidationSettingsTest = testing::ValidationServerTest;

// Each key is looked up first in the user's own file and then in the shared logon file, and the
// password is unscrambled on the way. Database has a default when nothing is configured.
TEST_F(ValidationSettingsTest, ServerSettingsComeFromTheUserFileThenTheSharedFile) {
    // Nothing configured: the database name has its default, everything else is empty.
    ValidationServerSettings settings = ReadValidationServerSettings();
    EXPECT_TRUE(settings.Hostname.isEmpty());
    EXPECT_EQ(settings.Database, QStringLiteral("vindhaug"));

    ConfigureInSharedFile({{"Hostname", QStringLiteral("vs.example.org")},
                           {"UserName", QStringLiteral("shared-user")},
                           {"Password", ScrambleText(QStringLiteral("s3cret"))}});
    // UserName is written to the user's own VINDHAUG_SQL section, so it should win over the shared
    // file's value.
    UseSection(kValidationServerSection);
    WriteSettingText(QStringLiteral("UserName"), QStringLiteral("own-user"));
    UseStandardSection();
    WriteSettingText(QStringLiteral("SQLUNIT_password"), ScrambleText(QStringLiteral("unit'pw")));
    // "{plain}x" is set as a username to check that only the password is unscrambled; the username
    // comes back exactly as written.
    WriteSettingText(QStringLiteral("SQLUNIT_username"), QStringLiteral("{plain}x"));

    settings = ReadValidationServerSettings();
    EXPECT_EQ(settings.Hostname, QStringLiteral("vs.example.org"));
    EXPECT_EQ(settings.UserName, QStringLiteral("own-user"));
    EXPECT_EQ(settings.Password, QStringLiteral("s3cret"));
    EXPECT_EQ(settings.Database, QStringLiteral("vindhaug"));
    // Reading the server settings switches sections but must leave STANDARD current.
    EXPECT_EQ(CurrentSection(), QStringLiteral("STANDARD"));

    const SqlUnitSettings sqlUnit = ReadSqlUnitSettings();
    EXPECT_EQ(sqlUnit.Password, QStringLiteral("unit'pw"));
    EXPECT_EQ(sqlUnit.UserName, QStringLiteral("{plain}x"));
}

}  // namespace
}  // namespace dumpvakt
