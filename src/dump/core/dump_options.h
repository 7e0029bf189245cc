// The dump component's settings: which kinds of object it writes (TMyDumpObject) and how it writes
// them (TDADumpOptions, the database-neutral part, and TMyDumpOptions for MySQL).
#pragma once

#include <initializer_list>

namespace dumpvakt {

// doEvents: the database's events, each with its status (after the routines).
enum TMyDumpObject { doDatabase, doUsers, doStoredProcs, doTables, doData, doViews, doTriggers, doEvents };

// A set of TMyDumpObject.
class TMyDumpObjects {
public:
    TMyDumpObjects() = default;
    TMyDumpObjects(std::initializer_list<TMyDumpObject> objects) {
        for (TMyDumpObject o : objects) Include(o);
    }
    bool Has(TMyDumpObject o) const { return (bits_ >> o) & 1u; }
    void Include(TMyDumpObject o) { bits_ |= 1u << o; }
    void Exclude(TMyDumpObject o) { bits_ &= ~(1u << o); }
    bool operator==(const TMyDumpObjects&) const = default;

private:
    unsigned bits_ = 0;
};

enum TMyInsertType { itInsert, itInsertIgnore, itReplaceInto };

struct TDADumpOptions {
    bool GenerateHeader = true;  // file header and a comment block before each section
    bool AddDrop = true;         // DROP ... IF EXISTS before definitions (TRUNCATE before rows alone)
    bool QuoteNames = false;     // backticks around every name, not only those that need them
    bool CompleteInsert = false; // name the columns in each INSERT
};

struct TMyDumpOptions : TDADumpOptions {
    bool AddLock = true;          // LOCK TABLES ... WRITE around a table's rows
    bool DisableKeys = false;     // ALTER TABLE ... DISABLE KEYS / ENABLE KEYS around the rows
    bool HexBlob = false;         // binary values in hexadecimal
    bool UseExtSyntax = true;     // many rows per INSERT, statements of about 16 KB
    bool UseDelayedIns = false;   // INSERT DELAYED / REPLACE DELAYED, no table locks
    int CommitBatchSize = 0;      // above 0: BEGIN; ... COMMIT; around groups of rows
    TMyInsertType InsertType = itInsert;
    bool FieldsAsString = false;  // every column fetched as text (the text protocol already does)
};

}  // namespace dumpvakt
