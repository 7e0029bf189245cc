/*
 * Holds the one settings file the whole program works on, together with its folder, a flag for a
 * run that began without settings, and the text of the first failed save, all in a single lazily
 * built state object. Start-up calls LocateSettingsFile, which picks the folder, opens the start
 * file through OpenSettingsFile and may switch to the logon file. Every open stamps the file,
 * repairs the saved window frame and, in a new run, writes first-run defaults. The free functions
 * pass reads and writes on to whichever file is current. CloseSettings saves and re-reads the
 * file, then leaves an empty copy in its place.
 */
#include "environment/settings.h"

#include "environment/atomic_file.h"
#include "environment/desktop_colours.h"
#include "environment/desktop_geometry.h"
#include "environment/desktop_shortcut.h"
#include "environment/folders.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/regional_format.h"
#include "environment/reporter.h"
#include "environment/system_identity.h"
#include "environment/temporary_files.h"

#include <QDir>
#include <QFileInfo>

#include <iostream>
#include <memory>

namespace dumpvakt {

namespace {

// Section that receives the CREATED_ and MODIFIED_ stamp keys.
const QString kStampSection = QStringLiteral("INI_SELF");

// The file starts as an empty copy with no path, so saving it throws until a file is opened.
// `folder` ends in "/". `firstSaveFailure` stays empty until a save fails, and it doubles as the
// failed-save flag.
struct SettingsState {
    std::unique_ptr<SettingsFile> file = std::make_unique<SettingsFile>();
    QString folder;
    bool newSettingsFile = false;
    QString firstSaveFailure;
};

// Built on first use as a function-local static, so it exists before any other start-up code
// touches the settings.
SettingsState& State() {
    static SettingsState state;
    return state;
}

// The file at `path`, or a file in the same folder whose name differs only in case.
QString FindFileIgnoringCase(const QString& path) {
    // An exact match is returned at once. Otherwise the folder's entries are scanned in name
    // order, and the first one that equals the name ignoring case wins. With no match the path
    // comes back unchanged, so a new file is created with the spelling the caller gave.
    const QFileInfo info(path);
    if (info.exists()) return path;
    const QDir folder = info.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) return folder.filePath(name);
    return path;
}

// A settings file name as a name inside the settings folder, whatever it holds.
QString SafeSettingsFileName(QString name) {
    // Replacing "/" keeps the name inside the folder: "../x" becomes ".._x". A bare "." or ".." is
    // filled with underscores ("_" and "__"), so it cannot name the folder itself or its parent.
    name.replace(u'/', u'_');
    name.replace(QChar(u'\0'), u'_');
    if (name == QStringLiteral(".") || name == QStringLiteral("..")) name.fill(u'_');
    return name;
}

// Writes seven keys into the current section, each key being the prefix plus its name: with
// "CREATED_" the first key is "CREATED_TIME". The caller must already have selected the stamp
// section.
void WriteStamp(SettingsFile& file, const QString& prefix) {
    const QString values[][2] = {
        {QStringLiteral("TIME"), NowText()},
        {QStringLiteral("NAME"), QFileInfo(file.Path()).absoluteFilePath()},
        {QStringLiteral("PROGRAM"), ProgramFilePath()},
        {QStringLiteral("USER"), CurrentUserName()},
        {QStringLiteral("INIVERSION"), kSettingsVersion},
        {QStringLiteral("BUILD"), kSettingsBuild},
        {QStringLiteral("LOGIN"), LoginText()},
    };
    for (const auto& [key, value] : values) file.WriteSettingText(prefix + key, value);
}

// A failed save: the program log and standard error every time, and a person at the screen is
// told once (a read-only or full settings folder fails every save of the run).
void ReportSaveFailure(const FileError& e) {
    // `line` always carries its prefix, so it is never empty, and once stored it keeps
    // SettingsSaveFailed true for the rest of the run. Only the first text is kept; later failures
    // are logged but do not replace it.
    SettingsState& state = State();
    const QString line = QStringLiteral("FEIL: Kunne ikke lagre innstillingene: ") + QString::fromLocal8Bit(e.what());
    const bool first = state.firstSaveFailure.isEmpty();
    if (first) state.firstSaveFailure = line;
    WriteLog(line);
    std::cerr << line.toStdString() << std::endl;
    // Unattended runs never show the message; they rely on the log and standard error.
    if (first && !CurrentReporter().Unattended()) CurrentReporter().ShowMessage(line);
}

}  // namespace

// These wrappers look up the current file at each call. A reference taken from CurrentSettings
// refers to a destroyed object once OpenSettingsFile, SwitchSettingsFile, CloseSettings or
// ResetSettings replaces the file.
SettingsFile& CurrentSettings() { return *State().file; }
QString SettingsPath() { return State().file->Path(); }
QString SettingsFolder() { return State().folder; }
bool NewSettingsFile() { return State().newSettingsFile; }

void UseSection(const QString& section) { CurrentSettings().UseSection(section); }
void UseStandardSection() { CurrentSettings().UseStandardSection(); }
QString CurrentSection() { return CurrentSettings().CurrentSection(); }
QString PreviousSection() { return CurrentSettings().PreviousSection(); }
QString ReadSettingText(const QString& key) { return CurrentSettings().ReadSettingText(key); }
bool ReadSettingBool(const QString& key) { return CurrentSettings().ReadSettingBool(key); }
int ReadSettingInt(const QString& key) { return CurrentSettings().ReadSettingInt(key); }
QString ReadSettingPath(const QString& key) { return CurrentSettings().ReadSettingPath(key); }
void WriteSettingText(const QString& key, const QString& value) { CurrentSettings().WriteSettingText(key, value); }
void WriteSettingBool(const QString& key, bool value) { CurrentSettings().WriteSettingBool(key, value); }
void WriteSettingInt(const QString& key, int value) { CurrentSettings().WriteSettingInt(key, value); }
// Only FileError is caught and reported; any other exception passes to the caller.
void SaveSettings() {
    try {
        CurrentSettings().SaveSettings();
    } catch (const FileError& e) {
        ReportSaveFailure(e);
    }
}
bool SettingsSaveFailed() { return !State().firstSaveFailure.isEmpty(); }
QString FirstSettingsSaveFailure() { return State().firstSaveFailure; }

void LoadRecentList(const QString& listName, QStringList& target) { CurrentSettings().LoadRecentList(listName, target); }
void AddRecentEntry(const QString& listName, const QString& value) { CurrentSettings().AddRecentEntry(listName, value); }
void AddRecentFile(const QString& section, const QString& file) { CurrentSettings().AddRecentFile(section, file); }

// SectionScope writes into "STANDARD" and puts the caller's current and previous sections back
// afterwards. Each colour is stored as the integer its FileValue gives, under "DesktopColor_" plus
// the name.
void WriteFirstRunDefaults(SettingsFile& file) {
    SectionScope scope(file, kStandardSection);
    const DesktopColourSet c = DesktopColourSchemeC();
    const std::pair<const char*, RgbColour> colours[] = {
        {"Message", c.Message}, {"Dialog", c.Dialog},         {"TopPanel", c.TopPanel},
        {"Smallpanel", c.Smallpanel}, {"Frame", c.Frame},     {"MenuPanel", c.MenuPanel},
        {"Message", c.Message}, {"FormBackGround", c.FormBackGround}, {"DetailPanel", c.DetailPanel}};
    for (const auto& [name, colour] : colours)
        file.WriteSettingInt(QStringLiteral("DesktopColor_") + QLatin1String(name), colour.FileValue());

    // Helpers that set a group of keys to yes, or to one number.
    auto yes = [&file](std::initializer_list<const char*> keys) {
        for (const char* key : keys) file.WriteSettingBool(QLatin1String(key), true);
    };
    auto number = [&file](std::initializer_list<const char*> keys, int value) {
        for (const char* key : keys) file.WriteSettingInt(QLatin1String(key), value);
    };
    // Times are built with the regional time separator: with ":" the start time is "08:00".
    const QString t = TimeSeparator();
    yes({"SQL_SlowLine", "LoadDBGridValues", "DB_Version", "UseCloseMenu", "AutoDocumentInsertData",
         "AutoDocumentCreateTumb", "AutoDocumentConfirmOverwrite", "AutoDocument_PrivateEmail",
         "AutoDocument_UseDatePrefix", "AutoDocument_UsePicturePrefix"});
    number({"Skriver_ToppMarg", "Skriver_BunnMarg", "Skriver_VenstreMarg", "Skriver_HoyreMarg"}, 10);
    yes({"PrintOwnerInfo"});
    number({"Skriver_BrevSidenummer"}, 1);
    yes({"SumHourInOrder", "CheckHourInOrder", "CheckCostCenterInOrder", "ORP_ShowCalReg", "ORP_ShowCal",
         "ORP_UseCalReg"});
    file.WriteSettingText(QStringLiteral("FakturaDager"), QStringLiteral("10 dager"));
    file.WriteSettingText(QStringLiteral("Arbeid_ArbeidstidStart"), QStringLiteral("08") + t + QStringLiteral("00"));
    file.WriteSettingText(QStringLiteral("Arbeid_ArbeidstidSlutt"), QStringLiteral("16") + t + QStringLiteral("00"));
    number({"Arbeid_PauseLengd1", "Arbeid_PauseLengd2"}, 30);
    file.WriteSettingText(QStringLiteral("Arbeid_PauseTid1"), QStringLiteral("12") + t + QStringLiteral("00"));
    file.WriteSettingText(QStringLiteral("Arbeid_PauseTid2"), QStringLiteral("16") + t + QStringLiteral("00"));
    yes({"AutoCorrectHours", "SynkRekursiv"});
    file.WriteSettingBool(QStringLiteral("DocumentShowOnlyNew"), false);
    yes({"DocumentShowOnlyNew2"});
}

// A missing key reads as 0, so a file without a saved frame always fails the test and receives the
// work area. Example with a 1920 x 1080 desktop at (0, 0): a 1024 x 768 frame at (100, 50) stays,
// but the same frame with left 1500 fails, because 1500 > 1920 - 800 = 1120.
void RepairSavedFrame(SettingsFile& file, const QRect& desktop, const QRect& workArea) {
    SectionScope scope(file, kStandardSection);
    const int left = file.ReadSettingInt(QStringLiteral("WinFrameLeft"));
    const int top = file.ReadSettingInt(QStringLiteral("WinFrameTop"));
    const int width = file.ReadSettingInt(QStringLiteral("WinFrameWidth"));
    const int height = file.ReadSettingInt(QStringLiteral("WinFrameHeight"));
    const bool onDesktop = height >= 600 && width >= 800 && top >= desktop.top() && left >= desktop.left() &&
                           top <= desktop.height() - 600 && left <= desktop.width() - 800;
    if (onDesktop) return;
    // The frame is reset to the primary work area's size with its corner at (0, 0).
    file.WriteSettingInt(QStringLiteral("WinFrameLeft"), 0);
    file.WriteSettingInt(QStringLiteral("WinFrameHeight"), workArea.height());
    file.WriteSettingInt(QStringLiteral("WinFrameTop"), 0);
    file.WriteSettingInt(QStringLiteral("WinFrameWidth"), workArea.width());
}

// The previous file is dropped without saving, so callers that need it on disk save first, as
// SwitchSettingsFile and CloseSettings do. `newSettingsFile` is only ever set here, never cleared.
void OpenSettingsFile(const QString& requestedPath) {
    SettingsState& state = State();
    const QString path = FindFileIgnoringCase(requestedPath);
    if (!QFileInfo::exists(path)) state.newSettingsFile = true;
    state.file = std::make_unique<SettingsFile>(path);
    SettingsFile& file = *state.file;

    file.UseSection(kStampSection);
    // The creator stamp is written once; the raw value is asked so that an opening while the
    // program ends (when text settings read empty) does not stamp the file as new again.
    if (file.RawValue(QStringLiteral("MODIFIED_TIME")).value_or(QString()).isEmpty())
        WriteStamp(file, QStringLiteral("CREATED_"));
    // MODIFIED_ is rewritten on every open, so each opening changes the in-memory copy.
    WriteStamp(file, QStringLiteral("MODIFIED_"));
    // The stamp section is left before the frame repair, whose own scope restores "STANDARD" as
    // the current section.
    file.UseStandardSection();

    const DesktopGeometry& geometry = CurrentDesktopGeometry();
    RepairSavedFrame(file, geometry.WholeDesktop(), geometry.primaryWorkArea);

    // The defaults are written after the frame repair, and they contain no frame keys, so the
    // repaired frame is kept.
    if (state.newSettingsFile) {
        WriteFirstRunDefaults(file);
        // The desktop shortcut is not created while the program is ending, since CloseSettings
        // also reopens the file.
        if (!ProgramClosing()) CreateDesktopShortcut();
    }
}

// The old file is saved first. A failed save is only reported, so the switch still happens. The
// empty copy is installed before the new file is opened. The name is made safe and joined to the
// folder, which already ends in "/".
void SwitchSettingsFile(const QString& name) {
    SaveSettings();
    State().file = std::make_unique<SettingsFile>();
    OpenSettingsFile(SettingsFolder() + SafeSettingsFileName(name));
    UseDesktopColourSchemeB();
}

// The working folder wins only when the start file is a regular file there, in any letter case.
// `newSettingsFile` can then only be true for the standard folder, which is created on the spot.
// The path is made absolute and cleaned before the folder is taken from it.
void LocateSettingsFile() {
    SettingsState& state = State();
    const QString standardFolder = AppDataFolder() + QStringLiteral("/Vindhaug/etc/");
    const QString working = QDir::currentPath() + u'/';
    QString folder = QFileInfo(FindFileIgnoringCase(working + kSettingsFileName)).isFile() ? working : standardFolder;

    state.newSettingsFile = !QFileInfo(folder).isDir();
    if (state.newSettingsFile) {
        folder = standardFolder;
        QDir().mkpath(folder);
    }
    const QString path = QDir::cleanPath(QFileInfo(folder + kSettingsFileName).absoluteFilePath());
    state.folder = QFileInfo(path).absolutePath() + u'/';
    OpenSettingsFile(path);

    // Read from the start file's "STANDARD" section, which is current after OpenSettingsFile. An
    // empty LogonIniFile falls back to the shared logon file name.
    if (ReadSettingBool(QStringLiteral("UseLogonIniFile"))) {
        QString name = ReadSettingText(QStringLiteral("LogonIniFile"));
        if (name.isEmpty()) name = kLogonSettingsFileName;
        SwitchSettingsFile(name);
    }
    // The folder is recorded after any switch; a switch never changes SettingsFolder.
    SetFolder(QStringLiteral("etc"), SettingsFolder());
}

// An empty path means no file is open, either before start-up or after an earlier close, so a
// repeated call does nothing.
void CloseSettings() {
    SettingsState& state = State();
    if (state.file->Path().isEmpty()) return;
    const QString path = state.file->Path();
    {
        // The logon values go into "STANDARD", and the caller's section is restored before the
        // save.
        SectionScope scope(*state.file, kStandardSection);
        state.file->WriteSettingBool(QStringLiteral("TemperaryAutoLogon"), false);
        state.file->WriteSettingText(QStringLiteral("LogonIniFile"), UserSettingsFile());
    }
    SaveSettings();

    // The file is re-read from disk, so the clean-up reads what was actually saved; if the save
    // failed, the values above are missing from this copy. Reopening stamps MODIFIED_ again.
    OpenSettingsFile(path);
    try {
        if (ReadSettingBool(QStringLiteral("DeleteTemporaryFiles")) &&
            ProgramFilePath().contains(QStringLiteral("Fjord11")))
            CleanTemporaryFiles(ReadSettingBool(QStringLiteral("DeleteSystemTemporaryFiles")));
    } catch (const FileError& e) {
        // A clean-up failure is logged and printed but never shown on screen, and the close goes
        // on.
        const QString line = QStringLiteral("FEIL: ") + QString::fromLocal8Bit(e.what());
        WriteLog(line);
        std::cerr << line.toStdString() << std::endl;
    }
    // No save is attempted on a read-only file, which would otherwise be reported as a save
    // failure. The empty copy left afterwards makes a later CloseSettings return early.
    if (!ProgramClosing() && !state.file->IsReadOnly()) SaveSettings();
    state.file = std::make_unique<SettingsFile>();
}

// Assigning a fresh state installs an empty copy and clears the folder, the new-file flag and the
// stored failure.
void ResetSettings() { State() = SettingsState(); }

}  // namespace dumpvakt
