// dumpvakt-cli verify: checks backup files before anyone relies on them. A folder argument checks
// every file its manifest lists; a file argument checks that file, against its folder's manifest
// when that lists it and for completeness always. One line per file, "OK file" or
// "FAILED file: reason".
#include <sys/stat.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"
#include "integrity/backup_manifest.h"
#include "integrity/file_check.h"

namespace dumpvakt::cli {

namespace {

const char* kVerifyUsage =
    "Usage: dumpvakt-cli verify PATH...\n"
    "Checks backup files. A folder is checked against its dumpvakt-manifest.tsv: every file it\n"
    "lists must be there with the listed size and SHA-256 and end with its closing lines. A file\n"
    "is checked against its folder's manifest when that lists it, and for its closing lines always.\n"
    "Prints \"OK file\" or \"FAILED file: reason\" for each file (TAB, CR, LF and backslash in\n"
    "a name written \\t, \\r, \\n and \\\\). Exit status: 0 every file good;\n"
    "1 usage error; 2 some file damaged, missing or incomplete.\n";

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Prints the outcome, true when the file is good. The name as the manifest writes it (TAB, CR, LF and backslash escaped), one line whatever it holds.
bool Report(const std::string& name, const std::string& fault) {
    if (fault.empty()) std::cout << "OK " << EscapeManifestField(name) << "\n";
    else std::cout << "FAILED " << EscapeManifestField(name) << ": " << fault << "\n";
    return fault.empty();
}

bool VerifyFolder(std::string folder) {
    std::optional<BackupManifest> manifest;
    try {
        manifest = ManifestOfFolder(folder);
    } catch (const std::exception& e) {
        return Report(folder, e.what());
    }
    if (!manifest) return Report(folder, std::string("no ") + kManifestFileName + " in the folder");
    if (folder.back() != '/') folder += '/';
    bool good = true;
    for (const ManifestEntry& entry : manifest->entries)
        good = Report(folder + entry.file, BackupFileFault(folder + entry.file, &entry)) && good;
    return good;
}

bool VerifyFile(const std::string& file) { return Report(file, CheckBackupFileInItsFolder(file).Fault()); }

}  // namespace

int RunVerifyCommand(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    try {
        const ParsedOptions options = ParseOptions(args, {{"help", false}});
        if (options.Has("help")) {
            std::cout << kVerifyUsage;
            return kExitSuccess;
        }
        paths = options.Positional();
        if (paths.empty()) throw UsageError("no file or folder given");
        for (const std::string& p : paths)
            if (p.empty()) throw UsageError("an empty path");
    } catch (const UsageError& e) {
        std::cerr << "dumpvakt-cli verify: " << e.what() << "\n" << kVerifyUsage;
        return kExitFailure;
    }
    bool good = true;
    for (const std::string& path : paths) good = (IsFolder(path) ? VerifyFolder(path) : VerifyFile(path)) && good;
    return good ? kExitSuccess : kExitPartial;
}

}  // namespace dumpvakt::cli
