/*
 * Turns a table's row texts into INSERT statements on the output. Each row is held back until the
 * next one arrives, so Finish() can mark the final row as last. With extended syntax, AddRow's
 * answer decides where one multi-row statement ends; otherwise every row gets its own statement. A
 * positive batch size wraps the rows in BEGIN/COMMIT.
 */
#include "dump/insert_statement_writer.h"

namespace dumpvakt {

InsertStatementWriter::InsertStatementWriter(DumpOutput& output, std::string prefix, std::size_t prefixLength,
                                             bool extendedSyntax, int commitBatchSize)
    : output_(output),
      prefix_(std::move(prefix)),
      prefixLength_(prefixLength),
      extended_(extendedSyntax),
      batch_(commitBatchSize),
      held_(8193),
      line_(8193) {}

// The row held before is written only now, as not last, and the new row takes its place, so at
// most one row waits.
void InsertStatementWriter::Row(std::string_view text) {
    if (holding_) Emit(held_.view(), false);
    held_.Clear();
    held_.Append(text);
    holding_ = true;
}

// Writes the held row as the last one, which closes its statement and transaction; with no row
// held, nothing is written, so a second call does nothing.
void InsertStatementWriter::Finish() {
    if (!holding_) return;
    holding_ = false;
    Emit(held_.view(), true);
}

void InsertStatementWriter::Emit(std::string_view text, bool last) {
    ++rows_;
    line_.Clear();
    if (extended_) {
        if (batcher_.AtStatementStart()) {
            if (batch_ > 0) output_.WriteLine("BEGIN;");
            output_.WriteLine(prefix_);
            batcher_.StartStatement(prefixLength_);
        }
        // AddRow gets the row's length and whether it is last; its answer picks ';' over ',' and
        // decides whether COMMIT follows.
        const bool ends = batcher_.AddRow(text.size(), last);
        line_.Append(text);
        line_.Append(ends ? ';' : ',');
        output_.WriteLine(line_.view());
        if (ends && batch_ > 0) output_.WriteLine("COMMIT;");
        return;
    }
    const unsigned long long b = static_cast<unsigned long long>(batch_);
    // With batch size 3, BEGIN comes before rows 1, 4, 7 and COMMIT after rows 3 and 6 (where
    // (rows_+1)%3 == 1) or after the last row.
    if (batch_ > 0 && rows_ % b == 1) output_.WriteLine("BEGIN;");
    line_.Append(prefix_);
    line_.Append(text);
    line_.Append(';');
    output_.WriteLine(line_.view());
    if (batch_ > 0 && (last || (rows_ + 1) % b == 1)) output_.WriteLine("COMMIT;");
}

}  // namespace dumpvakt
