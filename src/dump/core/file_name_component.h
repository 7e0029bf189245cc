// A name from the database server (a database or a table) as one component of a file path, and
// the file names of one backup run.
//
// The server allows names that a file system would read as more than one component ("a/b") or as
// a step up (".."); such a name would put a backup file outside its folder. FileNameComponent
// writes "/" as "@002f", NUL as "@0000", "@" as "@0040" and the dots of a name that is "." or ".."
// as "@002e" (the forms the server itself uses in its own file names); every other byte is kept,
// so a name without those characters keeps its file name. Since "@" is escaped too, two different
// names never give the same component.
//
// RunFileNames hands out the file names of one run in one folder. A backup folder on a NAS or an
// exFAT disk ignores letter case, so two tables whose file names differ only in case would write
// over each other: the second one is refused. So is a name too long for the file system together
// with the temporary name the file is first written under.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace dumpvakt {

std::string FileNameComponent(std::string_view name);

// The file name's letters in lower case (UTF-8; bytes that are not UTF-8 are kept), the key under
// which file systems that ignore case compare names.
std::string CaseFoldedFileName(std::string_view fileName);

class RunFileNames {
public:
    // `folder` is where the files go (it need not exist yet); used for the file system's limit on
    // the length of a name.
    explicit RunFileNames(std::string folder);

    // Claims `fileName` (one component, no folder) for `owner` (the table). Returns an empty text
    // when the file may be written, otherwise why not.
    std::string Claim(const std::string& fileName, const std::string& owner);

private:
    std::string folder_;
    std::size_t nameMax_;
    std::unordered_map<std::string, std::string> owners_;  // case-folded file name -> table
};

}  // namespace dumpvakt
