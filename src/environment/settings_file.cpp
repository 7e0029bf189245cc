/*
 * Keeps one settings file in memory as an IniDocument. Every read and write goes to the current
 * section, and files are only written to disk by SaveSettings. Typed reads all go through RawValue
 * and ParseWholeNumber, while typed writes turn their value into text for WriteSettingText.
 * SectionScope switches the section for a block and puts back both the current and the previous
 * section. The recent lists are numbered keys that get shifted in place.
 */
#include "environment/settings_file.h"

#include "environment/atomic_file.h"
#include "environment/folders.h"
#include "environment/program_state.h"
#include "environment/text_codec.h"

#include <cerrno>
#include <limits>

namespace dumpvakt {

// Surrounding spaces are trimmed first. Examples: " 12 " gives 12, "0x1F" gives 31, "-5" gives -5,
// while "abc", "" and "0x0x1" give nothing.
std::optional<int> ParseWholeNumber(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong value = 0;
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toLongLong(&ok, 16);
    else if (!t.isEmpty() && (t[0].isDigit() || t[0] == u'-' || t[0] == u'+'))
        value = t.toLongLong(&ok, 10);
    // toLongLong with base 16 accepts its own "0x"; "0x0x1" is not a number.
    if (!ok || t.mid(2).startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) return std::nullopt;
    // Parsed as 64-bit so that out-of-range input is refused rather than wrapped: "3000000000"
    // gives nothing.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

// Only the first occurrence of each variable is replaced, and %APPDATA% is expanded before
// %USERPROFILE%.
QString ExpandFolderVariables(QString text) {
    const QString appData = QStringLiteral("%APPDATA%");
    const QString userProfile = QStringLiteral("%USERPROFILE%");
    if (const qsizetype at = text.indexOf(appData); at >= 0) text.replace(at, appData.size(), AppDataFolder());
    if (const qsizetype at = text.indexOf(userProfile); at >= 0)
        text.replace(at, userProfile.size(), UserProfileFolder());
    return text;
}

// The program-ending check defaults to ProgramClosing.
SettingsFile::SettingsFile() : closing_(&ProgramClosing) {}

// When nothing can be read, `existed_` stays false and the document stays empty, so the
// constructor never fails.
SettingsFile::SettingsFile(const QString& path) : path_(path), closing_(&ProgramClosing) {
    if (const std::optional<QByteArray> bytes = ReadWholeFile(path)) {
        existed_ = true;
        document_ = IniDocument::Parse(DecodeTextFile(*bytes));
    }
}

// Remembers the section being left, which SectionScope later puts back.
void SettingsFile::UseSection(const QString& section) {
    previousSection_ = currentSection_;
    currentSection_ = section;
}

std::optional<QString> SettingsFile::RawValue(const QString& key) const {
    return document_.Value(currentSection_, key);
}

QString SettingsFile::ReadSettingText(const QString& key) const {
    // An empty check, installed through SetClosingCheck, makes text reads go straight to the file.
    if (closing_ && closing_()) return QString();
    return RawValue(key).value_or(QString());
}

bool SettingsFile::ReadSettingBool(const QString& key) const {
    const std::optional<QString> value = RawValue(key);
    if (!value) return false;
    const std::optional<int> number = ParseWholeNumber(*value);
    // "2" reads as yes, while "0", "abc" and a missing key read as no.
    return number && *number != 0;
}

int SettingsFile::ReadSettingInt(const QString& key) const {
    const std::optional<QString> value = RawValue(key);
    return value ? ParseWholeNumber(*value).value_or(0) : 0;
}

QString SettingsFile::ReadSettingPath(const QString& key) const {
    return ExpandFolderVariables(ReadSettingText(key));
}

void SettingsFile::WriteSettingText(const QString& key, const QString& value) {
    document_.SetValue(currentSection_, key, value);
}

void SettingsFile::WriteSettingBool(const QString& key, bool value) {
    WriteSettingText(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void SettingsFile::WriteSettingInt(const QString& key, int value) { WriteSettingText(key, QString::number(value)); }

bool SettingsFile::IsReadOnly() const { return !path_.isEmpty() && IsReadOnlyFile(path_); }

// An empty path, meaning a copy that belongs to no file, throws ENOENT; a read-only file throws
// EACCES. Either way the disk is left untouched.
void SettingsFile::SaveSettings() const {
    if (path_.isEmpty()) throw FileError("no settings file is open", ENOENT);
    // Renaming over a file would replace it whatever its permissions say: honour the read-only
    // mark the way writing in place would.
    if (IsReadOnly()) throw FileError(path_.toStdString() + ": Permission denied", EACCES);
    WriteFileAtomically(path_, document_.Serialize().toUtf8());
}

// Gaps are skipped, so keys 0 and 5 give a two-entry list. Text reads come back empty while the
// program is ending, so the list is then empty.
void SettingsFile::LoadRecentList(const QString& listName, QStringList& target) const {
    target.clear();
    for (int i = 0; i <= 20; ++i) {
        const QString value = ReadSettingText(listName + QString::number(i));
        if (!value.isEmpty()) target.append(value);
    }
}

// A value already in P0..P20 changes nothing. Otherwise P0..P19 move up one place, P20's old value
// is lost and the new value goes into P0: with P0=a, adding b gives P0=b, P1=a.
void SettingsFile::AddRecentEntry(const QString& listName, const QString& value) {
    if (value.isEmpty()) return;
    auto key = [&listName](int i) { return listName + QString::number(i); };
    for (int i = 0; i <= 20; ++i)
        if (RawValue(key(i)).value_or(QString()) == value) return;
    for (int i = 20; i >= 1; --i) WriteSettingText(key(i), RawValue(key(i - 1)).value_or(QString()));
    WriteSettingText(key(0), value);
}

// With SISTEFIL1=a and SISTEFIL2=b, adding b blanks b in the copy read, writes b to 1 and then a
// to 2. Non-empty entries of keys 0..7 follow from key 2 onward, in order.
void SettingsFile::AddRecentFile(const QString& section, const QString& file) {
    SectionScope scope(*this, section);
    auto key = [](int i) { return QStringLiteral("SISTEFIL") + QString::number(i); };
    QStringList read;
    for (int i = 0; i <= 8; ++i) {
        const QString value = RawValue(key(i)).value_or(QString());
        read.append(value == file ? QString() : value);
    }
    WriteSettingText(key(1), file);
    int next = 2;
    for (int i = 0; i <= 7; ++i)
        if (!read[i].isEmpty()) WriteSettingText(key(next++), read[i]);
}

SectionScope::SectionScope(SettingsFile& file, const QString& section)
    : file_(file), current_(file.CurrentSection()), previous_(file.PreviousSection()) {
    file_.UseSection(section);
}

// Example: with current A and previous B, a scope for C makes C current and A previous. The first
// call then sets current B, the second sets current A and previous B, which restores both.
SectionScope::~SectionScope() {
    file_.UseSection(previous_);
    file_.UseSection(current_);
}

}  // namespace dumpvakt
