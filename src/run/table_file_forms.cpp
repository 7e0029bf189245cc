/*
 * Picks one of a table's two script forms in a folder, plain or compressed, and removes the other
 * from a restore file list. DropOtherTableFileForms groups regular files by their path without the
 * form's extension. It asks ChosenTableFileForm about each pair, then rebuilds the list without
 * the losers. The choice reads the folder's manifest first and falls back to modification times.
 */
#include "run/table_file_forms.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "integrity/backup_manifest.h"
#include "integrity/table_file.h"

namespace dumpvakt {

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // The trailing slash is kept so the manifest name can be appended directly. A bare name gives
    // an empty folder, which makes the manifest path relative to the current directory.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// stat follows links, so a link to a regular file counts. A missing file, a folder or a pipe gives
// nothing.
std::optional<struct stat> RegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st;
}

// The folder's manifest, when it is a regular file that reads as one (a pipe is never opened).
std::optional<BackupManifest> ManifestOf(const std::string& folder) {
    const std::string path = folder + kManifestFileName;
    if (!RegularFile(path)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return BackupManifest::Parse(text);
}

bool EndsWith(const std::string& text, std::string_view end) {
    // The text must be strictly longer than the ending, so a name that is only the extension is
    // not taken as a table file.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string ChosenTableFileForm(const std::string& plain, const std::string& compressed, bool& listed) {
    listed = false;
    // The manifest decides only when it lists exactly one form. When it lists both or neither, the
    // timestamps decide and listed stays false.
    if (const auto manifest = ManifestOf(FolderOf(plain))) {
        const bool plainListed = manifest->Find(NameOf(plain)) != nullptr;
        const bool compressedListed = manifest->Find(NameOf(compressed)) != nullptr;
        if (plainListed != compressedListed) {
            listed = true;
            return plainListed ? plain : compressed;
        }
    }
    const auto p = RegularFile(plain), c = RegularFile(compressed);
    // If one form is not a regular file, the other wins without any comparison. When both are
    // missing, the compressed path is returned.
    if (!p) return compressed;
    if (!c) return plain;
    // Seconds are compared first, then nanoseconds. Equal times favour the plain form: both at 100
    // s and 500 ns give plain.
    const auto newer = [](const struct stat& a, const struct stat& b) {
        return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                    : a.st_mtim.tv_nsec >= b.st_mtim.tv_nsec;
    };
    return newer(*p, *c) ? plain : compressed;
}

std::vector<SkippedTableFileForm> DropOtherTableFileForms(std::vector<std::string>& files) {
    // The regular table files by folder and table (the file name without its form's extension).
    std::map<std::string, std::pair<std::optional<std::size_t>, std::optional<std::size_t>>> forms;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        if (!RegularFile(file)) continue;
        // The key drops the whole form extension, so both forms of one table in one folder land on
        // the same map entry.
        if (EndsWith(file, kZstdScriptExtension))
            forms[file.substr(0, file.size() - kZstdScriptExtension.size())].second = i;
        else if (EndsWith(file, kPlainScriptExtension))
            forms[file.substr(0, file.size() - kPlainScriptExtension.size())].first = i;
    }
    std::vector<bool> drop(files.size(), false);
    std::vector<SkippedTableFileForm> skipped;
    // The map iterates in key order, so skipped is not yet in the order of the files; the last
    // loop restores the given order.
    for (const auto& [table, pair] : forms) {
        if (!pair.first || !pair.second) continue;
        SkippedTableFileForm s;
        s.chosen = ChosenTableFileForm(files[*pair.first], files[*pair.second], s.listed);
        // The loser is whichever of the two indexes does not hold the chosen path.
        const std::size_t other = s.chosen == files[*pair.first] ? *pair.second : *pair.first;
        s.skipped = files[other];
        drop[other] = true;
        skipped.push_back(std::move(s));
    }
    std::vector<std::string> kept;
    std::vector<SkippedTableFileForm> ordered;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!drop[i]) {
            kept.push_back(files[i]);
            continue;
        }
        // Each dropped index is matched back to its entry by path, so ordered follows the position
        // of the skipped files in the input.
        for (SkippedTableFileForm& s : skipped)
            if (s.skipped == files[i]) ordered.push_back(s);
    }
    // The list is replaced in place, and the chosen forms keep their original relative positions.
    files = std::move(kept);
    return ordered;
}

}  // namespace dumpvakt
