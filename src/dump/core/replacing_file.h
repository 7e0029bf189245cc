// A file that replaces its target only when it is complete. The bytes go to a new file beside the
// target (a hidden name ending in ".tmp", so a folder listing of "*.sql" never shows it); Commit()
// flushes it to disk and renames it over the target in one step. A ReplacingFile destroyed without
// Commit() removes its temporary file, so a failed write leaves the old target exactly as it was.
// While bytes arrive, the system is asked every few megabytes to start writing them to disk, so
// that Commit()'s flush waits only for the last part of a large file.
// Permissions: a file that replaces one keeps the mode of the file it replaces; a new file is
// readable and writable by its owner only (backup files hold the company's data).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dump/core/dump_output.h"

namespace dumpvakt {

class ReplacingFile final : public ByteSink {
public:
    // Creates the temporary file; throws std::system_error with the system's message when it
    // cannot be created (for example when the folder does not exist).
    explicit ReplacingFile(std::string target);
    ~ReplacingFile() override;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void Write(std::string_view bytes) override;
    // Makes the written bytes the target's content. Throws std::system_error on failure (the
    // temporary file is then removed by the destructor).
    void Commit();
    // The device and inode of the file Commit() put in place (0 before).
    std::uint64_t Device() const { return device_; }
    std::uint64_t Inode() const { return inode_; }

    const std::string& TemporaryName() const { return temporary_; }
    // Length of the temporary name used for a target whose file name (no folder) is `fileName`.
    static std::size_t TemporaryNameLength(std::string_view fileName);

private:
    void StartWriteBack();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool committed_ = false;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::uint64_t written_ = 0;         // bytes written to the temporary file
    std::uint64_t writeBackFrom_ = 0;   // start of the bytes not yet handed to write-back
    bool writeBackHints_ = true;        // off once the file system refuses the hint
};

}  // namespace dumpvakt
