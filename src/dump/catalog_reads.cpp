/*
 * Reads catalog facts through DumpConnection queries into the plain structs of catalog_reads.h.
 * Result columns are located by name through ColumnIndex, so a missing column raises DumpError
 * rather than reading the wrong position. Values compared in SQL go in as string literals through
 * SqlStringFor, and database and account names are quoted with QuoteServerName. Server errors from
 * OpenQuery and FirstValueOf pass straight through to the caller.
 */
#include "dump/catalog_reads.h"

#include "dump/connection_queries.h"
#include "dump/dump_errors.h"
#include "dump/name_quoting.h"

namespace dumpvakt {

// Both sides are lowercased, so "field" finds "Field"; the first match wins.
std::size_t ColumnIndex(const std::vector<ColumnInfo>& columns, std::string_view name) {
    const std::string wanted = AsciiLower(name);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (AsciiLower(columns[i].name) == wanted) return i;
    throw DumpError("the server's answer has no column " + std::string(name));
}

TableRowColumns ReadRowColumns(DumpConnection& connection, const std::string& table) {
    TableRowColumns result;
    // The table name is used as given, so the caller must pass it already quoted.
    auto facts = connection.OpenQuery("SHOW COLUMNS FROM " + table, false);
    const auto& info = facts->Columns();
    const std::size_t field = ColumnIndex(info, "Field"), type = ColumnIndex(info, "Type"),
                      extra = ColumnIndex(info, "Extra");
    while (facts->Next()) {
        const std::string extraText = AsciiLower(facts->Value(extra));
        // Generated columns show "virtual", "stored" or "persistent" in Extra. They are skipped,
        // and leftSomeOut makes the INSERT statements list their columns.
        if (extraText.find("virtual") != std::string::npos || extraText.find("stored") != std::string::npos ||
            extraText.find("persistent") != std::string::npos) {
            result.leftSomeOut = true;
            continue;
        }
        // Invisible columns are kept but flagged, because an INSERT without a column list does not
        // fill them.
        if (extraText.find("invisible") != std::string::npos) result.leftSomeOut = true;
        RowColumn column;
        column.name = std::string(facts->Value(field));
        column.type = std::string(facts->Value(type));
        // rfind at position 0 is a prefix test: "float(7,2) unsigned" gives true, "double" gives
        // false.
        column.isFloat = AsciiLower(column.type).rfind("float", 0) == 0;
        result.columns.push_back(std::move(column));
    }
    return result;
}

std::set<std::string> ReadViewNames(DumpConnection& connection, const std::string& database,
                                    const std::vector<std::string>& onlyNames) {
    // The listed names go into the IN list unquoted, as string values, so a name that needs
    // backticks is found as well.
    std::string sql = "SHOW TABLE STATUS FROM " + QuoteServerName(database);
    if (!onlyNames.empty()) {
        std::string list;
        for (const std::string& n : onlyNames) {
            if (!list.empty()) list += ",";
            list += SqlStringFor(connection, n);
        }
        // The WHERE clause of SHOW TABLE STATUS filters on its Name column; "\r" serves only as
        // whitespace between the clauses.
        sql += "\rWHERE NAME IN (" + list + ")";
    }
    std::set<std::string> views;
    auto status = connection.OpenQuery(sql, false);
    const std::size_t nameColumn = ColumnIndex(status->Columns(), "Name");
    const std::size_t engineColumn = ColumnIndex(status->Columns(), "Engine");
    // A view's status row has a NULL Engine; an empty Engine is treated the same way.
    while (status->Next())
        if (status->IsNull(engineColumn) || status->Value(engineColumn).empty())
            views.insert(AsciiLower(status->Value(nameColumn)));
    return views;
}

std::vector<std::string> ReadAccounts(DumpConnection& connection) {
    std::vector<std::string> accounts;
    // Opened forward-only; ReadAccounts reads every row before returning.
    auto users = connection.OpenQuery("SELECT * FROM mysql.user", true);
    const auto& columns = users->Columns();
    const std::size_t user = ColumnIndex(columns, "User");
    const std::size_t host = ColumnIndex(columns, "Host");
    // columns.size() stands for "no is_role column". On such servers every row is written as
    // user@host.
    std::size_t isRole = columns.size();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (AsciiLower(columns[i].name) == "is_role") isRole = i;
    while (users->Next()) {
        // A role has no host; it is named alone.
        if (isRole < columns.size() && users->Value(isRole) == "Y")
            accounts.push_back(QuoteServerName(users->Value(user), true));
        else
            accounts.push_back(QuoteServerName(users->Value(user), true) + "@" + QuoteServerName(users->Value(host), true));
    }
    return accounts;
}

std::vector<std::string> ReadRoutineNames(DumpConnection& connection, const std::string& database) {
    std::vector<std::string> names;
    // The ORDER BY gives the names in a fixed order between runs.
    auto routines = connection.OpenQuery("SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = " +
                                             SqlStringFor(connection, database) + " ORDER BY ROUTINE_NAME",
                                         false);
    while (routines->Next()) names.emplace_back(routines->Value(0));
    return names;
}

std::string ReadRoutineKind(DumpConnection& connection, const std::string& database, const std::string& name) {
    // The database is compared in lower case on both sides, while the routine name must match as
    // stored.
    const std::string lowerDatabase = SqlStringFor(connection, AsciiLower(database));
    const std::string plain = SqlStringFor(connection, name);
    // The major version is the server's version number divided by 10000, so 50744 gives 5 and
    // reads mysql.proc. The ORDER BY fixes which row comes first when a function and a procedure
    // share the name.
    return connection.ServerMajorVersion() < 8
               ? FirstValueOf(connection, "SELECT type FROM mysql.proc WHERE (name = " + plain + ") AND (LOWER(db) = " +
                                              lowerDatabase + ")")
               : FirstValueOf(connection,
                              "SELECT ROUTINE_TYPE FROM information_schema.routines WHERE (LOWER(routine_schema) = " +
                                  lowerDatabase + ") AND (routine_name = " + plain + ") ORDER BY ROUTINE_TYPE");
}

std::vector<TriggerListing> ReadTriggerListings(DumpConnection& connection, const std::string& condition) {
    std::vector<TriggerListing> triggers;
    // `condition` is placed into the statement as SQL text, unchanged.
    auto rows = connection.OpenQuery(
        "SELECT TRIGGER_NAME, CHARACTER_SET_CLIENT, COLLATION_CONNECTION, SQL_MODE FROM information_schema.TRIGGERS "
        "WHERE " + condition + " ORDER BY EVENT_OBJECT_TABLE, EVENT_MANIPULATION, ACTION_TIMING, ACTION_ORDER",
        false);
    while (rows->Next())
        triggers.push_back({std::string(rows->Value(0)), std::string(rows->Value(1)), std::string(rows->Value(2)),
                            std::string(rows->Value(3))});
    return triggers;
}

std::optional<TriggerDefinition> ReadTriggerDefinition(DumpConnection& connection, const std::string& condition,
                                                       const std::string& name) {
    auto row = connection.OpenQuery(
        "SELECT TRIGGER_NAME, ACTION_TIMING, EVENT_MANIPULATION, DEFINER, ACTION_STATEMENT, EVENT_OBJECT_TABLE "
        "FROM information_schema.TRIGGERS WHERE " + condition + " AND TRIGGER_NAME = " + SqlStringFor(connection, name),
        false);
    // No row means the trigger is not among those selected, for example because it was dropped
    // after listing.
    if (!row->Next()) return std::nullopt;
    return TriggerDefinition{std::string(row->Value(0)), std::string(row->Value(1)), std::string(row->Value(2)),
                             std::string(row->Value(3)), std::string(row->Value(4)), std::string(row->Value(5))};
}

}  // namespace dumpvakt
