// One settings file held entirely in memory, with the current section that every read and
// write acts on. Reading the file never fails (a missing or unreadable file is an empty copy);
// nothing reaches the disk until SaveSettings, which replaces the file as a whole and safely
// (see atomic_file.h). Files are UTF-8 with CR LF line ends; a file that is not valid UTF-8 is
// read as Windows-1252.
//
// Yes/no values are written "1"/"0"; a value reads as yes when it is a whole number other than
// 0, and a value that is not a whole number reads as the default (no, or 0). Whole numbers are
// written in decimal and read in decimal or, with a "0x" prefix, hexadecimal.
//
// While the program-ending flag is set, text values read empty; yes/no and numbers still read
// the file. A test may give its own flag.
#pragma once

#include "environment/ini_document.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace dumpvakt {

inline const QString kStandardSection = QStringLiteral("STANDARD");

class SettingsFile {
public:
    using ClosingCheck = std::function<bool()>;

    // An empty copy that belongs to no file: saving it fails.
    SettingsFile();
    // The file at `path` read into memory.
    explicit SettingsFile(const QString& path);

    const QString& Path() const { return path_; }
    // Whether a file existed at the path when it was read.
    bool Existed() const { return existed_; }
    void SetClosingCheck(ClosingCheck check) { closing_ = std::move(check); }

    void UseSection(const QString& section);
    void UseStandardSection() { currentSection_ = kStandardSection; }
    const QString& CurrentSection() const { return currentSection_; }
    const QString& PreviousSection() const { return previousSection_; }

    QString ReadSettingText(const QString& key) const;
    bool ReadSettingBool(const QString& key) const;
    int ReadSettingInt(const QString& key) const;
    // ReadSettingText with the first "%APPDATA%" and the first "%USERPROFILE%" replaced.
    QString ReadSettingPath(const QString& key) const;
    void WriteSettingText(const QString& key, const QString& value);
    void WriteSettingBool(const QString& key, bool value);
    void WriteSettingInt(const QString& key, int value);

    // Writes the in-memory copy to Path(). Throws FileError. A file whose owner may not write it
    // (read-only) is not replaced.
    void SaveSettings() const;
    bool IsReadOnly() const;

    // The list P: P0 .. P20, newest first, in the current section.
    void LoadRecentList(const QString& listName, QStringList& target) const;
    void AddRecentEntry(const QString& listName, const QString& value);
    // The recent-file list "SISTEFIL1" (newest) ... in `section`; the current section is kept.
    void AddRecentFile(const QString& section, const QString& file);

    IniDocument& Document() { return document_; }
    const IniDocument& Document() const { return document_; }

    // The raw text of a key in the current section, not affected by the program-ending flag.
    std::optional<QString> RawValue(const QString& key) const;

private:
    QString path_;
    bool existed_ = false;
    IniDocument document_;
    QString currentSection_ = kStandardSection;
    QString previousSection_ = kStandardSection;
    ClosingCheck closing_;
};

// Selects a section for the life of the object and restores the current and previous section
// found, as the settings' own operations that change the section do.
class SectionScope {
public:
    SectionScope(SettingsFile& file, const QString& section);
    ~SectionScope();
    SectionScope(const SectionScope&) = delete;
    SectionScope& operator=(const SectionScope&) = delete;

private:
    SettingsFile& file_;
    QString current_;
    QString previous_;
};

// A whole number in decimal or with a "0x" prefix in hexadecimal, within 32 bits; nothing for
// anything else.
std::optional<int> ParseWholeNumber(const QString& text);

// The first "%APPDATA%" and the first "%USERPROFILE%" (exact case) replaced by those folders.
QString ExpandFolderVariables(QString text);

}  // namespace dumpvakt
