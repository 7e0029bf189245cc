// JoinedInserts: consecutive rows INSERT statements with one front (the same table and column list,
// written the same way) held as one statement: the front once, then every statement's rows, joined
// by ",". A statement the server rejects inside it must be found again, so each original can be
// given back as it was written (its front and its rows).
//
// Guarantees: the joined text is exactly front + rows(1) + "," + rows(2) + ...; Original(i) is
// exactly the i-th statement without its trailing blanks; memory is the joined text plus one
// original at a time (buffers are reused, not freed, between statements).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dump/sql/statement_class.h"

namespace dumpvakt {

class JoinedInserts {
public:
    bool Empty() const { return rows_.empty(); }
    std::size_t Count() const { return rows_.size(); }
    std::string_view Front() const { return std::string_view(text_).substr(0, frontBytes_); }
    // The joined statement.
    std::string_view Text() const { return text_; }

    // Whether `parts` can be added without the joined text growing beyond `limit` bytes.
    bool Fits(const RowsInsertParts& parts, std::size_t limit) const;
    // Adds a statement; its front must be Front() unless nothing is held.
    void Add(const RowsInsertParts& parts);
    // The i-th statement as written (valid until the next call of Original, Add or Clear).
    std::string_view Original(std::size_t i);
    void Clear();

private:
    struct Rows {
        std::size_t at;
        std::size_t bytes;
    };
    std::string text_;
    std::size_t frontBytes_ = 0;
    std::vector<Rows> rows_;
    std::string original_;
};

}  // namespace dumpvakt
