// The statement object on the shared connection through which single statements are sent: the
// text is replaced and executed, each statement committed at once. Making a command switches the
// session's automatic commit on, so a server configured otherwise still commits every statement.
// Errors are thrown as DatabaseError. The command does not own its connection.
#pragma once

#include <QString>

namespace dumpvakt {

class MySqlConnection;

class SqlCommand {
public:
    // Throws DatabaseError when automatic commit cannot be switched on.
    explicit SqlCommand(MySqlConnection& connection);
    SqlCommand(const SqlCommand&) = delete;
    SqlCommand& operator=(const SqlCommand&) = delete;

    bool AutoCommit() const { return true; }
    void SetSQL(const QString& text) { sql_ = text; }
    const QString& SQL() const { return sql_; }
    // Runs the current text; rows it returns are dropped.
    void Execute();

private:
    MySqlConnection& connection_;
    QString sql_;
};

}  // namespace dumpvakt
