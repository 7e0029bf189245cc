// The manifest a backup run writes beside its files, "dumpvakt-manifest.tsv": what the run wrote
// and how each file must look, so a damaged or cut file is found before it is restored.
// Format: UTF-8 text, LF line ends. Header lines "# key<TAB>value" (database, server, server
// version, program version, snapshot start, run end, status); then the column line
// "file<TAB>table<TAB>rows<TAB>bytes<TAB>sha256"; then one line per file. Inside a field TAB, CR,
// LF and backslash are written \t, \r, \n and \\, so any table name survives the round trip.
// The manifest is written last and atomically (a temporary file renamed into place).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dumpvakt {

inline constexpr const char* kManifestFileName = "dumpvakt-manifest.tsv";

struct ManifestEntry {
    std::string file;   // file name inside the folder
    std::string table;
    std::uint64_t rows = 0;
    std::uint64_t bytes = 0;
    std::string sha256;  // lower-case hex
    // The file as this run put it in place (not written to the manifest; 0: not known). The
    // history links only a file that still is this one.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

struct BackupManifest {
    std::string database;
    std::string server;
    std::string serverVersion;
    std::string programVersion;
    std::string snapshotStart;  // ISO 8601 with UTC offset
    std::string runEnd;
    int status = 0;
    std::vector<ManifestEntry> entries;

    std::string Text() const;
    // Writes Text() to `folder`/dumpvakt-manifest.tsv through a temporary file; throws std::system_error.
    void WriteInto(const std::string& folder) const;
    // Removes the manifest of `folder` (a run does so before it replaces the first file, so an
    // earlier run's manifest never vouches for this run's files); none there is no error. Throws
    // std::system_error when it is there and cannot be removed.
    static void RemoveFrom(const std::string& folder);
    // Reads a manifest; nullopt when the text is not one (no column line, a line of the wrong
    // width, a number that is not one, a file name that is not a plain name in the folder, a
    // checksum that is not 64 lower-case hex digits, two lines for one file).
    static std::optional<BackupManifest> Parse(std::string_view text);
    const ManifestEntry* Find(std::string_view file) const;
};

// A field with TAB, CR, LF and backslash escaped, and back.
std::string EscapeManifestField(std::string_view field);
std::string UnescapeManifestField(std::string_view field);

// `time` as local time in ISO 8601 with its UTC offset, e.g. 2026-03-29T02:30:00+02:00.
std::string IsoLocalTime(std::time_t time);

}  // namespace dumpvakt
