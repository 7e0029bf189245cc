// The dump component's writer engine. TDADumpProcessor is the database-neutral interface;
// TCustomMyDumpProcessor writes a MySQL dump: the settings lines, the optional database, user,
// routine and trigger sections, and each table's definition and rows, streaming the rows from a
// forward-only query into reusable buffers so a table of any size is dumped in bounded memory.
//
// Row values are always escaped with backslashes: the file's own SQL-mode line switches
// NO_BACKSLASH_ESCAPES off for the session that runs it, whatever the dumping session's mode was.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dump/byte_buffer.h"
#include "dump/dump_connection.h"
#include "dump/dump_options.h"
#include "dump/dump_output.h"
#include "dump/table_row_split.h"

namespace dumpvakt {

class TMyDump;

// The session time zone the writer reads TIMESTAMP values in and every file sets in its opening
// lines (an offset, not a zone name: a server without time-zone tables refuses names).
inline constexpr const char* kFileTimeZone = "+00:00";
// The last line of every dump file; a file without it is not complete.
inline constexpr const char* kLastLine = "/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;";

class TDADumpProcessor {
public:
    virtual ~TDADumpProcessor() = default;
    // The file encoding for this connection's settings.
    virtual DumpEncoding Encoding(DumpConnection& connection) const = 0;
    // Writes the dump (everything after the byte-order mark). Errors are raised as they come.
    virtual void Backup(DumpConnection& connection, DumpOutput& output, std::string_view query) = 0;
    // Rows written by the last Backup() (every table's and query's rows together).
    unsigned long long RowsWritten() const { return rowsWritten_; }

protected:
    unsigned long long rowsWritten_ = 0;
};

class TCustomMyDumpProcessor : public TDADumpProcessor {
public:
    explicit TCustomMyDumpProcessor(TMyDump& owner) : owner_(owner) {}

    DumpEncoding Encoding(DumpConnection& connection) const override;
    void Backup(DumpConnection& connection, DumpOutput& output, std::string_view query) override;

protected:
    // One column of a table's row query.
    struct RowColumn {
        std::string name;
        std::string type;  // as SHOW COLUMNS gives it
        bool isFloat = false;
    };

    void WriteHeader();
    void WriteOpeningSettings();
    void WriteClosingSettings();
    void WriteDatabaseSection();
    void WriteUserSection();
    void WriteStoredProcSection();
    void WriteTablesAndViews();
    void WriteTriggerSection();
    // The triggers of one table, after its rows; `name` as the table list holds it.
    void WriteTableTriggers(const std::string& name);
    // True when each table's triggers go with the table instead of into a section of their own.
    bool TriggersGoWithTables() const;
    // One table or view; `query` replaces the table's own row query for query dumps.
    void WriteObject(std::string name, int index, int count, bool isView, std::string_view query = {});
    // The LOCK/UNLOCK (and keys) lines and the INSERT statements; false when there is no row.
    bool WriteRows(const std::string& name, int index, int count, unsigned long long rowCount,
                   const std::string& selectText, const std::vector<RowColumn>& columns, bool columnList,
                   bool fromQuery);
    // The rows read in key ranges over several connections; false when there is no row.
    std::string InsertPrefix(const std::string& name, const std::vector<RowColumn>& columns, bool columnList) const;
    bool IsView(const std::string& name);
    std::vector<RowColumn> TableColumns(const std::string& name, bool& leftSomeOut);

    // Small helpers over the connection.
    std::string FirstValue(const std::string& sql, std::size_t column = 0);
    std::string SqlString(std::string_view text) const;
    void Line(std::string_view text) { output_->WriteLine(text); }
    void CommentBlock(const std::string& title);
    void Progress(const std::string& name, int index, int count, int percent);
    bool WritesTableSection() const;

private:
    TMyDump& owner_;
    // State of one run.
    DumpConnection* connection_ = nullptr;
    DumpOutput* output_ = nullptr;
    std::string characterSet_;
    std::string currentDatabase_;
    std::map<std::string, std::set<std::string>> viewsByDatabase_;
    std::string triggerFreeTable_;  // database NUL table of a table known to have no trigger
};

class TMyDumpProcessor final : public TCustomMyDumpProcessor {
public:
    using TCustomMyDumpProcessor::TCustomMyDumpProcessor;
};

}  // namespace dumpvakt
