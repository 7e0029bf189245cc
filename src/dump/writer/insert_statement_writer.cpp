/*
 * Turns rows handed in one at a time into the dump's INSERT lines. Each row waits in a buffer
 * until the next row or Finish() shows whether it was the last. Emit() then writes it: in extended
 * mode the batcher decides where each multi-row statement ends, and otherwise every row gets its
 * own prefixed statement. A positive batch size adds BEGIN/COMMIT lines, and an optional shared
 * atomic counter receives the row count in blocks.
 */
#include "dump/writer/insert_statement_writer.h"

namespace dumpvakt {

InsertStatementWriter::InsertStatementWriter(DumpOutput& output, std::string prefix, std::size_t prefixLength,
                                             bool extendedSyntax, int commitBatchSize)
    : output_(output),
      prefix_(std::move(prefix)),
      prefixLength_(prefixLength),
      extended_(extendedSyntax),
      batch_(commitBatchSize),
      held_(8193),
      line_(0) {}

void InsertStatementWriter::Row(std::string_view text) { StartRow().Append(text); }

ByteBuffer& InsertStatementWriter::StartRow() {
    // A newer row is arriving, so the held one cannot be the last.
    if (holding_) Emit(false);
    held_.Clear();
    holding_ = true;
    return held_;
}

void InsertStatementWriter::Finish() {
    if (holding_) {
        holding_ = false;
        Emit(true);
    }
    // Publishes the rows left over from the last block, so the counter ends up matching Rows().
    if (published_ && rows_ != publishedRows_) {
        published_->fetch_add(rows_ - publishedRows_, std::memory_order_relaxed);
        publishedRows_ = rows_;
    }
}

void InsertStatementWriter::Emit(bool last) {
    ++rows_;
    // One shared counter touched once in a block of rows costs the row loop nothing to speak of.
    constexpr unsigned long long kPublishedBlock = 512;
    if (published_ && rows_ - publishedRows_ >= kPublishedBlock) {
        published_->fetch_add(rows_ - publishedRows_, std::memory_order_relaxed);
        publishedRows_ = rows_;
    }
    const std::size_t length = held_.size();
    if (extended_) {
        if (batcher_.AtStatementStart()) {
            // In extended mode a positive batch size wraps each whole statement in BEGIN and
            // COMMIT.
            if (batch_ > 0) output_.WriteLine("BEGIN;");
            output_.WriteLine(prefix_);
            batcher_.StartStatement(prefixLength_);
        }
        const bool ends = batcher_.AddRow(length, last);
        held_.Append(ends ? ';' : ',');
        output_.WriteLine(held_.view());
        if (ends && batch_ > 0) output_.WriteLine("COMMIT;");
        return;
    }
    const unsigned long long b = static_cast<unsigned long long>(batch_);
    // rows_ already counts this row from 1. With a batch of 3, BEGIN comes before rows 1, 4 and 7,
    // and the COMMIT check below fires after rows 3 and 6 and after the last row.
    if (batch_ > 0 && rows_ % b == 1) output_.WriteLine("BEGIN;");
    line_.Clear();
    line_.Append(prefix_);
    line_.Append(held_.view());
    line_.Append(';');
    output_.WriteLine(line_.view());
    if (batch_ > 0 && (last || (rows_ + 1) % b == 1)) output_.WriteLine("COMMIT;");
}

}  // namespace dumpvakt
