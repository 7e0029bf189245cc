/*
 * Builds the row query and the INSERT prefix for a table's or a query's rows, then writes those
 * rows as INSERT statements. Write first picks a source: the TableRowSplitter, when one is set and
 * it takes the table, or else the writer's own forward-only query with a RowTextFormatter built
 * from the result's columns. Either way the rows go into one InsertStatementWriter, wrapped in the
 * optional LOCK TABLES and DISABLE/ENABLE KEYS lines. RowSelectText and StoredBytesIntroducers
 * test the columns in the same order (float, then ENUM index, then stored bytes), so an introducer
 * is set for exactly the columns the query casts to BINARY.
 */
#include "dump/writer/row_writer.h"

#include <algorithm>
#include <optional>

#include "dump/core/dump_errors.h"
#include "dump/writer/insert_statement_writer.h"
#include "dump/core/name_quoting.h"
#include "dump/writer/row_text_formatter.h"

namespace dumpvakt {

namespace {

// Characters of UTF-8 text: every byte that does not continue a sequence.
std::size_t Utf8Length(std::string_view text) {
    // A byte of the form 10xxxxxx continues a sequence and is not counted, so "é" (C3 A9) counts 1
    // and "ab" counts 2.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string RowSelectText(const std::vector<RowColumn>& columns, const std::string& table) {
    std::string selectText = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) selectText += ", ";
        const RowColumn& column = columns[i];
        const std::string quoted = QuoteServerName(column.name, true);
        // The tests run in this order, so a column marked both float and stored-bytes is read as
        // DOUBLE only; the alias keeps the result column's name the same as the table column's.
        if (column.isFloat)  // the server's text of a FLOAT has 6 digits only
            selectText += quoted + "+0e0 AS " + quoted;
        else if (column.enumByIndex)
            selectText += "(" + quoted + "+0) AS " + quoted;
        else if (!column.storedBytesCharacterSet.empty())
            selectText += "CAST(" + quoted + " AS BINARY) AS " + quoted;
        else
            selectText += quoted;
    }
    return selectText + " FROM " + table;
}

std::vector<std::string> StoredBytesIntroducers(const std::vector<RowColumn>& columns) {
    std::vector<std::string> introducers;
    bool any = false;
    for (const RowColumn& column : columns) {
        // The same order of tests as RowSelectText; a stored-bytes column in sjis gets "_sjis ".
        const bool stored = !column.isFloat && !column.enumByIndex && !column.storedBytesCharacterSet.empty();
        introducers.push_back(stored ? "_" + column.storedBytesCharacterSet + " " : std::string());
        any = any || stored;
    }
    // With no such column the list is emptied, and RowTextFormatter treats a missing entry as a
    // column written in its normal style.
    if (!any) introducers.clear();
    return introducers;
}

std::string InsertPrefix(const TMyDumpOptions& options, const std::string& table, const std::vector<RowColumn>& columns,
                         bool columnList) {
    static constexpr const char* kPrefixes[3][2] = {{"INSERT INTO ", "INSERT DELAYED INTO "},
                                                    {"INSERT IGNORE INTO ", "INSERT DELAYED IGNORE INTO "},
                                                    {"REPLACE INTO ", "REPLACE DELAYED INTO "}};
    // The row is picked by InsertType and the column by UseDelayedIns: InsertType 1 with delay
    // gives "INSERT DELAYED IGNORE INTO t". InsertType indexes the table directly, so it has to be
    // 0, 1 or 2.
    std::string prefix = kPrefixes[options.InsertType][options.UseDelayedIns ? 1 : 0] + table;
    if (!columnList) return prefix + " VALUES";
    // The column list follows the table name with no space between them: "INSERT INTO t(a, b)
    // VALUES".
    prefix += "(";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) prefix += ", ";
        prefix += QuoteServerName(columns[i].name, options.QuoteNames);
    }
    return prefix + ") VALUES";
}

bool TableRowWriter::Write(const RowWriteJob& job, const std::function<void(int percent)>& progress) {
    const std::string& n = job.name;
    // A large table may be read in key ranges over several connections; its rows then come in
    // key order through `split` and are written exactly as the rows of one query.
    std::unique_ptr<SplitTableRows> split;
    // Only table jobs are offered to the splitter; a query dump is always read by the writer's own
    // query.
    if (splitter_ && !job.fromQuery) {
        TableRowFacts facts;
        facts.name = n;
        facts.selectText = job.selectText;
        for (const RowColumn& column : job.columns) {
            facts.columnNames.push_back(column.name);
            facts.columnTypes.push_back(column.type);
            facts.floatColumns.push_back(column.isFloat);
        }
        // The facts carry what the writer's own formatter would use, so the splitter can format
        // the rows the same way.
        facts.storedBytesIntroducers = StoredBytesIntroducers(job.columns);
        facts.hexBlob = options_.HexBlob;
        split = splitter_->Split(connection_, facts);
    }
    std::unique_ptr<ResultCursor> cursor;
    std::optional<RowTextFormatter> format;
    std::string prefix;
    if (split) {
        // Returning before any line is written means an empty table gets no LOCK or keys lines
        // either.
        if (split->Empty()) return false;
        prefix = InsertPrefix(options_, n, job.columns, job.columnList);
    } else {
        cursor = connection_.OpenQuery(job.selectText, true);
        // The first row is fetched before anything is written; with no row the method returns
        // false and nothing is written.
        if (!cursor->Next()) return false;
        const std::vector<ColumnInfo>& columns = cursor->Columns();
        // The float flags come from the job's columns by position. A query dump has none, so its
        // FLOAT columns keep the style of their result type.
        std::vector<bool> floatColumns;
        if (!job.fromQuery)
            for (const RowColumn& column : job.columns) floatColumns.push_back(column.isFloat);
        format.emplace(columns, floatColumns, options_.HexBlob,
                       job.fromQuery ? std::vector<std::string>() : StoredBytesIntroducers(job.columns));
        if (job.fromQuery) {
            // A query has no RowColumn list, so the names for the column list are taken from the
            // result set.
            std::vector<RowColumn> queryColumns(columns.size());
            for (std::size_t i = 0; i < columns.size(); ++i) queryColumns[i].name = columns[i].name;
            prefix = InsertPrefix(options_, n, queryColumns, job.columnList);
        } else {
            prefix = InsertPrefix(options_, n, job.columns, job.columnList);
        }
    }
    // DELAYED inserts are never wrapped in LOCK TABLES.
    const bool lock = options_.AddLock && !options_.UseDelayedIns;
    if (lock) output_.WriteLine("LOCK TABLES " + n + " WRITE;");
    // A name holding "*/" would end a versioned comment early: such a table gets plain statements.
    const bool keysInComment = !ClosesComment(n);
    if (options_.DisableKeys)
        output_.WriteLine(keysInComment ? "/*!40000 ALTER TABLE " + n + " DISABLE KEYS */;"
                                        : "ALTER TABLE " + n + " DISABLE KEYS;");

    const std::size_t prefixLength = utf8_ ? Utf8Length(prefix) : prefix.size();
    InsertStatementWriter writer(output_, std::move(prefix), prefixLength, options_.UseExtSyntax,
                                 options_.CommitBatchSize);
    writer.PublishRowsTo(published_);
    if (split) {
        split->WriteRows(writer);
    } else {
        unsigned long long rowNumber = 0;
        bool hasRow = true;
        while (hasRow) {
            // The stop flag is checked before each row. The throw leaves the open statement,
            // ENABLE KEYS and UNLOCK TABLES unwritten.
            if (stop_ && stop_->load(std::memory_order_relaxed)) throw DumpStopped();
            // The formatter appends the row's " (v1,...)" text into the buffer that the statement
            // writer hands out for that row.
            format->Append(writer.StartRow(), *cursor);
            ++rowNumber;
            hasRow = cursor->Next();
            if (progress) {
                // Progress is capped at 99. With rowCount 200, row 50 gives 25; if 250 rows come
                // in, 125 is reported as 99; an unknown count reports 99 throughout.
                const unsigned long long percent = job.rowCount ? rowNumber * 100 / job.rowCount : 99;
                progress(static_cast<int>(std::min<unsigned long long>(percent, 99)));
            }
        }
    }
    // Finish comes before ENABLE KEYS and UNLOCK TABLES, so the last statement lands inside them.
    writer.Finish();
    // The count builds up over every job this writer has run.
    rowsWritten_ += writer.Rows();
    if (options_.DisableKeys)
        output_.WriteLine(keysInComment ? "/*!40000 ALTER TABLE " + n + " ENABLE KEYS */;"
                                        : "ALTER TABLE " + n + " ENABLE KEYS;");
    if (lock) output_.WriteLine("UNLOCK TABLES;");
    return true;
}

}  // namespace dumpvakt
