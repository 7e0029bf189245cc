#include "integrity/file_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dump/script_ending.h"
#include "dump/script_source.h"
#include "integrity/sha256_sink.h"

namespace dumpvakt {

namespace {

// The file against the manifest's entry `listed` (when there is one), and for completeness.
BackupFileCheck CheckBackupFile(const std::string& path, const ManifestEntry* listed) {
    using enum BackupFileState;
    // What the manifest vouches for is damaged when it is not as listed; anything else that
    // cannot be looked at is left to whoever reads the file next.
    const BackupFileState gone = listed ? Damaged : Unreadable;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return {gone, "missing"};
        return {Unreadable, std::strerror(errno)};
    }
    if (!S_ISREG(info.st_mode)) return {gone, "not a regular file"};
    try {
        if (listed) {
            const auto size = static_cast<std::uint64_t>(info.st_size);
            if (size != listed->bytes)
                return {Damaged, "size " + std::to_string(size) + " bytes, the manifest lists " + std::to_string(listed->bytes)};
            if (Sha256Sink::OfFile(path) != listed->sha256) return {Damaged, "checksum differs from the manifest"};
        }
        FileScriptSource file(path);
        const std::string missingEnd = MissingScriptEnd(file);
        if (!missingEnd.empty()) return {Incomplete, missingEnd};
    } catch (const std::exception& e) {
        return {Unreadable, e.what()};
    }
    return {};
}

}  // namespace

std::string BackupFileCheck::Fault() const {
    return state == BackupFileState::Incomplete ? "incomplete: " + reason : reason;
}

std::string BackupFileFault(const std::string& path, const ManifestEntry* listed) {
    return CheckBackupFile(path, listed).Fault();
}

std::optional<BackupManifest> ManifestOfFolder(const std::string& folder) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kManifestFileName;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    std::optional<BackupManifest> manifest = BackupManifest::Parse(text.str());
    if (!manifest) throw std::runtime_error(path + " is not a manifest");
    return manifest;
}

BackupFileCheck CheckBackupFileInItsFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::optional<BackupManifest> manifest;
    try {
        manifest = ManifestOfFolder(folder);
    } catch (const std::exception& e) {
        return {BackupFileState::Damaged, e.what()};
    }
    return CheckBackupFile(path, manifest ? manifest->Find(name) : nullptr);
}

}  // namespace dumpvakt
