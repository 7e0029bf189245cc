// The dump writer's door to reading one table's rows over several connections. Before it reads a
// table's rows the writer asks its splitter (TMyDump::RowSplitter, none by default) whether the
// table is to be read in parts; when it is, the splitter's reader hands every row to the writer's
// InsertStatementWriter in the order one query would have returned them, so the file comes out the
// same as when the writer reads the rows itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dump/core/dump_connection.h"
#include "dump/writer/insert_statement_writer.h"

namespace dumpvakt {

// What the writer knows of a table when it is about to read its rows.
struct TableRowFacts {
    std::string name;                       // as the file names it (quoted where needed)
    std::string selectText;                 // the writer's own row query, "SELECT ... FROM name"
    std::vector<std::string> columnNames;   // the row query's columns, in order
    std::vector<std::string> columnTypes;   // their types as SHOW COLUMNS gives them
    std::vector<bool> floatColumns;         // FLOAT columns, read as DOUBLE
    std::vector<std::string> storedBytesIntroducers;  // per column: "_sjis " for text read as its stored bytes
    bool hexBlob = false;
};

// The rows of one table read in parts.
class SplitTableRows {
public:
    virtual ~SplitTableRows() = default;
    // True when the table has no row (the writer then writes no row section).
    virtual bool Empty() const = 0;
    // Hands every row's value text to `writer` in key order (Finish() is the caller's). The first
    // error of any connection taking part is raised here, on the writer's thread.
    virtual void WriteRows(InsertStatementWriter& writer) = 0;
};

class TableRowSplitter {
public:
    virtual ~TableRowSplitter() = default;
    // Null when the table is read by the writer's own query; `own` is the writer's connection, in
    // the run's snapshot.
    virtual std::unique_ptr<SplitTableRows> Split(DumpConnection& own, const TableRowFacts& facts) = 0;
};

}  // namespace dumpvakt
