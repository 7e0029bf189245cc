// The rule that cuts a table's rows into multi-row INSERT statements of about 16 KB. The prefix line
// and every row line count with their CR LF; a row ends the statement when it is the last row or
// when the statement so far exceeds 16,384 minus twice the row's length, so the next row would
// likely pass the limit.
#pragma once

#include <cstddef>

namespace dumpvakt {

class InsertStatementBatcher {
public:
    static constexpr long long kStatementLimit = 0x4000;

    // True when the next row starts a new statement (write the prefix line first).
    bool AtStatementStart() const { return atStart_; }
    // Starts a statement whose prefix is `prefixLength` characters long.
    void StartStatement(std::size_t prefixLength) {
        length_ = static_cast<long long>(prefixLength) + 2;
        atStart_ = false;
    }
    // Counts a row of `rowLength` bytes; true when it ends the statement (";" instead of ",").
    bool AddRow(std::size_t rowLength, bool isLastRow) {
        const long long row = static_cast<long long>(rowLength);
        length_ += row + 2;
        atStart_ = isLastRow || length_ > kStatementLimit - 2 * row;
        return atStart_;
    }

private:
    long long length_ = 0;
    bool atStart_ = true;
};

}  // namespace dumpvakt
