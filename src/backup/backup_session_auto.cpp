// The unattended run ("auto") of the backup window and its exit status.
#include "backup/backup_session.h"

#include <algorithm>
#include <iostream>

#include "backup/backup_run_settings.h"
#include "backup/run_report_mail.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/number_setting.h"
#include "environment/program_state.h"
#include "environment/reporter.h"

namespace dumpvakt {

bool BackupSession::AutomaticMode() { return ProgramArguments().value(0) == QLatin1String("auto"); }

int BackupSession::AutomaticRun() {
    if (!adminMode_ || display_.databases.isEmpty() || !ReadBackupRunSettings().allDatabases)
        return AutomaticDatabaseRun();
    int status = 0;
    for (int i = 0; i < display_.databases.size() && !ProgramExitRequested(); ++i) {
        try {
            display_.databaseText = display_.databases.at(i);
            Changed(kDatabasesChanged);
            eDatabaseCloseUp(i);
        } catch (const std::exception& e) {
            CurrentReporter().ReportError(QString::fromUtf8(e.what()));
            status = 2;
            continue;
        }
        if (ProgramExitRequested()) break;
        // A database whose folder another run holds is skipped (its run log says so): the run as a
        // whole did not back everything up.
        const int databaseStatus = AutomaticDatabaseRun();
        status = std::max(status, databaseStatus == 1 ? 2 : databaseStatus);
    }
    return status;
}

int BackupSession::AutomaticDatabaseRun() {
    RunLogHandlerScope handler(log_);
    const QString logFile = LogFileName();
    int status = 0;
    try {
        BackupSQL(true);
    } catch (const std::exception& e) {
        CurrentReporter().ReportError(QString::fromUtf8(e.what()));
        EndRun();
    }
    if (lastRun_.folderBusy) {
        // Another run writes this folder: this one ends at once, and says so in its run log.
        KeepRunLogForReport(log_.Lines());
        try {
            SaveLog(logFile);
        } catch (const std::exception& e) {
            CurrentReporter().ReportError(QString::fromUtf8(e.what()));
        }
        return 1;
    }
    if (!lastRun_.started || lastRun_.ticked == 0 || lastRun_.failed > 0 || lastRun_.written < lastRun_.ticked ||
        lastRun_.historyFailed)
        status = 2;

    // Numeric settings that could not be used: the run went on with their safe values; its log
    // says which, and the run counts as failed so that somebody mends them.
    for (const QString& line : TakeSettingProblemLines()) {
        log_.Log(line);
        if (CurrentReporter().Unattended()) std::cerr << line.toStdString() << std::endl;
        status = 2;
    }

    try {
        SaveDocuments();
    } catch (const std::exception& e) {
        CurrentReporter().ReportError(QString::fromUtf8(e.what()));
        documents_.SetStopped(true);
        status = 2;
    }
    const DocumentExport::Result& documents = documents_.LastResult();
    const bool documentsExpected = ServerTableNames().contains(QStringLiteral("document"));
    if (documents.failed > 0 || documents.listFailed || (!documents.ran && documentsExpected)) status = 2;

    LogFailureSummary();
    KeepRunLogForReport(log_.Lines());
    KeepRunWarningsForReport(lastRun_.warnings);
    try {
        SaveLog(logFile);
    } catch (const std::exception& e) {
        CurrentReporter().ReportError(QString::fromUtf8(e.what()));
        status = 2;
    }
    return status;
}

}  // namespace dumpvakt
