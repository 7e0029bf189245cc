// Writes a table's rows as the dump's INSERT statements when the rows arrive one at a time from
// somewhere other than one open query (the key ranges of a table read over several connections).
// Each row is held back until the next one arrives or Finish() says there is none, so the
// statements break exactly where the one-query writer breaks them: the file is the same.
//
// Not thread-safe; whoever writes rows into it must hand it on with a happens-before (a mutex).
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "dump/core/byte_buffer.h"
#include "dump/core/dump_output.h"
#include "dump/writer/insert_statement_batcher.h"

namespace dumpvakt {

class InsertStatementWriter {
public:
    // `prefix` is the statement's first line ("INSERT INTO t(a, b) VALUES"), `prefixLength` its
    // length as the batcher counts it; `extendedSyntax` many rows per statement; `commitBatchSize`
    // above 0 puts BEGIN/COMMIT around groups of rows.
    InsertStatementWriter(DumpOutput& output, std::string prefix, std::size_t prefixLength, bool extendedSyntax,
                          int commitBatchSize);

    // One row's value text, " (v1,v2,...)", without its terminator.
    void Row(std::string_view text);
    // The same without a copy: the row's text is to be appended to the buffer returned (empty),
    // before the next call.
    ByteBuffer& StartRow();
    // Writes the row held back as the last one.
    void Finish();
    unsigned long long Rows() const { return rows_; }
    // Adds the rows written to `counter` as they go, a block of rows at a time and the rest at
    // Finish(), so that another thread may watch a long table's progress. Null: none.
    void PublishRowsTo(std::atomic<unsigned long long>* counter) { published_ = counter; }

private:
    // Writes the held row with its terminator.
    void Emit(bool last);

    DumpOutput& output_;
    std::string prefix_;
    std::size_t prefixLength_;
    bool extended_;
    int batch_;
    ByteBuffer held_;
    bool holding_ = false;
    ByteBuffer line_;
    InsertStatementBatcher batcher_;
    unsigned long long rows_ = 0;
    std::atomic<unsigned long long>* published_ = nullptr;
    unsigned long long publishedRows_ = 0;  // rows already added to *published_
};

}  // namespace dumpvakt
