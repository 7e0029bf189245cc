#include "dump/parallel/key_range_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <exception>
#include <map>
#include <set>
#include <string>

#include "dump/core/byte_buffer.h"
#include "dump/writer/connection_queries.h"
#include "dump/core/dump_errors.h"
#include "dump/core/name_quoting.h"
#include "dump/writer/row_text_formatter.h"
#include "dump/writer/value_formatting.h"

namespace dumpvakt {

namespace {

using Key = __int128;

constexpr std::size_t kMaxRanges = 8192;

bool IsIntegerType(const std::string& type) {
    const std::string t = AsciiLower(type);
    for (const char* name : {"tinyint", "smallint", "mediumint", "int", "bigint"}) {
        const std::string n = name;
        if (t.compare(0, n.size(), n) == 0 && (t.size() == n.size() || t[n.size()] == '(' || t[n.size()] == ' '))
            return true;
    }
    return false;
}

bool ParseKey(std::string_view text, Key& value) {
    if (text.empty()) return false;
    bool negative = text[0] == '-';
    std::size_t i = negative ? 1 : 0;
    if (i == text.size()) return false;
    Key v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

std::string KeyText(Key value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
    unsigned __int128 v = negative ? static_cast<unsigned __int128>(-(value + 1)) + 1 : static_cast<unsigned __int128>(value);
    std::string digits;
    while (v) {
        digits += static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    }
    if (negative) digits += '-';
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// The most text one value of a column of this type can take in a row of the file (escaped or hex,
// with quotes); SIZE_MAX for types whose values may be as large as the server allows.
std::size_t MaxValueText(const std::string& type) {
    const std::string t = AsciiLower(type);
    const auto length = [&t]() -> std::size_t {
        const std::size_t open = t.find('(');
        if (open == std::string::npos) return 255;
        return static_cast<std::size_t>(std::strtoull(t.c_str() + open + 1, nullptr, 10));
    };
    std::size_t bytes = 64;
    if (t.starts_with("tinyblob") || t.starts_with("tinytext")) {
        bytes = 255;
    } else if (t.starts_with("blob") || t.starts_with("text") || t.starts_with("enum") || t.starts_with("set")) {
        bytes = 65535;
    } else if (t.starts_with("varchar") || t.starts_with("char")) {
        bytes = 4 * length();
    } else if (t.starts_with("varbinary") || t.starts_with("binary")) {
        bytes = length();
    } else if (t.find("blob") != std::string::npos || t.find("text") != std::string::npos || t.starts_with("json") ||
               t.starts_with("geometry") || t.starts_with("point") || t.starts_with("linestring") ||
               t.starts_with("polygon") || t.starts_with("multi") || t.starts_with("long")) {
        return SIZE_MAX;
    }
    return 2 * bytes + 8;
}

// An upper bound of the text the formatter makes of the cursor's current row.
std::size_t RowTextBound(const ResultCursor& cursor, std::size_t columns) {
    std::size_t bytes = 4;
    for (std::size_t i = 0; i < columns; ++i) bytes += 2 * cursor.Value(i).size() + 32;
    return bytes;
}

constexpr unsigned kLockWaitTimeout = 1205;

}  // namespace

// One table read in key ranges. The range whose turn it is (head_) goes straight to the writer;
// ranges read ahead wait in their slot (a ring of `window_` slots, a range k using slot k % window_).
class KeyRangeTable final : public SplitTableRows {
public:
    KeyRangeTable(KeyRangeSplitter& splitter, DumpConnection& own, const TableRowFacts& facts, std::string key,
                  Key low, Key high, std::size_t ranges, std::size_t window, std::size_t slotBytes)
        : splitter_(splitter),
          own_(own),
          name_(facts.name),
          selectText_(facts.selectText),
          floatColumns_(facts.floatColumns),
          storedBytesIntroducers_(facts.storedBytesIntroducers),
          hexBlob_(facts.hexBlob),
          key_(std::move(key)),
          low_(low),
          high_(high),
          ranges_(ranges),
          window_(window),
          slotBytes_(slotBytes) {
        step_ = ranges_ ? (high_ - low_) / static_cast<Key>(ranges_) + 1 : 1;
        for (std::size_t i = 0; i < window_; ++i) {
            slots_.push_back(std::make_unique<Slot>());
            slots_.back()->text.Reserve(slotBytes_);  // never more: the reader waits when it is full
        }
        std::lock_guard<std::mutex> lock(splitter_.mutex_);
        splitter_.tables_.push_back(this);
        splitter_.changed_.notify_all();
    }

    ~KeyRangeTable() override {
        std::unique_lock<std::mutex> lock(splitter_.mutex_);
        aborted_ = true;
        splitter_.changed_.notify_all();
        splitter_.changed_.wait(lock, [this] { return helpers_ == 0; });
        auto& tables = splitter_.tables_;
        tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
    }

    bool Empty() const override { return ranges_ == 0; }

    void WriteRows(InsertStatementWriter& writer) override {
        std::mutex& mutex = splitter_.mutex_;
        {
            std::lock_guard<std::mutex> lock(mutex);
            writer_ = &writer;
            splitter_.changed_.notify_all();
        }
        for (;;) {
            std::size_t k;
            {
                std::unique_lock<std::mutex> lock(mutex);
                splitter_.changed_.wait(lock, [this] {
                    return aborted_ || Stopped() || !returned_.empty() || head_ >= ranges_ ||
                           (next_ < ranges_ && next_ < head_ + window_);
                });
                if (aborted_ || Stopped()) break;
                if (!returned_.empty()) {
                    // A range another connection gave back: the lowest first, since the ranges
                    // after it wait for it.
                    const auto lowest = std::min_element(returned_.begin(), returned_.end());
                    k = *lowest;
                    returned_.erase(lowest);
                } else if (next_ < ranges_ && next_ < head_ + window_) {
                    k = next_++;
                } else {
                    if (head_ >= ranges_) break;
                    continue;
                }
            }
            try {
                ReadRange(k, own_);
            } catch (...) {
                Fail(std::current_exception());
                break;
            }
        }
        std::unique_lock<std::mutex> lock(mutex);
        splitter_.changed_.wait(lock, [this] { return aborted_ || Stopped() || head_ >= ranges_; });
        if (!failure_ && !aborted_ && head_ >= ranges_) return;
        // Given up: the other readers leave before the writer they write into goes.
        aborted_ = true;
        splitter_.changed_.notify_all();
        splitter_.changed_.wait(lock, [this] { return helpers_ == 0; });
        if (failure_) std::rethrow_exception(failure_);
        throw DumpStopped();
    }

    const std::string& Name() const { return name_; }
    bool Stopped() const {
        return splitter_.stopRequest_ && splitter_.stopRequest_->load(std::memory_order_relaxed);
    }

    // With the mutex held.
    bool CanTakeLocked() const {
        return !aborted_ && !ownOnly_ && writer_ && next_ < ranges_ && next_ < head_ + window_;
    }
    std::size_t TakeLocked() {
        ++helpers_;
        return next_++;
    }
    void LeaveLocked() {
        --helpers_;
        splitter_.changed_.notify_all();
    }

    // Range k goes back to the writer's connection, to be read from its start. With
    // `lockRefused`, another connection could not get the table's lock in time (a schema change
    // waits for the writer's own lock, and every new lock waits behind it): the writer's
    // connection, which holds the lock already, then reads every range not yet taken too.
    void GiveBack(std::size_t k, bool lockRefused) {
        std::lock_guard<std::mutex> lock(splitter_.mutex_);
        Slot& slot = *slots_[k % window_];
        slot.text.Clear();
        slot.ends.clear();
        slot.done = false;
        returned_.push_back(k);
        if (lockRefused) ownOnly_ = true;
        splitter_.changed_.notify_all();
    }

    void Fail(std::exception_ptr error) {
        std::lock_guard<std::mutex> lock(splitter_.mutex_);
        if (!failure_) failure_ = std::move(error);
        error = nullptr;
        aborted_ = true;
        splitter_.changed_.notify_all();
    }

    // Reads range k on `connection` and hands its rows on in turn. Returns early when the table
    // was given up by another reader. The writer's own connection (`own`) never waits with its
    // query open for a range only it can read: when a range before k was given back to it, it lets
    // k go (given back too, read again from its start) and reads that one first.
    void ReadRange(std::size_t k, DumpConnection& connection) {
        const bool own = &connection == &own_;
        const Key from = low_ + static_cast<Key>(k) * step_;
        const Key to = std::min(high_, from + step_ - 1);
        auto cursor = connection.OpenQuery(selectText_ + " WHERE " + key_ + " BETWEEN " + KeyText(from) + " AND " +
                                               KeyText(to) + " ORDER BY " + key_,
                                           true);
        const std::size_t columns = cursor->Columns().size();
        const RowTextFormatter format(cursor->Columns(), floatColumns_, hexBlob_, storedBytesIntroducers_);
        Slot& slot = *slots_[k % window_];
        bool turn = false;
        const std::atomic<bool>* stop = splitter_.stopRequest_;
        while (cursor->Next()) {
            if (aborted_.load(std::memory_order_relaxed)) return;
            if (stop && stop->load(std::memory_order_relaxed)) throw DumpStopped();
            if (!turn && head_.load(std::memory_order_acquire) == k) {
                Drain(slot);
                turn = true;
            }
            if (turn) {
                format.Append(writer_->StartRow(), *cursor);
                continue;
            }
            if (!slot.text.empty() && slot.text.size() + RowTextBound(*cursor, columns) > slotBytes_) {
                // The slot is full: wait for the turn with the query open (the spool never grows).
                std::unique_lock<std::mutex> lock(splitter_.mutex_);
                splitter_.changed_.wait(lock, [&] {
                    return aborted_ || Stopped() || head_ == k || (own && ReturnedBelowLocked(k));
                });
                if (aborted_) return;
                if (head_ != k && own && ReturnedBelowLocked(k)) {
                    lock.unlock();
                    cursor.reset();
                    GiveBack(k, false);
                    return;
                }
                if (head_ != k) throw DumpStopped();
                lock.unlock();
                Drain(slot);
                turn = true;
                format.Append(writer_->StartRow(), *cursor);
                continue;
            }
            format.Append(slot.text, *cursor);
            slot.ends.push_back(slot.text.size());
        }
        if (!turn) {
            std::unique_lock<std::mutex> lock(splitter_.mutex_);
            if (aborted_) return;
            if (head_ != k) {
                slot.done = true;  // written by the reader whose turn ends before it
                return;
            }
            lock.unlock();
            Drain(slot);
        }
        PassTurn(k);
    }

    bool ReturnedBelowLocked(std::size_t k) const {
        for (std::size_t r : returned_)
            if (r < k) return true;
        return false;
    }

private:
    struct Slot {
        ByteBuffer text;
        std::vector<std::size_t> ends;  // where each row's text ends
        bool done = false;              // read completely, waiting for its turn
    };

    void Drain(Slot& slot) {
        std::size_t start = 0;
        for (std::size_t end : slot.ends) {
            writer_->Row(std::string_view(slot.text.data() + start, end - start));
            start = end;
        }
        slot.text.Clear();
        slot.ends.clear();
    }

    // Range k is written: the turn goes to the next range, and the ranges already read completely
    // are written by this thread, in order.
    void PassTurn(std::size_t k) {
        for (;;) {
            std::unique_lock<std::mutex> lock(splitter_.mutex_);
            head_.store(k + 1, std::memory_order_release);
            if (!aborted_ && k + 1 < ranges_ && slots_[(k + 1) % window_]->done) {
                ++k;
                Slot& next = *slots_[k % window_];
                next.done = false;
                lock.unlock();
                Drain(next);
                continue;
            }
            splitter_.changed_.notify_all();
            return;
        }
    }

    KeyRangeSplitter& splitter_;
    DumpConnection& own_;
    const std::string name_;
    const std::string selectText_;
    const std::vector<bool> floatColumns_;
    const std::vector<std::string> storedBytesIntroducers_;
    const bool hexBlob_;
    const std::string key_;
    const Key low_, high_;
    Key step_ = 1;
    const std::size_t ranges_, window_, slotBytes_;
    std::vector<std::unique_ptr<Slot>> slots_;
    InsertStatementWriter* writer_ = nullptr;
    // Under the splitter's mutex (head_ is also read without it by the readers).
    std::atomic<std::size_t> head_{0};
    std::size_t next_ = 0;
    std::atomic<bool> aborted_{false};
    std::exception_ptr failure_;
    int helpers_ = 0;
    std::vector<std::size_t> returned_;  // ranges given back to the writer's connection
    bool ownOnly_ = false;               // no range goes to another connection any more
};

KeyRangeSplitter::KeyRangeSplitter(std::mutex& mutex, std::condition_variable& changed, Limits limits,
                                   const std::atomic<bool>* stopRequest)
    : mutex_(mutex), changed_(changed), limits_(limits), stopRequest_(stopRequest) {}

KeyRangeSplitter::~KeyRangeSplitter() = default;

std::unique_ptr<SplitTableRows> KeyRangeSplitter::Split(DumpConnection& own, const TableRowFacts& facts) {
    if (limits_.readers < 2) return nullptr;
    auto [databasePart, objectPart] = SplitQualifiedName(facts.name);
    if (!databasePart.empty()) return nullptr;
    const std::string object = UnquoteName(objectPart);

    unsigned long long bytes = 0;
    {
        auto status = own.OpenQuery(
            "SELECT ENGINE, DATA_LENGTH, CREATE_OPTIONS FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
            "AND TABLE_NAME = " +
                SqlStringFor(own, object),
            false);
        if (!status->Next() || status->IsNull(0) || AsciiLower(status->Value(0)) != "innodb") return nullptr;
        // A partitioned table is read one partition after the other, not in key order.
        if (!status->IsNull(2) && AsciiLower(status->Value(2)).find("partitioned") != std::string::npos) return nullptr;
        if (!status->IsNull(1)) {
            const std::string_view text = status->Value(1);
            for (char c : text)
                if (c >= '0' && c <= '9') bytes = bytes * 10 + static_cast<unsigned long long>(c - '0');
        }
    }
    if (bytes < limits_.minimumTableBytes) return nullptr;

    // The primary key must be one column. One full read of the table follows the primary key,
    // unless a secondary index holds every column it reads (InnoDB keeps the key in each such
    // index): the server may then read along that index, in its order, and a file of key ranges
    // would not be the same.
    std::string keyColumn;
    {
        auto keys = own.OpenQuery("SHOW KEYS FROM " + facts.name, false);
        std::size_t keyName = 0, columnName = 0, indexType = 0, collation = SIZE_MAX;
        for (std::size_t i = 0; i < keys->Columns().size(); ++i) {
            const std::string column = AsciiLower(keys->Columns()[i].name);
            if (column == "key_name") keyName = i;
            if (column == "column_name") columnName = i;
            if (column == "index_type") indexType = i;
            if (column == "collation") collation = i;
        }
        std::map<std::string, std::set<std::string>> indexes;
        int parts = 0;
        while (keys->Next()) {
            const std::string index(keys->Value(keyName));
            const std::string column = AsciiLower(keys->Value(columnName));
            if (index == "PRIMARY") {
                ++parts;
                keyColumn = std::string(keys->Value(columnName));
                // A descending key: one full read returns the rows from the top.
                if (collation != SIZE_MAX && !keys->IsNull(collation) && keys->Value(collation) == "D") return nullptr;
            } else if (AsciiLower(keys->Value(indexType)) == "btree") {
                indexes[index].insert(column);
            }
        }
        if (parts != 1) return nullptr;
        for (auto& [index, columns] : indexes) {
            columns.insert(AsciiLower(keyColumn));
            bool covers = true;
            for (const std::string& name : facts.columnNames)
                if (!columns.count(AsciiLower(name))) covers = false;
            if (covers) return nullptr;
        }
    }
    bool integerKey = false;
    for (std::size_t i = 0; i < facts.columnNames.size() && i < facts.columnTypes.size(); ++i)
        if (AsciiLower(facts.columnNames[i]) == AsciiLower(keyColumn)) integerKey = IsIntegerType(facts.columnTypes[i]);
    if (!integerKey) return nullptr;

    const std::string key = QuoteServerName(keyColumn, true);
    Key low = 0, high = -1;
    {
        auto bounds = own.OpenQuery("SELECT MIN(" + key + "), MAX(" + key + ") FROM " + facts.name, false);
        if (bounds->Next() && !bounds->IsNull(0) && !bounds->IsNull(1) &&
            (!ParseKey(bounds->Value(0), low) || !ParseKey(bounds->Value(1), high)))
            return nullptr;
    }
    const std::size_t window = static_cast<std::size_t>(limits_.readers) * 2;
    const std::size_t slotBytes = std::max<std::size_t>(limits_.spoolBytes / window, 64u << 10);
    // A row that may not fit a slot is not spooled: such a table is read by the writer's own
    // query, which streams every row.
    std::size_t rowBound = 4;
    for (const std::string& type : facts.columnTypes) {
        const std::size_t value = MaxValueText(type);
        if (value == SIZE_MAX) return nullptr;
        rowBound += value;
    }
    if (rowBound > slotBytes) return nullptr;
    std::size_t ranges = 0;
    if (high >= low) {
        // Ranges of about half a slot's text each: few enough that the query of each costs little,
        // small enough that a reader rarely waits with its query open; at least two per reader.
        const unsigned long long wanted = bytes / std::max<std::size_t>(slotBytes / 2, 1);
        ranges = static_cast<std::size_t>(std::clamp<unsigned long long>(wanted, window, kMaxRanges));
        const Key span = high - low + 1;
        if (static_cast<Key>(ranges) > span) ranges = static_cast<std::size_t>(span);
    }
    ++split_;
    return std::make_unique<KeyRangeTable>(*this, own, facts, key, low, high, ranges, window, slotBytes);
}

bool KeyRangeSplitter::HasRangeLocked() const {
    for (const KeyRangeTable* table : tables_)
        if (table->CanTakeLocked()) return true;
    return false;
}

bool KeyRangeSplitter::HelpWithOneRange(DumpConnection& connection, ConsistentSnapshot& snapshot,
                                        const std::string& ownLockWait, bool& failed) {
    failed = false;
    KeyRangeTable* table = nullptr;
    std::size_t k = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (KeyRangeTable* t : tables_)
            if (t->CanTakeLocked()) {
                table = t;
                k = t->TakeLocked();
                break;
            }
    }
    if (!table) return false;
    try {
        snapshot.BeforeTablePart(table->Name());
        struct After {
            ConsistentSnapshot& s;
            ~After() { s.AfterTable(); }
        } after{snapshot};
        connection.Execute("SET SESSION lock_wait_timeout = " + std::to_string(limits_.helperLockWaitSeconds));
        struct LockWaitBack {
            DumpConnection& c;
            const std::string& value;
            ~LockWaitBack() {
                if (value.empty()) return;
                try {
                    c.Execute("SET SESSION lock_wait_timeout = " + value);
                } catch (...) {
                    // A lost connection is found by the next range or table.
                }
            }
        } lockWaitBack{connection, ownLockWait};
        try {
            table->ReadRange(k, connection);
        } catch (const DatabaseError& e) {
            if (e.errorNumber() != kLockWaitTimeout) throw;
            // A schema change waits for the table: only the writer's connection, which holds
            // the table already, can read it now.
            table->GiveBack(k, true);
        }
    } catch (...) {
        failed = true;
        table->Fail(std::current_exception());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    table->LeaveLocked();
    return true;
}

}  // namespace dumpvakt
