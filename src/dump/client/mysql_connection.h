// A connection to a MySQL or MariaDB server over Connector/C: the driver operations the program's
// connection logic and the dump engine need (connect, execute one statement, forward-only or
// buffered queries, name lists, version texts, escaping). It owns its MYSQL handle; every failure
// is thrown as DatabaseError carrying the server's (or client library's) message and number.
// Not thread-safe: one connection belongs to one thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dump/client/mysql_handles.h"
#include "dump/core/dump_connection.h"

namespace dumpvakt {

// Encryption of the connection. With `enabled` the connect fails when the server cannot speak TLS
// (it never falls back to plain text). With a CA file or folder the server's certificate chain
// must verify against it; with `verifyServerCert` also its name must match the host, and the
// chain is checked against the system's store when neither CA is given. A client certificate and
// key log on for users created REQUIRE X509.
struct MySqlTlsOptions {
    bool enabled = false;
    bool verifyServerCert = false;
    std::string ca;      // PEM file of the certificate authorities
    std::string capath;  // folder of PEM files, hashed as OpenSSL's c_rehash names them
    std::string cert;    // the client's certificate (PEM)
    std::string key;     // the client's private key (PEM)

    // True when anything asks for TLS (a CA, a certificate or verification imply it).
    bool Wanted() const { return enabled || verifyServerCert || !ca.empty() || !capath.empty() || !cert.empty() || !key.empty(); }
};

struct MySqlConnectionOptions {
    std::string host = "127.0.0.1";
    unsigned port = 3306;
    std::string user;
    std::string password;
    std::string database;
    std::string unixSocket;             // used only when host is "localhost" and tcp is off
    // Connect over TCP to host:port even for "localhost" (the client library otherwise takes
    // "localhost" as its local socket and ignores the port).
    bool tcp = false;
    bool compress = false;              // protocol compression
    std::string characterSet = "utf8mb4";
    // Look at the server's SQL mode for NO_BACKSLASH_ESCAPES (see BackslashEscapes()).
    bool checkBackslashEscapes = false;
    // Seconds; 0 leaves the client library's default (no limit). The connect timeout covers
    // reaching the server and its greeting, so a listener that accepts and never answers fails
    // the connect; the net timeout is how long one read or write may wait on the server (longer
    // than the longest single statement a restore runs). A read that times out loses the
    // connection (error 2013).
    unsigned connectTimeout = 0;
    unsigned netTimeout = 0;
    // Carried by ConnectionsLikeThis() to every further connection.
    MySqlTlsOptions tls;
};

// The largest timeout the client library can take (it counts in milliseconds in an int).
inline constexpr unsigned kMaxTimeoutSeconds = 2147483;

class MySqlConnection final : public DumpConnection {
public:
    explicit MySqlConnection(MySqlConnectionOptions options = {});
    ~MySqlConnection() override;
    MySqlConnection(const MySqlConnection&) = delete;
    MySqlConnection& operator=(const MySqlConnection&) = delete;

    // Parameters take effect at the next connect.
    MySqlConnectionOptions& Options() { return options_; }
    const MySqlConnectionOptions& Options() const { return options_; }

    // Connects with the current parameters; throws DatabaseError when the server refuses or cannot
    // be reached. Closes an open connection first.
    void Connect();
    // Opens further connections with the current parameters (TLS included), each connected when it
    // is returned (for work shared among several connections); the opener throws as Connect() does.
    std::function<std::unique_ptr<DumpConnection>()> ConnectionsLikeThis() const;
    void Disconnect();

    void EnsureConnected() override;
    bool IsConnected() const override { return mysql_ != nullptr; }

    void Execute(std::string_view sql) override;
    void StartExecute(std::string_view sql) override;
    void FinishExecute() override;
    std::unique_ptr<ResultCursor> OpenQuery(std::string_view sql, bool forwardOnly) override;

    std::string CurrentDatabase() const override;
    std::string HostName() const override { return options_.host; }
    std::string ServerVersion() override;
    int ServerMajorVersion() override;
    std::string ClientVersion() const override;

    bool UnicodeMode() const override { return unicodeMode_; }
    void SetUnicodeMode(bool on) override { unicodeMode_ = on; }
    bool Utf8Mode() const override { return utf8Mode_; }
    void SetUtf8Mode(bool on) override { utf8Mode_ = on; }

    std::string CharacterSet() const override { return options_.characterSet; }
    bool BackslashEscapes() const override;

    std::vector<std::string> TableNames() override;
    std::optional<bool> InTransaction() const override;
    unsigned long SessionId() const override;
    std::vector<std::string> DatabaseNames();
    // Column names of a table of the current database.
    std::vector<std::string> FieldNames(std::string_view table);

    // The text escaped for use inside single quotes, by the connection's character set and SQL mode.
    std::string Escape(std::string_view text);

private:
    MYSQL* Handle();
    [[noreturn]] void ThrowError(MYSQL* mysql);
    std::vector<std::string> FirstColumn(std::string_view sql);

    MySqlConnectionOptions options_;
    MysqlHandle mysql_;
    bool unicodeMode_ = false;
    bool utf8Mode_ = false;
};

}  // namespace dumpvakt
