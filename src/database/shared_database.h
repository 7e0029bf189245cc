// The program-wide database connection and logged-on person: one DatabaseConnection and one
// UserVerification over one person's record, reached through functions of their documented
// names. Start-up calls PrepareConnection, the exit calls FinishConnection; everything in between
// runs on the user-interface thread.
//
// "The program ends" here means RequestProgramExit (program_exit.h): a "yes" to the quit question
// after a failed connect (status 1, ProgramClosing set), an inactive person, or a wrong database
// password in RequireAdministrator (status 1). The caller stops what it was doing when
// ProgramExitRequested() is true; the main block runs the clean-up and returns ProgramExitCode().
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "database/database_connection.h"
#include "database/logon_user.h"
#include "database/table_query.h"

namespace dumpvakt {

// The connection parameters (filled by the logon window or the cloud user look-up).
QString& DbServer();
QString& DbDatabase();
QString& DbUser();
QString& DbPassword();
QString& InternalIP();
bool& UseLocalIP();
bool& SaveLogonData();

// -1 being prepared or the last connect failed, 0 not connected, 1 connected.
qint32 ConnectionState();
// The driver connection (null before PrepareConnection and after FinishConnection); its host
// and current database name are what the windows show.
MySqlConnection* SharedConnection();
// The statement object (null until the first successful connect).
SqlCommand* SharedCommand();
// The tables and views of the current database, as of the last successful connect.
const QStringList& ServerTableNames();
bool SeparateBlobTable();
bool NumberedBlobTables();
// The windows set the layout from the table list whenever they load a database.
void SetDocumentLayout(bool separateBlobTable, bool numberedBlobTables);

void PrepareConnection();
bool ConnectDatabase();
bool DisconnectDatabase();
bool RunSQL(const QString& statement);
int OpenTableQuery(TableQuery& query, const QString& table);
bool HasTableRight(const QString& name, QChar letter);
bool IsSystemAdministrator();
bool CanWriteTable(const QString& table);
void DetectDocumentLayout();
// The exit's presence statements for the person, then the connection is released.
void FinishConnection();

// The logged-on person and their work schedule.
LogonUserRecord& LogonUser();
WorkScheduleRecord& WorkSchedule();
// The person's user name is also the program's user name (LogonUserName of program_state.h):
// the look-up starts from it and leaves the loaded one there.
bool FetchUserData();
void RequireAdministrator();
QString WorkdayEndTime();
QDateTime WorkdayEnd();
// NormaliseTime with the program's time separator.
QString NormaliseTime(const QString& text);

// Discards the connection, the parameters and the person's record. The program never calls it;
// tests use it to begin a fresh run in the same process.
void ResetSharedDatabase();

}  // namespace dumpvakt
