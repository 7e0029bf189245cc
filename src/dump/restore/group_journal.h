// GroupJournal: the statements of the script runner's open transaction, in the order they ran, kept
// so that a transaction the server rolls back whole (a deadlock) can be run again. A large
// transaction is what makes a restore into an empty table fast, and it must not cost its size in
// memory: the first MemoryBytes of statement text stay in memory, the rest go to an unnamed
// temporary file (mode 0600, gone with its descriptor) in the system's temporary folder.
//
// Guarantees:
// - Add never loses a statement: when the temporary file cannot be made or written (no temporary
//   folder, a full disk), or its file system has too little room for a whole group, the statement
//   stays in memory and Spilling() turns false for the journal's life (it does not fill a full
//   disk again on the next group); the caller then keeps its groups within MemoryBytes.
// - Reading gives back exactly the statements added, in order, however they are split between
//   memory and the file; a failed read of the file raises a std::system_error with the system's
//   message (the statements cannot be replayed, so the run must not go on as if they were).
// - Clear forgets the statements and gives the file's room back. Memory holds at most MemoryBytes
//   plus one statement while the file can be used (a statement larger than MemoryBytes goes to
//   the file); its buffer is kept for the next group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dump/core/file_system.h"

namespace dumpvakt {

class GroupJournal {
public:
    // `memoryBytes`: statement text kept in memory before the file is used; `fileRoomBytes`: the
    // free room the temporary folder's file system must have before the file is started.
    explicit GroupJournal(std::size_t memoryBytes = 4 << 20, std::uint64_t fileRoomBytes = 0)
        : memoryBytes_(memoryBytes), fileRoomBytes_(fileRoomBytes) {}
    GroupJournal(GroupJournal&&) noexcept = default;
    GroupJournal& operator=(GroupJournal&&) noexcept = default;

    void Add(std::string_view sql);
    void Clear();
    // Hands the statements over to a new journal and leaves this one empty, with its limits and
    // whether it may still use a file (a group run again is kept while the old one is read).
    GroupJournal Take();
    bool Empty() const { return records_.empty(); }
    std::size_t Count() const { return records_.size(); }
    // Statement text held, in memory and in the file.
    std::uint64_t Bytes() const { return memoryText_.size() + fileBytes_; }
    std::size_t MemoryHeld() const { return memoryText_.size(); }
    // Whether statements beyond MemoryBytes can still go to the file.
    bool Spilling() const { return spilling_; }
    // Whether a group of at most `groupBytes` is to be committed now: it holds that much, or its
    // memory is at its bound and the file cannot take more.
    bool Full(std::uint64_t groupBytes) const {
        return Bytes() >= groupBytes || (!spilling_ && memoryText_.size() >= memoryBytes_);
    }
    void SetLimits(std::size_t memoryBytes, std::uint64_t fileRoomBytes) {
        memoryBytes_ = memoryBytes;
        fileRoomBytes_ = fileRoomBytes;
    }

    // The statements in order: `sql` is valid until the next call of Next (or any change of the
    // journal). False after the last one.
    class Reader {
    public:
        explicit Reader(const GroupJournal& journal) : journal_(journal) {}
        bool Next(std::string_view& sql);

    private:
        const GroupJournal& journal_;
        std::size_t next_ = 0;
        std::string buffer_;
    };

private:
    struct Record {
        std::uint64_t at;
        std::size_t bytes;
        bool inFile;
    };
    bool OpenFile();
    bool WriteToFile(std::string_view sql);

    std::size_t memoryBytes_;
    std::uint64_t fileRoomBytes_;
    std::string memoryText_;
    std::vector<Record> records_;
    FileDescriptor file_;
    std::uint64_t fileBytes_ = 0;
    bool spilling_ = true;
};

}  // namespace dumpvakt
