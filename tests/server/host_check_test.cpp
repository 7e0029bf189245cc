/*
 * Tests the host reachability check against a QTcpServer listening on 127.0.0.1. CanConnectToHost
 * must succeed only on a listening port, and fail on a freed port, port 0, port 70000, an empty
 * host or a name that cannot resolve. CheckHost returns 0 or -1 and drives the shared window that
 * HostCheckWindow returns. After a failure with reporting on, that window stays visible in the
 * failure colour until its OK button is clicked, which hides it and restores the normal colour.
 */
#include "server/forms/ip_test_form.h"
#include "server/host_check.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

namespace dumpvakt {
namespace {

// A port on 127.0.0.1 on which nothing listens: one that was just free.
quint16 ClosedPort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    // Closing the probe frees the port, so a connection attempt there should be refused.
    probe.close();
    return port;
}

TEST(HostCheck, ConnectsOnlyWhereSomethingListens) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(CanConnectToHost(QStringLiteral("127.0.0.1"), server.serverPort()));
    EXPECT_FALSE(CanConnectToHost(QStringLiteral("127.0.0.1"), ClosedPort()));
    EXPECT_FALSE(CanConnectToHost(QStringLiteral("127.0.0.1"), 0));
    EXPECT_FALSE(CanConnectToHost(QStringLiteral("127.0.0.1"), 70000));
    EXPECT_FALSE(CanConnectToHost(QString(), server.serverPort()));
    // The reserved .invalid domain never resolves, so the name lookup itself fails.
    EXPECT_FALSE(CanConnectToHost(QStringLiteral("finst-ikkje.invalid"), 25));
}

TEST(HostCheck, AReachableHostClosesTheWindowAtOnce) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    EXPECT_EQ(CheckHost(QStringLiteral("127.0.0.1"), server.serverPort(), true), 0);
    TIPTestForm& window = HostCheckWindow();
    EXPECT_FALSE(window.isVisible());
    // On success the window closes with the "checking" text still in the label.
    EXPECT_EQ(window.Label1->text(), QStringLiteral("Sjekker 127.0.0.1:%1 ....").arg(server.serverPort()));
}

TEST(HostCheck, AReportedFailureStaysUntilConfirmed) {
    const quint16 port = ClosedPort();
    EXPECT_EQ(CheckHost(QStringLiteral("127.0.0.1"), port, true), -1);
    TIPTestForm& window = HostCheckWindow();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.Label1->text(), QStringLiteral("Kan ikkje kople til: 127.0.0.1:%1").arg(port));
    EXPECT_EQ(window.PanelColour(), kHostCheckFailureColour);
    ASSERT_TRUE(window.OkKnapp->isVisible());

    QTest::mouseClick(window.OkKnapp, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.PanelColour(), kHostCheckNormalColour);

    // Without the report switch the window closes at once after a failure too.
    EXPECT_EQ(CheckHost(QStringLiteral("127.0.0.1"), port, false), -1);
    EXPECT_FALSE(window.isVisible());
    // With reporting off, the OK button is never shown either.
    EXPECT_FALSE(window.OkKnapp->isVisible());
}

}  // namespace
}  // namespace dumpvakt
