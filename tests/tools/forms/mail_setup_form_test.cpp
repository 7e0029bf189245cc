/*
 * Checks the mail setup window TfmSetup. It covers the values proposed from the logged-on user and
 * the database server, and the storage of every tab's values in separate settings sections on
 * close, hidden tabs included. It also covers the controls that switch ports and panels, and the
 * test buttons that probe the typed host and port. The fixture sets the logged-on user's address,
 * real name and the database server before each test.
 */
#include "tools/forms/mail_setup_form.h"

#include "database/shared_database.h"
#include "environment/scramble.h"
#include "environment/settings.h"
#include "environment/system_identity.h"
#include "forms_fixture.h"
#include "server/forms/ip_test_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>

namespace dumpvakt {
namespace {

class MailSetupFormTest : public FormsTest {
protected:
    MailSetupFormTest() {
        LogonUser().Email = QStringLiteral("kari@fjord.no");
        LogonUser().RealName = QStringLiteral("Kari Nordmann");
        DbServer() = QStringLiteral("localhost");
    }
    // UseSection switches the shared section for every later settings call, so the standard
    // section is restored before returning.
    QString Stored(const char* section, const char* key) {
        UseSection(QLatin1String(section));
        const QString value = ReadSettingText(QLatin1String(key));
        UseStandardSection();
        return value;
    }
};

TEST_F(MailSetupFormTest, ProposalsAreStoredFromHiddenTabsOnClose) {
    TfmSetup form;
    // With the receive tabs hidden, the receive and settings tabs are not shown, yet their
    // proposed values are still stored on close.
    form.ShowReceiveTabs(false);
    form.show();
    EXPECT_EQ(form.HeaderLabel->text(), QStringLiteral("Oppsett epost"));
    EXPECT_FALSE(form.pcSetup->isTabVisible(form.pcSetup->indexOf(form.tsReceive)));
    EXPECT_FALSE(form.pcSetup->isTabVisible(form.pcSetup->indexOf(form.tsSettings)));
    // The POP server is proposed as the part of the logged-on user's address after "@".
    EXPECT_EQ(form.POPServer->text(), QStringLiteral("fjord.no"));
    EXPECT_EQ(form.Email->text(), QStringLiteral("kari@fjord.no"));
    EXPECT_EQ(form.eNavn->text(), QStringLiteral("Kari Nordmann"));

    // The SMTP server field is filled only once its tab is made current.
    form.pcSetup->setCurrentWidget(form.tsSend);  // the SMTP server takes the POP server's name
    EXPECT_EQ(form.SMTPServer->text(), QStringLiteral("fjord.no"));
    form.edtPassword->setText(QStringLiteral("hemmeleg"));
    form.close();

    EXPECT_EQ(Stored("Pop3", "ServerName"), QStringLiteral("fjord.no"));
    // The stored POP user is the system user name, not anything taken from the address.
    EXPECT_EQ(Stored("Pop3", "ServerUser"), CurrentUserName());
    EXPECT_EQ(Stored("Pop3", "Email_Port"), QStringLiteral("110"));
    EXPECT_EQ(Stored("Smtp", "SMTP_Port"), QStringLiteral("25"));
    EXPECT_EQ(Stored("Smtp", "ServerName"), QStringLiteral("fjord.no"));
    // The password is stored as ScrambleText of what was typed.
    EXPECT_EQ(Stored("Smtp", "ServerPassword"), ScrambleText(QStringLiteral("hemmeleg")));
    EXPECT_EQ(Stored("Email", "PersonalEmail"), QStringLiteral("kari@fjord.no"));

    // With values already stored, clearing the stored POP server name makes the next window
    // propose "mail." followed by the database server name.
    DbServer() = QStringLiteral("db1");
    UseSection(QStringLiteral("Pop3"));
    WriteSettingText(QStringLiteral("ServerName"), QString());
    UseStandardSection();
    TfmSetup again;
    again.show();
    EXPECT_EQ(again.POPServer->text(), QStringLiteral("mail.db1"));
}

TEST_F(MailSetupFormTest, SslSwitchesThePortAndTheSendingChoiceThePanels) {
    TfmSetup form;
    form.ShowReceiveTabs(true);
    form.show();
    form.pcSetup->setCurrentWidget(form.tsReceive);
    // Toggling SSL overwrites a typed port: the first click sets 995 and the second sets 110.
    form.PopPort->setText(QStringLiteral("1234"));
    form.SSL->click();
    EXPECT_EQ(form.PopPort->text(), QStringLiteral("995"));
    form.SSL->click();
    EXPECT_EQ(form.PopPort->text(), QStringLiteral("110"));

    form.pcSetup->setCurrentWidget(form.tsSend);
    EXPECT_TRUE(form.SMTPPanel->isVisible());
    EXPECT_FALSE(form.eMailProgramName->isVisible());
    EXPECT_FALSE(form.LogonPanel->isVisible());  // "Ingen pålogging"
    // With authentication index 1 selected, choosing internal SMTP shows the logon panel. The
    // external choice then hides both panels and shows the mail program list with its default.
    form.cboAuthType->setCurrentIndex(1);
    form.InternSMTP->click();
    EXPECT_TRUE(form.LogonPanel->isVisible());
    form.EksternSMTP->click();
    EXPECT_FALSE(form.SMTPPanel->isVisible());
    EXPECT_FALSE(form.LogonPanel->isVisible());
    EXPECT_TRUE(form.eMailProgramName->isVisible());
    EXPECT_EQ(form.eMailProgramName->currentText(), kDefaultMailProgram);
}

TEST_F(MailSetupFormTest, TestButtonsCheckTheHostTyped) {
    // A local server listening on a free port gives the test buttons a host that answers.
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    TfmSetup form;
    form.ShowReceiveTabs(true);
    form.show();

    form.POPServer->setText(QStringLiteral("127.0.0.1"));
    form.PopPort->setText(QString::number(listening.serverPort()));
    form.TestPopServer();
    EXPECT_FALSE(HostCheckWindow().isVisible());  // reached: the window closed at once

    form.SMTPServer->setText(QStringLiteral("127.0.0.1"));
    form.SMTPport->setText(QString::number(listening.serverPort()));
    form.TestSmtpServer();
    // The SMTP test colours its button text green when the host is reached and red when not. A
    // failure also leaves the host check window open.
    EXPECT_EQ(form.SMTPTest->palette().color(QPalette::ButtonText), QColor(Qt::darkGreen));
    listening.close();
    form.TestSmtpServer();
    EXPECT_EQ(form.SMTPTest->palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_TRUE(HostCheckWindow().isVisible());  // the failure waits for "O&k"
    HostCheckWindow().close();

    // A port that is not a whole number is reported with the same wording as the editor's
    // semicolon prompt.
    form.PopPort->setText(QStringLiteral("pop"));
    form.TestPopServer();
    EXPECT_EQ(script_.messages, QStringList{QStringLiteral("«pop» er ikkje eit heilt tal.")});
}

}  // namespace
}  // namespace dumpvakt
