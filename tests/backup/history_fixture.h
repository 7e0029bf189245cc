// A database's backup folder as three nights and the script folder leave it, for the history
// window's tests: under `root`, "Backup_SQL/" and "Historikk/" with
//   night 1 (01.03.2026 02:15) status 0: kunde 2 MiB, ordre 1.5 MiB, vare small
//   night 2 (02.03.2026 02:15) status 2: kunde, vare (ordre failed, so it has no file)
//   night 3 (03.03.2026 02:15) status 0: kunde 2 MiB, ordre 0.5 MiB (shrunk to a third), vare
// and "Backup_SQL/" holding night 3's run (as the history keeps it: the same run in both). Beside
// them, things a generation must not be taken for: a symbolic link with a generation's name to
// night 1's folder (it would be the newest night), a folder with a generation's name whose
// manifest is garbage, and one whose manifest is another database's. The files are this program's
// scripts in form (its first and last lines), so their ends check as complete.
//
// Snapshot() describes every entry below `root` (type, size, permissions, times, link target,
// checksum of the content) so a test can show that nothing was changed.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dump/core/dump_format.h"
#include "integrity/backup_manifest.h"
#include "integrity/sha256_sink.h"
#include "temp_dir.h"

namespace dumpvakt::testing {

class ThreeNights {
public:
    static constexpr const char* kDatabase = "firma";
    static constexpr const char* kOtherDatabase = "annan";
    static constexpr const char* kNight1 = "2026-03-01_021500+0100";
    static constexpr const char* kNight2 = "2026-03-02_021500+0100";
    static constexpr const char* kNight3 = "2026-03-03_021500+0100";
    static constexpr const char* kLinkedNight = "2026-03-04_021500+0100";
    static constexpr const char* kGarbageNight = "2026-03-05_021500+0100";
    static constexpr const char* kOtherDatabaseNight = "2026-03-06_021500+0100";
    static constexpr std::uint64_t kMiB = 1024 * 1024;

    // The nights of `database` below `root`.
    explicit ThreeNights(std::filesystem::path root, std::string database = kDatabase)
        : root_(std::move(root)), database_(std::move(database)) {
        namespace fs = std::filesystem;
        fs::create_directories(Scripts());
        fs::create_directories(History());
        Night(History() / kNight1, "2026-03-01T02:15:00+01:00", 0,
              {{"kunde", 2 * kMiB}, {"ordre", 3 * kMiB / 2}, {"vare", 5000}});
        Night(History() / kNight2, "2026-03-02T02:15:00+01:00", 2, {{"kunde", 2 * kMiB}, {"vare", 5100}});
        Night(History() / kNight3, "2026-03-03T02:15:00+01:00", 0,
              {{"kunde", 2 * kMiB + 4096}, {"ordre", kMiB / 2}, {"vare", 5200}});
        Night(Scripts(), "2026-03-03T02:15:00+01:00", 0,
              {{"kunde", 2 * kMiB + 4096}, {"ordre", kMiB / 2}, {"vare", 5200}});
        fs::create_directory_symlink(History() / kNight1, History() / kLinkedNight);
        fs::create_directories(History() / kGarbageNight);
        TempDirWrite(History() / kGarbageNight / kManifestFileName, "# database\tfirma\nnot a manifest at all\n");
        Night(History() / kOtherDatabaseNight, "2026-03-06T02:15:00+01:00", 0, {{"kunde", 100}}, kOtherDatabase);
    }

    std::filesystem::path Scripts() const { return root_ / "Backup_SQL"; }
    std::filesystem::path History() const { return root_ / "Historikk"; }
    std::uint64_t Bytes(const char* night) const { return bytes_.at(night); }

    // The bytes a script file of `size` bytes holds: this program's first line, statements, its last line.
    static std::string ScriptOfSize(const std::string& table, std::uint64_t size) {
        std::string text = "-- Dumpvakt version: test\n-- Table: " + table + "\n";
        const std::string last = std::string(kLastLine) + "\n";
        const std::string line = "INSERT INTO `" + table + "` VALUES (1,'abcdefghij');\n";
        while (text.size() + last.size() + line.size() <= size) text += line;
        text.append(size - text.size() - last.size(), '\n');
        return text + last;
    }

    // Every entry below the root: path -> what it is, down to the content's checksum.
    std::map<std::string, std::string> Snapshot() const {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> entries;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root_)) {
            struct stat info {};
            lstat(e.path().c_str(), &info);
            std::string what = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                               std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
                               std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
            if (S_ISLNK(info.st_mode)) what += " -> " + fs::read_symlink(e.path()).string();
            else if (S_ISREG(info.st_mode)) what += " " + Sha256Sink::OfFile(e.path().string());
            entries[e.path().string()] = what;
        }
        return entries;
    }

private:
    struct Table {
        const char* name;
        std::uint64_t bytes;
    };

    static void TempDirWrite(const std::filesystem::path& file, const std::string& text) {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    void Night(const std::filesystem::path& folder, const char* start, int status, const std::vector<Table>& tables,
               const char* otherDatabase = nullptr) {
        std::filesystem::create_directories(folder);
        BackupManifest manifest;
        manifest.database = otherDatabase ? otherDatabase : database_;
        manifest.server = "127.0.0.1:3306";
        manifest.serverVersion = "10.11";
        manifest.programVersion = "test";
        manifest.snapshotStart = start;
        manifest.runEnd = start;
        manifest.status = status;
        std::uint64_t total = 0;
        for (const Table& t : tables) {
            const std::string file = std::string(t.name) + ".sql";
            TempDirWrite(folder / file, ScriptOfSize(t.name, t.bytes));
            manifest.entries.push_back({file, t.name, 1, t.bytes, Sha256Sink::OfFile((folder / file).string())});
            total += t.bytes;
        }
        manifest.WriteInto(folder.string());
        bytes_[folder.filename() == "Backup_SQL" ? std::string("Backup_SQL") : folder.filename().string()] = total;
    }

    std::filesystem::path root_;
    std::string database_;
    std::map<std::string, std::uint64_t> bytes_;
};

}  // namespace dumpvakt::testing
