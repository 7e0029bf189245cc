/*
 * Tests SettingsFile, the sectioned key=value settings store, both in memory and with files in a
 * temporary folder. The tests cover parsing text as yes/no and whole numbers, the closing check
 * that blanks text reads, expansion of environment variables in paths, atomic saving with its file
 * modes and symbolic links, failed saves that leave the old file whole, reading single-byte files,
 * and the two recent-item lists. Each test gets its own TempDir; Mode and FilesIn read back the
 * permission bits and the folder listing after a save.
 */
#include "environment/atomic_file.h"
#include "environment/settings_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace dumpvakt {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

QString PathIn(const TempDir& dir, const char* name) { return QString::fromStdString((dir.path() / name).string()); }

int Mode(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Keeps only the permission, set-id and sticky bits, so results compare directly with octal
    // modes such as 0600.
    return st.st_mode & 07777;
}

QStringList FilesIn(const TempDir& dir) {
    return QDir(QString::fromStdString(dir.path().string())).entryList(QDir::Files | QDir::Hidden);
}

TEST(SettingsFile, ReadsYesNoAndWholeNumbersWithDefaultsOnAnyFailure) {
    struct Case {
        const char* stored;
        bool yes;
        int number;
    };
    // A value reads as yes exactly when it parses as a nonzero int, decimal or 0x/0X hex, with
    // surrounding spaces allowed; anything else reads as 0 and no, so 2147483647 parses but
    // 2147483648, one past the int range, does not.
    const Case cases[] = {
        {"1", true, 1},           {"0", false, 0},        {"-3", true, -3},       {"0x1F", true, 31},
        {"0X10", true, 16},       {" 7 ", true, 7},       {"abc", false, 0},      {"", false, 0},
        {"1.5", false, 0},        {"12abc", false, 0},    {"0x", false, 0},       {"0x0x1", false, 0},
        {"2147483647", true, 2147483647},                 {"2147483648", false, 0},
    };
    SettingsFile file;
    for (const Case& c : cases) {
        file.WriteSettingText("Value", c.stored);
        // Keys are matched whatever their case: written as Value, read as value and VALUE.
        EXPECT_EQ(file.ReadSettingBool("value"), c.yes) << c.stored;
        EXPECT_EQ(file.ReadSettingInt("VALUE"), c.number) << c.stored;
    }
    EXPECT_FALSE(file.ReadSettingBool("missing"));
    EXPECT_EQ(file.ReadSettingInt("missing"), 0);
    EXPECT_EQ(file.ReadSettingText("missing"), QString());

    file.WriteSettingBool("Yes", true);
    file.WriteSettingInt("Number", -42);
    // Only the last write to Value remains, keys keep their first-written order under the default
    // STANDARD section, and lines end in CR LF.
    EXPECT_EQ(file.Document().Serialize(), "[STANDARD]\r\nValue=2147483648\r\nYes=1\r\nNumber=-42\r\n");
}

TEST(SettingsFile, WhileTheProgramEndsTextReadsEmptyButYesNoAndNumbersStillRead) {
    SettingsFile file;
    file.WriteSettingText("Name", "x");
    file.WriteSettingText("Flag", "1");
    bool closing = false;
    file.SetClosingCheck([&closing] { return closing; });
    EXPECT_EQ(file.ReadSettingText("Name"), QStringLiteral("x"));
    closing = true;
    // Once the closing check returns true, every text read gives empty, while the same key still
    // reads as yes and as a number.
    EXPECT_EQ(file.ReadSettingText("Name"), QString());
    EXPECT_EQ(file.ReadSettingText("Flag"), QString());
    EXPECT_TRUE(file.ReadSettingBool("Flag"));
    EXPECT_EQ(file.ReadSettingInt("Flag"), 1);
}

TEST(SettingsFile, ReadSettingPathReplacesTheFirstOfEachVariableOnly) {
    ScopedEnv appData("APPDATA", "/data/app");
    ScopedEnv profile("USERPROFILE", "/home/kari");
    SettingsFile file;
    file.WriteSettingText("P", "%APPDATA%/x/%APPDATA%;%USERPROFILE%/y;%appdata%");
    // Only the first occurrence of each variable in upper case is replaced; the second %APPDATA%
    // and the lower-case %appdata% stay as written.
    EXPECT_EQ(file.ReadSettingPath("P"), QStringLiteral("/data/app/x/%APPDATA%;/home/kari/y;%appdata%"));
}

TEST(SettingsFile, SavesAtomicallyOwnerOnlyForNewFilesAndKeepsExistingPermissions) {
    TempDir dir;
    const QString path = PathIn(dir, "vindhaug.ini");
    SettingsFile file(path);
    // The file does not exist yet, so the save creates it with owner-only mode 0600.
    EXPECT_FALSE(file.Existed());
    file.UseSection("Email");
    file.WriteSettingText("Password", "{x}");
    file.SaveSettings();
    EXPECT_EQ(Mode(path), 0600);
    EXPECT_EQ(TempDir::ReadFile(path.toStdString()), "[Email]\r\nPassword={x}\r\n");
    // Only the settings file is left, so the temporary file used for the atomic save is not left
    // behind.
    EXPECT_EQ(FilesIn(dir), QStringList{"vindhaug.ini"});

    // The changed mode of an existing file must survive its replacement.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    SettingsFile again(path);
    EXPECT_TRUE(again.Existed());
    again.WriteSettingInt("n", 1);
    again.SaveSettings();
    EXPECT_EQ(Mode(path), 0640);

    // Saving through a symbolic link replaces the file it points to and keeps the link.
    const QString link = PathIn(dir, "link.ini");
    ASSERT_TRUE(QFile::link(path, link));
    SettingsFile viaLink(link);
    viaLink.WriteSettingInt("m", 2);
    viaLink.SaveSettings();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_NE(TempDir::ReadFile(path.toStdString()).find("m=2"), std::string::npos);
}

TEST(SettingsFile, AFailedSaveLeavesTheOldFileWholeAndNoTemporaryFile) {
    TempDir dir;
    const QString path = PathIn(dir, "vindhaug.ini");
    const std::string old = "[STANDARD]\r\nKeep=this\r\n";
    dir.WriteFile("vindhaug.ini", old);
    SettingsFile file(path);
    file.WriteSettingText("Big", QString(100000, u'x'));

    // The disk "fills up" after 1000 bytes of the new file.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(file.SaveSettings(), FileError);
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(TempDir::ReadFile(path.toStdString()), old);
    EXPECT_EQ(FilesIn(dir), QStringList{"vindhaug.ini"});

    // A read-only file is not replaced, even for a user whom the system would let.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    EXPECT_TRUE(file.IsReadOnly());
    try {
        file.SaveSettings();
        ADD_FAILURE() << "saved over a read-only file";
    } catch (const FileError& e) {
        // The refusal carries EACCES and names the file, whatever rights the running user has.
        EXPECT_EQ(e.errorNumber(), EACCES);
        EXPECT_NE(std::string(e.what()).find("vindhaug.ini"), std::string::npos);
    }
    EXPECT_EQ(TempDir::ReadFile(path.toStdString()), old);

    // A file with no path, and one whose folder does not exist, cannot be saved either.
    EXPECT_THROW(SettingsFile().SaveSettings(), FileError);
    EXPECT_THROW(SettingsFile(PathIn(dir, "missing/x.ini")).SaveSettings(), FileError);
}

TEST(SettingsFile, ReadsWindows1252FilesAndWritesThemBackAsUtf8) {
    TempDir dir;
    // The file holds single-byte letters that are not valid UTF-8; reading decodes them as
    // Windows-1252 and saving writes UTF-8.
    dir.WriteFile("old.ini", "[STANDARD]\r\nFirma_Navn=Bl\xe5" "b\xe6r AS\r\n");
    SettingsFile file(PathIn(dir, "old.ini"));
    EXPECT_EQ(file.ReadSettingText("Firma_Navn"), QStringLiteral("Blåbær AS"));
    file.SaveSettings();
    EXPECT_EQ(TempDir::ReadFile(dir.path() / "old.ini"), "[STANDARD]\r\nFirma_Navn=Bl\xc3\xa5" "b\xc3\xa6r AS\r\n");
}

TEST(SettingsFile, RecentEntryListKeepsExistingEntriesAndDropsTheOldest) {
    SettingsFile file;
    for (int i = 0; i <= 20; ++i) file.WriteSettingText("Db" + QString::number(i), "v" + QString::number(i));
    const QString before = file.Document().Serialize();
    // An entry already in the list, or an empty one, leaves the document unchanged.
    file.AddRecentEntry("Db", "v7");
    file.AddRecentEntry("Db", "");
    EXPECT_EQ(file.Document().Serialize(), before);
    file.AddRecentEntry("Db", "V7");  // case counts: a new entry
    QStringList list{"stale"};
    // LoadRecentList replaces the list's old content rather than adding to it.
    file.LoadRecentList("Db", list);
    ASSERT_EQ(list.size(), 21);
    EXPECT_EQ(list.first(), QStringLiteral("V7"));
    EXPECT_EQ(list[1], QStringLiteral("v0"));
    EXPECT_EQ(list.last(), QStringLiteral("v19"));  // v20 is lost

    SettingsFile sparse;
    sparse.AddRecentEntry("P", "a");
    sparse.AddRecentEntry("P", "b");
    sparse.LoadRecentList("P", list);
    EXPECT_EQ(list, (QStringList{"b", "a"}));
    EXPECT_EQ(sparse.Document().Keys("STANDARD").size(), 21);  // all keys are written, empty ones too
}

TEST(SettingsFile, RecentFileMovesToTheTopAndKeepsTheSection) {
    SettingsFile file;
    file.UseSection("log");
    const char* before[] = {"", "f1", "f2", "target", "f4", "f5", "f6", "f7", "f8", "f9"};
    for (int i = 0; i < 10; ++i) file.WriteSettingText("SISTEFIL" + QString::number(i), before[i]);
    file.UseSection("Other");
    // AddRecentFile works in the named section but puts the caller's section back, so the log
    // section ends up as the previous one.
    file.AddRecentFile("log", "target");
    EXPECT_EQ(file.CurrentSection(), QStringLiteral("Other"));
    EXPECT_EQ(file.PreviousSection(), QStringLiteral("log"));
    file.UseSection("log");
    // The target moves to slot 1, entries that were above it shift down one slot, those below stay
    // put, and slot 0 stays empty.
    const char* after[] = {"", "target", "f1", "f2", "f4", "f5", "f6", "f7", "f8", "f9"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(file.ReadSettingText("SISTEFIL" + QString::number(i)), QString(after[i])) << i;

    SettingsFile empty;
    empty.AddRecentFile("log", "first.log");
    empty.UseSection("log");
    // In an empty section the first file goes to slot 1, and slot 0 is not written.
    EXPECT_EQ(empty.Document().Keys("log"), QStringList{"SISTEFIL1"});
}

}  // namespace
}  // namespace dumpvakt
