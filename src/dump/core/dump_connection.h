// The dump engine's view of a database connection: exactly the operations the dump writer and
// the script runner need. The Connector/C layer in src/database implements it; the engine
// itself never sees a MYSQL handle, so it builds and is tested without a client library.
//
// Errors that end an operation are thrown as DatabaseError, carrying the server's message and
// error number.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dumpvakt {

// An error reported by the server or the client library.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& message, unsigned errorNumber = 0)
        : std::runtime_error(message), errorNumber_(errorNumber) {}
    unsigned errorNumber() const { return errorNumber_; }

private:
    unsigned errorNumber_;
};

// Whether an error number says the connection itself is gone (the server went away, was shut
// down, killed the connection or stopped answering within the read timeout): every later
// statement on it fails the same way until it is connected again.
inline bool IsConnectionLost(unsigned errorNumber) {
    switch (errorNumber) {
        case 1053:  // the server is shutting down
        case 1927:  // the connection was killed
        case 2006:  // the server has gone away
        case 2013:  // lost connection during a query (also a read timeout)
        case 2055:  // lost connection, with the system's reason
            return true;
        default:
            return false;
    }
}

// One column of a result set as the server describes it.
struct ColumnInfo {
    std::string name;
    int type = 0;             // MySQL protocol type code (0..16, 245..255)
    bool binary = false;      // the binary flag
    unsigned long length = 0; // the column's display length
    unsigned flags = 0;       // the protocol's column flags
    unsigned charsetNumber = 0;
    std::string table;        // the table (or alias) the column comes from, empty for expressions
    std::string orgTable;     // the base table's own name, empty for expressions
};

// A result set read row by row. Values are raw bytes as the server sent them; a value view stays
// valid until the next call of Next().
class ResultCursor {
public:
    virtual ~ResultCursor() = default;
    virtual const std::vector<ColumnInfo>& Columns() const = 0;
    // Moves to the next row; false when there is none left.
    virtual bool Next() = 0;
    virtual bool IsNull(std::size_t column) const = 0;
    virtual std::string_view Value(std::size_t column) const = 0;
};

class DumpConnection {
public:
    virtual ~DumpConnection() = default;

    // Connects when not connected; stays connected afterwards.
    virtual void EnsureConnected() = 0;
    virtual bool IsConnected() const = 0;

    // Runs one statement and discards any rows it returns.
    virtual void Execute(std::string_view sql) = 0;
    // Sends one statement without waiting for its outcome, so that the caller can prepare the next
    // one while the server works; FinishExecute waits for the outcome and raises what Execute
    // would have. Nothing else may be sent in between. By default the statement runs at once and
    // FinishExecute gives its outcome.
    virtual void StartExecute(std::string_view sql) {
        try {
            Execute(sql);
        } catch (...) {
            startedOutcome_ = std::current_exception();
        }
    }
    virtual void FinishExecute() {
        if (std::exception_ptr outcome = std::exchange(startedOutcome_, nullptr)) std::rethrow_exception(outcome);
    }
    // Runs a query. Forward-only reads rows from the server one at a time (the connection is busy
    // until the cursor is at its end or destroyed); otherwise the whole result is fetched first.
    virtual std::unique_ptr<ResultCursor> OpenQuery(std::string_view sql, bool forwardOnly) = 0;

    virtual std::string CurrentDatabase() const = 0;
    virtual std::string HostName() const = 0;
    virtual std::string ServerVersion() = 0;
    virtual int ServerMajorVersion() = 0;
    virtual std::string ClientVersion() const = 0;

    // Unicode mode and UTF-8 mode of the driver connection (both off for the program's shared
    // connection); the script runner sets them per statement and gives them back.
    virtual bool UnicodeMode() const = 0;
    virtual void SetUnicodeMode(bool on) = 0;
    virtual bool Utf8Mode() const = 0;
    virtual void SetUtf8Mode(bool on) = 0;

    // The connection's character-set setting (may be empty).
    virtual std::string CharacterSet() const = 0;
    // False only when the server's SQL mode holds NO_BACKSLASH_ESCAPES and the connection was
    // told to look.
    virtual bool BackslashEscapes() const = 0;

    // Names of the tables and views of the current database.
    virtual std::vector<std::string> TableNames() = 0;

    // Whether the session is inside a transaction, as the server said with its last answer, and
    // the server's id of the session (it changes with every connect). Empty and 0 when the
    // connection cannot tell without asking the server.
    virtual std::optional<bool> InTransaction() const { return std::nullopt; }
    virtual unsigned long SessionId() const { return 0; }

private:
    std::exception_ptr startedOutcome_;  // of the statement StartExecute ran at once
};

}  // namespace dumpvakt
