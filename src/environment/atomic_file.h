// Writing a file that matters (settings, the program log) so that it is never left half
// written: the bytes go to a temporary file in the same folder, are flushed to disk, and the
// temporary file is renamed over the old one. A crash or a full disk during the write leaves
// the old file as it was. A new file is readable and writable by its owner only; a file that
// existed keeps its permissions. A path that is a symbolic link has the file it points to
// replaced, so the link stays.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

namespace dumpvakt {

// A file operation that failed; carries the system's message and error number.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, int errorNumber)
        : std::runtime_error(message), errorNumber_(errorNumber) {}
    int errorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

// What the temporary file's name adds to the target's name; a file name must leave room for it.
inline constexpr char kAtomicTemporarySuffix[] = ".tmp-XXXXXX";
inline constexpr int kAtomicTemporarySuffixBytes = int(sizeof kAtomicTemporarySuffix) - 1;

// Replaces (or creates) the file at `path` with `bytes` as described above. Throws FileError,
// leaving no temporary file behind, when any step fails.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

// True when a file exists at `path` and its owner may not write it (the read-only mark).
bool IsReadOnlyFile(const QString& path);

// Reads a whole file; nothing when it does not exist or cannot be read.
std::optional<QByteArray> ReadWholeFile(const QString& path);

}  // namespace dumpvakt
