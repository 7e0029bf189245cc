/*
 * Turns a BackupManifest into its tab-separated text and back, and writes or removes that text in
 * a folder. Text writes the header lines from kTextKeys, then the status, the column line and one
 * escaped line per entry. Parse reads the same shape: "# " lines until the column line, then entry
 * lines. It refuses the whole text on any line it cannot vouch for. WriteInto hands the text to
 * ReplacingFile and commits it. RemoveFrom unlinks the manifest and treats an absent one as done.
 */
#include "integrity/backup_manifest.h"

#include <charconv>
#include <cerrno>
#include <system_error>
#include <cstdio>
#include <set>

#include "dump/core/file_system.h"
#include "dump/core/replacing_file.h"

namespace dumpvakt {

namespace {

// Parse waits for this exact line before it reads entry lines; a text without it is no manifest.
constexpr std::string_view kColumnLine = "file\ttable\trows\tbytes\tsha256";

// Pairs a header key with the string member it fills, so Text and Parse walk one table and stay in
// step; status is a number and is handled on its own.
struct HeaderKey {
    const char* key;
    std::string BackupManifest::*field;
};
constexpr HeaderKey kTextKeys[] = {
    {"database", &BackupManifest::database},
    {"server", &BackupManifest::server},
    {"server version", &BackupManifest::serverVersion},
    {"program version", &BackupManifest::programVersion},
    {"snapshot start", &BackupManifest::snapshotStart},
    {"run end", &BackupManifest::runEnd},
};

// Keeps empty parts: "a\t\tb" gives three parts, "" gives one empty part, and a trailing tab adds
// an empty last part, so such a line has the wrong width.
std::vector<std::string_view> Split(std::string_view line, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        parts.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Only a whole run of decimal digits that fits in 64 bits passes: "12" does; "", "-1", " 1" and
// "1x" do not, and a value above 2^64-1 fails as out of range.
bool ParseNumber(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Escaping the backslash as well lets unescaping tell "\t" written for a TAB from a literal
// backslash followed by t.
std::string EscapeManifestField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

std::string UnescapeManifestField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash at the very end is kept as it is, and an unknown escape gives the character
        // itself, so "\x" reads as "x".
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char next = field[++i];
        out += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return out;
}

std::string IsoLocalTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    // The offset comes from tm_gmtoff in seconds: -5400 gives 90 minutes and then "-01:30".
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[32];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return std::string(text) + zone;
}

std::string BackupManifest::Text() const {
    std::string text;
    for (const HeaderKey& key : kTextKeys)
        text += std::string("# ") + key.key + "\t" + EscapeManifestField(this->*key.field) + "\n";
    text += "# status\t" + std::to_string(status) + "\n";
    text += std::string(kColumnLine) + "\n";
    for (const ManifestEntry& e : entries)
        text += EscapeManifestField(e.file) + "\t" + EscapeManifestField(e.table) + "\t" + std::to_string(e.rows) +
                "\t" + std::to_string(e.bytes) + "\t" + e.sha256 + "\n";
    return text;
}

void BackupManifest::WriteInto(const std::string& folder) const {
    std::string path = folder;
    // With an empty folder the manifest's bare name is used, relative to the working directory.
    if (!path.empty() && path.back() != '/') path += '/';
    ReplacingFile file(path + kManifestFileName);
    file.Write(Text());
    file.Commit();
}

void BackupManifest::RemoveFrom(const std::string& folder) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kManifestFileName;
    // ENOENT means there was no manifest to remove, which is no error.
    if (Files().UnlinkAt(AT_FDCWD, path.c_str(), 0) != 0 && errno != ENOENT)
        throw std::system_error(errno, std::generic_category(), "cannot remove " + path);
}

std::optional<BackupManifest> BackupManifest::Parse(std::string_view text) {
    BackupManifest manifest;
    bool columns = false;
    std::set<std::string, std::less<>> files;
    for (std::string_view line : Split(text, '\n')) {
        if (line.empty()) continue;
        if (!columns) {
            if (line == kColumnLine) {
                columns = true;
                continue;
            }
            // Before the column line, every non-empty line must be a header line.
            if (!line.starts_with("# ")) return std::nullopt;
            const std::vector<std::string_view> parts = Split(line.substr(2), '\t');
            // A value with an unescaped TAB splits into three parts and is refused.
            if (parts.size() != 2) return std::nullopt;
            const std::string value = UnescapeManifestField(parts[1]);
            // A key that is neither status nor in kTextKeys is ignored, and a repeated key keeps
            // its last value.
            if (parts[0] == "status") {
                std::uint64_t status = 0;
                if (!ParseNumber(value, status)) return std::nullopt;
                manifest.status = static_cast<int>(status);
            }
            for (const HeaderKey& key : kTextKeys)
                if (parts[0] == key.key) manifest.*key.field = value;
            continue;
        }
        const std::vector<std::string_view> parts = Split(line, '\t');
        if (parts.size() != 5) return std::nullopt;
        ManifestEntry entry;
        entry.file = UnescapeManifestField(parts[0]);
        // A file of the manifest's own folder: a path elsewhere is no manifest this program wrote.
        if (entry.file.empty() || entry.file == "." || entry.file == ".." ||
            entry.file.find('/') != std::string::npos || entry.file.find('\0') != std::string::npos)
            return std::nullopt;
        // Two lines for one file: which one vouches for it? Neither; such a text is no manifest.
        if (!files.insert(entry.file).second) return std::nullopt;
        entry.table = UnescapeManifestField(parts[1]);
        if (!ParseNumber(parts[2], entry.rows) || !ParseNumber(parts[3], entry.bytes)) return std::nullopt;
        // The checksum is taken as written, without unescaping, since hex digits need none.
        entry.sha256 = std::string(parts[4]);
        // A checksum cut short (a copy of the folder that stopped inside the manifest's last line)
        // would make a good file look damaged; such a manifest is no longer the one written.
        if (entry.sha256.size() != 64 ||
            entry.sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
            return std::nullopt;
        manifest.entries.push_back(std::move(entry));
    }
    // An empty text, or headers alone, fail here; a column line with no entries after it gives a
    // manifest with no entries.
    if (!columns) return std::nullopt;
    return manifest;
}

// A linear search that returns the first match; a parsed manifest has at most one line per file.
const ManifestEntry* BackupManifest::Find(std::string_view file) const {
    for (const ManifestEntry& e : entries)
        if (e.file == file) return &e;
    return nullptr;
}

}  // namespace dumpvakt
