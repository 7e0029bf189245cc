/*
 * Joins rows INSERT statements that share one front into a single text, noting where each
 * statement's rows lie so that any one can be rebuilt alone.
 */
#include "dump/restore/joined_inserts.h"

namespace dumpvakt {

bool JoinedInserts::Fits(const RowsInsertParts& parts, std::size_t limit) const {
    if (Empty()) return parts.front.size() + parts.rows.size() <= limit;
    // The 1 is the joining comma: with 20 bytes held and 10 bytes of rows, a limit of 30 refuses
    // (20 + 1 + 10 = 31).
    return parts.front == Front() && text_.size() + 1 + parts.rows.size() <= limit;
}

void JoinedInserts::Add(const RowsInsertParts& parts) {
    if (Empty()) {
        text_.assign(parts.front);
        frontBytes_ = parts.front.size();
    } else {
        text_ += ',';
    }
    rows_.push_back({text_.size(), parts.rows.size()});
    text_.append(parts.rows);
}

std::string_view JoinedInserts::Original(std::size_t i) {
    original_.assign(Front());
    // Rebuilt from the shared front and the recorded span, reusing original_'s buffer.
    original_.append(text_, rows_[i].at, rows_[i].bytes);
    return original_;
}

void JoinedInserts::Clear() {
    text_.clear();
    frontBytes_ = 0;
    rows_.clear();
}

}  // namespace dumpvakt
