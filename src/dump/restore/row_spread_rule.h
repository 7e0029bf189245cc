// Decides, statement by statement in a script's order, whether a rows INSERT may run on another
// connection than the script's own without changing what the script means. It may only while the
// order of rows cannot matter:
// - the script's connection is in autocommit mode with no open transaction (so no savepoint
//   either) and FOREIGN_KEY_CHECKS=0;
// - no statement of the script so far made a temporary table or put a user variable, a sequence
//   value or LAST_INSERT_ID() into data (MakesRowOrderMatter);
// - the INSERT gives its table's AUTO_INCREMENT column (if any) a value of its own in every row.
// The session's state is read from the server (one query) only when a statement that could have
// changed it ran since the last read; the AUTO_INCREMENT column of a table is read once until a
// statement that could change a definition runs.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "dump/core/dump_connection.h"

namespace dumpvakt {

class TMyScript;

class RowSpreadRule {
public:
    // `own` is the script's connection; `script` runs on it (its INSERT group is ended before the
    // session's state is read, as the group's own transaction is no state of the script's).
    RowSpreadRule(DumpConnection& own, TMyScript& script) : own_(own), script_(script) {}

    // True when `sql` is a rows INSERT that may go to another connection now. Errors of the
    // script's connection are raised.
    bool MaySpread(std::string_view sql);
    // `sql` ran on the script's own connection (whatever its outcome).
    void Ran(std::string_view sql);

private:
    struct AutoIncrement {
        std::string column;       // empty: the table has none
        std::size_t position = 0; // 0-based, among the table's columns
    };

    bool SessionAllows();
    const AutoIncrement& AutoIncrementOf(const std::string& database, const std::string& table);

    DumpConnection& own_;
    TMyScript& script_;
    bool orderMatters_ = false;
    bool stateKnown_ = false;
    bool stateAllows_ = false;
    std::map<std::string, AutoIncrement> autoIncrement_;
};

}  // namespace dumpvakt
