#include "integrity/backup_history.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include "dump/core/file_system.h"
#include "integrity/generation_name.h"
#include "integrity/sha256_sink.h"
#include "integrity/tree_removal.h"
#include "dump/core/scope_exit.h"

namespace dumpvakt {

namespace {

// A manifest larger than this is no manifest this program wrote.
constexpr off_t kMaxManifestBytes = 64 << 20;
constexpr std::size_t kCopyBlock = 1 << 20;
constexpr unsigned kMaxSequence = 1000;
constexpr const char* kTemporaryPrefix = ".tmp-";

[[noreturn]] void Fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

using Descriptor = FileDescriptor;

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string TemporaryName(const std::string& name) { return kTemporaryPrefix + name + "-" + std::to_string(getpid()); }

// The pid of ".tmp-<generation name>-<pid>"; nullopt for any other name.
std::optional<long> TemporaryOwner(const std::string& name) {
    if (name.rfind(kTemporaryPrefix, 0) != 0) return std::nullopt;
    const std::size_t dash = name.rfind('-');
    const std::size_t prefix = std::strlen(kTemporaryPrefix);
    if (dash == std::string::npos || dash <= prefix || dash + 1 == name.size() || name.size() - dash > 11)
        return std::nullopt;
    long pid = 0;
    for (std::size_t i = dash + 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        pid = pid * 10 + (name[i] - '0');
    }
    if (!ParseGenerationName(std::string_view(name).substr(prefix, dash - prefix))) return std::nullopt;
    return pid;
}

// Opens the folder `name` in `parent` without following a link; -1 with errno otherwise.
int OpenFolderAt(int parent, const std::string& name) {
    return Files().OpenAt(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Renames without replacing anything that has the new name: false (errno EEXIST) when something does.
bool RenameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    if (Files().RenameAt(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: look first (a run between the look and the rename would need
    // the same second and the same folder).
    struct stat info {};
    if (Files().StatAt(toFolder, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return Files().RenameAt(fromFolder, from.c_str(), toFolder, to.c_str(), 0) == 0;
}

// Copies `file` of `from` into `to` with its permissions, flushes it, and checks its SHA-256
// against `sha256` when one is given.
void CopyFile(int from, int to, const std::string& file, const std::string& sha256, const std::string& shownTarget) {
    Descriptor in(Files().OpenAt(from, file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) Fail(errno, "cannot read " + file);
    struct stat info {};
    if (Files().Stat(in.get(), &info) != 0) Fail(errno, "cannot read " + file);
    Descriptor out(Files().OpenAt(to, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) Fail(errno, "cannot create " + shownTarget);
    if (Files().ChangeMode(out.get(), info.st_mode & 07777) != 0) Fail(errno, "cannot create " + shownTarget);
    Sha256Sink checksum;
    std::string block(kCopyBlock, '\0');
    for (;;) {
        const ssize_t n = Files().Read(in.get(), block.data(), block.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno, "cannot read " + file);
        }
        if (n == 0) break;
        const std::string_view bytes(block.data(), static_cast<std::size_t>(n));
        if (!sha256.empty()) checksum.Write(bytes);
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t w = Files().Write(out.get(), bytes.data() + done, bytes.size() - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                Fail(errno, "cannot write " + shownTarget);
            }
            done += static_cast<std::size_t>(w);
        }
    }
    if (Files().SyncData(out.get()) != 0 || out.Close() != 0) Fail(errno, "cannot write " + shownTarget);
    if (!sha256.empty() && checksum.Hex() != sha256)
        throw std::runtime_error(file + " has changed since the run wrote it (its checksum differs)");
}

// The generation name of the run, from the manifest's start time (now when it has none).
std::string RunGenerationName(const BackupManifest& manifest) {
    if (auto name = GenerationNameOf(manifest.snapshotStart)) return *name;
    return *GenerationNameOf(IsoLocalTime(std::time(nullptr)));
}

// Makes the history folder when it is missing and opens it (following a link: the person may keep
// the history on another disk).
int OpenHistoryFolder(const std::string& history, bool create) {
    if (create && Files().MakeFolderAt(AT_FDCWD, history.c_str(), 0777) != 0 && errno != EEXIST)
        Fail(errno, "cannot create " + history);
    const int fd = Files().OpenAt(AT_FDCWD, history.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && (create || errno != ENOENT)) Fail(errno, "cannot open " + history);
    return fd;
}

// Removes a temporary folder of the history; when the removal fails part-way (a device's passing
// trouble) it is tried once more, so no half folder stays behind until the next run. The first
// failure is still thrown: the disk said something the run must report.
void RemoveTemporaryTree(int historyFd, const std::string& name, const std::string& shown) {
    try {
        RemoveTreeAt(historyFd, name, shown);
    } catch (const std::exception&) {
        try {
            RemoveTreeAt(historyFd, name, shown);
        } catch (const std::exception&) {
            // The next run removes what is left; the first failure tells why.
        }
        throw;
    }
}

// True when nobody builds or removes the temporary folder any more: its lock can be taken (the
// kernel drops the lock of a process that ended), or, where the file system has no such locks, its
// process is gone. `folder` stays locked by this process while it is open.
bool Abandoned(int folder, long owner) {
    if (flock(folder, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    return owner == getpid() || (kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH);
}

std::string MakeGeneration(const std::string& scriptFolder, const std::string& history, int historyFd,
                           const BackupManifest& manifest, bool& copied) {
    Descriptor scripts(Files().OpenAt(AT_FDCWD, scriptFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (scripts.get() < 0) Fail(errno, "cannot open " + scriptFolder);
    const std::string name = RunGenerationName(manifest);
    const std::string temporary = TemporaryName(name);
    const std::string shown = history + temporary;
    if (Files().MakeFolderAt(historyFd, temporary.c_str(), 0777) != 0) {
        // Left by an earlier process with this pid that ended midway, unless somebody holds it.
        if (errno != EEXIST) Fail(errno, "cannot create " + shown);
        Descriptor old(OpenFolderAt(historyFd, temporary));
        if (old.get() < 0 || !Abandoned(old.get(), getpid())) Fail(EEXIST, "cannot create " + shown);
        RemoveTreeAt(historyFd, temporary, shown);
        if (Files().MakeFolderAt(historyFd, temporary.c_str(), 0777) != 0) Fail(errno, "cannot create " + shown);
    }
    Descriptor building(OpenFolderAt(historyFd, temporary));
    // Whatever ends this function early leaves no half generation behind.
    ScopeExit cleanup([historyFd, &temporary, &shown] {
        try {
            RemoveTemporaryTree(historyFd, temporary, shown);
        } catch (const std::exception&) {
            // The run has failed already and says why.
        }
    });
    if (building.get() < 0) Fail(errno, "cannot open " + shown);
    // Held until the generation has its name: retention of a run beside this one leaves it alone.
    flock(building.get(), LOCK_EX | LOCK_NB);

    struct Item {
        std::string file;
        const ManifestEntry* entry;
    };
    std::vector<Item> items;
    for (const ManifestEntry& e : manifest.entries) items.push_back({e.file, &e});
    items.push_back({kManifestFileName, nullptr});
    for (const Item& item : items) {
        const std::string target = shown + "/" + item.file;
        struct stat info {};
        if (Files().StatAt(scripts.get(), item.file.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            Fail(errno, "cannot read " + scriptFolder + item.file);
        if (!S_ISREG(info.st_mode) || (item.entry && static_cast<std::uint64_t>(info.st_size) != item.entry->bytes))
            throw std::runtime_error(scriptFolder + item.file + " has changed since the run wrote it");
        // A link keeps whatever file the name holds now: only the very file the run wrote and
        // hashed (its device and inode) is linked; any other is copied and checked against the
        // manifest's SHA-256 instead.
        const bool known = item.entry && item.entry->inode != 0;
        if (!copied && (!item.entry || known)) {
            if (Files().LinkAt(scripts.get(), item.file.c_str(), building.get(), item.file.c_str()) == 0) {
                struct stat linked {};
                if (Files().StatAt(building.get(), item.file.c_str(), &linked, AT_SYMLINK_NOFOLLOW) != 0)
                    Fail(errno, "cannot read " + target);
                if (!item.entry || (static_cast<std::uint64_t>(linked.st_dev) == item.entry->device &&
                                    static_cast<std::uint64_t>(linked.st_ino) == item.entry->inode))
                    continue;
                // Another file took the name since the run put its own there.
                if (Files().UnlinkAt(building.get(), item.file.c_str(), 0) != 0) Fail(errno, "cannot remove " + target);
            } else if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP) {
                Fail(errno, "cannot link " + scriptFolder + item.file + " to " + target);
            } else {
                copied = true;
            }
        }
        if (item.entry && item.entry->sha256.empty())
            throw std::runtime_error(scriptFolder + item.file + " has no checksum in the manifest to check a copy against");
        CopyFile(scripts.get(), building.get(), item.file, item.entry ? item.entry->sha256 : std::string(), target);
    }
    if (Files().Sync(building.get()) != 0) Fail(errno, "cannot write " + shown);

    for (unsigned sequence = 1; sequence <= kMaxSequence; ++sequence) {
        const std::string final = GenerationNameWithSequence(name, sequence);
        if (RenameNoReplace(historyFd, temporary, historyFd, final)) {
            cleanup.Release();
            // The generation is whole under its name; a name that may not survive a power cut
            // is still said.
            if (Files().Sync(historyFd) != 0) Fail(errno, "cannot write " + history + " (after " + final + ")");
            return final;
        }
        if (errno != EEXIST && errno != ENOTEMPTY) Fail(errno, "cannot rename " + shown + " to " + history + final);
    }
    Fail(EEXIST, "cannot name the generation " + history + name);
}

// True for the errors that say a name is not (or no longer) what it was taken for: nothing there,
// a link, something else than a folder.
bool NotThere(int error) { return error == ENOENT || error == ELOOP || error == ENOTDIR; }

// The manifest of the generation folder `name`, read without following links; nullopt when there
// is none or it is not one. A folder or manifest the system cannot read is thrown: such a
// generation is neither counted nor removed, and the run says why.
std::optional<BackupManifest> GenerationManifest(int historyFd, const std::string& history, const std::string& name) {
    Descriptor folder(OpenFolderAt(historyFd, name));
    if (folder.get() < 0) {
        if (NotThere(errno)) return std::nullopt;
        Fail(errno, "cannot read " + history + name);
    }
    const std::string shown = history + name + "/" + kManifestFileName;
    Descriptor file(Files().OpenAt(folder.get(), kManifestFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        if (NotThere(errno)) return std::nullopt;
        Fail(errno, "cannot read " + shown);
    }
    struct stat info {};
    if (Files().Stat(file.get(), &info) != 0) Fail(errno, "cannot read " + shown);
    if (!S_ISREG(info.st_mode) || info.st_size > kMaxManifestBytes) return std::nullopt;
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = Files().Read(file.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(errno, "cannot read " + shown);
        if (n == 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return BackupManifest::Parse(text);
}

// The generations of `database` in the history folder, newest first, with their manifests.
// Folders of runs that ended midway are removed on the way when `removeLeftovers` is set (and
// listed in `outcome.leftovers`); what cannot be read is listed in `outcome.errors`.
std::vector<StoredGeneration> ReadGenerations(const std::string& history, int historyFd, const std::string& database,
                                              bool removeLeftovers, HistoryOutcome& outcome) {
    std::vector<std::string> names;
    if (Files().ListFolder(historyFd, names) != 0) Fail(errno, "cannot read " + history);
    std::vector<std::pair<GenerationKey, StoredGeneration>> generations;
    for (const std::string& name : names) {
        const auto owner = TemporaryOwner(name);
        const auto key = ParseGenerationName(name);
        if (!owner && !key) continue;  // not this program's: never looked into
        if (owner && !removeLeftovers) continue;
        try {
            struct stat info {};
            if (Files().StatAt(historyFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (NotThere(errno)) continue;
                Fail(errno, "cannot read " + history + name);
            }
            if (!S_ISDIR(info.st_mode)) continue;
            if (owner) {
                Descriptor folder(OpenFolderAt(historyFd, name));
                if (folder.get() < 0) {
                    if (NotThere(errno)) continue;
                    Fail(errno, "cannot remove " + history + name);
                }
                if (!Abandoned(folder.get(), *owner)) continue;
                RemoveTemporaryTree(historyFd, name, history + name);
                outcome.leftovers.push_back(name);
                continue;
            }
            auto manifest = GenerationManifest(historyFd, history, name);
            if (!manifest || manifest->database != database) continue;
            generations.push_back({*key, {name, std::move(*manifest)}});
        } catch (const std::exception& e) {
            outcome.errors.push_back(e.what());
        }
    }
    std::sort(generations.begin(), generations.end(),
              [](const auto& a, const auto& b) { return b.first < a.first; });
    std::vector<StoredGeneration> newestFirst;
    newestFirst.reserve(generations.size());
    for (auto& g : generations) newestFirst.push_back(std::move(g.second));
    return newestFirst;
}

void Prune(const std::string& history, int historyFd, const std::string& database, unsigned keep,
           HistoryOutcome& outcome) {
    const std::vector<StoredGeneration> generations = ReadGenerations(history, historyFd, database, true, outcome);
    std::vector<const StoredGeneration*> doomed;
    bool goodKept = false;
    for (std::size_t i = 0; i < generations.size(); ++i) {
        const bool good = generations[i].manifest.status == 0;
        if (i < keep || (good && !goodKept)) {
            goodKept = goodKept || good;
            continue;
        }
        doomed.push_back(&generations[i]);
    }
    std::reverse(doomed.begin(), doomed.end());
    for (const StoredGeneration* g : doomed) {
        try {
            Descriptor folder(OpenFolderAt(historyFd, g->name));
            if (folder.get() < 0) Fail(errno, "cannot remove " + history + g->name);
            if (flock(folder.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
            const std::string temporary = TemporaryName(g->name);
            if (!RenameNoReplace(historyFd, g->name, historyFd, temporary))
                Fail(errno, "cannot remove " + history + g->name);
            RemoveTemporaryTree(historyFd, temporary, history + temporary);
            outcome.removed.push_back(g->name);
        } catch (const std::exception& e) {
            outcome.errors.push_back(e.what());
        }
    }
}

}  // namespace

std::vector<StoredGeneration> ListGenerations(const std::string& historyFolder, const std::string& database,
                                              std::vector<std::string>& errors) {
    const std::string history = WithSlash(historyFolder);
    HistoryOutcome outcome;
    std::vector<StoredGeneration> generations;
    try {
        Descriptor historyFd(OpenHistoryFolder(history, false));
        if (historyFd.get() >= 0) generations = ReadGenerations(history, historyFd.get(), database, false, outcome);
    } catch (const std::exception& e) {
        outcome.errors.push_back(e.what());
    }
    errors.insert(errors.end(), outcome.errors.begin(), outcome.errors.end());
    return generations;
}

std::string HistoryFolderOf(const std::string& scriptFolder) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(scriptFolder, error);
    if (error) folder = scriptFolder;
    folder = folder.lexically_normal();
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const std::size_t slash = text.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    return WithSlash(parent + kHistoryFolderName);
}

HistoryOutcome KeepHistory(const std::string& scriptFolder, const BackupManifest& manifest, unsigned keep,
                           bool removeGenerations) {
    HistoryOutcome outcome;
    if (keep == 0) return outcome;
    const std::string scripts = WithSlash(scriptFolder);
    const std::string history = HistoryFolderOf(scriptFolder);
    Descriptor historyFd;
    try {
        historyFd.Reset(OpenHistoryFolder(history, !manifest.entries.empty()));
    } catch (const std::exception& e) {
        outcome.errors.push_back(e.what());
        return outcome;
    }
    if (historyFd.get() < 0) return outcome;  // no history yet and nothing to keep
    if (!manifest.entries.empty()) {
        try {
            outcome.generation = MakeGeneration(scripts, history, historyFd.get(), manifest, outcome.copied);
        } catch (const std::exception& e) {
            outcome.errors.push_back(std::string("the generation of this run was not kept: ") + e.what());
        }
    }
    if (!removeGenerations) return outcome;
    try {
        Prune(history, historyFd.get(), manifest.database, keep, outcome);
    } catch (const std::exception& e) {
        outcome.errors.push_back(e.what());
    }
    return outcome;
}

}  // namespace dumpvakt
