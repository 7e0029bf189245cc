/*
 * Sends one trial mail through the run report's delivery and turns the outcome into a single text
 * for the caller, also written to the program log. The subject names the shared database and
 * server when they are known. The recipients come from the caller's text, with the administrator
 * addresses setting as the alternative.
 */
#include "backup/trial_report_mail.h"

#include "backup/administrator_addresses.h"
#include "backup/run_report_mail.h"
#include "backup/table_choice_session.h"
#include "environment/program_log.h"
#include "environment/settings.h"

namespace dumpvakt {

namespace {

QString Subject() {
    const QString database = SharedDatabaseName();
    const QString server = SharedServerHost();
    QString subject = QStringLiteral("Dumpvakt: prøve-e-post");
    // Each part is added only when non-empty; with neither, the subject is just the base text.
    if (!database.isEmpty()) subject += QStringLiteral(" - database ") + database;
    if (!server.isEmpty()) subject += QStringLiteral(" på ") + server;
    return subject;
}

QString Body() {
    return QStringLiteral(
        "Dette er ei prøve-e-post frå Oppsett av SQL Sikkerhetskopiering i Dumpvakt.\n"
        "Rapporten om den nattlege køyringa går same vegen: same SMTP-tenar, same avsendar og same mottakarar.");
}

QString Capitalised(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

QString ResultText(const ReportDelivery& delivery) {
    QString text;
    // The mail-program case is checked before a failure text. Only without either is the mail
    // reported as sent, and the leftOut lines are appended in every case.
    if (delivery.leftToMailProgram)
        text = QStringLiteral("Ingen prøve-e-post sendt: epostprogram er valt til sending, og ingen SMTP-tenar er sett opp.");
    else if (!delivery.failure.isEmpty())
        text = QStringLiteral("Prøve-e-posten kunne ikkje sendast: ") + delivery.failure;
    else
        text = QStringLiteral("Prøve-e-posten er sendt til ") + delivery.delivered.join(QStringLiteral(", ")) + u'.';
    for (const QString& line : delivery.leftOut) text += u'\n' + Capitalised(line);
    return text;
}

}  // namespace

QString SendTrialReportMail(const QString& reportTo) {
    RunReportSettings settings = ReadRunReportSettings();
    settings.recipients = ReportRecipients(reportTo, ReadSettingText(kAdministratorEmailsKey));
    const QString text = ResultText(DeliverReport(settings, Subject(), Body()));
    // Newlines become spaces so the log keeps one line; the returned text keeps them.
    WriteLog(QStringLiteral("EPOST: ") + QString(text).replace(u'\n', QStringLiteral(" ")));
    return text;
}

}  // namespace dumpvakt
