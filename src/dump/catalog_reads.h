// What the dump writer reads from the server's catalog, as plain structs: a table's row columns,
// which names of a database are views, the accounts, the routines and the triggers. Each function
// runs its queries on the connection it is given and raises the server's error as it comes.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dump/dump_connection.h"

namespace dumpvakt {

// The index of the column called `name` (letter case ignored); DumpError when there is none.
std::size_t ColumnIndex(const std::vector<ColumnInfo>& columns, std::string_view name);

// One column of a table's row query.
struct RowColumn {
    std::string name;
    std::string type;  // as SHOW COLUMNS gives it
    bool isFloat = false;
};

struct TableRowColumns {
    std::vector<RowColumn> columns;
    // True when a column of the table is not among them or is invisible: the INSERT statements
    // then need their column list.
    bool leftSomeOut = false;
};

// Every column of `table` (a name as the file writes it) that holds data, invisible ones
// included; generated columns are left out, the server computes them again on restore.
TableRowColumns ReadRowColumns(DumpConnection& connection, const std::string& table);

// The names (in lower case) of the views of `database`; with `onlyNames` not empty, among those
// names only (unquoted, as the server has them). One status query.
std::set<std::string> ReadViewNames(DumpConnection& connection, const std::string& database,
                                    const std::vector<std::string>& onlyNames);

// Every account of the server (and every role, named alone), each as `user`@`host`.
std::vector<std::string> ReadAccounts(DumpConnection& connection);

// The names of the routines of `database`, by name.
std::vector<std::string> ReadRoutineNames(DumpConnection& connection, const std::string& database);

// PROCEDURE or FUNCTION for routine `name` of `database` (empty when there is none).
std::string ReadRoutineKind(DumpConnection& connection, const std::string& database, const std::string& name);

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
