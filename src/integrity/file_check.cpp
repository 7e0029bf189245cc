#include "integrity/file_check.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "dump/core/file_system.h"
#include "dump/sql/script_ending.h"
#include "dump/sql/script_source.h"
#include "integrity/sha256_sink.h"

namespace dumpvakt {

namespace {

std::string SystemText(int error) { return std::strerror(error); }

// What a look at a file ahead of a run found: the open file, or why there is none.
struct RegularFile {
    FileDescriptor fd;
    struct stat info {};
    int error = 0;         // the system's error when the file could not be looked at
    bool regular = false;  // false with error 0: there, but not a regular file
};

// Opens `path` for a look ahead of a run, only when it is a regular file: anything else (a named
// pipe, a device) is refused before it is opened, so a check never waits for a writer. A file
// swapped for such a thing between the look and the open is found by the open file's own
// attributes; the open does not wait either (O_NONBLOCK, which a regular file ignores).
void OpenRegular(const std::string& path, RegularFile& file) {
    if (Files().StatAt(AT_FDCWD, path.c_str(), &file.info, 0) != 0) {
        file.error = errno;
        return;
    }
    if (!S_ISREG(file.info.st_mode)) return;
    file.fd.Reset(Files().OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.fd || Files().Stat(file.fd.get(), &file.info) != 0) {
        file.error = errno;
        file.fd.Reset();
        return;
    }
    file.regular = S_ISREG(file.info.st_mode);
    if (!file.regular) file.fd.Reset();
}

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

BackupFileCheck CheckBackupFile(const std::string& path, const ManifestEntry* listed) {
    using enum BackupFileState;
    // What the manifest vouches for is damaged when it is not as listed, and when it cannot be
    // read through to its checksum: nothing else checks it before it runs. Anything else that
    // cannot be looked at is left to whoever reads the file next (the script runner checks a
    // file's end itself).
    const BackupFileState gone = listed ? Damaged : Unreadable;
    RegularFile file;
    OpenRegular(path, file);
    if (file.error == ENOENT) return {gone, "missing"};
    if (file.error != 0) return {gone, SystemText(file.error)};
    if (!file.regular) return {gone, "not a regular file"};
    try {
        if (listed) {
            const auto size = static_cast<std::uint64_t>(file.info.st_size);
            if (size != listed->bytes)
                return {Damaged, "size " + std::to_string(size) + " bytes, the manifest lists " + std::to_string(listed->bytes)};
            if (Sha256Sink::OfDescriptor(file.fd.get(), path) != listed->sha256)
                return {Damaged, "checksum differs from the manifest"};
        }
        FileScriptSource script(file.fd.get(), path);
        const std::string missingEnd = MissingScriptEnd(script);
        if (!missingEnd.empty()) return {Incomplete, missingEnd};
    } catch (const std::exception& e) {
        return {gone, e.what()};
    }
    return {};
}

std::string BackupFileCheck::Fault() const {
    return state == BackupFileState::Incomplete ? "incomplete: " + reason : reason;
}

std::string BackupFileFault(const std::string& path, const ManifestEntry* listed) {
    return CheckBackupFile(path, listed).Fault();
}

std::optional<BackupManifest> ManifestOfFolder(const std::string& folder) {
    const std::string path = WithSlash(folder) + kManifestFileName;
    RegularFile file;
    OpenRegular(path, file);
    if (file.error == ENOENT) return std::nullopt;
    if (file.error != 0) throw std::runtime_error("cannot read " + path + ": " + SystemText(file.error));
    if (!file.regular) throw std::runtime_error(path + " is not a regular file");
    std::string text;
    std::string block(64 * 1024, '\0');
    for (;;) {
        const ssize_t n = Files().Read(file.fd.get(), block.data(), block.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("cannot read " + path + ": " + SystemText(errno));
        }
        if (n == 0) break;
        text.append(block.data(), static_cast<std::size_t>(n));
    }
    std::optional<BackupManifest> manifest = BackupManifest::Parse(text);
    if (!manifest) throw std::runtime_error(path + " is not a manifest");
    return manifest;
}

BackupFileCheck CheckBackupFileInItsFolder(const std::string& path) {
    // The folder the file really lies in: a link elsewhere is checked against the manifest beside
    // the file it leads to, never against the link's folder (whose manifest may not list it).
    // A path that leads nowhere is checked as given (and found missing).
    const std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
    const std::string where = real ? std::string(real.get()) : path;
    const std::size_t slash = where.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : where.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? where : where.substr(slash + 1);
    std::optional<BackupManifest> manifest;
    try {
        manifest = ManifestOfFolder(folder);
    } catch (const std::exception& e) {
        return {BackupFileState::Damaged, e.what()};
    }
    return CheckBackupFile(where, manifest ? manifest->Find(name) : nullptr);
}

}  // namespace dumpvakt
