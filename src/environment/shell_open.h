// Opening a file, a folder or an address with the desktop's handler for it, or starting a
// program. A program is started with an argument list, never through a shell: the parameter
// text is split into arguments by the usual quoting rules (double quotes group, nothing else is
// interpreted), so no character in a file name or parameter can run a command of its own.
//
// Files and addresses go to the open handler. The window layer installs one that uses the
// desktop services; until then `xdg-open` is started with the target as its only argument.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>

namespace dumpvakt {

// Answers whether the system took the file or address (false: no program opens it here).
using ShellOpenHandler = std::function<bool(const QString& target)>;

// Installs the handler for files and addresses (nullptr goes back to the default). A handler
// that gives no answer counts as one that always opens.
void SetShellOpenHandler(ShellOpenHandler handler);
void SetShellOpenHandler(std::function<void(const QString& target)> handler);
void SetShellOpenHandler(std::nullptr_t);

// Starts `file` with `parameters` in the working folder `folder` when it is a program (an
// executable file, or a bare name found on the search path); otherwise hands `file` to the open
// handler. The busy pointer is on during the call. Nothing is reported when it fails.
void ShellOpen(const QString& file, const QString& parameters = QString(), const QString& folder = QString());
// As ShellOpen, and whether the program could be started or the handler took the file.
bool TryShellOpen(const QString& file, const QString& parameters = QString(), const QString& folder = QString());

}  // namespace dumpvakt
