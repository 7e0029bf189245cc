// Writes one table's (or one query's) rows as the dump's INSERT statements: the LOCK/UNLOCK and
// keys lines around them and the statements themselves. The rows stream from a forward-only query
// through reusable buffers, so a table of any size is written in bounded memory; a large table may
// instead be read in key ranges over several connections (TableRowSplitter) and comes out the same.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "dump/writer/catalog_reads.h"
#include "dump/core/dump_connection.h"
#include "dump/core/dump_options.h"
#include "dump/core/dump_output.h"
#include "dump/writer/table_row_split.h"

namespace dumpvakt {

// "SELECT <columns> FROM <table>": FLOAT columns read as DOUBLE, which carries their exact value;
// text whose character set does not survive the file's Unicode as its stored bytes; an ENUM with
// a declared '' member as its index.
std::string RowSelectText(const std::vector<RowColumn>& columns, const std::string& table);

// Per column, the introducer its stored bytes are written under ("_sjis "), or empty.
std::vector<std::string> StoredBytesIntroducers(const std::vector<RowColumn>& columns);

// The first line of each INSERT statement: the statement word, the table and, with `columnList`,
// the column names.
std::string InsertPrefix(const TMyDumpOptions& options, const std::string& table, const std::vector<RowColumn>& columns,
                         bool columnList);

// The rows of one object.
struct RowWriteJob {
    std::string name;                // as the file writes it
    std::string selectText;          // the row query
    std::vector<RowColumn> columns;  // the table's row columns (empty for a query)
    bool columnList = false;         // name the columns in each INSERT
    bool fromQuery = false;          // a query dump: the query's own columns are named
    unsigned long long rowCount = 0; // scales the progress percentages (0: unknown)
};

class TableRowWriter {
public:
    // `splitter` and `stop` may be null. `utf8` counts the statement prefix's length in
    // characters of UTF-8 rather than bytes.
    TableRowWriter(DumpConnection& connection, DumpOutput& output, const TMyDumpOptions& options,
                   TableRowSplitter* splitter, const std::atomic<bool>* stop, bool utf8)
        : connection_(connection), output_(output), options_(options), splitter_(splitter), stop_(stop), utf8_(utf8) {}

    // Writes the rows; false when there is none (nothing is written then). `progress`, when set,
    // is told the percentage after each row read by the writer's own query. DumpStopped when the
    // stop request is seen.
    bool Write(const RowWriteJob& job, const std::function<void(int percent)>& progress);
    // Rows are also added to `counter` as they are written (InsertStatementWriter::PublishRowsTo).
    void PublishRowsTo(std::atomic<unsigned long long>* counter) { published_ = counter; }
    // Rows written by this writer so far.
    unsigned long long RowsWritten() const { return rowsWritten_; }

private:
    DumpConnection& connection_;
    DumpOutput& output_;
    const TMyDumpOptions& options_;
    TableRowSplitter* splitter_;
    const std::atomic<bool>* stop_;
    bool utf8_;
    std::atomic<unsigned long long>* published_ = nullptr;
    unsigned long long rowsWritten_ = 0;
};

}  // namespace dumpvakt
