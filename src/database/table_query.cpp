/*
 * Holds a whole result in memory as rows of optional byte strings, an empty optional being NULL,
 * and converts a field's bytes by its column's type only when read. TableField holds just a query
 * reference and a column index, so it always reads the row shown at that moment: the edit copy
 * while editing, otherwise the current row. Edit copies the current row, SetFieldValue stores a
 * converted value and marks its column, and Post builds one UPDATE from the marked columns before
 * replacing the stored row. First and Next drop a pending edit.
 */
#include "database/table_query.h"

#include <mysql.h>

#include <QDate>
#include <QTime>

#include <charconv>
#include <cmath>

#include "dump/client/mysql_connection.h"

namespace dumpvakt {

namespace {

// Column types that AsVariant gives as a 64-bit whole number; the server sends their values as
// plain digits.
bool IsIntegerType(int type) {
    switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR: return true;
    default: return false;
    }
}

// Types whose text may carry a fractional part: AsInteger rounds them, AsVariant gives them as a
// double.
bool IsFractionalType(int type) {
    return type == MYSQL_TYPE_DECIMAL || type == MYSQL_TYPE_NEWDECIMAL || type == MYSQL_TYPE_FLOAT ||
           type == MYSQL_TYPE_DOUBLE;
}

// Type codes that can hold raw bytes; AsVariant gives such a column as bytes only when it is also
// marked binary, otherwise as text.
bool IsByteType(int type) {
    switch (type) {
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_GEOMETRY: return true;
    default: return false;
    }
}

// A BIT value arrives as big-endian bytes.
quint64 BitValue(const std::string& bytes) {
    quint64 value = 0;
    // Each byte shifts the value left by 8 bits: the bytes 0x01 0x02 give 258.
    for (unsigned char c : bytes) value = (value << 8) | c;
    return value;
}

[[noreturn]] void ThrowConversion(const std::string& field, const std::string& value, const char* what) {
    throw DatabaseError("'" + value + "' is not a valid " + what + " (field " + field + ")");
}

std::optional<double> ParseDouble(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Only text that from_chars consumes whole counts: "1.5" parses, while "1.5x" and the empty
    // text give no value.
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

QDateTime ParseDateTime(const std::string& raw) {
    QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    // The server's date and time takes exactly 19 characters, so anything from a dot at that
    // position on is dropped and the formats below can match.
    if (text.size() > 19 && text[19] == u'.') text.truncate(19);  // fractional seconds
    // The server's year-first form is tried first, then day-first dotted forms with and without
    // seconds; the first valid parse wins.
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm"}) {
        const QDateTime moment = QDateTime::fromString(text, QString::fromLatin1(format));
        if (moment.isValid()) return moment;
    }
    // A date alone stands for the start of that day in local time.
    for (const char* format : {"yyyy-MM-dd", "dd.MM.yyyy"}) {
        const QDate date = QDate::fromString(text, QString::fromLatin1(format));
        if (date.isValid()) return date.startOfDay();
    }
    // An invalid result lets each caller choose: AsDateTime throws, AsVariant falls back to text.
    return QDateTime();
}

// Every backtick inside the name is doubled so it cannot end the quoted identifier: a`b becomes
// `a``b`.
std::string QuoteName(const std::string& name) {
    std::string quoted = "`";
    for (char c : name) {
        if (c == '`') quoted += '`';
        quoted += c;
    }
    return quoted + '`';
}

// Puts an edited value into the text form the rows hold, so reading it back during an edit goes
// through the same conversions as a server value. Dates use the server's year-first forms, and
// doubles keep 17 significant digits so they read back as the same number.
std::optional<std::string> StoredValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    case QMetaType::Bool: return value.toBool() ? "1" : "0";
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 17).toStdString();
    default: return value.toString().toStdString();
    }
}

// Returned by reference when there is no row, so the readers never need a temporary.
const std::optional<std::string> kNoValue;

}  // namespace

// --- TableField ---

const std::string& TableField::Name() const { return query_.columns_[column_].name; }

const std::optional<std::string>& TableField::Value() const {
    // Past the last row with no edit in progress there is no row to read, so every field reads as
    // NULL.
    if (!query_.editing_ && query_.Eof()) return kNoValue;
    return query_.ShownRow()[column_];
}

bool TableField::IsNull() const { return !Value().has_value(); }

qint64 TableField::AsInteger() const {
    const auto& value = Value();
    if (!value) return 0;
    const int type = query_.columns_[column_].type;
    // BIT values arrive as raw bytes, not digits, so they are decoded rather than parsed.
    if (type == MYSQL_TYPE_BIT) return static_cast<qint64>(BitValue(*value));
    qint64 number = 0;
    const char* end = value->data() + value->size();
    auto [ptr, ec] = std::from_chars(value->data(), end, number);
    // Only digits read to the end count: "12" gives 12, while "12.5" falls through to the
    // fractional case.
    if (ec == std::errc() && ptr == end && !value->empty()) return number;
    if (IsFractionalType(type))
        if (auto d = ParseDouble(*value)) return static_cast<qint64>(std::llround(*d));
    ThrowConversion(Name(), *value, "integer value");
}

QString TableField::AsText() const {
    const auto& value = Value();
    return value ? QString::fromUtf8(value->data(), static_cast<qsizetype>(value->size())) : QString();
}

double TableField::AsFloat() const {
    const auto& value = Value();
    if (!value) return 0;
    if (query_.columns_[column_].type == MYSQL_TYPE_BIT) return static_cast<double>(BitValue(*value));
    if (auto d = ParseDouble(*value)) return *d;
    ThrowConversion(Name(), *value, "floating point value");
}

QDateTime TableField::AsDateTime() const {
    const auto& value = Value();
    // Unlike the other readers, NULL throws here instead of giving a default.
    if (!value) throw DatabaseError("field " + Name() + " has no date and time (NULL)");
    const QDateTime moment = ParseDateTime(*value);
    if (!moment.isValid()) ThrowConversion(Name(), *value, "date and time");
    return moment;
}

QByteArray TableField::AsBytes() const {
    const auto& value = Value();
    return value ? QByteArray(value->data(), static_cast<qsizetype>(value->size())) : QByteArray();
}

QVariant TableField::AsVariant() const {
    const auto& value = Value();
    if (!value) return QVariant();
    const ColumnInfo& column = query_.columns_[column_];
    if (IsIntegerType(column.type)) {
        // Unsigned columns become qulonglong so values above the signed 64-bit range keep their
        // value.
        if (column.flags & UNSIGNED_FLAG) return QVariant::fromValue(std::stoull(*value));
        return QVariant::fromValue(static_cast<qlonglong>(std::stoll(*value)));
    }
    if (column.type == MYSQL_TYPE_BIT) return QVariant::fromValue(static_cast<qulonglong>(BitValue(*value)));
    if (IsFractionalType(column.type)) return AsFloat();
    if (column.type == MYSQL_TYPE_DATE || column.type == MYSQL_TYPE_NEWDATE) {
        const QDate date = QDate::fromString(AsText(), QStringLiteral("yyyy-MM-dd"));
        // A date that does not parse, such as a zero date, is kept as its text rather than lost.
        return date.isValid() ? QVariant(date) : QVariant(AsText());
    }
    if (column.type == MYSQL_TYPE_DATETIME || column.type == MYSQL_TYPE_TIMESTAMP) {
        const QDateTime moment = ParseDateTime(*value);
        return moment.isValid() ? QVariant(moment) : QVariant(AsText());
    }
    // BLOB and TEXT columns share these type codes; only the binary mark turns a value into bytes.
    if (column.binary && IsByteType(column.type)) return AsBytes();
    return AsText();
}

// --- TableQuery ---

void TableQuery::Open() {
    // Closing first means a failed open leaves the query closed, not still showing the previous
    // result.
    Close();
    if (!connection_) throw DatabaseError("the query has no connection");
    const QByteArray sql = sql_.toUtf8();
    auto cursor = connection_->OpenQuery(std::string_view(sql.constData(), static_cast<std::size_t>(sql.size())),
                                         false);
    columns_ = cursor->Columns();
    while (cursor->Next()) {
        // Each row starts all NULL and only non-NULL columns get a value, so an empty text and
        // NULL stay distinct.
        Row row(columns_.size());
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (!cursor->IsNull(i)) row[i].emplace(cursor->Value(i));
        rows_.push_back(std::move(row));
    }
    open_ = true;
}

void TableQuery::Close() {
    open_ = false;
    editing_ = false;
    columns_.clear();
    rows_.clear();
    editRow_.clear();
    changed_.clear();
    current_ = 0;
}

void TableQuery::First() {
    // Moving drops an unposted edit instead of writing it.
    Cancel();
    current_ = 0;
}

void TableQuery::Next() {
    Cancel();
    // Stops one past the last row, where Eof is true; further calls stay there.
    if (current_ < rows_.size()) ++current_;
}

std::size_t TableQuery::ColumnIndex(const QString& name) const {
    const std::string wanted = name.toStdString();
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name == wanted) return i;
    // The exact pass runs first, so with columns Name and name, asking for "name" gives the
    // second, while asking for "NAME" gives the first.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (QString::fromStdString(columns_[i].name).compare(name, Qt::CaseInsensitive) == 0) return i;
    throw DatabaseError("Field '" + wanted + "' not found");
}

TableField TableQuery::FieldByName(const QString& name) const { return TableField(*this, ColumnIndex(name)); }

void TableQuery::Edit() {
    if (readOnly_) throw DatabaseError("Cannot modify a read-only query");
    if (!open_ || Eof()) throw DatabaseError("No current row to edit");
    // A second Edit keeps the pending changes instead of copying the row again.
    if (editing_) return;
    editRow_ = rows_[current_];
    // No column starts out marked, so only fields set through SetFieldValue go into the UPDATE.
    changed_.assign(columns_.size(), false);
    editing_ = true;
}

void TableQuery::SetFieldValue(const QString& name, const QVariant& value) {
    if (readOnly_) throw DatabaseError("Cannot modify a read-only query");
    if (!editing_) throw DatabaseError("The query is not in edit mode");
    const std::size_t column = ColumnIndex(name);
    editRow_[column] = StoredValue(value);
    changed_[column] = true;
}

std::string TableQuery::SqlValue(const std::optional<std::string>& value) const {
    // NULL is written bare; any other value is escaped by the connection and put in single quotes.
    if (!value) return "NULL";
    return "'" + connection_->Escape(*value) + "'";
}

std::string TableQuery::UpdateStatement() const {
    std::string table;
    std::string assignments;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (!changed_[i]) continue;
        // orgTable is the table a column was read from; a computed column has none and cannot be
        // written.
        const std::string& owner = columns_[i].orgTable;
        if (owner.empty()) throw DatabaseError("Field " + columns_[i].name + " does not belong to a table");
        if (table.empty()) table = owner;
        // One UPDATE statement is built, so every changed column must come from the same table.
        if (owner != table) throw DatabaseError("The changed fields belong to more than one table");
        if (!assignments.empty()) assignments += ", ";
        assignments += QuoteName(columns_[i].name) + "=" + SqlValue(editRow_[i]);
    }
    // With no changed column there is no statement, and Post then just leaves edit mode.
    if (assignments.empty()) return {};

    // The row is found by its primary key, or by all its old values when the table has none.
    const Row& old = rows_[current_];
    auto conditionFor = [&](bool keysOnly) {
        std::string condition;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            // Only columns of the changed table can appear in the WHERE, and each is matched on
            // its value from before the edit.
            if (columns_[i].orgTable != table) continue;
            if (keysOnly && !(columns_[i].flags & PRI_KEY_FLAG)) continue;
            if (!condition.empty()) condition += " AND ";
            condition += QuoteName(columns_[i].name) + (old[i] ? "=" + SqlValue(old[i]) : std::string(" IS NULL"));
        }
        return condition;
    };
    // Example: changing b in table t, whose key column id holds 7, gives UPDATE `t` SET `b`='x'
    // WHERE `id`='7'.
    std::string condition = conditionFor(true);
    const bool byKey = !condition.empty();
    // Without a key column in the result, every column of the table is matched, and LIMIT 1 keeps
    // identical rows from all changing: old values 1 and NULL for a and b give WHERE `a`='1' AND
    // `b` IS NULL LIMIT 1.
    if (!byKey) condition = conditionFor(false);
    return "UPDATE " + QuoteName(table) + " SET " + assignments + " WHERE " + condition + (byKey ? "" : " LIMIT 1");
}

void TableQuery::Post() {
    if (readOnly_) throw DatabaseError("Cannot modify a read-only query");
    // Post outside an edit does nothing.
    if (!editing_) return;
    const std::string statement = UpdateStatement();
    // If Execute throws, the steps below are skipped, so the query stays in edit mode with its
    // changes.
    if (!statement.empty()) connection_->Execute(statement);
    // The stored row takes the written values, so the query shows the change without being
    // reopened.
    rows_[current_] = std::move(editRow_);
    editRow_.clear();
    changed_.clear();
    editing_ = false;
}

void TableQuery::Cancel() {
    editing_ = false;
    editRow_.clear();
    changed_.clear();
}

}  // namespace dumpvakt
