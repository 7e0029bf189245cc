// Writes triggers into a dump file: each one created under the character set, collation and SQL
// mode it was created under, with its definer, in the order the triggers fire; the file's own
// settings are put back after them. Its definition is read in its own character set, so its bytes
// mean the same when the file sets that character set for it.
#pragma once

#include <string>

#include "dump/core/dump_connection.h"
#include "dump/core/dump_options.h"
#include "dump/core/dump_output.h"

namespace dumpvakt {

class TriggerWriter {
public:
    // `dropFirst`: a DROP TRIGGER IF EXISTS before each trigger.
    TriggerWriter(DumpConnection& connection, DumpOutput& output, const TMyDumpOptions& options, bool dropFirst)
        : connection_(connection), output_(output), options_(options), dropFirst_(dropFirst) {}

    // Writes the triggers `condition` selects from information_schema.TRIGGERS, under the comment
    // block `title` (none when empty); nothing at all when it selects none.
    void Write(const std::string& condition, const std::string& title);

private:
    DumpConnection& connection_;
    DumpOutput& output_;
    const TMyDumpOptions& options_;
    bool dropFirst_;
};

}  // namespace dumpvakt
