// The dump component's writer engine. TDADumpProcessor is the database-neutral interface;
// TCustomMyDumpProcessor writes a MySQL dump and decides the order of its sections: the settings
// lines, the optional database, user, routine and trigger sections, and each table's definition
// and rows. What it reads of the catalog comes from catalog_reads.h, triggers are written by
// TriggerWriter and rows by TableRowWriter (which streams them in bounded memory).
//
// Row values are always escaped with backslashes: the file's own SQL-mode line switches
// NO_BACKSLASH_ESCAPES off for the session that runs it, whatever the dumping session's mode was.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dump/writer/catalog_reads.h"
#include "dump/core/dump_connection.h"
#include "dump/core/dump_options.h"
#include "dump/core/dump_output.h"

namespace dumpvakt {

class TMyDump;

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
    void WriteHeader();
    void WriteOpeningSettings();
    void WriteClosingSettings();
    void WriteDatabaseSection();
    void WriteUserSection();
    void WriteStoredProcSection();
    void WriteEventSection();
    // One routine or event: DROP, then its CREATE under its own settings, read in its own
    // character set. `showColumn` is the column of SHOW CREATE that holds the statement.
    void WriteStoredObject(const StoredObjectListing& object, const std::string& quotedName, std::size_t showColumn);
    void WriteTablesAndViews();
    void WriteTriggerSection();
    // The triggers of one table, after its rows; `name` as the table list holds it.
    void WriteTableTriggers(const std::string& name);
    // True when each table's triggers go with the table instead of into a section of their own.
    bool TriggersGoWithTables() const;
    // One table or view; `query` replaces the table's own row query for query dumps.
    void WriteObject(std::string name, int index, int count, bool isView, std::string_view query = {});
    // The rows of one table or query (TableRowWriter); false when there is no row.
    bool WriteRows(const std::string& name, int index, int count, unsigned long long rowCount,
                   const std::string& selectText, const std::vector<RowColumn>& columns, bool columnList,
                   bool fromQuery);
    bool IsView(const std::string& name);
    // The table's engine as the status query gave it (empty for a view and for a name it did not
    // list).
    std::string Engine(const std::string& name);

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
    // database -> lower-case name -> engine (empty for a view)
    std::map<std::string, std::map<std::string, std::string>> enginesByDatabase_;
    std::string triggerFreeTable_;  // database NUL table of a table known to have no trigger
    std::string databaseCollation_;  // the current database's default collation, once asked
};

class TMyDumpProcessor final : public TCustomMyDumpProcessor {
public:
    using TCustomMyDumpProcessor::TCustomMyDumpProcessor;
};

}  // namespace dumpvakt
