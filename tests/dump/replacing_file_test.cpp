// The file that replaces its target only when complete, written in steps large enough that its
// write-back starts while bytes still arrive: the content must be exact, and a disk that fills up
// part-way must leave the previous file as it was and no temporary file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "dump/core/replacing_file.h"
#include "small_disk.h"
#include "temp_dir.h"

namespace dumpvakt {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// A block of recognisable bytes: each position holds a different pattern, so a lost or repeated
// step shows in the comparison.
std::string Block(std::size_t size, char seed) {
    std::string block(size, '\0');
    for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<char>(seed + i * 31 + (i >> 12));
    return block;
}

std::size_t FilesIn(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
    return n;
}

TEST(ReplacingFile, ALargeFileWrittenInManyStepsArrivesWhole) {
    TempDir dir;
    const std::string target = dir.folder() + "stor.sql";
    std::string expected;
    {
        ReplacingFile file(target);
        // Uneven pieces, so the write-back steps fall in the middle of writes.
        for (int i = 0; i < 40; ++i) {
            const std::string piece = Block(700 * 1024 + i * 13, static_cast<char>(i));
            file.Write(piece);
            expected += piece;
        }
        file.Commit();
    }
    EXPECT_EQ(TempDir::ReadFile(target), expected);
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

using testing::SmallDisk;

TEST(ReplacingFile, ADiskThatFillsUpPartWayKeepsThePreviousFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    TempDir dir;
    SmallDisk disk(dir.path() / "disk", "12m");
    ASSERT_TRUE(disk.mounted()) << "cannot mount a tmpfs";
    const std::string target = (dir.path() / "disk" / "kunde.sql").string();
    const std::string previous = Block(64 * 1024, 'k');
    {
        ReplacingFile first(target);
        first.Write(previous);
        first.Commit();
    }

    EXPECT_THROW(
        {
            ReplacingFile file(target);
            for (int i = 0; i < 40; ++i) file.Write(Block(1024 * 1024, static_cast<char>(i)));
            file.Commit();
        },
        std::system_error);
    EXPECT_EQ(TempDir::ReadFile(target), previous);
    EXPECT_EQ(FilesIn(dir.path() / "disk"), 1u) << "the temporary file must be gone";
}

}  // namespace
}  // namespace dumpvakt
