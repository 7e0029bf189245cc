// The lock on a backup folder between real processes: a second taker is refused at once and
// learns the holder's process id; a holder that dies (SIGKILL, no cleanup) frees the folder.
#include "run/backup_folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "temp_dir.h"

namespace dumpvakt {
namespace {

using testing::TempDir;

TEST(BackupFolderLock, ASecondRunIsRefusedAtOnceAndACrashedHolderFreesTheFolder) {
    TempDir dir;
    const std::string folder = dir.folder() + "Backup_SQL";
    std::filesystem::create_directories(folder);

    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        std::optional<BackupFolderLock::Busy> busy;
        BackupFolderLock lock = BackupFolderLock::TryTake(folder, busy);
        const char held = lock.Held() ? '1' : '0';
        (void)!::write(ready[1], &held, 1);
        char c;
        (void)!::read(release[0], &c, 1);  // until killed
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, '1');

    std::optional<BackupFolderLock::Busy> busy;
    BackupFolderLock second = BackupFolderLock::TryTake(folder, busy);
    EXPECT_FALSE(second.Held());
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->pid, holder);

    // The holder dies without a word: the kernel lets go of its lock.
    ::kill(holder, SIGKILL);
    int status = 0;
    ::waitpid(holder, &status, 0);
    BackupFolderLock third = BackupFolderLock::TryTake(folder, busy);
    EXPECT_TRUE(third.Held());
    EXPECT_FALSE(busy);

    // Within one process too, a second taker is refused while the first holds it, and the folder
    // is free again once the first is gone.
    BackupFolderLock fourth = BackupFolderLock::TryTake(folder, busy);
    EXPECT_FALSE(fourth.Held());
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->pid, ::getpid());
    third = BackupFolderLock();
    EXPECT_TRUE(BackupFolderLock::TryTake(folder, busy).Held());

    EXPECT_THROW(BackupFolderLock::TryTake(dir.folder() + "missing", busy), std::system_error);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

}  // namespace
}  // namespace dumpvakt
