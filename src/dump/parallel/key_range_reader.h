// Reads a large table's rows in key ranges over several connections, for the dump writer that
// owns the table's file. A table qualifies when it is an InnoDB table of the current database with
// a primary key of one integer column, at least Limits::minimumTableBytes of data and no secondary
// index holding every column the writer reads (one full read could then follow that index's order
// instead of the key's); its key span is cut into ranges, each read with
// "... WHERE key BETWEEN lo AND hi ORDER BY key".
//
// The writer's thread reads ranges itself; idle connections of the run join in through
// HelpWithOneRange(). The range whose turn it is streams straight into the writer; a range read
// ahead is spooled in memory up to its share of Limits::spoolBytes, and its reader then waits, its
// query open, until its turn comes (the run raises net_write_timeout for that). No more ranges are
// taken than fit in the spool, so memory stays bounded whatever the table's size. Rows reach the
// writer in key order, which is the order one full read of an InnoDB table gives, so the file is
// the same as a one-connection dump of the same snapshot.
//
// A failure on any connection (or a stop request) ends the table: the first error is raised on the
// writer's thread, the other readers leave the table, and the writer's file is never put in place.
// Every connection reading a range is inside the run's one snapshot; a helper whose snapshot no
// longer holds refuses to read, so a file never mixes two moments.
//
// Thread-safety: Split() and the readers synchronise on the mutex and condition variable handed in
// (the run's own, so its workers wake when a range can be taken).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dump/parallel/consistent_snapshot.h"
#include "dump/writer/table_row_split.h"

namespace dumpvakt {

class KeyRangeTable;

class KeyRangeSplitter final : public TableRowSplitter {
public:
    struct Limits {
        unsigned long long minimumTableBytes = 32ull << 20;  // smaller tables are read in one piece
        std::size_t spoolBytes = 24u << 20;                  // spooled row text of one table, at most
        int readers = 2;                                     // connections that may read one table
        unsigned helperLockWaitSeconds = 1;                  // a range's wait for the table's lock
    };

    KeyRangeSplitter(std::mutex& mutex, std::condition_variable& changed, Limits limits,
                     const std::atomic<bool>* stopRequest);
    ~KeyRangeSplitter() override;

    std::unique_ptr<SplitTableRows> Split(DumpConnection& own, const TableRowFacts& facts) override;

    // Tables read in ranges so far.
    int TablesSplit() const { return split_.load(); }
    // With the mutex held: whether a range can be taken now.
    bool HasRangeLocked() const;
    // Reads one range that is free to take, on `connection` inside `snapshot`; false when there was
    // none. Errors end the range's table (they are raised by its writer), never this call;
    // `failed` says whether there was one. The range's query waits at most
    // Limits::helperLockWaitSeconds for the table's lock (the connection's own lock_wait_timeout,
    // `ownLockWait`, is put back after it): the table's writer holds that lock for the whole table,
    // so a wait means a schema change is queued behind it and nothing but the writer's own
    // connection can read on. The range is then given back to it.
    bool HelpWithOneRange(DumpConnection& connection, ConsistentSnapshot& snapshot, const std::string& ownLockWait,
                          bool& failed);

private:
    friend class KeyRangeTable;

    std::mutex& mutex_;
    std::condition_variable& changed_;
    Limits limits_;
    const std::atomic<bool>* stopRequest_;
    std::vector<KeyRangeTable*> tables_;  // under mutex_
    std::atomic<int> split_{0};
};

}  // namespace dumpvakt
