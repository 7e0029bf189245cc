// "Send prøve-e-post" of the backup settings window: one mail sent now through the same way the
// unattended run's report goes (run_report_mail.h: the mail settings' server, sender and time
// limit, only plain addresses, a refused recipient leaving the others their mail), to the
// recipients the window shows, and one text that says what came of it: to whom it was sent, or
// why not (the server's refusal as the server gave it). The outcome is also a program log line.
#pragma once

#include <QString>

namespace dumpvakt {

inline const QString kTrialMailTitle = QStringLiteral("Send prøve-e-post");

// Sends the trial mail to the addresses of `reportTo` (those of "AdministratorEmails" when it
// holds none, as for the report) and returns the text to show.
QString SendTrialReportMail(const QString& reportTo);

}  // namespace dumpvakt
