// The parsed content of one settings file in INI form: sections in the order they were first
// created, each with its keys in the order they were first created. Sections and keys compare
// without regard to case; a key occurs at most once per section and writing it again replaces
// its value in place.
//
// Reading never fails: whatever a file holds (garbage, binary bytes, very long lines, a key line
// before any section) is taken in as far as it can be understood. Key lines before the first
// section are kept in a nameless section at the top; lines that are neither a section nor a key
// (comments, garbage) are kept where they stood and written back unchanged; of duplicate keys
// the first counts, and a section that occurs twice is one section.
//
// Names and values that would break the line structure are made safe when set: line breaks in a
// value become blanks; in a key, line breaks and '=' become '_' as does a leading '['; in a
// section name, line breaks and ']' become '_'. So text from outside can never add a section or
// a key of its own.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace dumpvakt {

class IniDocument {
public:
    static IniDocument Parse(const QString& text);
    // The whole content as lines ending in CR LF: sections in order, each followed by its lines.
    QString Serialize() const;

    std::optional<QString> Value(const QString& section, const QString& key) const;
    void SetValue(const QString& section, const QString& key, const QString& value);

    QStringList SectionNames() const;
    QStringList Keys(const QString& section) const;

    static QString SafeSectionName(const QString& name);
    static QString SafeKey(const QString& key);
    static QString SafeValue(const QString& value);

private:
    struct Line {
        QString key;    // empty for a line kept as it was
        QString value;  // the value, or the whole kept line
    };
    struct Section {
        QString name;  // empty for the lines before the first section
        std::vector<Line> lines;
    };

    Section* FindSection(const QString& name);
    const Section* FindSection(const QString& name) const;
    Section& SectionFor(const QString& name);
    void AddParsedKey(Section& section, const QString& key, const QString& value);

    std::vector<Section> sections_;
};

}  // namespace dumpvakt
