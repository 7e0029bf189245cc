/*
 * Edits the mail settings in a dialog. The constructor builds four tabs and loads the stored
 * settings into the controls with Fill. Values reads them all back into a MailSettings, which
 * FormClose hands to StoreMailSettings, so every control round-trips whether or not its tab is
 * shown. FormShow passes the current values through ProposeMailDefaults with the database server
 * and user names, but writes back only the POP user, POP server, address and display name.
 * UpdateSendingPanels keeps the SMTP, logon and program controls in step with the choices made,
 * and ShowMailSetup builds a fresh modal window for each opening.
 */
#include "tools/forms/mail_setup_form.h"

#include "database/shared_database.h"
#include "environment/reporter.h"
#include "environment/system_identity.h"
#include "server/forms/ip_test_form.h"
#include "tools/editor_text_rules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace dumpvakt {

namespace {

// Sets the object name and returns the widget, so creating and naming fit in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The port typed, or the general error report's conversion message when it is no number.
std::optional<int> PortNumber(const QString& text) {
    bool ok = false;
    // Only whole-number text converts: "110" gives 110, while "110a" or an empty field fails and
    // is reported.
    const int port = text.toInt(&ok);
    if (ok) return port;
    CurrentReporter().ReportError(NotAWholeNumberText(text));
    return std::nullopt;
}

}  // namespace

TfmSetup::TfmSetup(QWidget* parent) : TDialogForm(QStringLiteral("fmSetup"), QSize(620, 520), parent) {
    HeaderLabel->setText(QStringLiteral("Oppsett epost"));
    auto* layout = new QVBoxLayout(ClientPanel);
    layout->setContentsMargins(12, 8, 12, 12);
    pcSetup = Named(new QTabWidget(ClientPanel), "pcSetup");
    layout->addWidget(pcSetup);

    tsAddress = Named(new QWidget(pcSetup), "tsAddress");
    auto* address = new QFormLayout(tsAddress);
    Email = Named(new QLineEdit(tsAddress), "Email");
    eNavn = Named(new QLineEdit(tsAddress), "eNavn");
    address->addRow(QStringLiteral("&E-postadresse"), Email);
    address->addRow(QStringLiteral("Visningsnamn"), eNavn);
    pcSetup->addTab(tsAddress, QStringLiteral("Adresse"));

    tsSend = Named(new QWidget(pcSetup), "tsSend");
    auto* send = new QVBoxLayout(tsSend);
    InternSMTP = Named(new QRadioButton(QStringLiteral("&Utgående epostserver (SMTP)"), tsSend), "InternSMTP");
    EksternSMTP = Named(new QRadioButton(QStringLiteral("Bruk epostprogram til sending"), tsSend), "EksternSMTP");
    // The group makes the two sending choices exclusive.
    auto* choice = new QButtonGroup(tsSend);
    choice->addButton(InternSMTP);
    choice->addButton(EksternSMTP);
    eMailProgramName = Named(new QComboBox(tsSend), "eMailProgramName");
    eMailProgramName->setEditable(true);
    eMailProgramName->addItems(MailProgramNames());
    // Preselects the default program; Fill replaces it only with a non-empty stored name.
    eMailProgramName->setCurrentText(kDefaultMailProgram);
    SMTPPanel = Named(new QWidget(tsSend), "SMTPPanel");
    auto* smtp = new QFormLayout(SMTPPanel);
    SMTPServer = Named(new QLineEdit(SMTPPanel), "SMTPServer");
    SMTPport = Named(new QLineEdit(SMTPPanel), "SMTPport");
    SMTPTest = Named(new QPushButton(QStringLiteral("Test"), SMTPPanel), "SMTPTest");
    auto* smtpPortRow = new QHBoxLayout();
    smtpPortRow->addWidget(SMTPport);
    smtpPortRow->addWidget(SMTPTest);
    cLogSMTP = Named(new QCheckBox(QStringLiteral("Logg SMTP hendelser"), SMTPPanel), "cLogSMTP");
    cboAuthType = Named(new QComboBox(SMTPPanel), "cboAuthType");
    // Index 0 means no logon and index 1 means simple logon. UpdateSendingPanels shows the logon
    // panel for any index above 0.
    cboAuthType->addItems({QStringLiteral("Ingen pålogging"), QStringLiteral("Enkel pålogging")});
    smtp->addRow(QString(), SMTPServer);
    smtp->addRow(QStringLiteral("Port"), smtpPortRow);
    smtp->addRow(QString(), cLogSMTP);
    smtp->addRow(QString(), cboAuthType);
    LogonPanel = Named(new QWidget(tsSend), "LogonPanel");
    auto* logon = new QFormLayout(LogonPanel);
    edtAccount = Named(new QLineEdit(LogonPanel), "edtAccount");
    edtPassword = Named(new QLineEdit(LogonPanel), "edtPassword");
    // A password is never shown on screen.
    edtPassword->setEchoMode(QLineEdit::Password);
    logon->addRow(QStringLiteral("&Brukernamn"), edtAccount);
    logon->addRow(QStringLiteral("&Passord"), edtPassword);
    send->addWidget(InternSMTP);
    send->addWidget(SMTPPanel);
    send->addWidget(LogonPanel);
    send->addWidget(EksternSMTP);
    send->addWidget(eMailProgramName);
    send->addStretch(1);
    pcSetup->addTab(tsSend, QStringLiteral("Sende"));

    tsReceive = Named(new QWidget(pcSetup), "tsReceive");
    auto* receive = new QFormLayout(tsReceive);
    POPServer = Named(new QLineEdit(tsReceive), "POPServer");
    Account = Named(new QLineEdit(tsReceive), "Account");
    Password = Named(new QLineEdit(tsReceive), "Password");
    // The POP password is hidden the same way.
    Password->setEchoMode(QLineEdit::Password);
    PopPort = Named(new QLineEdit(tsReceive), "PopPort");
    SSL = Named(new QCheckBox(QStringLiteral("SSL"), tsReceive), "SSL");
    POPTest = Named(new QPushButton(QStringLiteral("Test"), tsReceive), "POPTest");
    auto* popPortRow = new QHBoxLayout();
    popPortRow->addWidget(PopPort);
    popPortRow->addWidget(SSL);
    popPortRow->addWidget(POPTest);
    receive->addRow(QStringLiteral("&Inngående epost server (POP)"), POPServer);
    receive->addRow(QStringLiteral("&Brukernavn"), Account);
    receive->addRow(QStringLiteral("&Passord"), Password);
    receive->addRow(QStringLiteral("Port"), popPortRow);
    pcSetup->addTab(tsReceive, QStringLiteral("Motta"));

    tsSettings = Named(new QWidget(pcSetup), "tsSettings");
    auto* options = new QVBoxLayout(tsSettings);
    cNye = Named(new QCheckBox(QStringLiteral("Se etter nye meldinger ved oppstart"), tsSettings), "cNye");
    cSchedule = Named(new QCheckBox(QStringLiteral("Se etter nye meldinger hvert"), tsSettings), "cSchedule");
    eMinutt = Named(new QLineEdit(tsSettings), "eMinutt");
    eMinutt->setMaximumWidth(60);
    auto* schedule = new QHBoxLayout();
    schedule->addWidget(cSchedule);
    schedule->addWidget(eMinutt);
    schedule->addWidget(new QLabel(QStringLiteral("minutt"), tsSettings));
    schedule->addStretch(1);
    cListe = Named(new QCheckBox(QStringLiteral("Vis meldingsliste ved oppstart"), tsSettings), "cListe");
    cHide = Named(new QCheckBox(QStringLiteral("Skjul vindu hvis det ikke er post"), tsSettings), "cHide");
    cBeep = Named(new QCheckBox(QStringLiteral("Spill av en lyd"), tsSettings), "cBeep");
    cVismelding = Named(new QCheckBox(QStringLiteral("Vis meldingstatus"), tsSettings), "cVismelding");
    VisNyListe = Named(new QCheckBox(QStringLiteral("Vis meldingslisten"), tsSettings), "VisNyListe");
    options->addWidget(cNye);
    options->addLayout(schedule);
    options->addWidget(cListe);
    options->addWidget(cHide);
    options->addWidget(new QLabel(QStringLiteral("Når ny melding mottas:"), tsSettings));
    options->addWidget(cBeep);
    options->addWidget(cVismelding);
    options->addWidget(VisNyListe);
    options->addStretch(1);
    pcSetup->addTab(tsSettings, QStringLiteral("Instillinger"));

    // `clicked` and `activated` fire only on user action, not on programmatic changes. That is why
    // Fill calls UpdateSendingPanels itself.
    connect(InternSMTP, &QRadioButton::clicked, this, [this] { UpdateSendingPanels(); });
    connect(EksternSMTP, &QRadioButton::clicked, this, [this] { UpdateSendingPanels(); });
    connect(cboAuthType, &QComboBox::activated, this, [this] { UpdateSendingPanels(); });
    // Ticking or clearing SSL overwrites whatever POP port was typed with the value PopPortForSsl
    // gives.
    connect(SSL, &QCheckBox::clicked, this, [this](bool on) { PopPort->setText(PopPortForSsl(on)); });
    connect(POPTest, &QPushButton::clicked, this, [this] { TestPopServer(); });
    connect(SMTPTest, &QPushButton::clicked, this, [this] { TestSmtpServer(); });
    // Entering the "Sende" tab may fill in the SMTP server from the POP server.
    connect(pcSetup, &QTabWidget::currentChanged, this, [this](int index) {
        if (pcSetup->widget(index) == tsSend) SendTabShown();
    });

    // The creation step: every key as stored.
    Fill(LoadMailSettings());
}

void TfmSetup::Fill(const MailSettings& s) {
    Email->setText(s.PersonalEmail);
    eNavn->setText(s.EmailName);
    EksternSMTP->setChecked(s.ExternalProgram);
    InternSMTP->setChecked(!s.ExternalProgram);
    if (!s.MailProgram.isEmpty()) eMailProgramName->setCurrentText(s.MailProgram);
    SMTPServer->setText(s.SmtpServer);
    SMTPport->setText(s.SmtpPort);
    // A stored type outside the list becomes 0: with two items, -1 or 5 both give "Ingen
    // pålogging".
    cboAuthType->setCurrentIndex(s.SmtpAuthenticationType >= 0 && s.SmtpAuthenticationType < cboAuthType->count()
                                     ? s.SmtpAuthenticationType
                                     : 0);
    edtAccount->setText(s.SmtpUser);
    edtPassword->setText(s.SmtpPassword);
    cLogSMTP->setChecked(s.LogSmtp);
    POPServer->setText(s.PopServer);
    Account->setText(s.PopUser);
    Password->setText(s.PopPassword);
    PopPort->setText(s.PopPort);
    SSL->setChecked(s.PopSsl);
    cNye->setChecked(s.StartupCheck);
    cSchedule->setChecked(s.Scheduler);
    eMinutt->setText(s.ScheduleMinutes);
    cListe->setChecked(s.ShowList);
    cHide->setChecked(s.HideWindow);
    cBeep->setChecked(s.BeepOnMail);
    cVismelding->setChecked(s.ShowOnNew);
    VisNyListe->setChecked(s.ShowListOnNew);
    // Needed because setChecked above does not emit the signals that would otherwise update the
    // panels.
    UpdateSendingPanels();
}

MailSettings TfmSetup::Values() const {
    MailSettings s;
    s.PersonalEmail = Email->text();
    s.EmailName = eNavn->text();
    s.ExternalProgram = EksternSMTP->isChecked();
    // Because the list is editable, the typed text is taken, not just one of the listed names.
    s.MailProgram = eMailProgramName->currentText();
    s.SmtpServer = SMTPServer->text();
    s.SmtpPort = SMTPport->text();
    // Stored as the list position, which Fill reads back the same way.
    s.SmtpAuthenticationType = cboAuthType->currentIndex();
    s.SmtpUser = edtAccount->text();
    s.SmtpPassword = edtPassword->text();
    s.LogSmtp = cLogSMTP->isChecked();
    s.PopServer = POPServer->text();
    s.PopUser = Account->text();
    s.PopPassword = Password->text();
    s.PopPort = PopPort->text();
    s.PopSsl = SSL->isChecked();
    s.StartupCheck = cNye->isChecked();
    s.Scheduler = cSchedule->isChecked();
    s.ScheduleMinutes = eMinutt->text();
    s.ShowList = cListe->isChecked();
    s.HideWindow = cHide->isChecked();
    s.BeepOnMail = cBeep->isChecked();
    s.ShowOnNew = cVismelding->isChecked();
    s.ShowListOnNew = VisNyListe->isChecked();
    return s;
}

void TfmSetup::ShowReceiveTabs(bool show) {
    // Each tab is found by its widget, so the call works whatever positions the tabs have.
    pcSetup->setTabVisible(pcSetup->indexOf(tsReceive), show);
    pcSetup->setTabVisible(pcSetup->indexOf(tsSettings), show);
}

// With the SMTP server chosen and "Enkel pålogging", both panels show and the program list hides.
// With the mail program chosen, only the program list shows.
void TfmSetup::UpdateSendingPanels() {
    const bool smtp = InternSMTP->isChecked();
    SMTPPanel->setVisible(smtp);
    eMailProgramName->setVisible(!smtp);
    LogonPanel->setVisible(smtp && cboAuthType->currentIndex() > 0);
}

void TfmSetup::SendTabShown() {
    // Only an empty SMTP server field is filled, so a typed server is never overwritten.
    if (SMTPServer->text().isEmpty()) SMTPServer->setText(POPServer->text());
}

void TfmSetup::FormShow() {
    TDialogForm::FormShow();
    // Starts from the controls, which the constructor already filled from the stored settings.
    MailSettings s = Values();
    ProposeMailDefaults(s, DbServer(), LogonUser(), CurrentUserName());
    Account->setText(s.PopUser);
    POPServer->setText(s.PopServer);
    Email->setText(s.PersonalEmail);
    eNavn->setText(s.EmailName);
    // If the dialog opens on "Sende", no tab change fires, so the fill is run here.
    if (pcSetup->currentWidget() == tsSend) SendTabShown();
}

void TfmSetup::FormClose() {
    TDialogForm::FormClose();
    // Every field is stored, including those on hidden tabs.
    StoreMailSettings(Values());
}

void TfmSetup::TestPopServer() {
    // A port that is not a number is reported by PortNumber, and no check runs. The POP check's
    // result is not used here.
    if (const std::optional<int> port = PortNumber(PopPort->text())) CheckHost(POPServer->text(), *port, true);
}

void TfmSetup::TestSmtpServer() {
    const std::optional<int> port = PortNumber(SMTPport->text());
    if (!port) return;
    // A result of 0 counts as reached. The button text turns dark green or red and keeps that
    // colour until the next test.
    const bool reached = CheckHost(SMTPServer->text(), *port, true) == 0;
    QPalette palette = SMTPTest->palette();
    palette.setColor(QPalette::ButtonText, reached ? Qt::darkGreen : Qt::red);
    SMTPTest->setPalette(palette);
}

void ShowMailSetup(bool showReceiveTabs) {
    // Each call builds a new window on the stack, which loads the stored settings again. The
    // window is destroyed when exec returns.
    TfmSetup form;
    form.ShowReceiveTabs(showReceiveTabs);
    form.exec();
}

}  // namespace dumpvakt
