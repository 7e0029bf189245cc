// The backup history on real folders: generation names and their order (also across the autumn
// clock change and within one second), generations as hard links that keep a run's bytes after
// the next run replaced the files, copies where the history lies on another file system, and
// retention that removes only the oldest generations of the database, keeps the newest good one,
// never touches what it did not make (foreign folders, symbolic links, other databases'
// generations) and clears folders of runs that ended midway. Faults: a full history disk and a
// read-only one leave the script folder as it was. Listing the generations only reads and lists
// what retention would count.
#include "integrity/backup_history.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "integrity/generation_name.h"
#include "integrity/sha256_sink.h"
#include "small_disk.h"
#include "temp_dir.h"

namespace dumpvakt {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(GenerationName, IsTheRunStartWithItsOffsetAndOrdersByTheMoment) {
    struct Case {
        const char* iso;
        const char* name;
    };
    for (const Case& c : {Case{"2026-12-13T02:15:00+01:00", "2026-12-13_021500+0100"},
                          Case{"2026-03-29T03:30:59+02:00", "2026-03-29_033059+0200"},
                          Case{"2027-01-01T00:00:00-03:30", "2027-01-01_000000-0330"}}) {
        EXPECT_EQ(GenerationNameOf(c.iso).value_or("none"), c.name) << c.iso;
        EXPECT_TRUE(ParseGenerationName(c.name)) << c.name;
    }
    for (const char* bad : {"", "2026-12-13 02:15:00+01:00", "2026-13-13T02:15:00+01:00", "2026-02-29T02:15:00+01:00",
                            "2026-12-13T02:15:00Z"})
        EXPECT_FALSE(GenerationNameOf(bad)) << bad;
    for (const char* bad :
         {"2026-12-13_021500", "2026-12-13_021500+0100-1", "2026-12-13_021500+0100-02", "2026-12-13_021500+0100x",
          "2026-12-13_251500+0100", "notes", ".tmp-2026-12-13_021500+0100-7", "2026-12-13_021500+0100-"})
        EXPECT_FALSE(ParseGenerationName(bad)) << bad;

    // The autumn night: 02:50 summer time comes before 02:10 winter time, though its text sorts after.
    const auto summer = *ParseGenerationName("2026-10-25_025000+0200");
    const auto winter = *ParseGenerationName("2026-10-25_021000+0100");
    EXPECT_TRUE(summer < winter);
    // Within one second the sequence decides, as a number.
    const auto first = *ParseGenerationName("2026-10-25_021000+0100");
    const auto second = *ParseGenerationName("2026-10-25_021000+0100-2");
    const auto tenth = *ParseGenerationName("2026-10-25_021000+0100-10");
    EXPECT_TRUE(first < second && second < tenth);
    EXPECT_EQ(GenerationNameWithSequence("x", 1), "x");
    EXPECT_EQ(GenerationNameWithSequence("x", 3), "x-3");
}

class BackupHistoryTest : public ::testing::Test {
protected:
    fs::path Scripts() const { return temp_.path() / "db" / "Backup_SQL"; }
    fs::path History() const { return temp_.path() / "db" / "Historikk"; }

    // A run that writes `files` (name -> content) into the script folder the way the writer does
    // (a new file renamed over the old one) and its manifest; returns the manifest.
    BackupManifest Run(const std::vector<std::pair<std::string, std::string>>& files, const std::string& start,
                       int status = 0, const std::string& database = "firma") const {
        fs::create_directories(Scripts());
        BackupManifest manifest;
        manifest.database = database;
        manifest.server = "127.0.0.1:3306";
        manifest.snapshotStart = start;
        manifest.runEnd = start;
        manifest.status = status;
        for (const auto& [file, content] : files) {
            temp_.WriteFile("new.tmp", content);
            fs::rename(temp_.path() / "new.tmp", Scripts() / file);
            struct stat placed {};
            ::stat((Scripts() / file).c_str(), &placed);
            manifest.entries.push_back({file, file.substr(0, file.find('.')), 1, content.size(),
                                        Sha256Sink::OfFile((Scripts() / file).string()),
                                        static_cast<std::uint64_t>(placed.st_dev),
                                        static_cast<std::uint64_t>(placed.st_ino)});
        }
        manifest.WriteInto(Scripts().string());
        return manifest;
    }

    std::set<std::string> Entries(const fs::path& folder) const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
        return names;
    }

    TempDir temp_;
};

TEST_F(BackupHistoryTest, EachRunIsKeptAsLinksThatKeepItsBytesAndRetentionRemovesOnlyTheOldest) {
    const HistoryOutcome first = KeepHistory(
        Scripts().string(), Run({{"a.sql", "night 1 a"}, {"b.sql.zst", "night 1 b"}}, "2026-12-10T02:15:00+01:00"), 2);
    EXPECT_TRUE(first.errors.empty()) << first.errors.front();
    EXPECT_EQ(first.generation, "2026-12-10_021500+0100");
    EXPECT_FALSE(first.copied);
    const fs::path g1 = History() / first.generation;
    EXPECT_EQ(Entries(g1), (std::set<std::string>{"a.sql", "b.sql.zst", kManifestFileName}));
    struct stat kept {
    }, current{};
    ASSERT_EQ(::stat((g1 / "a.sql").c_str(), &kept), 0);
    ASSERT_EQ(::stat((Scripts() / "a.sql").c_str(), &current), 0);
    EXPECT_EQ(kept.st_ino, current.st_ino);  // a hard link, no copy

    // Nights 2 and 3 replace the files; night 1 keeps its own bytes.
    const HistoryOutcome second =
        KeepHistory(Scripts().string(), Run({{"a.sql", "night 2 a"}}, "2026-12-11T02:15:00+01:00"), 2);
    EXPECT_TRUE(second.removed.empty());
    EXPECT_EQ(TempDir::ReadFile(g1 / "a.sql"), "night 1 a");
    EXPECT_EQ(TempDir::ReadFile(g1 / "b.sql.zst"), "night 1 b");
    EXPECT_EQ(Entries(History() / second.generation), (std::set<std::string>{"a.sql", kManifestFileName}));

    // What this program did not make, or made for another database, is never removed.
    const fs::path outside = temp_.path() / "outside";
    fs::create_directories(outside / "2026-01-01_000000+0100");
    temp_.WriteFile("outside/2026-01-01_000000+0100/" + std::string(kManifestFileName),
                    TempDir::ReadFile(g1 / kManifestFileName));
    fs::create_directory_symlink(outside / "2026-01-01_000000+0100", History() / "2026-01-02_000000+0100");
    fs::create_directory_symlink(outside, History() / "lenkje");
    temp_.WriteFile("db/Historikk/notat/les meg.txt", "mine");
    temp_.WriteFile("db/Historikk/2026-01-03_000000+0100/a.sql", "no manifest here");
    temp_.WriteFile("db/Historikk/2026-01-04_000000+0100/" + std::string(kManifestFileName), "not a manifest");
    {
        BackupManifest other = BackupManifest::Parse(TempDir::ReadFile(g1 / kManifestFileName)).value();
        other.database = "annan";
        fs::create_directories(History() / "2026-01-05_000000+0100");
        other.WriteInto((History() / "2026-01-05_000000+0100").string());
    }
    // A link inside the generation that goes: the link goes, never what it points at.
    temp_.WriteFile("precious/data.txt", "precious");
    fs::create_directory_symlink(temp_.path() / "precious", g1 / "lenkje");
    // Left by a run that ended midway (its process is gone), and one being built right now.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string leftover = ".tmp-2026-12-11_021500+0100-" + std::to_string(gone);
    temp_.WriteFile("db/Historikk/" + leftover + "/a.sql", "half");
    const std::string building = ".tmp-2026-12-12_030000+0100-" + std::to_string(getpid());
    fs::create_directories(History() / building);
    const int lock = ::open((History() / building).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    // Listing only reads: this database's generations that this program made, newest first; the
    // link, the folders without a manifest, the other database's and the leftover are passed over.
    std::vector<std::string> listErrors;
    const std::vector<StoredGeneration> listed = ListGenerations(History().string(), "firma", listErrors);
    EXPECT_TRUE(listErrors.empty());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, second.generation);
    EXPECT_EQ(listed[1].name, first.generation);
    EXPECT_EQ(listed[1].manifest.entries.size(), 2u);
    EXPECT_TRUE(fs::exists(History() / leftover));

    const HistoryOutcome third =
        KeepHistory(Scripts().string(), Run({{"a.sql", "night 3 a"}}, "2026-12-12T02:15:00+01:00"), 2);
    EXPECT_TRUE(third.errors.empty()) << third.errors.front();
    EXPECT_EQ(third.removed, std::vector<std::string>{first.generation});
    EXPECT_EQ(third.leftovers, std::vector<std::string>{leftover});
    EXPECT_EQ(Entries(History()),
              (std::set<std::string>{second.generation, third.generation, "2026-01-02_000000+0100", "lenkje", "notat",
                                     "2026-01-03_000000+0100", "2026-01-04_000000+0100", "2026-01-05_000000+0100",
                                     building}));
    ::close(lock);
    EXPECT_TRUE(fs::is_symlink(History() / "2026-01-02_000000+0100"));
    EXPECT_TRUE(fs::exists(outside / "2026-01-01_000000+0100" / kManifestFileName));
    EXPECT_EQ(TempDir::ReadFile(History() / "notat/les meg.txt"), "mine");
    EXPECT_EQ(TempDir::ReadFile(temp_.path() / "precious/data.txt"), "precious");
    // The script folder holds the newest files, untouched.
    EXPECT_EQ(TempDir::ReadFile(Scripts() / "a.sql"), "night 3 a");
    EXPECT_EQ(TempDir::ReadFile(History() / second.generation / "a.sql"), "night 2 a");
}

TEST_F(BackupHistoryTest, TheNewestGoodGenerationOutlivesLaterFailedRunsAndOneSecondGetsTwoNames) {
    KeepHistory(Scripts().string(), Run({{"a.sql", "old good"}}, "2026-12-09T02:00:00+01:00", 0), 1);
    const HistoryOutcome good =
        KeepHistory(Scripts().string(), Run({{"a.sql", "good"}}, "2026-12-10T02:00:00+01:00", 0), 1);
    EXPECT_EQ(good.removed.size(), 1u);
    std::vector<std::string> failed;
    for (const char* start : {"2026-12-11T02:00:00+01:00", "2026-12-12T02:00:00+01:00", "2026-12-12T02:00:00+01:00"})
        failed.push_back(KeepHistory(Scripts().string(), Run({{"a.sql", start}}, start, 2), 1).generation);
    // Two runs in the same second: the later one gets "-2" and counts as newer.
    EXPECT_EQ(failed[1], "2026-12-12_020000+0100");
    EXPECT_EQ(failed[2], "2026-12-12_020000+0100-2");
    EXPECT_EQ(Entries(History()), (std::set<std::string>{good.generation, failed[2]}));
    EXPECT_EQ(TempDir::ReadFile(History() / good.generation / "a.sql"), "good");

    // File names as hostile as table names make them: each is kept under its own name.
    const std::vector<std::pair<std::string, std::string>> hostile = {{"linje\nskift.sql", "1"},
                                                                      {"tab\there.sql", "2"},
                                                                      {"-rf.sql", "3"},
                                                                      {"æøå @0040.sql.zst", "4"},
                                                                      {"..sql", "5"}};
    const HistoryOutcome odd = KeepHistory(Scripts().string(), Run(hostile, "2026-12-12T03:00:00+01:00", 0), 9);
    ASSERT_TRUE(odd.errors.empty()) << odd.errors.front();
    for (const auto& [file, content] : hostile)
        EXPECT_EQ(TempDir::ReadFile(History() / odd.generation / file), content);

    // A run that wrote nothing makes no generation but still applies retention; 0 turns it all off.
    BackupManifest nothing;
    nothing.database = "firma";
    EXPECT_TRUE(KeepHistory(Scripts().string(), nothing, 5).generation.empty());
    const HistoryOutcome off = KeepHistory(Scripts().string(), Run({{"a.sql", "x"}}, "2026-12-13T02:00:00+01:00"), 0);
    EXPECT_TRUE(off.generation.empty() && off.removed.empty() && off.errors.empty());
    EXPECT_EQ(Entries(History()), (std::set<std::string>{good.generation, failed[2], odd.generation}));
}

// Between the manifest and the history another file takes a table's name (a second writer, a
// person's copy): the generation never holds those bytes. A file swapped for other bytes of the
// same size fails the history; one swapped for the very same bytes (a copy of it) is copied and
// checked, never linked to the stranger; a manifest without the file's identity copies too.
TEST_F(BackupHistoryTest, AFileSwappedAfterTheRunIsNeverLinkedAndOnlyTheRunsBytesAreKept) {
    const BackupManifest manifest = Run({{"a.sql", "night 1 a"}, {"b.sql", "night 1 b"}}, "2026-12-10T02:00:00+01:00");
    // The run's own file stays alive under another name, so no new file can be given its inode
    // number again: "a new inode" below is then always a different file.
    fs::create_hard_link(Scripts() / "a.sql", temp_.path() / "run-a.keep");
    temp_.WriteFile("other.tmp", "EVIL!! a!");  // same size as the run's file
    fs::rename(temp_.path() / "other.tmp", Scripts() / "a.sql");
    const HistoryOutcome swapped = KeepHistory(Scripts().string(), manifest, 5);
    ASSERT_EQ(swapped.errors.size(), 1u);
    EXPECT_NE(swapped.errors[0].find("a.sql"), std::string::npos) << swapped.errors[0];
    EXPECT_TRUE(swapped.generation.empty());
    EXPECT_FALSE(fs::exists(History()) && !Entries(History()).empty());

    // The same bytes under a new inode: kept as a checked copy, not as a link to the new file.
    temp_.WriteFile("other.tmp", "night 1 a");
    fs::rename(temp_.path() / "other.tmp", Scripts() / "a.sql");
    const HistoryOutcome same = KeepHistory(Scripts().string(), manifest, 5);
    ASSERT_TRUE(same.errors.empty()) << same.errors.front();
    const fs::path g = History() / same.generation;
    EXPECT_EQ(TempDir::ReadFile(g / "a.sql"), "night 1 a");
    struct stat kept {
    }, current{}, b{}, bKept{};
    ASSERT_EQ(::stat((g / "a.sql").c_str(), &kept), 0);
    ASSERT_EQ(::stat((Scripts() / "a.sql").c_str(), &current), 0);
    EXPECT_NE(kept.st_ino, current.st_ino);
    ASSERT_EQ(::stat((g / "b.sql").c_str(), &bKept), 0);
    ASSERT_EQ(::stat((Scripts() / "b.sql").c_str(), &b), 0);
    EXPECT_EQ(bKept.st_ino, b.st_ino);  // the untouched file is still a link

    BackupManifest unknown = Run({{"a.sql", "night 2 a"}}, "2026-12-11T02:00:00+01:00");
    unknown.entries[0].inode = 0;
    temp_.WriteFile("other.tmp", "EVIL!! a!");
    fs::rename(temp_.path() / "other.tmp", Scripts() / "a.sql");
    const HistoryOutcome blind = KeepHistory(Scripts().string(), unknown, 5);
    EXPECT_FALSE(blind.errors.empty());
    EXPECT_TRUE(blind.generation.empty());
    EXPECT_EQ(Entries(History()), std::set<std::string>{same.generation});
}

// A history folder on another file system (a disk of its own mounted there) takes copies, checked
// against the manifest; a full one and a read-only one fail with the system's reason, leave no
// half generation and leave the script folder exactly as the run wrote it.
TEST_F(BackupHistoryTest, AnotherFileSystemGetsCopiesAndAFullOrReadOnlyOneFailsLeavingTheScriptsAlone) {
    const std::string big(400 * 1024, 'x');
    fs::create_directories(History());
    testing::SmallDisk disk(History(), "1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";

    const HistoryOutcome copied =
        KeepHistory(Scripts().string(), Run({{"a.sql", big}}, "2026-12-10T02:00:00+01:00"), 7);
    EXPECT_TRUE(copied.errors.empty()) << copied.errors.front();
    EXPECT_TRUE(copied.copied);
    EXPECT_EQ(TempDir::ReadFile(History() / copied.generation / "a.sql"), big);
    struct stat original {
    }, copy{};
    ASSERT_EQ(::stat((Scripts() / "a.sql").c_str(), &original), 0);
    ASSERT_EQ(::stat((History() / copied.generation / "a.sql").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mode, original.st_mode);

    // Two more of those do not fit in the megabyte.
    const BackupManifest full = Run({{"a.sql", big + "2"}, {"b.sql", big + "3"}}, "2026-12-11T02:00:00+01:00", 0);
    const HistoryOutcome noSpace = KeepHistory(Scripts().string(), full, 7);
    ASSERT_EQ(noSpace.errors.size(), 1u);
    EXPECT_NE(noSpace.errors[0].find("No space left on device"), std::string::npos) << noSpace.errors[0];
    EXPECT_TRUE(noSpace.generation.empty());
    EXPECT_EQ(Entries(History()), std::set<std::string>{copied.generation});
    EXPECT_EQ(Entries(Scripts()), (std::set<std::string>{"a.sql", "b.sql", kManifestFileName}));
    for (const ManifestEntry& e : full.entries) EXPECT_EQ(Sha256Sink::OfFile((Scripts() / e.file).string()), e.sha256);

    ASSERT_EQ(::mount(nullptr, History().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const HistoryOutcome readOnly =
        KeepHistory(Scripts().string(), Run({{"a.sql", "small"}}, "2026-12-12T02:00:00+01:00"), 1);
    ASSERT_FALSE(readOnly.errors.empty());
    EXPECT_NE(readOnly.errors[0].find("Read-only file system"), std::string::npos) << readOnly.errors[0];
    EXPECT_EQ(TempDir::ReadFile(Scripts() / "a.sql"), "small");
    EXPECT_EQ(Entries(History()), std::set<std::string>{copied.generation});
}

TEST(HistoryFolder, LiesBesideTheScriptFolder) {
    EXPECT_EQ(HistoryFolderOf("/srv/b/firma/Backup_SQL/"), "/srv/b/firma/Historikk/");
    EXPECT_EQ(HistoryFolderOf("/srv/b/firma/Backup_SQL"), "/srv/b/firma/Historikk/");
    EXPECT_EQ(HistoryFolderOf("/srv/b/firma/./"), "/srv/b/Historikk/");
    EXPECT_EQ(HistoryFolderOf("."), (fs::current_path().parent_path() / "Historikk").string() + "/");
}

}  // namespace
}  // namespace dumpvakt
