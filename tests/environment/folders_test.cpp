/*
 * Tests for folder lookup and creation on a fresh environment. The Folders fixture locates the
 * settings file and turns file logging on before each test. GetFolder, CreateFolderTree and
 * mkdirsafe then record folders in the FOLDERS section and log each creation or failure to the
 * in-memory program log. Stored reads back what was saved, and DataPath builds expected locations
 * under the application-data folder.
 */
#include "environment/folders.h"
#include "environment/program_log.h"
#include "environment/settings.h"
#include "environment_fixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace dumpvakt {
namespace {

class Folders : public FreshEnvironment {
protected:
    Folders() {
        // Locating the settings first gives the folder functions a file to save into, and with
        // logging on the log lines the tests count are actually stored.
        LocateSettingsFile();
        SetLogToFile(true);
    }
    QString DataPath(const QString& relative) const { return Folder("appdata/Vindhaug/" + relative); }
    static QString Stored(const QString& key) {
        // "<missing>" marks an absent key, so a failure shows it instead of an empty text.
        return CurrentSettings().Document().Value("FOLDERS", key).value_or(QStringLiteral("<missing>"));
    }
};

TEST_F(Folders, GetFolderWorksOutRecordsCreatesAndSavesEachKind) {
    UseSection("Email");
    struct Case {
        QString kind, returned, key, stored;
    };
    // Backslashes in a kind become slashes and the returned folder always ends in "/". Per the
    // rows, the key and whether the stored text keeps that slash differ by kind: "archive" has no
    // "_folder" suffix, "log" does.
    const Case cases[] = {
        {"log", DataPath("log/"), "log_folder", DataPath("log")},
        {"archive", DataPath("archive/"), "archive", DataPath("archive")},
        {"data\\docs", DataPath("data/docs/"), "data/docs", DataPath("data/docs/")},
        {"tmp\\tumb", DataPath("tmp/tumb/"), "tmp/tumb_folder", DataPath("tmp/tumb/")},
        {"export/pdf", DataPath("export/pdf/"), "export/pdf", DataPath("export/pdf")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFolder(c.kind), c.returned) << c.kind.toStdString();
        EXPECT_TRUE(QFileInfo(c.returned).isDir()) << c.kind.toStdString();
        EXPECT_EQ(Stored(c.key), c.stored) << c.kind.toStdString();
    }
    // The "tmp/tumb" kind also creates a nested "tumb" folder inside it.
    EXPECT_TRUE(QFileInfo(DataPath("tmp/tumb/tumb")).isDir());
    // GetFolder leaves the section chosen by UseSection in place.
    EXPECT_EQ(CurrentSection(), QStringLiteral("Email"));
    // Every call saved the settings file.
    const SettingsFile onDisk(SettingsPath());
    EXPECT_EQ(onDisk.Document().Value("FOLDERS", "log_folder"), DataPath("log"));
    EXPECT_EQ(onDisk.Document().Value("FOLDERS", "tmp/tumb_folder"), DataPath("tmp/tumb/"));
}

TEST_F(Folders, GetFolderUsesAStoredFolderThatExistsAndReplacesOneThatDoesNot) {
    QDir().mkpath(Folder("profile/mylogs"));
    // Writing under FOLDERS and then returning to the standard section shows GetFolder reads
    // FOLDERS whatever the current section is.
    UseSection("FOLDERS");
    WriteSettingText("log_folder", Folder("profile/mylogs"));
    WriteSettingText("xml_folder", "%APPDATA%/elsewhere");
    WriteSettingText("import_folder", Folder("gone"));
    UseStandardSection();
    // A stored folder that exists is returned with "/" added, and its stored text is kept.
    EXPECT_EQ(GetFolder("log"), Folder("profile/mylogs/"));
    EXPECT_EQ(Stored("log_folder"), Folder("profile/mylogs"));
    // A stored folder that does not exist is replaced by the default under the data folder,
    // whether written with %APPDATA% or as a plain path; the missing folder is not created.
    EXPECT_EQ(GetFolder("xml"), DataPath("xml/"));
    EXPECT_EQ(GetFolder("import"), DataPath("import/"));
    EXPECT_FALSE(QFileInfo::exists(Folder("gone")));
}

TEST_F(Folders, FolderTreeIsCreatedOnceAndASecondRunLogsOneFailurePerFolder) {
    CreateFolderTree();
    for (const QString& kind : FolderTreeKinds()) {
        EXPECT_TRUE(QFileInfo(DataPath(kind)).isDir()) << kind.toStdString();
        EXPECT_EQ(Stored(kind + "_folder"), DataPath(kind + "/"));
    }
    // doc_folder points under the test's root folder, not under the application-data folder.
    EXPECT_EQ(Stored("doc_folder"), Folder("doc/"));
    const qsizetype created =
        TheProgramLog().LogLines().filter(QRegularExpression(QStringLiteral(" Oppretter mappen "))).size();
    // The etc folder already exists because the settings file lives there, so one fewer creation
    // is logged than there are kinds.
    EXPECT_EQ(created, FolderTreeKinds().size() - 1);  // "etc" holds the settings already

    TheProgramLog().ClearLines();
    // A second run finds every folder present and logs one failure line per kind. mid(19) drops
    // the date and time stamp, and the bracketed number is the system error number, as the next
    // test shows with ENOENT giving 2.
    CreateFolderTree();
    const QStringList lines = TheProgramLog().LogLines();
    ASSERT_EQ(lines.size(), FolderTreeKinds().size());
    EXPECT_EQ(lines[0].mid(19), " FEIL: [mkdirsafe:17] kan ikke opprette mappen " + DataPath("archive"));
}

// mkdirsafe returns 0 on creation and otherwise the error number, and it creates no missing
// parent. Each call logs one line.
TEST_F(Folders, MkdirsafeReportsTheSystemsErrorNumber) {
    EXPECT_EQ(mkdirsafe(Folder("one")), 0);
    EXPECT_EQ(mkdirsafe(Folder("one")), EEXIST);
    EXPECT_EQ(mkdirsafe(Folder("no/parent")), ENOENT);
    const QStringList lines = TheProgramLog().LogLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].mid(19), " Oppretter mappen " + Folder("one"));
    EXPECT_EQ(lines[2].mid(19), " FEIL: [mkdirsafe:2] kan ikke opprette mappen " + Folder("no/parent"));
}

TEST_F(Folders, UserFoldersFollowTheirFallbacks) {
    // With no user folders present, the desktop defaults to Skrivebord under the profile,
    // documents to "./" unless the MineDokumenter setting names one, and downloads to empty.
    EXPECT_EQ(DesktopFolder(), Folder("profile/Skrivebord/"));
    EXPECT_EQ(DocumentsFolder(), QStringLiteral("./"));
    EXPECT_EQ(DownloadsFolder(), QString());
    WriteSettingText("MineDokumenter", "/srv/dokument/");
    EXPECT_EQ(DocumentsFolder(), QStringLiteral("/srv/dokument/"));

    for (const char* folder : {"Mine Dokumenter", "Nedlastinger", "Desktop"}) QDir().mkpath(Folder("profile/") + folder);
    // Once the folders exist they are used, and the Documents and Downloads names win over the
    // others when both exist.
    EXPECT_EQ(DesktopFolder(), Folder("profile/Desktop/"));
    EXPECT_EQ(DocumentsFolder(), Folder("profile/Mine Dokumenter/"));
    EXPECT_EQ(DownloadsFolder(), Folder("profile/Nedlastinger/"));
    for (const char* folder : {"Documents", "Downloads"}) QDir().mkpath(Folder("profile/") + folder);
    EXPECT_EQ(DocumentsFolder(), Folder("profile/Documents/"));
    EXPECT_EQ(DownloadsFolder(), Folder("profile/Downloads/"));

    // LogoFile prefers a logo.jpg in the working folder over the one in the etc folder.
    EXPECT_EQ(LogoFile(), EtcFolder() + "logo.jpg");
    Write(Folder("work/logo.jpg"), "x");
    EXPECT_EQ(LogoFile(), QStringLiteral("logo.jpg"));
}

}  // namespace
}  // namespace dumpvakt
