/*
 * Resolves per-user folders from environment variables and the settings' FOLDERS section.
 * GetFolder reads the kind's key; when that names no existing folder, it works out a default under
 * DataFolder, creates it and records it. It then expands folder variables, appends "/" and saves
 * the settings, on every call. SetFolder changes the settings in memory only. CreateFolderTree
 * records the doc folder beside the program, then creates and records each tree kind; both
 * functions hold a SectionScope on FOLDERS while they read and write.
 */
#include "environment/folders.h"

#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/settings.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace dumpvakt {

namespace {

const QString kFoldersSection = QStringLiteral("FOLDERS");

QString WithSlash(QString path) {
    if (!path.endsWith(u'/')) path += u'/';
    return path;
}

// An empty variable counts as unset, so APPDATA set to "" falls through to XDG_CONFIG_HOME.
QString FirstSetVariable(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) return value;
    }
    return QString();
}

QString WithoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path;
}

// Only backslashes are rewritten; case is kept, so "Data\docs" and "data/docs" are different keys.
QString NormalKind(QString kind) { return kind.replace(u'\\', u'/'); }

bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// mkpath creates missing parents as well; its result is not used.
void MakePath(const QString& path) { QDir().mkpath(path); }

}  // namespace

QString AppDataFolder() {
    QString folder = FirstSetVariable({"APPDATA", "XDG_CONFIG_HOME"});
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.config");
    return WithoutTrailingSlash(folder);
}

QString UserProfileFolder() {
    QString folder = FirstSetVariable({"USERPROFILE", "HOME"});
    if (folder.isEmpty()) folder = QDir::homePath();
    return WithoutTrailingSlash(folder);
}

QString SystemTempFolder() {
    const QString folder = FirstSetVariable({"TEMP", "TMPDIR"});
    return WithoutTrailingSlash(folder.isEmpty() ? QStringLiteral("/tmp") : folder);
}

QString DataFolder() { return AppDataFolder() + QStringLiteral("/Vindhaug/"); }

QString GetFolder(const QString& requestedKind) {
    const QString kind = NormalKind(requestedKind);
    SettingsFile& settings = CurrentSettings();
    SectionScope scope(settings, kFoldersSection);

    QString path = settings.ReadSettingText(kind + QStringLiteral("_folder"));
    // A recorded path that is no existing folder is handled like an unrecorded one, so a deleted
    // folder is worked out again.
    if (!IsFolder(path)) {
        const QString data = DataFolder();
        MakePath(data);
        static const QStringList kStandardKinds = {
            QStringLiteral("etc"), QStringLiteral("tmp"), QStringLiteral("log"),  QStringLiteral("xml"),
            QStringLiteral("data"), QStringLiteral("export"), QStringLiteral("import")};
        if (kStandardKinds.contains(kind)) {
            // For example, "log" gives DataFolder() + "log", created and recorded under
            // "log_folder".
            path = data + kind;
            MakePath(path);
            settings.WriteSettingText(kind + QStringLiteral("_folder"), path);
        } else if (kind == QStringLiteral("tmp/tumb")) {
            path = AppDataFolder() + QStringLiteral("/Vindhaug/tmp/tumb/");
            // This kind keeps a trailing "/" and gets a nested "tumb/" folder; both are made only
            // when the folder is missing.
            if (!IsFolder(path)) {
                MakePath(path);
                MakePath(path + QStringLiteral("tumb/"));
            }
            settings.WriteSettingText(QStringLiteral("tmp/tumb_folder"), path);
        } else if (kind == QStringLiteral("data/tfm") || kind == QStringLiteral("data/docs")) {
            // mid(5) drops "data/", so "data/tfm" gives "tfm". The result is recorded under
            // "data/tfm", not the "_folder" key read above, so this branch runs again on every
            // call.
            const QString sub = kind.mid(5);
            path = data + QStringLiteral("data/");
            MakePath(path);
            path += sub + u'/';
            MakePath(path);
            settings.WriteSettingText(QStringLiteral("data/") + sub, path);
        } else {
            // Recorded under the kind itself, so it is worked out again at every call.
            path = data + kind;
            MakePath(path);
            settings.WriteSettingText(kind, path);
        }
    }
    // Expansion and the trailing "/" apply to recorded and worked-out paths alike; the file is
    // saved even when nothing changed.
    path = WithSlash(ExpandFolderVariables(path));
    SaveSettings();
    return path;
}

void SetFolder(const QString& kind, const QString& path) {
    SettingsFile& settings = CurrentSettings();
    SectionScope scope(settings, kFoldersSection);
    // An empty path is stored empty, which IsFolder treats as unset at the next GetFolder.
    settings.WriteSettingText(NormalKind(kind) + QStringLiteral("_folder"),
                              path.isEmpty() ? path : WithSlash(path));
}

const QStringList& FolderTreeKinds() {
    static const QStringList kinds = {
        QStringLiteral("archive"),     QStringLiteral("backup"),        QStringLiteral("data"),
        QStringLiteral("data/hexpoint"), QStringLiteral("data/pcalc"),  QStringLiteral("data/ff2"),
        QStringLiteral("data/docs"),   QStringLiteral("data/tfm"),      QStringLiteral("etc"),
        QStringLiteral("export"),      QStringLiteral("export/xml"),    QStringLiteral("export/pdf"),
        QStringLiteral("export/csv"),  QStringLiteral("export/html"),   QStringLiteral("export/html/varer"),
        QStringLiteral("import"),      QStringLiteral("images"),        QStringLiteral("spool"),
        QStringLiteral("tmp"),         QStringLiteral("xml"),           QStringLiteral("log"),
        QStringLiteral("maler"),       QStringLiteral("maler/docs"),    QStringLiteral("maler/ff2")};
    return kinds;
}

void CreateFolderTree() {
    const QString programFolder = QFileInfo(ProgramFilePath()).absolutePath();
    // cleanPath folds the "/..", so doc is a sibling of the program's folder.
    SetFolder(QStringLiteral("doc"), QDir::cleanPath(programFolder + QStringLiteral("/../doc")));
    const QString data = DataFolder();
    MakePath(data);
    for (const QString& kind : FolderTreeKinds()) {
        // mkdirsafe makes one level, and FolderTreeKinds lists each parent before its children
        // (export, export/html, export/html/varer). Its result is ignored, so a folder that
        // already exists is logged as an error and still recorded.
        mkdirsafe(data + kind);
        SetFolder(kind, data + kind);
    }
}

int mkdirsafe(const QString& path) {
    // The 0777 mode is reduced by the process umask.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) {
        WriteLog(QStringLiteral("Oppretter mappen ") + path);
        return 0;
    }
    // errno is saved before WriteLog can change it.
    const int error = errno;
    WriteLog(QStringLiteral("FEIL: [mkdirsafe:") + QString::number(error) + QStringLiteral("] kan ikke opprette mappen ") +
             path);
    return error;
}

QString DesktopFolder() {
    const QString desktop = UserProfileFolder() + QStringLiteral("/Desktop/");
    // The fallback folder is returned without checking that it exists.
    return IsFolder(desktop) ? desktop : UserProfileFolder() + QStringLiteral("/Skrivebord/");
}

QString DocumentsFolder() {
    for (const QString& name : {QStringLiteral("/Documents/"), QStringLiteral("/Mine Dokumenter/")}) {
        const QString folder = UserProfileFolder() + name;
        if (IsFolder(folder)) return folder;
    }
    // Read from whichever section the settings currently have selected.
    const QString setting = CurrentSettings().ReadSettingText(QStringLiteral("MineDokumenter"));
    return setting.isEmpty() ? QStringLiteral("./") : setting;
}

QString DownloadsFolder() {
    for (const QString& name : {QStringLiteral("/Downloads/"), QStringLiteral("/Nedlastinger/")}) {
        const QString folder = UserProfileFolder() + name;
        if (IsFolder(folder)) return folder;
    }
    return QString();
}

QString LogoFile() {
    const QString local = QStringLiteral("logo.jpg");
    // A relative name, looked up in the working folder.
    if (QFileInfo(local).isFile()) return local;
    // GetFolder's result ends in "/", so the name is appended directly; the call may create and
    // record the etc folder.
    return GetFolder(QStringLiteral("etc")) + local;
}

}  // namespace dumpvakt
