/*
 * Implements the dump's database connection over the MariaDB/MySQL C client library. The options
 * given at construction are kept, so Connect can rebuild the handle and ConnectionsLikeThis can
 * open more connections with the same settings. The handle in mysql_ is replaced only after a
 * connect succeeds. A statement either runs and has its results read and dropped (Execute, or
 * StartExecute followed by FinishExecute), or opens a cursor through OpenQuery. Backslash handling
 * and transaction state come from the status flags of the server's last reply, without extra
 * queries.
 */
#include "dump/client/mysql_connection.h"

#include "dump/client/mysql_result.h"

#include <errmsg.h>

#include <algorithm>

namespace dumpvakt {

namespace {
// An empty text becomes null, which the library reads as "none given": no default database, or the
// default socket.
const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// Hands the TLS settings to the client library. SSL_ENFORCE makes the connect fail, with the
// library's reason, when the server offers no TLS or its certificate does not verify.
void ApplyTls(MYSQL* mysql, const MySqlTlsOptions& tls) {
    if (!tls.Wanted()) return;
    const my_bool on = 1;
    mysql_optionsv(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
    if (!tls.key.empty()) mysql_optionsv(mysql, MYSQL_OPT_SSL_KEY, tls.key.c_str());
    if (!tls.cert.empty()) mysql_optionsv(mysql, MYSQL_OPT_SSL_CERT, tls.cert.c_str());
    if (!tls.ca.empty()) mysql_optionsv(mysql, MYSQL_OPT_SSL_CA, tls.ca.c_str());
    if (!tls.capath.empty()) mysql_optionsv(mysql, MYSQL_OPT_SSL_CAPATH, tls.capath.c_str());
    if (tls.verifyServerCert) mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
}
}  // namespace

MySqlConnection::MySqlConnection(MySqlConnectionOptions options) : options_(std::move(options)) {}

MySqlConnection::~MySqlConnection() = default;

void MySqlConnection::ThrowError(MYSQL* mysql) {
    throw DatabaseError(mysql_error(mysql), mysql_errno(mysql));
}

void MySqlConnection::Connect() {
    // Any existing handle is dropped first, so a failed reconnect leaves the object disconnected.
    Disconnect();
    MysqlHandle handle(mysql_init(nullptr));
    if (!handle) throw DatabaseError("out of memory for the MySQL connection");
    MYSQL* mysql = handle.get();
    if (options_.compress) mysql_options(mysql, MYSQL_OPT_COMPRESS, nullptr);
    if (!options_.characterSet.empty())
        mysql_options(mysql, MYSQL_SET_CHARSET_NAME, options_.characterSet.c_str());
    // A script that is run against the server must not be able to make the client send local
    // files (LOAD DATA LOCAL INFILE).
    unsigned int localInfile = 0;
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &localInfile);
    if (options_.tcp) {
        unsigned int protocol = MYSQL_PROTOCOL_TCP;
        mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
    }
    if (options_.connectTimeout > 0) {
        // Timeouts are capped at kMaxTimeoutSeconds; a value of 0 or less leaves the library's
        // default in place.
        const unsigned int seconds = std::min(options_.connectTimeout, kMaxTimeoutSeconds);
        mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    }
    if (options_.netTimeout > 0) {
        const unsigned int seconds = std::min(options_.netTimeout, kMaxTimeoutSeconds);
        mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &seconds);
        mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &seconds);
    }
    ApplyTls(mysql, options_.tls);
    // The socket path is used only for "localhost" without forced TCP, since the library connects
    // through a socket only for that host.
    const char* socket = options_.host == "localhost" && !options_.tcp ? OrNull(options_.unixSocket) : nullptr;
    // CLIENT_MULTI_RESULTS lets a CALL return several result sets, which FinishExecute then reads
    // and drops.
    if (!mysql_real_connect(mysql, options_.host.c_str(), options_.user.c_str(), options_.password.c_str(),
                            OrNull(options_.database), options_.port, socket, CLIENT_MULTI_RESULTS))
        ThrowError(mysql);
    // mysql_ is set only here, after a successful connect.
    mysql_ = std::move(handle);
}

std::function<std::unique_ptr<DumpConnection>()> MySqlConnection::ConnectionsLikeThis() const {
    // The lambda holds its own copy of the options, so it can still be used after this object is
    // gone. Each call connects a new connection and lets DatabaseError escape.
    return [options = options_]() -> std::unique_ptr<DumpConnection> {
        auto another = std::make_unique<MySqlConnection>(options);
        another->Connect();
        return another;
    };
}

void MySqlConnection::Disconnect() { mysql_.reset(); }

void MySqlConnection::EnsureConnected() {
    if (!mysql_) Connect();
}

MYSQL* MySqlConnection::Handle() {
    // Reports the same error code as a lost connection when no handle exists.
    if (!mysql_) throw DatabaseError("not connected to the database server", CR_SERVER_GONE_ERROR);
    return mysql_.get();
}

void MySqlConnection::Execute(std::string_view sql) {
    StartExecute(sql);
    FinishExecute();
}

void MySqlConnection::StartExecute(std::string_view sql) {
    MYSQL* mysql = Handle();
    // This only sends the statement. FinishExecute must follow on this connection before any other
    // statement, because the reply is still pending.
    if (mysql_send_query(mysql, sql.data(), static_cast<unsigned long>(sql.size()))) ThrowError(mysql);
}

void MySqlConnection::FinishExecute() {
    MYSQL* mysql = Handle();
    if (mysql_read_query_result(mysql)) ThrowError(mysql);
    // Read and drop every result the statement produced (a CALL may give several).
    for (;;) {
        MysqlResultHandle result(mysql_store_result(mysql));
        // A null result with a field count of 0 is a statement without a result set, such as an
        // INSERT. With fields expected, a null result means reading failed.
        if (!result && mysql_field_count(mysql) != 0) ThrowError(mysql);
        // mysql_next_result gives 0 when another result follows, -1 when none does, and more than
        // 0 on error.
        const int more = mysql_next_result(mysql);
        if (more > 0) ThrowError(mysql);
        if (more < 0) break;
    }
}

std::unique_ptr<ResultCursor> MySqlConnection::OpenQuery(std::string_view sql, bool forwardOnly) {
    MYSQL* mysql = Handle();
    if (mysql_real_query(mysql, sql.data(), sql.size())) ThrowError(mysql);
    // Forward-only streams rows with mysql_use_result, which keeps the connection busy until the
    // cursor is read to the end. Otherwise every row is fetched to the client at once.
    MysqlResultHandle result(forwardOnly ? mysql_use_result(mysql) : mysql_store_result(mysql));
    if (!result) {
        if (mysql_field_count(mysql) != 0) ThrowError(mysql);
        // A statement without a result set, such as an UPDATE, is an error here; the message shows
        // the first 200 bytes of its SQL.
        throw DatabaseError("the statement returned no result set: " + std::string(sql.substr(0, 200)));
    }
    return std::make_unique<MySqlResult>(mysql, std::move(result));
}

std::string MySqlConnection::CurrentDatabase() const {
    // The client library follows USE statements, so the handle's name is the current one.
    if (mysql_ && mysql_->db) return mysql_->db;
    return options_.database;
}

std::string MySqlConnection::ServerVersion() {
    const char* info = mysql_get_server_info(Handle());
    return info ? info : "";
}

int MySqlConnection::ServerMajorVersion() {
    // The version number is major*10000 + minor*100 + patch, so 80035 gives 8.
    return static_cast<int>(mysql_get_server_version(Handle()) / 10000);
}

std::string MySqlConnection::ClientVersion() const { return mysql_get_client_info(); }

bool MySqlConnection::BackslashEscapes() const {
    // With the check turned off or no connection, backslashes are assumed to escape, as in the
    // default SQL mode.
    if (!options_.checkBackslashEscapes || !mysql_) return true;
    // The server reports the session's SQL mode in every OK packet's status flags.
    unsigned int status = 0;
    // If the status cannot be read, this also assumes backslashes escape.
    if (mariadb_get_infov(mysql_.get(), MARIADB_CONNECTION_SERVER_STATUS, &status) != 0) return true;
    return (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
}

std::optional<bool> MySqlConnection::InTransaction() const {
    // Not connected gives false; a status that cannot be read gives nullopt.
    if (!mysql_) return false;
    unsigned int status = 0;
    if (mariadb_get_infov(mysql_.get(), MARIADB_CONNECTION_SERVER_STATUS, &status) != 0) return std::nullopt;
    return (status & SERVER_STATUS_IN_TRANS) != 0;
}

// Returns 0 when not connected.
unsigned long MySqlConnection::SessionId() const { return mysql_ ? mysql_thread_id(mysql_.get()) : 0; }

std::vector<std::string> MySqlConnection::FirstColumn(std::string_view sql) {
    std::vector<std::string> names;
    auto cursor = OpenQuery(sql, false);
    while (cursor->Next()) names.emplace_back(cursor->Value(0));
    return names;
}

std::vector<std::string> MySqlConnection::TableNames() { return FirstColumn("SHOW TABLES"); }

std::vector<std::string> MySqlConnection::DatabaseNames() { return FirstColumn("SHOW DATABASES"); }

std::vector<std::string> MySqlConnection::FieldNames(std::string_view table) {
    std::string quoted = "`";
    for (char c : table) {
        // Backticks in the name are doubled: a`b becomes `a``b`.
        if (c == '`') quoted += '`';
        quoted += c;
    }
    quoted += '`';
    return FirstColumn("SHOW COLUMNS FROM " + quoted);
}

std::string MySqlConnection::Escape(std::string_view text) {
    // 2n+1 bytes is the worst case for mysql_real_escape_string: every byte escaped, plus the
    // terminating NUL.
    std::string out(text.size() * 2 + 1, '\0');
    const unsigned long length = mysql_real_escape_string(Handle(), out.data(), text.data(), text.size());
    // Trims the buffer to the escaped length the library returned.
    out.resize(length);
    return out;
}

}  // namespace dumpvakt
