// The program's one connection to the suite's database server, with everything that belongs to
// it: the connection parameters typed at logon, the connection state, the statement object
// through which single statements are sent, the table names of the current database, the
// document storage layout, and the user's table rights for opening queries. Every step is
// written to the program log with the texts the administrators know; failures are told through
// the reporting interface (CurrentReporter()).
//
// The driver connection uses protocol compression and the character set utf8mb4; the server is
// `Server` of the parameters, with an optional ":port" (3306 otherwise). A failed connect asks
// whether to quit; "yes" sets ProgramClosing and requests the program's exit with status 1.
//
// The program keeps one instance (shared_database.h); tests build their own. The rights are read
// from the logged-on person's record given at construction, which must outlive the connection.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

#include "dump/client/mysql_connection.h"
#include "database/logon_user.h"
#include "database/sql_command.h"
#include "database/table_query.h"

namespace dumpvakt {

struct ConnectionParameters {
    QString Server = QStringLiteral("localhost");
    QString Database;
    QString User = QStringLiteral("root");
    QString Password;  // held in plain text in memory only
    QString InternalIP = QStringLiteral("127.0.0.1");
    bool UseLocalIP = false;
    bool SaveLogonData = false;
};

class DatabaseConnection {
public:
    // -1: being prepared, or the last connect failed; 0: not connected; 1: connected.
    enum State : qint32 { kFailed = -1, kIdle = 0, kConnected = 1 };

    explicit DatabaseConnection(const LogonUserRecord& user);
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    ConnectionParameters& Parameters() { return parameters_; }
    qint32 ConnectionState() const { return state_; }
    // The driver connection; null before Prepare and after Finish.
    MySqlConnection* Connection() { return connection_.get(); }
    // The statement object; null until the first successful connect.
    SqlCommand* Command() { return command_.get(); }
    const QStringList& ServerTableNames() const { return tableNames_; }
    bool SeparateBlobTable() const { return separateBlobTable_; }
    bool NumberedBlobTables() const { return numberedBlobTables_; }
    // The windows set the layout again from the table list when they load a database.
    void SetDocumentLayout(bool separateBlobTable, bool numberedBlobTables) {
        separateBlobTable_ = separateBlobTable;
        numberedBlobTables_ = numberedBlobTables;
    }
    bool IsConnected() const { return connection_ && connection_->IsConnected(); }

    // Start-up: logs "qConnect: Klargjer tilkopling til SQL-tenar" and creates the driver
    // connection, not connected.
    void Prepare();
    // Connects with the parameters; true when connected by this call. Does nothing (false) while
    // ProgramClosing is set.
    bool Connect();
    // True when an open connection was closed.
    bool Disconnect();
    // Logs "RunSQL: " + statement and executes it; the statement's error reaches the caller.
    // Before any successful connect only "SQLERROR: qSQLCommand=Nil" is logged. Always true.
    bool RunSQL(const QString& statement);
    // Opens `query` (with the SQL text the caller gave it) on this connection, connecting first
    // when needed, read-only unless the user may write the table. 0, or -1 after an error (logged
    // and told). Does nothing (0) while ProgramClosing is set.
    int OpenTableQuery(TableQuery& query, const QString& table);

    bool HasTableRight(const QString& name, QChar letter) const;
    bool IsSystemAdministrator() const;
    bool CanWriteTable(const QString& table) const;
    // Reads the layout from the columns of `document` and the table list.
    void DetectDocumentLayout();
    // Exit: the presence statements for the user (a failing one is logged and the rest goes on),
    // then the command and the driver connection are released. `workdayEnd` is the end of the
    // user's working day.
    void Finish(const QDateTime& workdayEnd);

private:
    const LogonUserRecord& user_;
    ConnectionParameters parameters_;
    qint32 state_ = kIdle;
    std::unique_ptr<MySqlConnection> connection_;
    std::unique_ptr<SqlCommand> command_;
    QStringList tableNames_;
    bool separateBlobTable_ = false;
    bool numberedBlobTables_ = false;
};

// Whether the running program is the suite's own installation, whose presence marks
// (`object_tag`) the other programs of the suite read: its full path contains "Fjord11".
bool RunningInSuiteFolder();

}  // namespace dumpvakt
