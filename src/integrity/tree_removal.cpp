/*
 * Removes a folder tree depth first through descriptors. RemoveTreeAt opens the top folder without
 * following links. RemoveContents empties each folder by name, relative to that folder's own
 * descriptor, and recurses into subfolders. Each emptied folder is then removed from its parent.
 */
#include "integrity/tree_removal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "dump/core/file_system.h"

namespace dumpvakt {

namespace {

// Deeper than any tree this program makes; a deeper one is refused rather than risk the stack.
constexpr int kMaxDepth = 64;

[[noreturn]] void Fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

void RemoveContents(int fd, const std::string& path, int depth) {
    if (depth > kMaxDepth) Fail(ELOOP, "cannot remove " + path);
    // The names first, then the removals: a listing is not changed under its own reader.
    std::vector<std::string> names;
    if (Files().ListFolder(fd, names) != 0) Fail(errno, "cannot read " + path);
    for (const std::string& name : names) {
        const std::string entryPath = path + "/" + name;
        struct stat info {};
        // The stat does not follow links, so a link to a folder is unlinked as a link and never
        // entered. An entry gone since the listing is skipped.
        if (Files().StatAt(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            Fail(errno, "cannot remove " + entryPath);
        }
        if (S_ISDIR(info.st_mode)) {
            // O_NOFOLLOW makes this open fail if the folder was swapped for a link after the stat.
            FileDescriptor child(Files().OpenAt(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child) Fail(errno, "cannot remove " + entryPath);
            RemoveContents(child.get(), entryPath, depth + 1);
            if (Files().UnlinkAt(fd, name.c_str(), AT_REMOVEDIR) != 0) Fail(errno, "cannot remove " + entryPath);
        } else if (Files().UnlinkAt(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
            Fail(errno, "cannot remove " + entryPath);
        }
    }
}

}  // namespace

void RemoveTreeAt(int parentFd, const std::string& name, const std::string& shownPath) {
    FileDescriptor folder(Files().OpenAt(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // O_NOFOLLOW on a link fails with ELOOP, which is reported as ENOTDIR.
    if (!folder) Fail(errno == ELOOP ? ENOTDIR : errno, "cannot remove " + shownPath);
    RemoveContents(folder.get(), shownPath, 0);
    if (Files().UnlinkAt(parentFd, name.c_str(), AT_REMOVEDIR) != 0) Fail(errno, "cannot remove " + shownPath);
}

}  // namespace dumpvakt
