// A query on the shared database connection: the SQL text is run when the query is opened and
// the whole result is held in memory, so the connection is free for other statements while the
// rows are read (and the row count is known). Fields are read by name from the current row as a
// whole number, text, floating-point number, date and time, bytes or a general value.
//
// Changes go through Edit, SetFieldValue and Post, which writes the changed fields of the current
// row back to its table (found by the primary key, or by all the row's old values when the table
// has none). A read-only query refuses every change: Edit and SetFieldValue throw, so nothing can
// reach the server through it, whatever the caller does.
//
// Errors (the server's, a missing field, a value that is not a number or a date, a refused
// change) are thrown as DatabaseError. The query does not own its connection.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>
#include <string>
#include <vector>

#include "dump/core/dump_connection.h"

namespace dumpvakt {

class MySqlConnection;
class TableQuery;

// One field of a query's current row (or of the row being edited).
class TableField {
public:
    TableField(const TableQuery& query, std::size_t column) : query_(query), column_(column) {}

    const std::string& Name() const;
    bool IsNull() const;
    // NULL gives 0; a value that is not a whole number throws.
    qint64 AsInteger() const;
    // NULL gives the empty text; text is read as UTF-8 (the connection's character set).
    QString AsText() const;
    // NULL gives 0; a value that is not a number throws.
    double AsFloat() const;
    // NULL, a zero date or a text that is not a date and time throws.
    QDateTime AsDateTime() const;
    // The value's bytes as the server sent them.
    QByteArray AsBytes() const;
    // By the column's type: a whole number, a floating-point number, a date, a date and time,
    // bytes (binary columns) or text; an invalid QVariant for NULL.
    QVariant AsVariant() const;

private:
    const std::optional<std::string>& Value() const;

    const TableQuery& query_;
    std::size_t column_;
};

class TableQuery {
public:
    TableQuery() = default;
    TableQuery(const TableQuery&) = delete;
    TableQuery& operator=(const TableQuery&) = delete;

    void SetConnection(MySqlConnection* connection) { connection_ = connection; }
    MySqlConnection* Connection() const { return connection_; }
    void SetSQL(const QString& text) { sql_ = text; }
    const QString& SQL() const { return sql_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // Runs the SQL text and reads every row; the first row is current. Closes an open result
    // first. Throws DatabaseError (no connection, the server's error, no result set).
    void Open();
    void Close();
    bool IsOpen() const { return open_; }

    bool IsEmpty() const { return rows_.empty(); }
    // True past the last row (and at once for an empty result).
    bool Eof() const { return current_ >= rows_.size(); }
    void First();
    void Next();
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    // 1 for the first row; 0 when there is no current row.
    int RecNo() const { return Eof() ? 0 : static_cast<int>(current_) + 1; }

    const std::vector<ColumnInfo>& Columns() const { return columns_; }
    // The field of that name (exact, then without regard to case); throws when there is none.
    TableField FieldByName(const QString& name) const;

    // Starts changing the current row. Throws on a read-only query and when there is no row.
    void Edit();
    bool Editing() const { return editing_; }
    // Sets a field of the row being edited (an invalid QVariant writes NULL).
    void SetFieldValue(const QString& name, const QVariant& value);
    // Writes the changed fields to the table and keeps them in the row; throws on failure and
    // then stays in edit mode.
    void Post();
    // Drops the changes of the row being edited.
    void Cancel();

private:
    friend class TableField;
    using Row = std::vector<std::optional<std::string>>;

    std::size_t ColumnIndex(const QString& name) const;
    const Row& ShownRow() const { return editing_ ? editRow_ : rows_[current_]; }
    std::string UpdateStatement() const;
    std::string SqlValue(const std::optional<std::string>& value) const;

    MySqlConnection* connection_ = nullptr;
    QString sql_;
    bool readOnly_ = false;
    bool open_ = false;
    std::vector<ColumnInfo> columns_;
    std::vector<Row> rows_;
    std::size_t current_ = 0;
    bool editing_ = false;
    Row editRow_;
    std::vector<bool> changed_;
};

}  // namespace dumpvakt
