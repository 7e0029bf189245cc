// The clean-up of program files left by older versions of the suite ("Fjord10.exe",
// "Fjord10en.exe", "Fjord8.exe", "Fjord6.exe") in the places they used to be installed: the
// working folder, the downloads folder, and the documents folder's "Vindhaug/" and
// "Fjordkontor/". (The two folders at the root of a Windows drive have no counterpart here.)
#pragma once

#include <QStringList>

namespace dumpvakt {

const QStringList& OldProgramFileNames();
// The folders, in the order they are cleaned, each ending in "/"; a downloads folder that does
// not exist is left out.
QStringList OldProgramFolders();
// Deletes each of the files from each of the folders when it exists; failures are ignored.
void RemoveOldProgramFiles();

}  // namespace dumpvakt
