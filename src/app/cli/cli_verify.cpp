// dumpvakt-cli verify: checks backup files before anyone relies on them. A folder argument checks
// every file its manifest lists, and fails the folder itself when the run that wrote the manifest
// did not end well (a status other than 0) or the manifest lists no file: such a folder is no good
// backup, whatever the files it lists say. A file argument checks that file, against the manifest
// of the folder it really lies in when that lists it and for completeness always. One line per
// file, "OK file" or "FAILED file: reason", and one "FAILED folder: reason" for a folder that fails.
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
    "lists must be there with the listed size and SHA-256 and end with its closing lines, and the\n"
    "run that wrote the manifest must have ended with status 0 and listed at least one file. A file\n"
    "is checked against the manifest of the folder it really lies in (links followed) when that\n"
    "lists it, and for its closing lines always.\n"
    "Prints \"OK file\" or \"FAILED file: reason\" for each file (TAB, CR, LF and backslash in\n"
    "a name written \\t, \\r, \\n and \\\\), and \"FAILED folder: reason\" for a folder whose run\n"
    "failed or that lists no file. Exit status: 0 every file and folder good; 1 usage error; 2 some\n"
    "file damaged, missing or incomplete, or some folder's run failed.\n";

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
    const std::string shown = folder;
    if (folder.back() != '/') folder += '/';
    std::size_t damaged = 0;
    for (const ManifestEntry& entry : manifest->entries)
        if (!Report(folder + entry.file, BackupFileFault(folder + entry.file, &entry))) ++damaged;
    if (manifest->status != 0) {
        const std::string files = manifest->entries.empty() ? "none"
                                  : damaged == 0            ? "all OK"
                                                            : std::to_string(damaged) + " damaged";
        Report(shown, "the run that wrote the manifest ended with status " + std::to_string(manifest->status) +
                          " (the files it lists: " + files + ")");
        return false;
    }
    if (manifest->entries.empty()) return Report(shown, "the manifest lists no file");
    return damaged == 0;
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
