// What a script statement does, as far as the script runner's scheduling needs to know, judged from
// its first words (after blanks and plain comments; a versioned comment counts as the statement
// it holds where said). Cheap: looks at a few bytes at the front of the statement only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dumpvakt {

// An INSERT statement (a versioned comment is not entered: "/*!... INSERT" is not one).
bool IsInsertStatement(std::string_view sql);

// An INSERT that brings its rows with it, the kind a dump file is made of: INSERT [INTO] table
// [(columns)] VALUES (...), (...) and nothing after the rows (with LOW_PRIORITY, DELAYED or
// HIGH_PRIORITY allowed, not IGNORE). Such statements can run on any connection in any order:
// not INSERT ... SELECT or a row holding a query, which read what earlier statements wrote, nor
// INSERT IGNORE or ON DUPLICATE KEY UPDATE, where the order decides what a repeated key keeps,
// nor a row that uses a user variable.
bool IsRowsInsertStatement(std::string_view sql);

// LOCK TABLES or UNLOCK TABLES (also written TABLE, or inside a versioned comment).
bool IsTableLockStatement(std::string_view sql);

// A statement every connection that shares one script's rows must run too, to read the rows as the
// script's own connection does: USE, and a SET whose every assignment is one of the settings that
// decide how text and rows are read (NAMES, CHARACTER SET, character_set_client / _results /
// _connection, collation_connection, sql_mode, time_zone, unique_checks, foreign_key_checks) or a
// save of a server setting into a user variable (SET @OLD_X=@@X, as dump headers write). Any other
// SET (autocommit, a sequence value, a user variable from a query, SET STATEMENT) is not one.
bool IsReplayedSetting(std::string_view sql);

// Whether the statement is a SET of any kind (not SET STATEMENT ... FOR, which runs a statement).
bool IsSetStatement(std::string_view sql);

// A statement after which the order of the script's rows may matter for the rest of the script: it
// makes a temporary table (only its own connection sees it), or it puts a user variable, a sequence
// value or LAST_INSERT_ID() into data (a later row may use what it left). Definitions (CREATE
// TRIGGER, PROCEDURE, VIEW, ...) and the saves and restores of settings a dump header writes are
// not such statements.
bool MakesRowOrderMatter(std::string_view sql);

// The table a rows INSERT (IsRowsInsertStatement) writes into, and its column list, names
// unquoted. False when `sql` is not such a statement.
struct RowsInsertTarget {
    std::string database;              // empty: the current database
    std::string table;
    bool columnList = false;
    std::vector<std::string> columns;  // as listed, when there is a list
};
bool ReadRowsInsertTarget(std::string_view sql, RowsInsertTarget& target);

// A rows INSERT (IsRowsInsertStatement) with nothing but blanks after its last row, in the two
// parts that joining such statements needs: `front`, the text up to its first row (any comment
// before it, INSERT, the table, the column list and VALUES, exactly as written); `rows`, from the
// first row's "(" to the last row's ")"; `count`, the number of rows. front + rows is the statement
// without its trailing blanks. False when `sql` is not such a statement.
struct RowsInsertParts {
    std::string_view front;
    std::string_view rows;
    std::size_t count = 0;
};
bool SplitRowsInsert(std::string_view sql, RowsInsertParts& parts);

// Whether every row of a rows INSERT gives the value at `index` (0-based, in the row) itself:
// false when a row has NULL, DEFAULT, a zero or nothing there, which leaves an AUTO_INCREMENT
// column to the server (the id then depends on the order rows arrive in).
bool RowsGiveOwnValue(std::string_view sql, std::size_t index);

}  // namespace dumpvakt
