// What the dump writer reads from the server's catalog, as plain structs: a table's row columns,
// which names of a database are views, the accounts, the routines and the triggers. Each function
// runs its queries on the connection it is given and raises the server's error as it comes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dump/core/dump_connection.h"

namespace dumpvakt {

// The index of the column called `name` (letter case ignored); DumpError when there is none.
std::size_t ColumnIndex(const std::vector<ColumnInfo>& columns, std::string_view name);

// One column of a table's row query.
struct RowColumn {
    std::string name;
    std::string type;  // as SHOW COLUMNS gives it
    bool isFloat = false;
    // A text column whose character set does not carry every value through the file's Unicode:
    // read as its stored bytes, written under this character set's introducer.
    std::string storedBytesCharacterSet;
    // An ENUM with a declared '' member: its values are read and written as their index, so the
    // error value (index 0, also shown as '') stays apart from that member.
    bool enumByIndex = false;
};

// True when an ENUM or SET type text ("enum('a','','b')") declares the empty member ''.
bool DeclaresEmptyMember(std::string_view type);

struct TableRowColumns {
    std::vector<RowColumn> columns;
    // True when a column of the table is not among them or is invisible: the INSERT statements
    // then need their column list.
    bool leftSomeOut = false;
};

// Every column of `table` (a name as the file writes it) that holds data, invisible ones
// included; generated columns are left out, the server computes them again on restore.
TableRowColumns ReadRowColumns(DumpConnection& connection, const std::string& table);

// The tables and views of `database` (names in lower case) with their engine, empty for a view;
// with `onlyNames` not empty, among those names only (unquoted, as the server has them). One
// status query.
std::map<std::string, std::string> ReadTableEngines(DumpConnection& connection, const std::string& database,
                                                    const std::vector<std::string>& onlyNames);

// True when tables of `engine` hold no rows of their own (their rows live in other tables or on
// another server, or are not kept at all): their rows are not written.
bool EngineHoldsNoRows(std::string_view engine);

// The settings a view was created under, from information_schema.VIEWS; none when the view is
// not listed there.
struct ViewSettings {
    std::string characterSet, collation;
};
std::optional<ViewSettings> ReadViewSettings(DumpConnection& connection, const std::string& database,
                                             const std::string& view);

// Every account of the server (and every role, named alone), each as `user`@`host`.
std::vector<std::string> ReadAccounts(DumpConnection& connection);

// A routine or an event with the settings it was created under.
struct StoredObjectListing {
    std::string name;
    std::string kind;  // PROCEDURE, FUNCTION, PACKAGE, PACKAGE BODY or EVENT
    std::string characterSet, collation, sqlMode;
    std::string timeZone;  // events only
    std::string databaseCollation;  // the database's default collation when it was created
};

// The default collation of `database` (empty when there is no such database).
std::string ReadDatabaseCollation(DumpConnection& connection, const std::string& database);

// The routines of `database` (of every kind), in an order they can be created in: packages before
// their bodies, then functions and procedures, each kind by name.
std::vector<StoredObjectListing> ReadRoutineListings(DumpConnection& connection, const std::string& database);

// The events of `database`, by name.
std::vector<StoredObjectListing> ReadEventListings(DumpConnection& connection, const std::string& database);

// A trigger as information_schema.TRIGGERS lists it, with the settings it was created under.
struct TriggerListing {
    std::string name, characterSet, collation, sqlMode;
};

// The triggers `condition` (an SQL condition over information_schema.TRIGGERS) selects, in the
// order they fire: created in this order, they fire in it again.
std::vector<TriggerListing> ReadTriggerListings(DumpConnection& connection, const std::string& condition);

// What a CREATE TRIGGER statement is built from. The statement's bytes are in the connection's
// character set for results at the time of reading.
struct TriggerDefinition {
    std::string name, timing, event, definer, statement, table;
};

// The trigger `name` among those `condition` selects; none when it was dropped meanwhile.
std::optional<TriggerDefinition> ReadTriggerDefinition(DumpConnection& connection, const std::string& condition,
                                                       const std::string& name);

}  // namespace dumpvakt
