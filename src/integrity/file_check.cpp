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

std::string BackupFileFault(const std::string& path, const ManifestEntry* listed) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return errno == ENOENT ? "missing" : std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    try {
        if (listed) {
            const auto size = static_cast<std::uint64_t>(info.st_size);
            if (size != listed->bytes)
                return "size " + std::to_string(size) + " bytes, the manifest lists " + std::to_string(listed->bytes);
            if (Sha256Sink::OfFile(path) != listed->sha256) return "checksum differs from the manifest";
        }
        FileScriptSource file(path);
        const std::string missingEnd = MissingScriptEnd(file);
        if (!missingEnd.empty()) return "incomplete: " + missingEnd;
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::string();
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

}  // namespace dumpvakt
