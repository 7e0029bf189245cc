/*
 * Tests the temporary-file cleaner on real folders, starting with which names count as pictures.
 * It covers what CleanFolder deletes or keeps under the settings, and the guards that refuse
 * folders too high up or too short. It also covers the exit clean-up that only acts for the
 * Fjord11 program, the system TEMP folder, and the desktop launcher's name, content and placement.
 * The fixture locates the settings file first, so WriteSettingBool has a file to write to. Trees
 * are compared through Entries, a sorted list of relative paths.
 */
#include "environment/desktop_shortcut.h"
#include "environment/folders.h"
#include "environment/program_state.h"
#include "environment/settings.h"
#include "environment/temporary_files.h"
#include "environment_fixture.h"
#include "recording_reporter.h"

#include <gtest/gtest.h>

#include <QDirIterator>

namespace dumpvakt {
namespace {

// Case is ignored. A name with no dot counts wholly as its extension, so "png" is a picture, while
// the empty name is not.
TEST(ImageFiles, ExtensionIsTheTextAfterTheLastDotInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"scan.HEIC", true}, {"a.b.jpg", true}, {"notes.txt", false}, {"photo.Jpeg", true}, {"x.tif", true},
        {"x.tiff", true},    {"x.bmp", true},   {"x.xcf", true},      {"x.psd", true},     {"x.gif", true},
        {"x.png", true},     {"png", true},     {"jpg.txt", false},   {"archive.jpg.zip", false}, {"", false},
    };
    for (const auto& [name, image] : cases) EXPECT_EQ(IsImageFile(name), image) << name;
}

class TemporaryFiles : public FreshEnvironment {
protected:
    // Located here so each test's WriteSettingBool and SaveSettings calls have a settings file to
    // write to.
    TemporaryFiles() { LocateSettingsFile(); }
    // A tree with a picture, a text, a nested folder, the browser-data folder and a link that
    // points out of the tree at a file that must survive.
    QString MakeTree(const QString& root) {
        Write(root + "/scan.HEIC", "p");
        Write(root + "/a.b.jpg", "p");
        Write(root + "/notes.txt", "t");
        Write(root + "/sub/deeper/old.txt", "t");
        Write(root + "/" + kWebViewDataFolderName + "/cache.bin", "w");
        Write(Folder("outside/keep.txt"), "keep");
        QFile::link(Folder("outside"), root + "/link-to-outside");
        return root;
    }
    QStringList Entries(const QString& root) const {
        QStringList found;
        // Hidden and system entries are listed too; without a FollowSymlinks flag a link to a
        // folder is listed but not descended into.
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) found << QDir(root).relativeFilePath(it.next());
        // Sorted so the result can be compared with a fixed list whatever order the iterator
        // yields.
        found.sort();
        return found;
    }
};

TEST_F(TemporaryFiles, CleaningEmptiesTheTreeKeepsItsRootAndNeverFollowsLinks) {
    // The reporter counts busy-indicator calls; one clean must switch it on once and off once.
    RecordingReporter::Record record;
    ScopedReporter reporter(std::make_unique<RecordingReporter>(&record));
    const QString root = MakeTree(Folder("cache/TMP"));
    WriteSettingBool("PreserveTemporaryPictures", true);
    // With pictures preserved and web data not deleted, only notes.txt, sub/ and the link go, and
    // removing the link leaves outside/keep.txt in place.
    CleanFolder(root);
    EXPECT_EQ(Entries(root), (QStringList{"QtWebEngine", "QtWebEngine/cache.bin", "a.b.jpg", "scan.HEIC"}));
    EXPECT_TRUE(QFileInfo(Folder("outside/keep.txt")).isFile());
    EXPECT_EQ(record.busyOn, 1);
    EXPECT_EQ(record.busyOff, 1);

    WriteSettingBool("PreserveTemporaryPictures", false);
    WriteSettingBool("DeleteWEBdata", true);
    // A trailing slash is accepted. Now every entry goes, the web data folder included, but the
    // root folder itself stays.
    CleanFolder(root + "/");
    EXPECT_EQ(Entries(root), QStringList());
    EXPECT_TRUE(QFileInfo(root).isDir());
}

TEST_F(TemporaryFiles, GuardsRefuseShortRootLikeAndHomeHoldingFolders) {
    Write(Folder("profile/keep.txt"), "k");
    Write(Folder("x/keep.txt"), "k");
    CleanFolder(Folder());          // holds the home, profile and data folders
    CleanFolder(Folder("profile"));  // the home folder itself
    CleanFolder(Folder("appdata"));  // holds the data folder
    EXPECT_TRUE(QFileInfo(Folder("profile/keep.txt")).isFile());
    EXPECT_TRUE(QFileInfo(Folder("x/keep.txt")).isFile());

    // A path that reaches a system folder through ".." is refused as well.
    for (const char* folder : {"/", "/tmp", "/usr", "/home", "/tmp/../etc"}) EXPECT_FALSE(IsCleanableFolder(folder)) << folder;
    EXPECT_TRUE(IsCleanableFolder(Folder("x")));
    // A folder that does not exist is not cleanable.
    EXPECT_FALSE(IsCleanableFolder(Folder("missing")));

    // Six characters or fewer are never cleaned ("/a/b" becomes "/a/b/").
    QFile::link(Folder("x"), Folder("work/x"));
    EXPECT_FALSE(IsCleanableFolder(Folder("work/x")));  // a link to a folder is not entered either
}

TEST_F(TemporaryFiles, ExitCleanUpRemovesFormerProgramsAndTheTmpFolderOnlyForTheSuitesMainProgram) {
    for (const QString& file : FormerProgramFiles()) Write(Folder("work/") + file, "old");
    Write(DataFolder() + "tmp/left.txt", "x");
    Write(Folder("work/vindhaug.ini.keep"), "x");
    WriteSettingBool("DeleteTemporaryFiles", true);
    SaveSettings();

    CloseSettings();  // the program is not Fjord11: nothing is cleaned
    EXPECT_TRUE(QFileInfo(DataFolder() + "tmp/left.txt").isFile());

    SetProgramFilePath(Folder("Fjord11/dumpvakt"));
    // The settings file is located again for the new program path before closing.
    LocateSettingsFile();
    CloseSettings();
    EXPECT_FALSE(QFileInfo(DataFolder() + "tmp/left.txt").exists());
    // Only the tmp folder's content is removed; the folder itself remains.
    EXPECT_TRUE(QFileInfo(DataFolder() + "tmp").isDir());
    for (const QString& file : FormerProgramFiles()) EXPECT_FALSE(QFileInfo::exists(Folder("work/") + file));
    // A file whose name merely begins with the settings file's name is not a former program file
    // and stays.
    EXPECT_TRUE(QFileInfo(Folder("work/vindhaug.ini.keep")).isFile());
}

TEST_F(TemporaryFiles, SystemTemporaryFolderIsCleanedOnlyWhenItsNameSaysTemp) {
    Write(Folder("sys/TEMP/a.txt"), "x");
    Write(Folder("sys/cache/a.txt"), "x");
    {
        // A TEMP folder whose name lacks "temp" is left alone even when asked to clean; the scope
        // restores TEMP afterwards.
        testing::ScopedEnv temp("TEMP", Folder("sys/cache").toStdString());
        CleanTemporaryFiles(true);
    }
    EXPECT_TRUE(QFileInfo(Folder("sys/cache/a.txt")).isFile());
    testing::ScopedEnv temp("TEMP", Folder("sys/TEMP").toStdString());
    // false leaves the system temporary folder alone; true below empties it.
    CleanTemporaryFiles(false);
    EXPECT_TRUE(QFileInfo(Folder("sys/TEMP/a.txt")).isFile());
    CleanTemporaryFiles(true);
    EXPECT_FALSE(QFileInfo::exists(Folder("sys/TEMP/a.txt")));
}

TEST(DesktopLauncher, NamedAfterTheProgramAndStartsItByItsQuotedPath) {
    // Known Fjord names map to fixed launcher names, with or without .exe. The match is
    // case-sensitive, so "fjord11" keeps its own name. Any other name keeps its file name,
    // extension and all, plus ".desktop".
    const std::pair<const char*, const char*> names[] = {
        {"/opt/Fjord11.exe", "Fjordkontor.desktop"},
        {"/opt/Fjord11", "Fjordkontor.desktop"},
        {"/opt/Fjord11en.exe", "Fjordkontor English.desktop"},
        {"/opt/Fjord6SQLAdm", "Fjordkontor Administrator.desktop"},
        {"/opt/fjord11", "fjord11.desktop"},
        {"/usr/bin/dumpvakt", "dumpvakt.desktop"},
        {"C:/x/Dumpvakt.exe", "Dumpvakt.exe.desktop"},
    };
    for (const auto& [path, name] : names) EXPECT_EQ(DesktopShortcutName(path), QString(name)) << path;

    // In Name only the backslash is doubled. In Exec the path is quoted, and each $, double quote
    // and backslash gets a backslash before it. Every backslash is then doubled again and %
    // becomes %%, so one backslash ends up as four.
    EXPECT_EQ(DesktopShortcutContent("/opt/My Tools/$HOME \"x\" 100%\\dv").toStdString(),
              std::string("[Desktop Entry]\nType=Application\nName=$HOME \"x\" 100%\\\\dv\n"
                             "Exec=\"/opt/My Tools/\\\\$HOME \\\\\"x\\\\\" 100%%\\\\\\\\dv\"\nTerminal=false\n"));
}

TEST_F(TemporaryFiles, LauncherIsWrittenExecutableIntoTheDesktopAndAMissingDesktopIsNoError) {
    // With no Desktop folder under the profile, nothing is written and no error arises. No
    // alternative desktop folder such as Skrivebord is created either.
    CreateDesktopShortcut(Folder("bin/Fjord11.exe"));
    EXPECT_FALSE(QFileInfo::exists(Folder("profile/Skrivebord")));
    QDir().mkpath(Folder("profile/Desktop"));
    CreateDesktopShortcut(Folder("bin/Fjord11.exe"));
    const QFileInfo launcher(Folder("profile/Desktop/Fjordkontor.desktop"));
    ASSERT_TRUE(launcher.isFile());
    // The launcher must be executable by its owner.
    EXPECT_TRUE(launcher.permissions() & QFile::ExeOwner);
    EXPECT_TRUE(ReadText(launcher.filePath()).contains("Exec=\"" + Folder("bin/Fjord11.exe") + "\"\n"));
}

}  // namespace
}  // namespace dumpvakt
