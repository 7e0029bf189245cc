/*
 * Reads what a dump needs to know from the server's catalog, each reader running one SHOW or
 * SELECT through DumpConnection::OpenQuery. Readers find result columns by name with ColumnIndex
 * where the column order is set by the server, and copy each row's values into owned strings.
 * Names reach the queries as string values through SqlStringFor, or as identifiers through
 * QuoteServerName. The trigger readers take a WHERE condition built by the caller. The results are
 * plain structures and maps that the dump writer uses to decide what to write and how.
 */
#include "dump/writer/catalog_reads.h"

#include "dump/writer/connection_queries.h"
#include "dump/core/dump_errors.h"
#include "dump/core/name_quoting.h"
#include "dump/writer/text_character_sets.h"

namespace dumpvakt {

// Names are compared lower-cased, so "field" or "FIELD" finds "Field"; a missing column throws
// DumpError instead of returning an index.
std::size_t ColumnIndex(const std::vector<ColumnInfo>& columns, std::string_view name) {
    const std::string wanted = AsciiLower(name);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (AsciiLower(columns[i].name) == wanted) return i;
    throw DumpError("the server's answer has no column " + std::string(name));
}

// Only the first five characters decide whether the type is an enum or a set, and i then points
// just past the opening bracket. Example: enum('a','','b') gives lengths 1 and then 0, so the
// result is true. A doubled quote counts as one character, so enum('''') has a member of length 1.
// The loop stops at the first character after a member that is not a quote, such as ")".
bool DeclaresEmptyMember(std::string_view type) {
    const std::string lower = AsciiLower(type.substr(0, 5));
    std::size_t i = lower.starts_with("enum(") ? 5 : lower.starts_with("set(") ? 4 : std::string_view::npos;
    if (i == std::string_view::npos) return false;
    // Members are single-quoted, an inner quote doubled, separated by ",".
    while (i < type.size() && type[i] == '\'') {
        std::size_t length = 0;
        ++i;
        while (i < type.size()) {
            if (type[i] == '\'') {
                if (i + 1 < type.size() && type[i + 1] == '\'') {
                    i += 2;
                    ++length;
                    continue;
                }
                break;
            }
            ++i;
            ++length;
        }
        if (length == 0) return true;
        ++i;  // the closing quote
        if (i < type.size() && type[i] == ',') ++i;
    }
    return false;
}

TableRowColumns ReadRowColumns(DumpConnection& connection, const std::string& table) {
    TableRowColumns result;
    auto facts = connection.OpenQuery("SHOW FULL COLUMNS FROM " + table, false);
    const auto& info = facts->Columns();
    const std::size_t field = ColumnIndex(info, "Field"), type = ColumnIndex(info, "Type"),
                      collation = ColumnIndex(info, "Collation"), extra = ColumnIndex(info, "Extra");
    // Generated columns, marked virtual, stored or persistent in Extra, are left out and set
    // leftSomeOut. Invisible columns also set it but are still listed.
    while (facts->Next()) {
        const std::string extraText = AsciiLower(facts->Value(extra));
        if (extraText.find("virtual") != std::string::npos || extraText.find("stored") != std::string::npos ||
            extraText.find("persistent") != std::string::npos) {
            result.leftSomeOut = true;
            continue;
        }
        if (extraText.find("invisible") != std::string::npos) result.leftSomeOut = true;
        RowColumn column;
        column.name = std::string(facts->Value(field));
        column.type = std::string(facts->Value(type));
        const std::string lowerType = AsciiLower(column.type);
        // True for any type text starting with "float", such as "float(7,2) unsigned".
        column.isFloat = lowerType.rfind("float", 0) == 0;
        // storedBytesCharacterSet is set only when the column has a collation, its character set
        // is known, and CarriesEveryValueThroughUnicode rejects that set.
        if (!facts->IsNull(collation)) {
            const std::string characterSet = CharacterSetOfCollation(facts->Value(collation));
            if (!characterSet.empty() && !CarriesEveryValueThroughUnicode(characterSet))
                column.storedBytesCharacterSet = PlainSettingWord(characterSet);
        }
        // Only an enum, never a set, is marked for writing by index, and only when it declares an
        // empty member.
        column.enumByIndex = lowerType.rfind("enum(", 0) == 0 && DeclaresEmptyMember(column.type);
        result.columns.push_back(std::move(column));
    }
    return result;
}

std::map<std::string, std::string> ReadTableEngines(DumpConnection& connection, const std::string& database,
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
        sql += "\rWHERE NAME IN (" + list + ")";
    }
    std::map<std::string, std::string> engines;
    auto status = connection.OpenQuery(sql, false);
    const std::size_t nameColumn = ColumnIndex(status->Columns(), "Name");
    const std::size_t engineColumn = ColumnIndex(status->Columns(), "Engine");
    // Keys are lower-cased names; a NULL engine is stored as an empty string, and a later row with
    // the same lower-cased name overwrites an earlier one.
    while (status->Next())
        engines[AsciiLower(status->Value(nameColumn))] =
            status->IsNull(engineColumn) ? std::string() : std::string(status->Value(engineColumn));
    return engines;
}

bool EngineHoldsNoRows(std::string_view engine) {
    const std::string lower = AsciiLower(engine);
    return lower == "mrg_myisam" || lower == "merge" || lower == "mrg_isam" || lower == "blackhole" ||
           lower == "federated" || lower == "connect" || lower == "spider";
}

std::optional<ViewSettings> ReadViewSettings(DumpConnection& connection, const std::string& database,
                                             const std::string& view) {
    auto row = connection.OpenQuery(
        "SELECT CHARACTER_SET_CLIENT, COLLATION_CONNECTION FROM information_schema.VIEWS WHERE TABLE_SCHEMA = " +
            SqlStringFor(connection, database) + " AND TABLE_NAME = " + SqlStringFor(connection, view),
        false);
    // No row, or NULL in either column, gives nullopt.
    if (!row->Next() || row->IsNull(0) || row->IsNull(1)) return std::nullopt;
    return ViewSettings{std::string(row->Value(0)), std::string(row->Value(1))};
}

std::vector<std::string> ReadAccounts(DumpConnection& connection) {
    std::vector<std::string> accounts;
    // SELECT * lets the is_role column be found only where the table has one; otherwise isRole
    // stays at columns.size() and every row is named user@host.
    auto users = connection.OpenQuery("SELECT * FROM mysql.user", true);
    const auto& columns = users->Columns();
    const std::size_t user = ColumnIndex(columns, "User");
    const std::size_t host = ColumnIndex(columns, "Host");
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

std::vector<StoredObjectListing> ReadRoutineListings(DumpConnection& connection, const std::string& database) {
    std::vector<StoredObjectListing> routines;
    // FIELD orders packages, package bodies, functions, then procedures, with names sorted within
    // each type; a type not in the list gets 0 from FIELD and sorts first.
    auto rows = connection.OpenQuery(
        "SELECT ROUTINE_NAME, ROUTINE_TYPE, CHARACTER_SET_CLIENT, COLLATION_CONNECTION, SQL_MODE, DATABASE_COLLATION "
        "FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = " + SqlStringFor(connection, database) +
            " ORDER BY FIELD(ROUTINE_TYPE, 'PACKAGE', 'PACKAGE BODY', 'FUNCTION', 'PROCEDURE'), ROUTINE_NAME",
        false);
    while (rows->Next())
        routines.push_back({std::string(rows->Value(0)), std::string(rows->Value(1)), std::string(rows->Value(2)),
                            std::string(rows->Value(3)), std::string(rows->Value(4)), std::string(),
                            std::string(rows->Value(5))});
    return routines;
}

std::vector<StoredObjectListing> ReadEventListings(DumpConnection& connection, const std::string& database) {
    std::vector<StoredObjectListing> events;
    auto rows = connection.OpenQuery(
        "SELECT EVENT_NAME, CHARACTER_SET_CLIENT, COLLATION_CONNECTION, SQL_MODE, TIME_ZONE, DATABASE_COLLATION "
        "FROM information_schema.EVENTS WHERE EVENT_SCHEMA = " + SqlStringFor(connection, database) +
            " ORDER BY EVENT_NAME",
        false);
    while (rows->Next())
        events.push_back({std::string(rows->Value(0)), "EVENT", std::string(rows->Value(1)),
                          std::string(rows->Value(2)), std::string(rows->Value(3)), std::string(rows->Value(4)),
                          std::string(rows->Value(5))});
    return events;
}

std::string ReadDatabaseCollation(DumpConnection& connection, const std::string& database) {
    return FirstValueOf(connection, "SELECT DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = " +
                                        SqlStringFor(connection, database));
}

std::vector<TriggerListing> ReadTriggerListings(DumpConnection& connection, const std::string& condition) {
    std::vector<TriggerListing> triggers;
    // condition is pasted into the WHERE clause as given, so it must be a complete SQL condition.
    // The ordering keeps triggers grouped by table and event, in ACTION_ORDER within each timing.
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
    // The caller's condition is joined to the name test with AND; only the first row is read, and
    // no row gives nullopt.
    auto row = connection.OpenQuery(
        "SELECT TRIGGER_NAME, ACTION_TIMING, EVENT_MANIPULATION, DEFINER, ACTION_STATEMENT, EVENT_OBJECT_TABLE "
        "FROM information_schema.TRIGGERS WHERE " + condition + " AND TRIGGER_NAME = " + SqlStringFor(connection, name),
        false);
    if (!row->Next()) return std::nullopt;
    return TriggerDefinition{std::string(row->Value(0)), std::string(row->Value(1)), std::string(row->Value(2)),
                             std::string(row->Value(3)), std::string(row->Value(4)), std::string(row->Value(5))};
}

}  // namespace dumpvakt
