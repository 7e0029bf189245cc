/*
 * Tests for the start-up switches, the desktop bounds rule and the system identity texts.
 * ParseSwitches turns an argument list into flags and optional values, and ComputeDesktopBounds
 * reduces monitor rectangles to one record. The identity helpers read environment variables, which
 * ScopedEnv sets or removes for one scope. The user name that CurrentUserName decides is kept in
 * program state, so the identity test resets that state before and after.
 */
#include "environment/command_line.h"
#include "environment/desktop_geometry.h"
#include "environment/program_state.h"
#include "environment/system_identity.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace dumpvakt {
namespace {

using testing::ScopedEnv;

TEST(Switches, EachArgumentIsComparedExactlyAndValuesAreTestedInTheirOwnTurn) {
    struct Case {
        QStringList arguments;
        bool log, verbose, tree;
        std::optional<QString> caption, user;
    };
    // A value switch takes the following argument as its value but does not consume it; that
    // argument is still checked in its own turn. So "--user --debug" both sets the user to
    // "--debug" and turns debug on. A value switch at the end gets an empty value, an absent one
    // leaves the optional empty, and matching is exact and case sensitive.
    const Case cases[] = {
        {{}, false, false, false, {}, {}},
        {{"--debug"}, true, true, false, {}, {}},
        {{"-install"}, true, true, true, {}, {}},
        {{"--DEBUG", "-INSTALL", "debug"}, false, false, false, {}, {}},
        {{"--caption", "Nettlesar"}, false, false, false, "Nettlesar", {}},
        {{"--user"}, false, false, false, {}, ""},
        {{"--user", "--debug"}, true, true, false, {}, "--debug"},
        {{"auto", "--user", "kari", "--caption"}, false, false, false, "", "kari"},
        {{"--caption", "--user", "ola"}, false, false, false, "--user", "ola"},
    };
    for (const Case& c : cases) {
        const StartupSwitches s = ParseSwitches(c.arguments);
        // The joined arguments label each failure.
        const std::string args = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(s.logToFile, c.log) << args;
        EXPECT_EQ(s.verboseLogging, c.verbose) << args;
        EXPECT_EQ(s.createFolderTree, c.tree) << args;
        EXPECT_EQ(s.caption, c.caption) << args;
        EXPECT_EQ(s.user, c.user) << args;
    }
}

TEST(DesktopBoundsRule, TakesSingleMonitorSizesAndTheLowestEdges) {
    struct Case {
        QList<QRect> monitors;
        DesktopBoundsRecord bounds;
    };
    // The last two numbers are the lowest left and top edges over all monitors, such as -1280 and
    // -200. The first two are sizes of single monitors, never the combined span: rows three and
    // four give 1920 although the desktop is 3200 wide. Monitor order does not change the result,
    // and no monitors give all zeros.
    const Case cases[] = {
        {{}, {0, 0, 0, 0}},
        {{QRect(0, 0, 1920, 1080)}, {1920, 1080, 0, 0}},
        {{QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)}, {1920, 1080, -1280, 0}},
        {{QRect(-1280, 0, 1280, 1024), QRect(0, 0, 1920, 1080)}, {1920, 1080, -1280, 0}},
        {{QRect(0, 0, 1920, 1080), QRect(1920, -200, 2560, 1440)}, {1920, 1440, 0, -200}},
        {{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)}, {1280, 1080, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(ComputeDesktopBounds(c.monitors), c.bounds) << c.monitors.size();
}

// With user, computer and domain set, the login text joins them as user, then computer dot domain.
// Without USERNAME the name falls back to USER, and an absent domain gives an empty text, so the
// login text then ends in a dot.
TEST(SystemIdentity, NamesComeFromTheEnvironmentWithFallbacks) {
    ResetProgramState();
    {
        ScopedEnv user("USERNAME", "kari"), computer("COMPUTERNAME", "PC1"), domain("USERDOMAIN", "FIRMA");
        EXPECT_EQ(LoginText(), QStringLiteral("LOGIN: kari  node: PC1.FIRMA"));
    }
    ScopedEnv noUserName("USERNAME", std::nullopt), user("USER", "ola"), noComputer("COMPUTERNAME", std::nullopt),
        noDomain("USERDOMAIN", std::nullopt);
    EXPECT_EQ(WindowsUserName(), QStringLiteral("ola"));
    EXPECT_FALSE(ComputerName().isEmpty());
    EXPECT_EQ(UserDomain(), QString());
    EXPECT_TRUE(LoginText().endsWith(u'.'));

    // The first call decides the user name; "--user" wins over the system's user.
    UserArgument() = QStringLiteral("per");
    // The decided name is kept in LogonUserName, so clearing the argument changes nothing. Only
    // clearing LogonUserName makes the next call decide again, now from USER.
    EXPECT_EQ(CurrentUserName(), QStringLiteral("per"));
    UserArgument().clear();
    EXPECT_EQ(CurrentUserName(), QStringLiteral("per"));
    LogonUserName().clear();
    EXPECT_EQ(CurrentUserName(), QStringLiteral("ola"));
    {
        ScopedEnv noUser("USER", std::nullopt);
        LogonUserName().clear();
        // "anonymous" is checked only when WindowsUserName finds nothing on this machine.
        if (WindowsUserName().isEmpty()) EXPECT_EQ(CurrentUserName(), QStringLiteral("anonymous"));
    }
    ResetProgramState();
}

// VersionTextFrom reads major and minor from the release text and the third number as build:
// "6.1.0-18-amd64" gives build 0, the second text 153, and a lone "6" gives 6.0 and build 0. The
// address may be empty, or else must be four dotted numbers.
TEST(SystemIdentity, VersionTextAndAddressHaveTheirForms) {
    EXPECT_EQ(VersionTextFrom("Linux", "6.1.0-18-amd64"), QStringLiteral("Linux Version: 6.1 Build: 0"));
    EXPECT_EQ(VersionTextFrom("Linux", "5.15.153.1-microsoft"), QStringLiteral("Linux Version: 5.15 Build: 153"));
    EXPECT_EQ(VersionTextFrom("Linux", "6"), QStringLiteral("Linux Version: 6.0 Build: 0"));
    EXPECT_TRUE(WindowsVersionText().contains(QStringLiteral(" Version: ")));
    const QString address = LocalIPAddress();
    EXPECT_TRUE(address.isEmpty() ||
                QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(address).hasMatch())
        << address.toStdString();
}

}  // namespace
}  // namespace dumpvakt
