// What the script runner may change on the wire for the rows of one table of a file in the dump
// writer's own format. Read from the server while the runner's transaction holds the table (a
// statement into it succeeded in that transaction), so no other session can alter the table until
// the COMMIT and the facts hold for every statement of that transaction:
// - join: the table's engine has transactions and the table has no triggers, so a joined
//   statement the server rejects leaves nothing behind (the server takes the whole statement back)
//   and its original statements can be sent again one by one;
// - binary: also every character column of the table is utf8mb4, utf8mb3, ascii or binary and the
//   session reads statements as utf8mb4 (client and connection character set, as the file's SET
//   NAMES leaves them). The file's bytes then reach every column unchanged whether the session's
//   client character set is utf8mb4 or binary, and binary spares the server checking and
//   converting every literal;
// - restore: the statement that puts the session's client and connection character sets back as
//   they were read (empty when they cannot be written back safely: binary is then not used).
#pragma once

#include <string>

#include "dump/core/dump_connection.h"
#include "dump/sql/statement_class.h"

namespace dumpvakt {

struct WireTableFacts {
    bool join = false;
    bool binary = false;
    std::string restore;
};

// The statement that makes the session read statements as bytes.
inline constexpr const char* kBinaryWireStatement = "SET character_set_client=binary, character_set_connection=binary";

// One query. Names go into it as hexadecimal constants, never as text, so no name and no SQL mode
// can change what it asks. Errors are raised as the connection raises them.
WireTableFacts ReadWireTableFacts(DumpConnection& connection, const RowsInsertTarget& target);

}  // namespace dumpvakt
