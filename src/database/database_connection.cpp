#include "database/database_connection.h"

#include "database/program_exit.h"
#include "database/server_address.h"
#include "database/table_rights.h"
#include "environment/number_setting.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "environment/settings_file.h"

namespace dumpvakt {

namespace {

QStringList ToStringList(const std::vector<std::string>& names) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) list.append(QString::fromStdString(name));
    return list;
}

std::string Utf8(const QString& text) { return text.toStdString(); }

// Why the connect failed, as the client library says it, for the program log and, when nobody
// is at the screen, standard error. The quit question that follows keeps its own text.
void ReportConnectFailure(const QString& server, const DatabaseError& error) {
    const QString line = QStringLiteral("SQLERROR: Kan ikkje kople til ") + server + QStringLiteral(": ") +
                         QString::fromUtf8(error.what()) + QStringLiteral(" (feilnr. ") +
                         QString::number(error.errorNumber()) + u')';
    if (CurrentReporter().Unattended())
        CurrentReporter().ShowMessage(line);
    else
        WriteLog(line);
}

// A timeout in seconds from the STANDARD section; a missing value gives the default, and so does
// one that cannot be used (zero, which would mean no limit, or a text that is not a number of
// seconds), told as a setting problem: a scheduled job never waits on a silent server without
// limit.
unsigned TimeoutSetting(const QString& key, unsigned defaultSeconds) {
    SectionScope standard(CurrentSettings(), kStandardSection);
    const int seconds = ReadNumberSetting({.key = key,
                                           .minimum = 1,
                                           .maximum = int(kMaxTimeoutSeconds),
                                           .missingValue = int(defaultSeconds),
                                           .unusableValue = int(defaultSeconds)});
    return static_cast<unsigned>(seconds);
}

// TLS to the server from the STANDARD section: "SQL_TLS" 0 (or missing) plain, 1 encrypted, 2
// encrypted with the server's certificate verified, chain and name, against the CA file
// "SQL_TLSCA" or, when that is empty, the system's certificate store. A server that cannot do
// what is asked fails the connect with the client library's reason; there is no fallback to
// plain text.
MySqlTlsOptions TlsSetting() {
    SectionScope standard(CurrentSettings(), kStandardSection);
    const int mode = ReadSettingInt(QStringLiteral("SQL_TLS"));
    MySqlTlsOptions tls;
    tls.enabled = mode >= 1;
    if (mode >= 2) {
        tls.verifyServerCert = true;
        tls.ca = Utf8(ReadSettingText(QStringLiteral("SQL_TLSCA")).trimmed());
    }
    return tls;
}

}  // namespace

bool RunningInSuiteFolder() { return ProgramFilePath().contains(QStringLiteral("Fjord11")); }

DatabaseConnection::DatabaseConnection(const LogonUserRecord& user) : user_(user) {}

void DatabaseConnection::Prepare() {
    state_ = kFailed;
    WriteLog(QStringLiteral("qConnect: Klargjer tilkopling til SQL-tenar"));
    MySqlConnectionOptions options;
    options.port = kDefaultServerPort;
    options.compress = true;
    options.characterSet = "utf8mb4";
    connection_ = std::make_unique<MySqlConnection>(options);
    state_ = kIdle;
}

bool DatabaseConnection::Connect() {
    if (ProgramClosing()) return false;
    if (!connection_) Prepare();
    state_ = kFailed;
    separateBlobTable_ = false;
    numberedBlobTables_ = false;

    const ServerAddress address = ParseServerAddress(parameters_.Server);
    MySqlConnectionOptions& options = connection_->Options();
    options.host = Utf8(address.host);
    options.port = address.port;
    options.tcp = address.explicitPort;
    options.database = Utf8(parameters_.Database);
    options.user = Utf8(parameters_.User);
    options.password = Utf8(parameters_.Password);
    options.compress = true;
    options.characterSet = "utf8mb4";
    options.connectTimeout = TimeoutSetting(QStringLiteral("SQL_ConnectTimeout"), 10);
    options.netTimeout = TimeoutSetting(QStringLiteral("SQL_NetTimeout"), 600);
    // The extra connections of a backup over several (SQL_Jobs) are cloned from these options
    // and so carry the same TLS.
    options.tls = TlsSetting();

    WriteLog(QStringLiteral("qConnect: ") + parameters_.User + u'@' + parameters_.Server + QStringLiteral(" DB: ") +
             parameters_.Database);
    try {
        connection_->Connect();
    } catch (const DatabaseError& e) {
        ReportConnectFailure(parameters_.Server, e);
        const bool quit = CurrentReporter().AskYesNo(
            QStringLiteral("Tilkoplinga til valideringstenaren feila. Det er truleg ikkje nettverksforbindelse. "
                           "Vil du avslutte programmet?"),
            true);
        if (quit) {
            SetProgramClosing();
            RequestProgramExit(1);
            return false;
        }
    }

    bool connected = false;
    if (!ProgramClosing() && connection_->IsConnected()) {
        connected = true;
        state_ = kConnected;
        command_ = std::make_unique<SqlCommand>(*connection_);
        WriteLog(QStringLiteral("qConnect: Tilkopla"));
        tableNames_ = ToStringList(connection_->TableNames());
    }
    if (state_ == kConnected)
        DetectDocumentLayout();
    else if (state_ == kFailed)
        CurrentReporter().ShowMessage(QStringLiteral("Kan ikkje kople til ") + parameters_.Server);
    return connected;
}

bool DatabaseConnection::Disconnect() {
    if (!IsConnected()) return false;
    connection_->Disconnect();
    state_ = kIdle;
    WriteLog(QStringLiteral("qConnect: Fråkopla"));
    return true;
}

bool DatabaseConnection::RunSQL(const QString& statement) {
    BusyPointer busy;
    if (command_) {
        WriteLog(QStringLiteral("RunSQL: ") + statement);
        command_->SetSQL(statement);
        command_->Execute();
    } else {
        WriteLog(QStringLiteral("SQLERROR: qSQLCommand=Nil"));
    }
    return true;
}

int DatabaseConnection::OpenTableQuery(TableQuery& query, const QString& table) {
    if (ProgramClosing()) return 0;
    const QString rightsName = RightsNameForTable(table);
    BusyPointer busy;
    int result = 0;
    if (!IsConnected()) Connect();
    if (IsConnected()) {
        try {
            query.SetConnection(connection_.get());
            if (query.IsOpen()) query.Close();
            const bool readOnly = table.isEmpty() || !CanWriteTable(rightsName);
            query.SetReadOnly(readOnly);
            WriteLog(QStringLiteral("Opnar Query ") + table +
                     (readOnly ? QStringLiteral(" (LES)") : QStringLiteral(" (LES/SKRIV)")));
            query.Open();
            WriteLog(QStringLiteral("Query på ") + table + QStringLiteral(" er utført"));
        } catch (const std::exception&) {
            WriteLog(QStringLiteral("SQLERROR: ") + query.SQL());
            CurrentReporter().ShowMessage(QStringLiteral("Det oppsto ein feil under opning av tabellen ") + table);
            result = -1;
        }
    }
    return result;
}

bool DatabaseConnection::HasTableRight(const QString& name, QChar letter) const {
    return HasRightIn(user_.Parameters, name, letter);
}

bool DatabaseConnection::IsSystemAdministrator() const { return HasTableRight(QStringLiteral("system"), u'A'); }

bool DatabaseConnection::CanWriteTable(const QString& table) const { return HasTableRight(table, u'W'); }

void DatabaseConnection::DetectDocumentLayout() {
    const QString documentTable = QStringLiteral("document");
    // A database without the document table has no document columns (and no document_data).
    const QStringList fields = tableNames_.contains(documentTable)
                                   ? ToStringList(connection_->FieldNames(Utf8(documentTable)))
                                   : QStringList();
    separateBlobTable_ = !fields.contains(QStringLiteral("document_data"));
    if (separateBlobTable_) numberedBlobTables_ = tableNames_.contains(QStringLiteral("document_blob_1"));
}

QString DatabaseConnection::PersonnelTable() const {
    const QString users = QStringLiteral("users");
    const QString home = user_.LogonDatabase;
    // A restore script's USE moves the connection too; the client library follows it.
    const QString current = connection_ ? QString::fromStdString(connection_->CurrentDatabase()) : QString();
    if (home.isEmpty() || home == current) return users;
    QString quoted = home;
    quoted.replace(u'`', QStringLiteral("``"));
    return u'`' + quoted + QStringLiteral("`.") + users;
}

void DatabaseConnection::Finish(const QDateTime& workdayEnd) {
    const QString userId = QString::number(user_.UserId);
    // The exit must finish even when the server has gone away: a failing statement is logged and
    // the clean-up goes on.
    auto runLogged = [this](const QString& statement) {
        try {
            RunSQL(statement);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("SQLERROR: ") + QString::fromUtf8(e.what()));
        }
    };
    const QString users = PersonnelTable();
    if (RunningInSuiteFolder())
        runLogged(QStringLiteral("UPDATE ") + users + QStringLiteral(" SET object_tag=2 WHERE id=") + userId);
    if (QDateTime::currentDateTime() > workdayEnd && user_.PresenceState != 11)
        runLogged(QStringLiteral("UPDATE ") + users + QStringLiteral(" SET checked=") + QStringLiteral("12") +
                  QStringLiteral(" WHERE id=") + userId);
    command_.reset();
    connection_.reset();
    state_ = kIdle;
}

}  // namespace dumpvakt
