// Keeps one script's leftovers from landing on the next script run over the same connection. A
// script may stop anywhere (cut off, a failing statement, a stop request) and leave a transaction
// or table locks open and the session's settings changed: the next file would then fail on the
// lock, or read its bytes in another character set, or check foreign keys the dump turned off.
//
// The guard notes the session's settings when the script starts (character set of the client,
// of results and of the connection, SQL_MODE, FOREIGN_KEY_CHECKS, UNIQUE_CHECKS, TIME_ZONE,
// autocommit) and, when the script is over, ends what it left open (ROLLBACK, UNLOCK TABLES) and
// puts those settings back. The ending never throws: once the connection is lost nothing more is
// sent, and a statement the server refuses there is passed over.
#pragma once

#include <string>
#include <vector>

#include "dump/core/dump_connection.h"

namespace dumpvakt {

class ScriptSessionGuard {
public:
    // Reads the settings; a failure (the connection is gone) is thrown as DatabaseError.
    explicit ScriptSessionGuard(DumpConnection& connection);
    ~ScriptSessionGuard();
    ScriptSessionGuard(const ScriptSessionGuard&) = delete;
    ScriptSessionGuard& operator=(const ScriptSessionGuard&) = delete;

    // Ends the script's transaction and locks and puts the settings back (once; the destructor
    // does it when this was not called).
    void Finish() noexcept;

    // The statement that puts the noted settings back.
    const std::string& RestoringStatement() const { return restore_; }

private:
    DumpConnection& connection_;
    std::string restore_;
    bool finished_ = false;
};

}  // namespace dumpvakt
