/*
 * Entry points of the dump component. Each BackupTo variant wraps its destination as a byte sink
 * and passes it to InternalBackup. InternalBackup checks the connection, creates the processor
 * once and keeps it. With a sink it writes a byte-order mark in the processor's encoding first;
 * with no sink it collects lines into SQL. File targets use ReplacingFile and call Commit() only
 * after the backup returns, so an exception skips it. TMyDump adds routines-only runs that swap
 * Objects for one run.
 */
#include "dump/writer/my_dump.h"

#include "dump/core/dump_output.h"
#include "dump/writer/dump_processor.h"
#include "dump/core/replacing_file.h"

namespace dumpvakt {

TDADump::~TDADump() = default;

void TDADump::BackupToFile(const std::string& fileName, std::string_view query) {
    ReplacingFile file(fileName);
    InternalBackup(&file, query);
    file.Commit();
}

void TDADump::BackupToFile(const std::string& fileName, ByteSink& observer, std::string_view query) {
    ReplacingFile file(fileName);
    // The observer receives the same bytes that go to the file.
    TeeSink both(file, observer);
    InternalBackup(&both, query);
    file.Commit();
}

void TDADump::BackupToSink(ByteSink& sink, std::string_view query) { InternalBackup(&sink, query); }

// Zero until a first run has created the processor.
unsigned long long TDADump::RowsWritten() const { return processor_ ? processor_->RowsWritten() : 0; }

void TDADump::BackupToStream(std::ostream& stream, std::string_view query) {
    OstreamSink sink(stream);
    InternalBackup(&sink, query);
}

void TDADump::Backup() { InternalBackup(nullptr, {}); }

void TDADump::BackupQuery(std::string_view query) {
    query = TrimText(query);
    // Whitespace-only input counts as empty after trimming and is rejected before anything is
    // written.
    if (query.empty()) throw DumpError("No SQL statement provided");
    // The query names its own table: the list is emptied for the run and put back afterwards.
    struct ListRestorer {
        DumpNameList& list;
        std::vector<std::string> saved;
        ~ListRestorer() { list.SetNames(std::move(saved)); }
    } restorer{TableNames, TableNames.Names()};
    TableNames.Clear();
    InternalBackup(nullptr, query);
}

void TDADump::InternalBackup(ByteSink* sink, std::string_view query) {
    if (!connection_) throw DumpError("Connection is not defined");
    connection_->EnsureConnected();
    if (!processor_) processor_ = CreateProcessor();
    TDADumpProcessor& processor = *processor_;
    query = TrimText(query);
    // A query run can take its table name from at most one entry in TableNames. BackupQuery
    // empties the list, but the other entry points pass the caller's list through unchanged.
    if (!query.empty() && TableNames.Count() > 1)
        throw DumpError("To execute BackupQuery TableNames must have not more than one table");
    if (sink) {
        SinkOutput output(*sink, processor.Encoding(*connection_));
        output.WriteByteOrderMark();
        // Clearing SQL here as well keeps a previous line-list run from leaving stale lines
        // behind.
        SQL.clear();
        processor.Backup(*connection_, output, query);
        output.Flush();
    } else {
        SQL.clear();
        LineListOutput output(SQL);
        processor.Backup(*connection_, output, query);
    }
}

// Run-log wording of the notice for a table whose engine keeps no rows of its own; the function
// below carries the console wording of the same notice.
std::string DefinitionOnlyRunLogLine(const std::string& table, const std::string& engine) {
    return "Tabellen " + table + " har ingen rader av sine eigne (motor " + engine +
           "): berre definisjonen er teken med.";
}

std::string DefinitionOnlyConsoleLine(const std::string& table, const std::string& engine) {
    return "table " + table + " holds no rows of its own (engine " + engine + "): only its definition is written";
}

TMyDump::TMyDump() = default;
TMyDump::~TMyDump() = default;

namespace {

// Sets a component to write the routines file for one run and puts its objects back after it.
class RoutinesRun {
public:
    explicit RoutinesRun(TMyDump& dump) : dump_(dump), objects_(dump.Objects) {
        // For this run only stored procedures and events are written.
        dump.Objects = {doStoredProcs, doEvents};
    }
    // Restores the caller's Objects when the run ends, whether it returns or throws.
    ~RoutinesRun() { dump_.Objects = objects_; }
    RoutinesRun(const RoutinesRun&) = delete;
    RoutinesRun& operator=(const RoutinesRun&) = delete;

private:
    TMyDump& dump_;
    TMyDumpObjects objects_;
};

}  // namespace

void TMyDump::BackupRoutinesToFile(const std::string& fileName) {
    RoutinesRun run(*this);
    BackupToFile(fileName);
}

void TMyDump::BackupRoutinesToSink(ByteSink& sink) {
    RoutinesRun run(*this);
    BackupToSink(sink);
}

// InternalBackup calls this only while no processor exists, then reuses the result for later runs.
std::unique_ptr<TDADumpProcessor> TMyDump::CreateProcessor() { return std::make_unique<TMyDumpProcessor>(*this); }

}  // namespace dumpvakt
