// Removing a folder with everything in it without ever following a symbolic link: each folder is
// opened relative to its parent's descriptor with O_NOFOLLOW, and a link found anywhere in the
// tree is removed as the link it is, so nothing outside the tree can be reached through one, not
// even when somebody swaps a folder for a link while the removal runs.
#pragma once

#include <string>

namespace dumpvakt {

// Removes the folder `name` inside the open folder `parentFd` and everything in it. Throws
// std::system_error (with the system's message and the path `shownPath`) at the first entry
// that cannot be removed; what was removed before stays removed. A `name` that is not a folder
// (a link, a file) is refused with ENOTDIR and left alone.
void RemoveTreeAt(int parentFd, const std::string& name, const std::string& shownPath);

}  // namespace dumpvakt
