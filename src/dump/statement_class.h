// What a script statement does, as far as the script runner's scheduling needs to know, judged from
// its first words (after blanks and plain comments; a versioned comment counts as the statement
// it holds where said). Cheap: looks at a few bytes at the front of the statement only.
#pragma once

#include <string_view>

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

// A statement that changes the session or its transaction and nothing else: SET (but not SET
// GLOBAL, SET PASSWORD or SET STATEMENT ... FOR), USE, BEGIN, START TRANSACTION, COMMIT, ROLLBACK. Several connections
// that share one script's work must each run these to read its statements alike.
bool IsSessionStatement(std::string_view sql);

}  // namespace dumpvakt
